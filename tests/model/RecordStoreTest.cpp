/*
 * Tests of NMRecordStore, which holds the current date, its day object and its records, and runs
 * add, update, remove and toggle actions against the database. Each successful action notifies
 * subscribers on the main thread with the action's selector. The fixture's subscriber copies the
 * current day's totals into seen at that moment. The tests trace totals action by action, check
 * which days get stored, and follow records changed by other writers. They also keep sums exact in
 * cents over random operations and make writes and reads fail, to check that state and subscribers
 * stay unchanged.
 */
#include "ModelTestSupport.h"
#include "NMAmount.h"
#include "NMCacheManager.h"
#include "NMDateUtil.h"
#include "NMNummoModel.h"
#include "NMRecordStore.h"
#include "SerialQueue.h"

#include "NotificationCenter.h"

#include <QRandomGenerator>
#include <QThread>
#include <cmath>
#include <map>
#include <sqlite3.h>

using namespace modeltest;

namespace {

// One entry per notification heard: the selector, whether it arrived on the main thread, and the
// current day's totals at that moment, or -1 when the store has no current day.
struct Seen {
    QString selector;
    bool onMainThread = false;
    double income = 0, out = 0, balance = 0;
};

const QDateTime kDay(QDate(2024, 3, 5), QTime(8, 30));
const QDateTime kOtherDay(QDate(2024, 3, 6), QTime(8, 30));

} // namespace

class RecordStoreTest : public ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        food = category("nm_tag_food", 1);
        ASSERT_TRUE(food.saveOrUpdate());
        // The callback reads the store inside the notification, so seen shows totals as they stand
        // right after each action.
        subscription = store.subscribe([this](const nm::StoreAction &action) {
            const auto &day = store.dayAccountOfCurrentDate();
            seen.push_back({action.selector, nm::isMainThread(), day ? day->incomeNumber : -1,
                            day ? day->outNumber : -1, day ? day->balance : -1});
        });
    }
    NMSingleRecordModel add(const QString &number, bool positive, const QDateTime &at)
    {
        // dayStr is derived from the time, so each record lands on the day its time falls in.
        NMSingleRecordModel r = record(food, number, positive, NMDateUtil::nm_YMDStringWithDate(at), at);
        EXPECT_TRUE(store.actionAddRecord(r));
        return r;
    }
    std::optional<NMNummoModel> storedDay(const QString &dayStr)
    {
        // Only live day objects count as stored, and a day never written gives none.
        return db->query<NMNummoModel>("dayStr == %@ AND deleted == false", dayStr).first();
    }

    NMCategoryModel food;
    NMRecordStore store;
    NMRecordStore::Subscription subscription;
    std::vector<Seen> seen;
};

TEST_F(RecordStoreTest, ToggleLoadsADayAndStoresItOnlyWhenItHasRecords)
{
    // Toggling to an empty day builds a DEFAULT day object in memory but writes no day at all.
    ASSERT_TRUE(store.actionToggleDate(kDay, {{"index", 3}}));
    ASSERT_TRUE(store.dayAccountOfCurrentDate());
    EXPECT_EQ(store.dayAccountOfCurrentDate()->dayStr, QStringLiteral("20240305"));
    EXPECT_EQ(store.dayAccountOfCurrentDate()->accountName, QStringLiteral("DEFAULT"));
    EXPECT_TRUE(store.recordsOfCurrentDate().empty());
    EXPECT_FALSE(storedDay("20240306"));
    EXPECT_FALSE(storedDay("20240305"));

    // A day with records but no day object gets one.
    NMSingleRecordModel r = record(food, "2.5", true, "20240306", kOtherDay);
    ASSERT_TRUE(r.saveOrUpdate());
    // Toggling to a day that has records but no stored day object writes one, with income 2.5 from
    // its single record.
    ASSERT_TRUE(store.actionToggleDate(kOtherDay));
    EXPECT_TRUE(storedDay("20240306"));
    EXPECT_DOUBLE_EQ(store.dayAccountOfCurrentDate()->incomeNumber, 2.5);

    // The same moment again changes nothing but still reaches the subscriber; reset reloads.
    ASSERT_TRUE(r.saveOrUpdate()); // unchanged
    NMSingleRecordModel more = record(food, "1", true, "20240306", kOtherDay.addSecs(60));
    ASSERT_TRUE(more.saveOrUpdate());
    // The second toggle to the same moment does not reload, so the new record's 1 is missing and
    // income stays 2.5.
    ASSERT_TRUE(store.actionToggleDate(kOtherDay));
    EXPECT_DOUBLE_EQ(store.dayAccountOfCurrentDate()->incomeNumber, 2.5);
    store.reset();
    EXPECT_FALSE(store.dayAccountOfCurrentDate());
    // The day object is stored already: it is read, not written again.
    const int changes = sqlite3_total_changes(db->handle());
    ASSERT_TRUE(store.actionToggleDate(kOtherDay));
    // sqlite3_total_changes counts rows changed on the connection. An unchanged count shows the
    // toggle only read the stored day, and the day's income now covers both records: 2.5 + 1 =
    // 3.5.
    EXPECT_EQ(sqlite3_total_changes(db->handle()), changes);
    EXPECT_DOUBLE_EQ(store.dayAccountOfCurrentDate()->incomeNumber, 3.5);
    // Four toggles give four notifications, including the one that changed nothing.
    ASSERT_EQ(seen.size(), 4u);
    for (const auto &s : seen) {
        EXPECT_EQ(s.selector, QStringLiteral("actionToggleDate:withUserInfo:"));
        EXPECT_TRUE(s.onMainThread);
    }
}

TEST_F(RecordStoreTest, SubscriberSeesTheTotalsRightAfterEachAction)
{
    NMSingleRecordModel expense = record(food, "4", false, "20240305", kDay);
    ASSERT_TRUE(expense.saveOrUpdate());
    // The expense is stored before the toggle, so the first notification already shows expense 4
    // and balance -4.
    ASSERT_TRUE(store.actionToggleDate(kDay));

    // Income 10 on a day with expense 4: income 10, expense 4, balance 6, and it is the newest.
    NMSingleRecordModel income = add("10", true, kDay.addSecs(3600));
    // lastAddIndex 0 puts the new record first, since it was created an hour after the expense.
    EXPECT_EQ(store.lastAddIndex(), 0);
    // A record of another day leaves the totals and the index, and stores that day.
    add("100", true, kOtherDay);
    EXPECT_EQ(store.lastAddIndex(), 0);
    EXPECT_TRUE(storedDay("20240306"));

    ASSERT_TRUE(store.actionUpdateRecord(income, [](NMSingleRecordModel &r) { r.number = QStringLiteral("12"); }));
    // The update also changes the caller's copy, not only the stored record.
    EXPECT_EQ(income.number, QStringLiteral("12"));
    ASSERT_TRUE(store.actionRemoveRecord(expense));

    // The add on the other day leaves the row at 10, 4, 6. The update moves income to 12 and
    // balance to 8. Removing the expense gives 12, 0, 12.
    const std::vector<std::tuple<QString, double, double, double>> expected{
        {"actionToggleDate:withUserInfo:", 0, 4, -4},
        {"actionAddRecord:", 10, 4, 6},
        {"actionAddRecord:", 10, 4, 6},
        {"actionUpdateRecord:transactionWithBlock:", 12, 4, 8},
        {"actionRemoveRecord:", 12, 0, 12},
    };
    ASSERT_EQ(seen.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[i].selector, std::get<0>(expected[i]));
        EXPECT_TRUE(seen[i].onMainThread);
        EXPECT_DOUBLE_EQ(seen[i].income, std::get<1>(expected[i]));
        EXPECT_DOUBLE_EQ(seen[i].out, std::get<2>(expected[i]));
        EXPECT_DOUBLE_EQ(seen[i].balance, std::get<3>(expected[i]));
    }
}

TEST_F(RecordStoreTest, AddFillsAccountAndDayAndStoresTheCurrentDay)
{
    ASSERT_TRUE(store.actionToggleDate(kDay));
    NMSingleRecordModel r;
    r.categoryModel = food;
    r.number = QStringLiteral("3");
    r.createdTime = kDay;
    // Neither dayStr nor accountName is set; the add fills them from createdTime and the default
    // account before storing.
    ASSERT_TRUE(store.actionAddRecord(r));
    EXPECT_EQ(r.dayStr, QStringLiteral("20240305"));
    EXPECT_EQ(r.accountName, QStringLiteral("DEFAULT"));
    EXPECT_EQ(store.recordsOfCurrentDate().size(), 1u);
    EXPECT_TRUE(storedDay("20240305"));
    EXPECT_DOUBLE_EQ(store.dayAccountOfCurrentDate()->outNumber, 3);
}

TEST_F(RecordStoreTest, UpdateMovingARecordAwayRecomputesAndStoresItsNewDay)
{
    ASSERT_TRUE(store.actionToggleDate(kDay));
    NMSingleRecordModel r = add("5", false, kDay);
    add("1", false, kDay.addSecs(10));
    ASSERT_TRUE(store.actionUpdateRecord(r, [](NMSingleRecordModel &rec) {
        rec.dayStr = QStringLiteral("20240306");
        rec.createdTime = kOtherDay;
    }));
    // Moving the 5 away leaves 1 of the original 6 on kDay, and the day the record moved to is
    // stored.
    EXPECT_DOUBLE_EQ(store.dayAccountOfCurrentDate()->outNumber, 1);
    EXPECT_EQ(store.recordsOfCurrentDate().size(), 1u);
    EXPECT_TRUE(storedDay("20240306"));

    NMSingleRecordModel unknown;
    // A record that was never stored cannot be updated, and the action fails.
    EXPECT_FALSE(store.actionUpdateRecord(unknown, [](NMSingleRecordModel &) {}));
}

TEST_F(RecordStoreTest, RemoveOfDeletedOrVanishedRecords)
{
    ASSERT_TRUE(store.actionToggleDate(kDay));
    NMSingleRecordModel last = add("5", false, kDay);
    // Removing the only record brings expense and balance back to zero.
    ASSERT_TRUE(store.actionRemoveRecord(last));
    EXPECT_DOUBLE_EQ(store.dayAccountOfCurrentDate()->outNumber, 0);
    EXPECT_DOUBLE_EQ(store.dayAccountOfCurrentDate()->balance, 0);
    // The day stays stored and live.
    EXPECT_TRUE(storedDay("20240305"));

    // Already flagged deleted: no totals change.
    NMSingleRecordModel other = add("2", false, kDay.addSecs(5));
    // last is already flagged deleted, so removing it again leaves other's 2 as the only expense.
    ASSERT_TRUE(store.actionRemoveRecord(last));
    EXPECT_DOUBLE_EQ(store.dayAccountOfCurrentDate()->outNumber, 2);

    // Flagged behind the store's back (sync, another store): not written again; the totals
    // follow the live records.
    NMSingleRecordModel flagged = add("3", false, kDay.addSecs(7));
    NMRecordStore elsewhere;
    // The other store writes the deleted flag without telling this one, so this store still shows
    // 2 + 3 = 5 until its own remove recomputes from live records.
    ASSERT_TRUE(elsewhere.actionRemoveRecord(flagged));
    EXPECT_DOUBLE_EQ(store.dayAccountOfCurrentDate()->outNumber, 5);
    ASSERT_TRUE(store.actionRemoveRecord(flagged));
    EXPECT_DOUBLE_EQ(store.dayAccountOfCurrentDate()->outNumber, 2);

    // Gone for good behind the store's back: the totals follow the live records.
    NMSingleRecordModel vanished = add("7", false, kDay.addSecs(9));
    // remove() deletes the row itself, outside any store.
    ASSERT_TRUE(vanished.remove());
    seen.clear();
    ASSERT_TRUE(store.actionRemoveRecord(vanished));
    EXPECT_DOUBLE_EQ(store.dayAccountOfCurrentDate()->outNumber, 2);
    // The subscriber hears a toggle notification before the removal's own one.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].selector, QStringLiteral("actionToggleDate:withUserInfo:"));
    EXPECT_EQ(seen[1].selector, QStringLiteral("actionRemoveRecord:"));
}

TEST_F(RecordStoreTest, FailedWriteTellsNoSubscriberAndKeepsTheTotals)
{
    ASSERT_TRUE(store.actionToggleDate(kDay));
    seen.clear();
    ASSERT_TRUE(db->beginWrite()); // a write left open: the action's own transaction cannot begin
    NMSingleRecordModel r = record(food, "5", false, "20240305", kDay);
    EXPECT_FALSE(store.actionAddRecord(r));
    db->cancelWrite();
    // The failed add was not counted in memory either.
    EXPECT_DOUBLE_EQ(store.dayAccountOfCurrentDate()->outNumber, 0);
    EXPECT_TRUE(seen.empty());
}

TEST(ObservableStoreTest, ActionsOffTheMainThreadReachSubscribersOnIt)
{
    // A minimal ObservableStore whose single action passes its argument to notifyAction.
    struct Store : nm::ObservableStore {
        void actionPing(int n) { notifyAction(QStringLiteral("actionPing:"), {n}); }
    } store;
    std::vector<std::pair<int, bool>> got;
    auto subscription = store.subscribe([&](const nm::StoreAction &a) {
        got.push_back({a.argument<int>(0), nm::isMainThread()});
    });
    {
        // This subscription is destroyed at the end of the block, and that unsubscribes it before
        // any ping.
        auto dropped = store.subscribe([&](const nm::StoreAction &) { ADD_FAILURE() << "dropped subscriber called"; });
    }
    nm::SerialQueue queue(QStringLiteral("test.store"));
    // queue.sync returns only after actionPing(7) has run on the queue's thread, yet that
    // notification is delivered later on the main thread. Ping 8, sent on the main thread, is
    // delivered at once and so arrives first.
    queue.sync([&] { store.actionPing(7); });
    store.actionPing(8); // on the main thread: at once
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].first, 8);
    ASSERT_TRUE(nmtest::waitUntil([&] { return got.size() == 2; }));
    EXPECT_EQ(got[1], std::make_pair(7, true));
    EXPECT_EQ(store.subscriberCount(), 1);
}

TEST_F(RecordStoreTest, RandomAddsAndRemovesKeepEveryDayExactInCents)
{
    // Amounts like "0.07" and "0.1" that no double sums exactly, over days toggled between.
    std::vector<QDateTime> days;
    // Thirty days from kDay. Adding i seconds keeps every time distinct and on its day: the latest
    // is 08:30 plus 9999 s, which is 11:16:39.
    for (int d = 0; d < 30; ++d)
        days.push_back(kDay.addDays(d));
    // The expected sums are kept in integer cents, so they are exact.
    std::map<QString, std::pair<qint64, qint64>> expected; // day -> income, expense cents
    std::vector<NMSingleRecordModel> live;
    // A fixed seed makes the sequence, and any failure at step i, repeat on every run.
    QRandomGenerator rng(20241214);
    ASSERT_TRUE(store.actionToggleDate(days[0]));
    for (int i = 0; i < 10000; ++i) {
        // op 0, one time in ten, toggles and ops 1 to 5 add. The rest remove a live record, or add
        // when none is live.
        const int op = rng.bounded(10);
        if (op == 0) {
            ASSERT_TRUE(store.actionToggleDate(days[rng.bounded(quint32(days.size()))].addSecs(i)));
        } else if (op < 6 || live.empty()) {
            const QDateTime at = days[rng.bounded(quint32(days.size()))].addSecs(i);
            const qint64 cents = rng.bounded(1, 100000);
            const bool positive = rng.bounded(3) == 0;
            // The cents are written as text with two decimals: 7 gives "0.07" and 1050 gives
            // "10.50".
            const QString text = QStringLiteral("%1.%2").arg(cents / 100).arg(cents % 100, 2, 10, QChar('0'));
            NMSingleRecordModel r = record(food, text, positive, NMDateUtil::nm_YMDStringWithDate(at), at);
            ASSERT_TRUE(store.actionAddRecord(r));
            (positive ? expected[r.dayStr].first : expected[r.dayStr].second) += cents;
            live.push_back(r);
        } else {
            const size_t at = rng.bounded(quint32(live.size()));
            const NMSingleRecordModel r = live[at];
            live.erase(live.begin() + qsizetype(at));
            ASSERT_TRUE(store.actionRemoveRecord(r));
            (r.positive ? expected[r.dayStr].first : expected[r.dayStr].second) -= r.cents();
        }
        const auto &day = store.dayAccountOfCurrentDate();
        ASSERT_TRUE(day);
        // operator[] inserts a zero entry for a toggled day that has no records, so such days are
        // also read back below, expecting zero.
        const auto want = expected[day->dayStr];
        ASSERT_EQ(day->incomeCents, want.first) << i;
        ASSERT_EQ(day->outCents, want.second) << i;
    }
    // Read again from the book, and through the calendar's day balance.
    NMCacheManager::setDayRecordsProvider(&NMCacheManager::databaseDayRecords);
    for (const auto &[dayStr, sums] : expected) {
        store.reset();
        ASSERT_TRUE(store.actionToggleDate(QDateTime(QDate::fromString(dayStr, "yyyyMMdd"), QTime(23, 0))));
        EXPECT_EQ(store.dayAccountOfCurrentDate()->incomeCents, sums.first);
        EXPECT_EQ(store.dayAccountOfCurrentDate()->outCents, sums.second);
        // The balance is compared exactly against the cents difference converted once, not against
        // a sum of doubles.
        EXPECT_EQ(store.dayAccountOfCurrentDate()->balance, NMAmount::toDouble(sums.first - sums.second));
        EXPECT_EQ(NMCacheManager::sharedInstance().balanceWithDayStr(dayStr),
                  NMAmount::toDouble(sums.first - sums.second));
    }
    NMCacheManager::setDayRecordsProvider(nullptr);

    // A day back at zero is exactly zero, not a tiny negative drawn as an expense.
    const QDateTime empty = kDay.addDays(40);
    store.reset();
    ASSERT_TRUE(store.actionToggleDate(empty));
    NMSingleRecordModel a = add("0.1", false, empty), b = add("0.2", false, empty.addSecs(1));
    NMSingleRecordModel c = add("0.3", true, empty.addSecs(2));
    // As doubles, 0.1 + 0.2 misses 0.3 by a tiny amount. In cents, 10 + 20 − 30 is exactly 0, so
    // the balance is exactly 0.0.
    EXPECT_EQ(store.dayAccountOfCurrentDate()->balance, 0.0);
    ASSERT_TRUE(store.actionRemoveRecord(a));
    ASSERT_TRUE(store.actionRemoveRecord(b));
    ASSERT_TRUE(store.actionRemoveRecord(c));
    EXPECT_EQ(store.dayAccountOfCurrentDate()->balance, 0.0);
    // signbit also rejects negative zero, which compares equal to 0.0.
    EXPECT_FALSE(std::signbit(store.dayAccountOfCurrentDate()->outNumber));
}

TEST_F(RecordStoreTest, AddingAStoredRecordAgainUpdatesItAndCountsItOnce)
{
    ASSERT_TRUE(store.actionToggleDate(kDay));
    NMSingleRecordModel r = add("5", false, kDay);
    seen.clear();
    r.number = "7";
    // Adding a record whose md5 is already stored updates it in place. Expense becomes 700 cents,
    // not 500 + 700, and the subscriber hears an update.
    ASSERT_TRUE(store.actionAddRecord(r));
    EXPECT_EQ(store.dayAccountOfCurrentDate()->outCents, 700);
    EXPECT_EQ(db->query<NMSingleRecordModel>("md5 == %@", r.md5).count(), 1);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].selector, QStringLiteral("actionUpdateRecord:transactionWithBlock:"));

    // A soft-deleted one filed again counts again, once.
    ASSERT_TRUE(store.actionRemoveRecord(r));
    r.deleted = false;
    ASSERT_TRUE(store.actionAddRecord(r));
    // Filing the soft-deleted record again brings its 7.00 back once: 700 cents, not 1400.
    EXPECT_EQ(store.dayAccountOfCurrentDate()->outCents, 700);
}

namespace {
// Fault injection: while on, every statement that reads a table is refused when prepared.
bool gRefuseReads = false;
// An sqlite3 authorizer callback. SQLITE_READ is the action code for reading a column, and
// returning SQLITE_DENY makes statement preparation fail while the flag is on.
int refuseReads(void *, int action, const char *, const char *, const char *, const char *)
{
    return gRefuseReads && action == SQLITE_READ ? SQLITE_DENY : SQLITE_OK;
}
} // namespace

TEST_F(RecordStoreTest, ReadErrorsFailTheActionKeepTheStateAndAreReported)
{
    // kDay is current with one 5.00 expense, the state every failing action must leave untouched.
    ASSERT_TRUE(store.actionToggleDate(kDay));
    NMSingleRecordModel r = add("5", false, kDay);
    QStringList reported;
    auto token = nm::NotificationCenter::defaultCenter().addObserver(
        nullptr, QString::fromLatin1(NMDatabase::kErrorNotification),
        [&](const nm::Notification &n) { reported << n.object.toString(); });

    // A fresh connection, so that no statement was prepared before the fault.
    nm::db::Database::closeThreadDatabases();
    db = nm::db::Database::defaultDatabase();
    ASSERT_TRUE(db);
    sqlite3_set_authorizer(db->handle(), &refuseReads, nullptr);
    gRefuseReads = true;
    seen.clear();

    struct Case {
        const char *name;
        std::function<bool()> action;
    };
    NMSingleRecordModel other = record(food, "3", false, "20240305", kDay.addSecs(60));
    const Case cases[] = {
        {"toggle", [&] { return store.actionToggleDate(kOtherDay); }},
        {"add", [&] { return store.actionAddRecord(other); }},
        {"update", [&] { return store.actionUpdateRecord(r, [](NMSingleRecordModel &s) { s.number = "9"; }); }},
        {"remove", [&] { return store.actionRemoveRecord(r); }},
    };
    for (const Case &c : cases) {
        reported.clear();
        EXPECT_FALSE(c.action()) << c.name;
        EXPECT_TRUE(store.lastError()) << c.name;
        // Each failed action posts one error notification, so a failure is neither silent nor
        // reported twice.
        EXPECT_EQ(reported.size(), 1) << c.name;
        EXPECT_EQ(store.currentDate(), kDay) << c.name;
        EXPECT_EQ(store.dayAccountOfCurrentDate()->outCents, 500) << c.name;
    }
    nm::db::DbError error;
    // Reading the records reports its failure through the error argument, not just through an
    // empty list.
    EXPECT_TRUE(store.recordsOfCurrentDate(&error).empty());
    EXPECT_TRUE(error);
    EXPECT_TRUE(seen.empty());
    // The cache manager's database reader fails the same way and returns no records.
    EXPECT_FALSE(NMCacheManager::databaseDayRecords("20240305"));

    gRefuseReads = false;
    sqlite3_set_authorizer(db->handle(), nullptr, nullptr);
    nm::NotificationCenter::defaultCenter().removeObserver(token);
    // Nothing was written while reads failed.
    nm::db::Database::closeThreadDatabases();
    db = nm::db::Database::defaultDatabase();
    // Neither the update to 9 nor the add of other reached the database.
    EXPECT_EQ(db->object<NMSingleRecordModel>(r.md5)->number, "5");
    EXPECT_FALSE(db->object<NMSingleRecordModel>(other.md5));
}

/*
 * Checks that commit observers, registered under a database file path, hear each committed write
 * transaction. Each commit first gets willCommit, with the net insertions, modifications and
 * deletions per class, and then didCommit. Cancelled, empty and failed writes produce no events,
 * and a removed observer hears nothing more. The fixture opens a fresh database and registers a
 * Recorder in SetUp, so each test starts with an empty event list. Recorder turns each callback
 * into one string, and the tests compare the whole list.
 */
#include "CommitObserver.h"
#include "Fixture.h"

#include <gtest/gtest.h>

using namespace fixture;
using nm::db::CommitObserver;
using nm::db::Database;

namespace {

// Notes what it hears; in willCommit it reads each changed record's day as the transaction
// is about to commit it.
class Recorder : public CommitObserver {
public:
    QStringList events;
    // Builds one line per changed class: inserted and modified keys get their stored day read
    // through db (for example "+a@20240101"), and deleted keys are listed bare.
    void willCommit(Database &db, const std::vector<ClassChanges> &all,
                    const std::vector<const nm::db::NotificationToken *> &skipped) override
    {
        // Skipped watcher tokens are reported first, as a count such as "skipping 1".
        if (!skipped.empty())
            events << QStringLiteral("skipping %1").arg(skipped.size());
        for (const ClassChanges &c : all) {
            QStringList parts;
            for (const QVariant &key : c.changes.insertions)
                parts << "+" + key.toString() + dayOf(db, c.className, key);
            for (const QVariant &key : c.changes.modifications)
                parts << "~" + key.toString() + dayOf(db, c.className, key);
            for (const QVariant &key : c.changes.deletions)
                parts << "-" + key.toString();
            events << "will " + c.className + " " + parts.join(' ');
        }
    }
    void didCommit(bool committed) override { events << (committed ? "did" : "failed"); }

private:
    // Only the Record class is read; other classes get an empty suffix, and a key with no row
    // gives "@none".
    static QString dayOf(Database &db, const QString &className, const QVariant &key)
    {
        if (className != Record::schema().className)
            return {};
        const auto r = db.object<Record>(key);
        return r ? "@" + r->dayStr : "@none";
    }
};

class CommitObserverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = freshDatabase();
        ASSERT_TRUE(db);
        recorder = std::make_shared<Recorder>();
        // Registration is by the file path, and TearDown removes the observer by that same path
        // and its raw pointer.
        nm::db::addCommitObserver(db->configuration().path, recorder);
    }
    void TearDown() override { nm::db::removeCommitObserver(db->configuration().path, recorder.get()); }

    static Record record(const QString &md5, const QString &day)
    {
        Record r;
        r.md5 = md5;
        r.dayStr = day;
        return r;
    }

    Database *db = nullptr;
    std::shared_ptr<Recorder> recorder;
};

} // namespace

TEST_F(CommitObserverTest, HearsEachCommitWithItsNetChangesReadableBeforeCommit)
{
    ASSERT_TRUE(db->write([&] {
        db->add(record("a", "20240101"));
        db->add(record("b", "20240101"));
    }));
    ASSERT_TRUE(db->write([&] {
        db->addOrUpdate(record("a", "20240102"));
        db->remove(record("b", ""));
        db->add(record("c", "20240103"));
        db->remove(record("c", "")); // made and removed: no net change
    }));
    // In the second commit, a counts as modified with its new day, b as deleted, and c is missing
    // because it was added and removed in the same transaction.
    EXPECT_EQ(recorder->events, (QStringList{"will NMSingleRecordModel +a@20240101 +b@20240101", "did",
                                             "will NMSingleRecordModel ~a@20240102 -b", "did"}));
}

TEST_F(CommitObserverTest, CancelledAndEmptyTransactionsAreNotHeard)
{
    ASSERT_FALSE(db->write([&] {
        db->add(record("a", "20240101"));
        db->cancelWrite();
    }));
    // An empty block is expected to succeed without producing any event.
    ASSERT_TRUE(db->write([] {}));
    EXPECT_TRUE(recorder->events.isEmpty());
}

TEST_F(CommitObserverTest, AFailedWriteIsNotCommittedNorHeard)
{
    ASSERT_TRUE(db->write([&] { db->add(record("a", "20240101")); }));
    recorder->events.clear();
    // A second add of the same key fails the write; the commit rolls back before COMMIT.
    EXPECT_FALSE(db->write([&] {
        db->add(record("b", "20240101"));
        db->add(record("a", "20240102"));
    }));
    EXPECT_TRUE(recorder->events.isEmpty());
    // b was added before the failing add, so its absence shows that the whole transaction rolled
    // back.
    EXPECT_FALSE(db->object<Record>(QStringLiteral("b")));
}

TEST_F(CommitObserverTest, RemovedObserverHearsNothingMore)
{
    nm::db::removeCommitObserver(db->configuration().path, recorder.get());
    ASSERT_TRUE(db->write([&] { db->add(record("a", "20240101")); }));
    EXPECT_TRUE(recorder->events.isEmpty());
}

TEST_F(CommitObserverTest, ObserversHearInTurnWithTheWatchersTheCommitSkips)
{
    auto second = std::make_shared<Recorder>();
    nm::db::addCommitObserver(db->configuration().path, second);
    auto token = db->observe<Record>([](const nm::db::ChangeSet &) {});
    // The token is passed as skipped, so both observers hear the same three events in the same
    // order.
    ASSERT_TRUE(db->write([&] { db->add(record("a", "20240101")); }, {&token}));
    nm::db::removeCommitObserver(db->configuration().path, second.get());
    const QStringList expected{"skipping 1", "will NMSingleRecordModel +a@20240101", "did"};
    EXPECT_EQ(recorder->events, expected);
    EXPECT_EQ(second->events, expected);
}

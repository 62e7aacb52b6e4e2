// Changes another device made reach the screens without a click: they arrive as the sync
// engine applies them (the class's apply step on the background worker, which skips the
// class's own sync watcher), and the home day, an open detail and an open entry screen follow.

#include "HomeTestSupport.h"

#include "Label.h"
#include "NMBookChangeMonitor.h"
#include "NMCalculator.h"
#include "NMDrawerView.h"
#include "NMFlowDetailContentView.h"
#include "NMFlowDetailController.h"
#include "NMBalanceLabel.h"
#include "NMHomeFlowCell.h"
#include "NMHomeHeaderView.h"
#include "NMKeepAccountsController.h"
#include "NMNummobookTableView.h"
#include "NMSyncable.h"
#include "NavigationController.h"
#include "ViewControllerExtensions.h"

using namespace nm;
using hometest::HomeTest;

namespace {

class SyncRefreshTest : public HomeTest {
protected:
    void SetUp() override
    {
        HomeTest::SetUp();
        NMFlowDetailController::registerScreen();
        NMKeepAccountsController::registerScreen();
        today = QDate::currentDate();
        records = NMSyncable::forClass<NMSingleRecordModel>();
        ASSERT_TRUE(records->registerLocalDatabase());
    }
    void TearDown() override
    {
        // The sync objects go at the quit, which waits for the worker.
        nmtest::offGuiThread([&] { records.reset(); });
        HomeTest::TearDown();
    }

    // Another device's version of a record (or a new one), applied as the engine does (from a
    // thread of its own).
    void arrive(const NMSingleRecordModel &r)
    {
        ASSERT_TRUE(nmtest::offGuiThread([&] { return records->add(r.record()); }));
    }
    void arriveDeletion(const NMSingleRecordModel &r)
    {
        ASSERT_TRUE(nmtest::offGuiThread([&] { return records->remove(r.recordID()); }));
    }
    NMSingleRecordModel changed(NMSingleRecordModel r, const QString &number)
    {
        r.number = number;
        return r;
    }

    QStringList rowMd5s() const
    {
        QStringList md5s;
        for (const auto &layout : table()->dataList())
            md5s << layout->model->md5;
        return md5s;
    }
    QString rowNumber(const QString &md5) const
    {
        NMHomeFlowCell *cell = table()->cellForRow(table()->rowForRecord(md5));
        return cell ? cell->numberLabel()->text() : QString();
    }
    // Waits (on the real clock, with the animation clock stepped) for cond.
    bool waitFor(const std::function<bool()> &cond, int ms = 5000)
    {
        return nmtest::waitUntil([&] {
            step(0.05);
            return cond();
        }, ms);
    }
    NMSingleRecordModel stored(const QString &md5) { return *db->object<NMSingleRecordModel>(md5); }
    // Home, the record's detail, then its entry screen through the detail's edit button.
    void openEntry(const QString &md5, NMFlowDetailController **detail, NMKeepAccountsController **entry)
    {
        showHome();
        *detail = openDetail(md5);
        ASSERT_TRUE(*detail);
        clickOn((*detail)->contentView()->editButton());
        step(1.0);
        *entry = qobject_cast<NMKeepAccountsController *>(currentViewController());
        ASSERT_TRUE(*entry);
    }

    QDate today;
    std::unique_ptr<NMSyncable> records;
};

} // namespace

// The day shown: a changed record shows its new amount, one deleted elsewhere goes, a new one
// comes, and the day's totals agree with the book.
TEST_F(SyncRefreshTest, ShownDayFollowsChangesDeletionsAndNewRecords)
{
    const auto a = file(makeRecord(food, "3.00", QDateTime(today, QTime(0, 2))));
    const auto b = file(makeRecord(car, "40.00", QDateTime(today, QTime(0, 3))));
    showHome();
    ASSERT_EQ(rowMd5s(), (QStringList{b.md5, a.md5}));

    arrive(changed(a, "33.00"));
    arriveDeletion(b);
    const auto c = makeRecord(salary, "100.00", QDateTime(today, QTime(0, 4)), {}, true);
    arrive(c);

    ASSERT_TRUE(waitFor([&] { return rowMd5s() == QStringList{c.md5, a.md5}; })) << rowMd5s().join(',').toStdString();
    EXPECT_EQ(rowNumber(a.md5), "33.00");
    const auto &day = home->store().dayAccountOfCurrentDate();
    ASSERT_TRUE(day);
    EXPECT_DOUBLE_EQ(day->outNumber, 33.0);
    EXPECT_DOUBLE_EQ(day->incomeNumber, 100.0);
    ASSERT_TRUE(waitFor([&] { return home->headerView()->balanceLabel()->text() == "$67.00"; }))
        << home->headerView()->balanceLabel()->text().toStdString();
    nmtest::renderToPng(host.get(), "sync_refresh_home_day");

    // A change of a record of another day leaves the rows alone.
    const auto other = file(makeRecord(food, "5.00", QDateTime(today.addDays(-3), QTime(9, 0))));
    arrive(changed(other, "6.00"));
    QTest::qWait(NMBookChangeMonitor::kLongestWaitMs + 300);
    EXPECT_EQ(rowMd5s(), (QStringList{c.md5, a.md5}));
}

// An open detail shows the new amount of its record, and closes when the record is deleted
// elsewhere; home then shows the day without it.
TEST_F(SyncRefreshTest, OpenDetailFollowsItsRecordAndClosesOnDeletion)
{
    const auto a = file(makeRecord(food, "12.50", QDateTime(today, QTime(0, 2)), "lunch"));
    const auto keep = file(makeRecord(car, "1.00", QDateTime(today, QTime(0, 1))));
    showHome();
    NMFlowDetailController *detail = openDetail(a.md5);
    ASSERT_TRUE(detail);

    arrive(changed(a, "44.00"));
    ASSERT_TRUE(waitFor([&] { return detail->contentView()->numberLabel()->text() == "44.00"; }));

    QPointer<NMFlowDetailController> watched(detail);
    arriveDeletion(a);
    ASSERT_TRUE(waitFor([&] { return nav->viewControllers().size() == 1; }));
    ASSERT_TRUE(waitFor([&] { return rowMd5s() == QStringList{keep.md5}; }));
    EXPECT_DOUBLE_EQ(home->store().dayAccountOfCurrentDate()->outNumber, 1.0);
}

// The entry screen: untouched, it shows the newest version; once the user typed a note, the
// note stays on screen, and the save writes the note over the newest version, keeping the
// amount the other device set.
TEST_F(SyncRefreshTest, EntryScreenNoteOnlySaveKeepsTheOtherDevicesAmount)
{
    const auto a = file(makeRecord(food, "12.50", QDateTime(today, QTime(0, 2)), "old note"));
    NMFlowDetailController *detail = nullptr;
    NMKeepAccountsController *entry = nullptr;
    ASSERT_NO_FATAL_FAILURE(openEntry(a.md5, &detail, &entry));
    auto amountShown = [&] { return NMCalculator::formatResult(entry->screen()->result()); };
    ASSERT_EQ(amountShown(), "12.50");

    arrive(changed(a, "50.00"));
    ASSERT_TRUE(waitFor([&] { return amountShown() == "50.00"; })) << amountShown().toStdString();

    entry->screen()->drawerView()->setRemark("new note");
    auto newer = stored(a.md5);
    newer.number = "60.00";
    newer.positive = false;
    arrive(newer);
    ASSERT_TRUE(waitFor([&] { return detail->contentView()->numberLabel()->text() == "60.00"; }));
    step(0.5);
    EXPECT_EQ(entry->screen()->remark(), "new note");

    QTest::keyClick(host.get(), Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return currentViewController() == detail; }));
    const auto saved = stored(a.md5);
    EXPECT_EQ(saved.number, "60.00");
    EXPECT_EQ(saved.remark, "new note");
    EXPECT_EQ(saved.categoryModel->primaryID, food.primaryID);
    EXPECT_EQ(saved.createdTime, a.createdTime);
}

// A change arriving while the remark editor is open (nothing else touched) keeps what is being
// typed there; the save then writes the note over the newest amount.
TEST_F(SyncRefreshTest, EntryScreenKeepsAnOpenRemarkEditorsTyping)
{
    const auto a = file(makeRecord(food, "12.50", QDateTime(today, QTime(0, 2)), "old note"));
    NMFlowDetailController *detail = nullptr;
    NMKeepAccountsController *entry = nullptr;
    ASSERT_NO_FATAL_FAILURE(openEntry(a.md5, &detail, &entry));
    NMDrawerView *drawer = entry->screen()->drawerView();
    drawer->showFullTextViewWithAnimated(false);
    drawer->textView->setPlainText("typed note");

    arrive(changed(a, "70.00"));
    ASSERT_TRUE(waitFor([&] { return detail->contentView()->numberLabel()->text() == "70.00"; }));
    step(1.0);
    EXPECT_TRUE(drawer->isTextViewShown());
    EXPECT_EQ(drawer->textView->toPlainText(), "typed note");
    drawer->textViewDone();
    step(0.5);

    QTest::keyClick(host.get(), Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return currentViewController() == detail; }));
    const auto saved = stored(a.md5);
    EXPECT_EQ(saved.number, "70.00");
    EXPECT_EQ(saved.remark, "typed note");
}

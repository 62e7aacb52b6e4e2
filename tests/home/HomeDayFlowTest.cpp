#include "HomeTestSupport.h"
#include "BouncyButton.h"
#include "NMBalanceLabel.h"
#include "Label.h"
#include "NMHomeFlowCell.h"
#include "NMHomeHeaderView.h"
#include "NMHomeViewProxy.h"
#include "NMNummobookTableView.h"
#include "NMRecycleView.h"
#include "NMGobalModel.h"
#include "NavigationController.h"
#include "NotificationCenter.h"
#include "ViewControllerExtensions.h"

#include <QPushButton>
#include <QtGlobal>
#include <time.h>

using namespace nm;
using hometest::HomeTest;

namespace {

class HomeDayFlowTest : public HomeTest {
protected:
    void SetUp() override
    {
        HomeTest::SetUp();
        nowMoment = QDateTime(QDate(2024, 6, 12), QTime(14, 20));
        NMHomeViewController::setNowForTesting([this] { return nowMoment; });
        registerStandIn("NMKeepAccountsController");
    }
    QDate shownDay() const { return home->headerView()->date().date(); }
    QStringList rowMd5s() const
    {
        QStringList md5s;
        for (const auto &layout : table()->dataList())
            md5s << layout->model->md5;
        return md5s;
    }
    QStringList visibleTags() const
    {
        QStringList tags;
        for (NMHomeFlowCell *cell : table()->visibleCells())
            tags << cell->tagLabel()->text() + " " + cell->numberLabel()->text();
        return tags;
    }
    void page(int direction)
    {
        QTest::keyClick(home->recycleView(), direction > 0 ? Qt::Key_Right : Qt::Key_Left);
        step(0.3);
    }
    // Presents the entry screen for the day shown, runs change while it is up, and closes it.
    void throughEntry(const std::function<void()> &change)
    {
        home->presentCalculatorForShownDay();
        step(1.5);
        ViewController *entry = currentViewController();
        ASSERT_NE(entry, home);
        change();
        entry->dismissViewController(true);
        step(1.5);
        ASSERT_EQ(currentViewController(), home);
    }

    QDateTime nowMoment;
};

} // namespace

TEST_F(HomeDayFlowTest, PagesAreCalendarDaysAcrossDaylightSavingChanges)
{
    const QByteArray oldTz = qgetenv("TZ");
    qputenv("TZ", "Europe/Berlin");
    tzset();
    // Late in the evening, when 86,400 s steps would skip or repeat a day at the changes.
    nowMoment = QDateTime(QDate(2024, 10, 26), QTime(23, 30));
    showHome();
    EXPECT_EQ(shownDay(), QDate(2024, 10, 26));
    page(+1);
    EXPECT_EQ(shownDay(), QDate(2024, 10, 27)); // 25-hour day
    page(+1);
    EXPECT_EQ(shownDay(), QDate(2024, 10, 28));
    EXPECT_EQ(home->dayCount(), 2);
    EXPECT_EQ(home->headerView()->date().time(), QTime(23, 30));

    home->jumpToDate(QDateTime(QDate(2024, 3, 30), QTime(0, 0)));
    EXPECT_EQ(shownDay(), QDate(2024, 3, 30));
    page(+1);
    EXPECT_EQ(shownDay(), QDate(2024, 3, 31)); // 23-hour day
    page(+1);
    EXPECT_EQ(shownDay(), QDate(2024, 4, 1));
    page(-1);
    page(-1);
    EXPECT_EQ(shownDay(), QDate(2024, 3, 30));
    host.reset();
    if (oldTz.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", oldTz);
    tzset();
}

TEST_F(HomeDayFlowTest, EachPageShowsItsDayNewestFirstAndStopsAtTheBounds)
{
    const QDate today = nowMoment.date();
    const auto a = file(makeRecord(food, "12.00", QDateTime(today, QTime(8, 0)), "breakfast"));
    const auto b = file(makeRecord(car, "40.00", QDateTime(today, QTime(18, 0))));
    const auto c = file(makeRecord(salary, "900.00", QDateTime(today, QTime(12, 0)), {}, true));
    const auto y = file(makeRecord(food, "7.50", QDateTime(today.addDays(-1), QTime(9, 0))));
    showHome();
    EXPECT_EQ(rowMd5s(), (QStringList{b.md5, c.md5, a.md5}));
    EXPECT_EQ(visibleTags(), (QStringList{"Car 40.00", "Salary 900.00", "Food 12.00"}));
    EXPECT_EQ(home->headerView()->balanceLabel()->text(), "$848.00");
    EXPECT_EQ(played("sweap.wav"), 0); // the first page of the process is silent

    page(-1);
    EXPECT_EQ(shownDay(), today.addDays(-1));
    EXPECT_EQ(rowMd5s(), QStringList{y.md5});
    EXPECT_EQ(played("sweap.wav"), 1);
    // Dragging with the mouse pages as well.
    hometest::drag(table(), {300, 200}, {40, 200});
    step(0.3);
    EXPECT_EQ(shownDay(), today);
    EXPECT_EQ(rowMd5s().size(), 3);

    // A jump to the first day of the book; paging before it shows the error and stays.
    home->jumpToDate(QDateTime(QDate(2018, 1, 1), QTime(0, 0)));
    EXPECT_EQ(shownDay(), QDate(2018, 1, 1));
    page(-1);
    EXPECT_EQ(shownDay(), QDate(2018, 1, 1));
    EXPECT_EQ(ProgressHud::shared().status(), NMLocalizedString("date_outof_bounds"));
    EXPECT_EQ(ProgressHud::shared().kind(), ProgressHud::Kind::Error);
    EXPECT_TRUE(table()->dataList().empty());
    page(+1);
    EXPECT_EQ(shownDay(), QDate(2018, 1, 2));
    // The return-to-today button (once its pop-in has ended).
    step(0.2);
    QTest::mouseClick(home->headerView()->returnButton(), Qt::LeftButton);
    EXPECT_EQ(home->dayCount(), 0);
    EXPECT_EQ(shownDay(), today);
}

TEST_F(HomeDayFlowTest, StoreChangesReachTheRowsWhenTheScreenShowsAgain)
{
    const QDate today = nowMoment.date();
    NMSingleRecordModel older = file(makeRecord(food, "10.00", QDateTime(today, QTime(9, 0))));
    NMSingleRecordModel newer = file(makeRecord(car, "20.00", QDateTime(today, QTime(11, 0))));
    showHome();
    ASSERT_EQ(rowMd5s(), (QStringList{newer.md5, older.md5}));
    auto &store = NMRecordStore::sharedInstance();

    // Add on the day shown: noted, applied when the entry screen has gone.
    NMSingleRecordModel added = makeRecord(food, "5.25", QDateTime(today, QTime(10, 0)), "tea");
    throughEntry([&] {
        ASSERT_TRUE(store.actionAddRecord(added));
        EXPECT_EQ(home->pendingUpdateType(), NMHomeViewController::Insert);
        EXPECT_EQ(rowMd5s().size(), 2);
    });
    step(1.0);
    EXPECT_EQ(rowMd5s(), (QStringList{newer.md5, added.md5, older.md5}));
    EXPECT_EQ(home->pendingUpdateType(), NMHomeViewController::None);
    // No sign: the expense colour tells the direction.
    EXPECT_EQ(home->headerView()->balanceLabel()->text(), "$35.25");

    // Edit the amount and remark: the row shows the new values in its place.
    throughEntry([&] {
        ASSERT_TRUE(store.actionUpdateRecord(added, [](NMSingleRecordModel &r) {
            r.number = "6.00";
            r.remark = "green tea";
        }));
    });
    step(0.5);
    EXPECT_EQ(rowMd5s(), (QStringList{newer.md5, added.md5, older.md5}));
    EXPECT_EQ(table()->cellForRow(1)->numberLabel()->text(), "6.00");
    EXPECT_EQ(table()->cellForRow(1)->remarkLabel()->text(), "green tea");

    // Edit the time to the newest of the day: the row moves to the top.
    throughEntry([&] {
        ASSERT_TRUE(store.actionUpdateRecord(added, [&](NMSingleRecordModel &r) {
            r.createdTime = QDateTime(today, QTime(13, 0));
        }));
    });
    step(0.5);
    EXPECT_EQ(rowMd5s(), (QStringList{added.md5, newer.md5, older.md5}));
    EXPECT_EQ(table()->cellForRow(0)->tagLabel()->text(), "Food");

    // Delete: the row shakes and slides away.
    throughEntry([&] { ASSERT_TRUE(store.actionRemoveRecord(newer)); });
    EXPECT_EQ(rowMd5s(), (QStringList{added.md5, older.md5}));
    step(1.0);
    EXPECT_FALSE(table()->isAnimatingRows());
    EXPECT_EQ(visibleTags(), (QStringList{"Food 6.00", "Food 10.00"}));
    EXPECT_EQ(home->headerView()->balanceLabel()->text(), "$16.00");

    // Add to another day: this page stays as it is; that day's page shows the record.
    const QDate tomorrow = today.addDays(1);
    NMSingleRecordModel elsewhere = makeRecord(car, "3.00", QDateTime(tomorrow, QTime(8, 0)));
    throughEntry([&] { ASSERT_TRUE(store.actionAddRecord(elsewhere)); });
    EXPECT_EQ(rowMd5s(), (QStringList{added.md5, older.md5}));
    page(+1);
    EXPECT_EQ(shownDay(), tomorrow);
    EXPECT_EQ(rowMd5s(), QStringList{elsewhere.md5});
    page(-1);

    // An edit that moves a record to another day drops its row.
    throughEntry([&] {
        ASSERT_TRUE(store.actionUpdateRecord(older, [&](NMSingleRecordModel &r) {
            r.createdTime = QDateTime(tomorrow, QTime(7, 0));
            r.dayStr = NMDateUtil::nm_YMDStringWithDate(r.createdTime);
        }));
        EXPECT_EQ(home->pendingUpdateType(), NMHomeViewController::MovedToOtherDay);
    });
    EXPECT_EQ(rowMd5s(), QStringList{added.md5});
    // Several changes while away: the page is read again.
    NMSingleRecordModel one = makeRecord(food, "1.00", QDateTime(today, QTime(6, 0)));
    NMSingleRecordModel two = makeRecord(food, "2.00", QDateTime(today, QTime(7, 0)));
    throughEntry([&] {
        ASSERT_TRUE(store.actionAddRecord(one));
        ASSERT_TRUE(store.actionAddRecord(two));
    });
    EXPECT_EQ(rowMd5s(), (QStringList{added.md5, two.md5, one.md5}));
}

TEST_F(HomeDayFlowTest, RowTapOpensTheDetailOrReloadsAGoneRecord)
{
    const QDate today = nowMoment.date();
    const auto a = file(makeRecord(food, "12.00", QDateTime(today, QTime(8, 0))));
    const auto b = file(makeRecord(car, "40.00", QDateTime(today, QTime(18, 0))));
    showHome();
    ASSERT_EQ(rowMd5s().size(), 2);

    // The record of the second row is deleted behind the list's back: a tap reloads the page.
    NMSingleRecordModel gone = a;
    gone.deleted = true;
    ASSERT_TRUE(db->write([&] { db->addOrUpdate(gone); }));
    const QRectF second = table()->rectForRow(1);
    hometest::click(table(), second.center() - QPointF(0, table()->contentOffset().y()));
    EXPECT_EQ(nav->viewControllers().size(), 1);
    EXPECT_EQ(rowMd5s(), QStringList{b.md5});

    // Without a detail screen a live row opens nothing and gives no feedback.
    const int feedback = haptics->impacts;
    hometest::click(table(), table()->rectForRow(0).center() - QPointF(0, table()->contentOffset().y()));
    step(1.5);
    EXPECT_EQ(nav->viewControllers().size(), 1);
    EXPECT_EQ(currentViewController(), home);
    EXPECT_EQ(haptics->impacts, feedback);

    // Once it is registered, a live row opens the record detail with its layout and the day.
    registerStandIn("NMFlowDetailController");
    hometest::click(table(), table()->rectForRow(0).center() - QPointF(0, table()->contentOffset().y()));
    step(1.5);
    ASSERT_EQ(nav->viewControllers().size(), 2);
    auto *detail = qobject_cast<NMPlaceholderController *>(nav->topViewController());
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->screenName(), "NMFlowDetailController");
    const auto layout = detail->arguments.value("layout").value<NMHomeFlowCellLayoutPtr>();
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->model->md5, b.md5);
    EXPECT_GT(layout->originalFrame().numberLabelFrame.y(), home->heighForHeader());
    EXPECT_EQ(detail->arguments.value("model").value<NMNummoModel>().dayStr, "20240612");
    EXPECT_EQ(home->proxy()->lastedSelectedCell(), table()->cellForRow(0));
}

TEST_F(HomeDayFlowTest, EntryOpensForTheDayShown)
{
    showHome();
    page(-1);
    home->presentCalculatorForShownDay();
    step(1.5);
    auto *entry = qobject_cast<NMPlaceholderController *>(currentViewController());
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->screenName(), "NMKeepAccountsController");
    EXPECT_EQ(entry->arguments.value("record").value<NMNummoModel>().dayStr, "20240611");
    EXPECT_EQ(played("pulldown.wav"), 1);
    EXPECT_TRUE(home->fromKeepAccount());
}

// Renaming a tag changes only the title of the page's records that carry it; what was stored
// meanwhile by another writer (an amount, a remark) stays.
TEST_F(HomeDayFlowTest, TagRenameChangesOnlyTheTitleOfTheStoredRecords)
{
    const QDate today = nowMoment.date();
    NMSingleRecordModel tagged = makeRecord(food, "12.00", QDateTime(today, QTime(8, 0)), "lunch");
    tagged.categoryTitle = "Pizza";
    tagged = file(tagged);
    NMSingleRecordModel other = makeRecord(food, "3.00", QDateTime(today, QTime(9, 0)));
    other.categoryTitle = "Coffee";
    other = file(other);
    showHome();
    ASSERT_EQ(rowMd5s().size(), 2);

    // Another writer changes the tagged record after the page read it.
    NMSingleRecordModel changed = *db->object<NMSingleRecordModel>(tagged.md5);
    changed.number = "15.00";
    changed.remark = "dinner";
    ASSERT_TRUE(db->write([&] { db->addOrUpdate(changed); }));

    NotificationCenter::defaultCenter().post(
        "kTagTitleNameDidChangeNotification",
        QVariantMap{{"old", "pizza"}, {"new", "Pasta"}, {"tag", food.title}});
    const auto stored = db->object<NMSingleRecordModel>(tagged.md5);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->categoryTitle, "Pasta");
    EXPECT_EQ(stored->number, "15.00");
    EXPECT_EQ(stored->remark, "dinner");
    EXPECT_EQ(db->object<NMSingleRecordModel>(other.md5)->categoryTitle, "Coffee");
    // The row shows the stored record.
    for (const auto &layout : table()->dataList())
        if (layout->model->md5 == tagged.md5)
            EXPECT_EQ(layout->model->number, "15.00");
}

// A change of the system time zone is a day change as midnight is: back to today.
TEST_F(HomeDayFlowTest, ATimeZoneChangeGoesBackToToday)
{
    const QByteArray oldTz = qgetenv("TZ");
    qputenv("TZ", "Pacific/Kiritimati"); // UTC+14
    tzset();
    showHome();
    page(+1);
    ASSERT_EQ(home->dayCount(), 1);
    home->checkSignificantTimeChange(); // nothing changed
    EXPECT_EQ(home->dayCount(), 1);

    qputenv("TZ", "Pacific/Pago_Pago"); // UTC-11
    tzset();
    home->checkSignificantTimeChange();
    step(0.5);
    EXPECT_EQ(home->dayCount(), 0);
    EXPECT_EQ(NMGobalModel::sharedInstance().selectedDay().date(), QDate::currentDate());

    if (oldTz.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", oldTz);
    tzset();
}

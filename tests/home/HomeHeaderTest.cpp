#include "NMBudgetButton.h"
#include "NMScreenRegistry.h"
#include "HomeTestSupport.h"
#include "AppLifecycle.h"
#include "BouncyButton.h"
#include "ColorExtensions.h"
#include "NMBalanceLabel.h"
#include "NMAccelerometerSource.h"
#include "NMBalanceInfoPopoverView.h"
#include "NMBottomMenuBar.h"
#include "NMCacheManager.h"
#include "NMGobalModel.h"
#include "NMCashierReceiptView.h"
#include "NMHomeHeaderView.h"
#include "NMIntroGuideManager.h"
#include "NMHomeCalculatorToggleTransition.h"
#include "NMMotionManager.h"
#include "NMNummobookTableView.h"
#include "NMNumberLoadingView.h"
#include "NMRecycleView.h"
#include "NMRefreshHeader.h"
#include "NMThemeTemplateView.h"
#include "NMUserDefaults.h"
#include "NotificationCenter.h"
#include "ThemeManager.h"
#include "TransitionCanvas.h"
#include "WidgetRendering.h"
#include "ViewControllerExtensions.h"
#include "WorkerSupport.h"
#include "ZTInfiniteLineChart.h"
#include "ZTChartLabel.h"
#include "ZTLineChart.h"
#include "WidgetRendering.h"

#include <QAbstractButton>

using namespace nm;
using hometest::HomeTest;

namespace {

// Wednesday 12 June 2024, 14:20: the week from Sunday runs 9 to 15 June.
const QDateTime kNow(QDate(2024, 6, 12), QTime(14, 20));

class HomeHeaderTest : public HomeTest {
protected:
    void SetUp() override
    {
        HomeTest::SetUp();
        nowMoment = kNow;
        NMHomeViewController::setNowForTesting([this] { return nowMoment; });
        NMCacheManager::sharedInstance().setWeekStartsOn(1);
        NMUserDefaults::nm_saveObject(QVariant(), ZTInfiniteLineChart::kShouldShowInfoKey);
        entries = 0;
        NMScreenRegistry::registerScreen("NMKeepAccountsController", [this](const QVariantMap &args) {
            ++entries;
            auto *entry = new NMPlaceholderController("NMKeepAccountsController");
            entry->arguments = args;
            return entry;
        });
    }
    void TearDown() override
    {
        NMAccelerometerSource::setShared(nullptr);
        HomeTest::TearDown();
    }
    NMHomeHeaderView *header() const { return home->headerView(); }
    ZTInfiniteLineChart *chart() const { return header()->lineChart(); }
    QDate shownDay() const { return header()->date().date(); }
    void page(int direction)
    {
        QTest::keyClick(home->recycleView(), direction > 0 ? Qt::Key_Right : Qt::Key_Left);
        step(0.3);
        QCoreApplication::processEvents(); // week values come back through the event queue
        step(1.0);
    }
    // Drags the day list down by pull points past the top (the list follows at half speed)
    // and lets go.
    void pull(qreal points)
    {
        NMNummobookTableView *t = table();
        const QPointF start(180, 120), begun = start + QPointF(0, 10);
        auto send = [t](QEvent::Type type, QPointF pos, Qt::MouseButtons buttons) {
            QMouseEvent e(type, pos, t->mapToGlobal(pos), Qt::LeftButton, buttons, Qt::NoModifier);
            QCoreApplication::sendEvent(t, &e);
        };
        send(QEvent::MouseButtonPress, start, Qt::LeftButton);
        send(QEvent::MouseMove, begun, Qt::LeftButton); // past the threshold: dragging
        send(QEvent::MouseMove, begun + QPointF(0, 2 * points), Qt::LeftButton);
        pulledTo = t->contentOffset().y();
        send(QEvent::MouseButtonRelease, begun + QPointF(0, 2 * points), Qt::NoButton);
    }
    QString presentedName() const
    {
        auto *top = qobject_cast<NMPlaceholderController *>(currentViewController());
        return top ? top->screenName() : QString();
    }
    void closeTop()
    {
        ViewController *presented = nav->presentedViewController();
        ASSERT_TRUE(presented) << "nothing presented";
        presented->dismissViewController(true);
        step(1.5);
        ASSERT_EQ(currentViewController(), home);
    }

    // Whether the pull tip's own colour is painted in the tip's strip of a frame of the pages.
    bool pullTipPainted() const
    {
        const QImage frame = nm_grab(home->recycleView()).toImage();
        const qreal ratio = frame.devicePixelRatio();
        const QColor m = nm_mainColor();
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < home->recycleView()->width(); ++x)
                if (const QColor c = frame.pixelColor((QPointF(x, y) * ratio).toPoint());
                    std::abs(c.red() - m.red()) + std::abs(c.green() - m.green()) + std::abs(c.blue() - m.blue()) < 60)
                    return true;
        return false;
    }

    QDateTime nowMoment;
    int entries = 0;
    qreal pulledTo = 0;
};

class FakeAccelerometer : public NMAccelerometerSource {
public:
    void startUpdates(double, Handler h) override { handler = std::move(h); }
    void stopUpdates() override { handler = nullptr; }
    bool isActive() const override { return bool(handler); }
    void send(double x, double y, double z)
    {
        if (handler)
            handler({x, y, z});
    }
    Handler handler;
};

} // namespace

TEST_F(HomeHeaderTest, WeekChartPlotsPercentagesOfTheLargestDayAndFollowsTheFirstWeekday)
{
    ZTInfiniteLineChart week(QRect(0, 0, 375, 84));
    week.setXAxisDatas({0, 30, 60, 0, 0, 0, 0}, 1, 3, 5, 30);
    EXPECT_EQ(week.xFormattedAxisDatas(), (std::vector<double>{0, 50, 100, 0, 0, 0, 0}));
    EXPECT_EQ(week.xAxisDatas(), (std::vector<double>{0, 30, 60, 0, 0, 0, 0}));
    // The largest day touches the top of the value range, zero days lie on the bottom line as
    // open rings, filled dots above it.
    const auto points = week.lineChart()->pathPoints(0);
    ASSERT_EQ(points.size(), 7u);
    EXPECT_DOUBLE_EQ(points[2].y(), 19.5);
    EXPECT_DOUBLE_EQ(points[0].y(), 19.5 + (84 - 50));
    EXPECT_DOUBLE_EQ(points[1].y(), 19.5 + (84 - 50) * 0.5);
    EXPECT_FALSE(week.lineChart()->pointIsFilled(0, 0));
    EXPECT_TRUE(week.lineChart()->pointIsFilled(0, 1));
    // Highlighted through index 3: three white segments, then the line colour.
    const auto colors = week.lineChart()->progressLinePathsColors(0);
    ASSERT_EQ(colors.size(), 6u);
    EXPECT_EQ(colors[2], QColor(Qt::white));
    EXPECT_EQ(colors[3], QColor(85, 85, 85));
    EXPECT_EQ(week.lineChart()->pointStrokeColor(0, 3), QColor(Qt::white));
    EXPECT_EQ(week.lineChart()->pointStrokeColor(0, 4), QColor(85, 85, 85));
    // A week without expenses divides by nothing: seven points on the bottom line.
    week.setXAxisDatas(std::vector<double>(7, 0.0), 0, 6, 0, 0);
    EXPECT_EQ(week.xFormattedAxisDatas(), std::vector<double>(7, 0.0));

    const struct {
        int firstWeekday;
        const char *first, *last;
    } starts[] = {{1, "sunday_short", "saturday_short"}, {2, "monday_short", "sunday_short"},
                  {7, "saturday_short", "friday_short"}};
    for (const auto &c : starts) {
        NMCacheManager::sharedInstance().setWeekStartsOn(c.firstWeekday);
        const QStringList titles = ZTInfiniteLineChart::xLabelTitles();
        ASSERT_EQ(titles.size(), 7);
        EXPECT_EQ(titles.first(), NMLocalizedString(c.first)) << c.firstWeekday;
        EXPECT_EQ(titles.last(), NMLocalizedString(c.last)) << c.firstWeekday;
    }

    // On the home screen: a Monday start makes the week 10 to 16 June, labelled from Monday.
    NMCacheManager::sharedInstance().setWeekStartsOn(2);
    showHome();
    EXPECT_EQ(header()->weekDays().first(), "20240610");
    EXPECT_EQ(header()->weekDays().last(), "20240616");
    EXPECT_EQ(chart()->lineChart()->xChartLabels().front()->text(), NMLocalizedString("monday_short"));
    // A change of the setting re-labels and re-reads the week.
    NMCacheManager::sharedInstance().setWeekStartsOn(1);
    NotificationCenter::defaultCenter().post("kWeekStartsOnDayDidChangeNotification");
    EXPECT_EQ(header()->weekDays().first(), "20240609");
    EXPECT_EQ(chart()->lineChart()->xChartLabels().front()->text(), NMLocalizedString("sunday_short"));
}

TEST_F(HomeHeaderTest, WeekTotalsAreReadOncePerWeekAndPagingWithinTheWeekRunsNoQuery)
{
    file(makeRecord(food, "30.00", QDateTime(QDate(2024, 6, 10), QTime(9, 0))));
    file(makeRecord(car, "60.00", QDateTime(QDate(2024, 6, 11), QTime(9, 0))));
    file(makeRecord(salary, "500.00", QDateTime(QDate(2024, 6, 11), QTime(10, 0)), {}, true));
    file(makeRecord(food, "8.00", QDateTime(QDate(2024, 6, 3), QTime(9, 0))));
    showHome();
    ASSERT_TRUE(nmtest::waitUntil([&] { return chart()->xAxisDatas()[2] == 60; }));
    EXPECT_EQ(chart()->xAxisDatas(), (std::vector<double>{0, 30, 60, 0, 0, 0, 0}));
    EXPECT_EQ(chart()->xFormattedAxisDatas(), (std::vector<double>{0, 50, 100, 0, 0, 0, 0}));
    EXPECT_EQ(chart()->data()->selectedIndex, 3u); // Wednesday shown
    EXPECT_EQ(chart()->data()->highlightedEndIndex, 3); // today
    const int queries = header()->weekQueryCount();
    EXPECT_EQ(queries, 1);

    // Tuesday, Monday and Sunday of the same week: selection only, no query.
    page(-1);
    EXPECT_EQ(shownDay(), QDate(2024, 6, 11));
    EXPECT_EQ(chart()->data()->selectedIndex, 2u);
    page(-1);
    EXPECT_EQ(chart()->data()->selectedIndex, 1u);
    page(-1);
    EXPECT_EQ(shownDay(), QDate(2024, 6, 9));
    EXPECT_EQ(chart()->data()->selectedIndex, 0u);
    EXPECT_EQ(header()->weekQueryCount(), queries);
    EXPECT_EQ(chart()->xAxisDatas(), (std::vector<double>{0, 30, 60, 0, 0, 0, 0}));
    // Into the previous week: one query over its seven days; a past week highlights all.
    page(-1);
    EXPECT_EQ(shownDay(), QDate(2024, 6, 8));
    EXPECT_EQ(header()->weekQueryCount(), queries + 1);
    EXPECT_EQ(header()->weekDays().first(), "20240602");
    ASSERT_TRUE(nmtest::waitUntil([&] { return chart()->xAxisDatas()[1] == 8; }));
    EXPECT_EQ(chart()->data()->highlightedEndIndex, 6);
    EXPECT_EQ(chart()->data()->selectedIndex, 6u);
    // A future week highlights none.
    home->jumpToDate(QDateTime(QDate(2024, 6, 20), QTime(9, 0)));
    QCoreApplication::processEvents();
    EXPECT_EQ(header()->getLineChartHighlightedIndexWithCurrentDay("20240612"), -1);
    EXPECT_EQ(chart()->data()->highlightedEndIndex, -1);
}

// The background worker busy with a long job (a sync's pages, an erase): paging into another
// week and a change of the book show the week's totals at once, and the window never waits.
TEST_F(HomeHeaderTest, TheWeekChartNeverWaitsForABusyBackgroundWorker)
{
    file(makeRecord(food, "8.00", QDateTime(QDate(2024, 6, 3), QTime(9, 0))));
    showHome();
    nmtest::WorkerHold hold;
    // Wednesday back to Saturday 8 June: the week of 2 to 8 June.
    for (int i = 0; i < 4; ++i)
        page(-1);
    EXPECT_EQ(header()->weekDays().first(), "20240602");
    EXPECT_EQ(chart()->xAxisDatas(), (std::vector<double>{0, 8, 0, 0, 0, 0, 0}));
    // A record of that week arrives as a sync's page brings it: the chart follows.
    file(makeRecord(car, "12.00", QDateTime(QDate(2024, 6, 5), QTime(9, 0))));
    EXPECT_TRUE(nmtest::waitUntil([&] {
        step(0.05);
        return chart()->xAxisDatas()[3] == 12;
    }, 2000));
    EXPECT_FALSE(hold.ranOut()) << "the window waited for the worker";
}

TEST_F(HomeHeaderTest, PointTapsPageTheDaysAndAnEmptyTapSwitchesThePopover)
{
    showHome();
    ZTLineChart *line = chart()->lineChart();
    ASSERT_EQ(chart()->data()->selectedIndex, 3u);
    const auto points = line->pathPoints(0);
    // Two points right of the selected one: two days on.
    QTest::mouseClick(line, Qt::LeftButton, {}, (points[5] + QPointF(3, 4)).toPoint());
    step(0.5);
    EXPECT_EQ(shownDay(), QDate(2024, 6, 14));
    EXPECT_EQ(chart()->data()->selectedIndex, 5u);
    // Two left of it: two days back. Tapping the selected point does nothing.
    QTest::mouseClick(line, Qt::LeftButton, {}, points[3].toPoint());
    step(0.5);
    EXPECT_EQ(shownDay(), QDate(2024, 6, 12));
    QTest::mouseClick(line, Qt::LeftButton, {}, points[3].toPoint());
    step(0.5);
    EXPECT_EQ(shownDay(), QDate(2024, 6, 12));
    EXPECT_TRUE(line->showCurrentSelectedValueLabel());

    // Between two points (12 points from each): the chart's own tap hides the popover and
    // remembers it; again shows it and forgets.
    const QPointF between((points[0].x() + points[1].x()) / 2, points[0].y() - 20);
    QTest::mouseClick(line, Qt::LeftButton, {}, between.toPoint());
    EXPECT_FALSE(line->showCurrentSelectedValueLabel());
    EXPECT_EQ(NMUserDefaults::nm_objectForKey(ZTInfiniteLineChart::kShouldShowInfoKey).toBool(), true);
    EXPECT_EQ(shownDay(), QDate(2024, 6, 12));
    QTest::mouseClick(line, Qt::LeftButton, {}, between.toPoint());
    EXPECT_TRUE(line->showCurrentSelectedValueLabel());
    EXPECT_FALSE(NMUserDefaults::nm_objectForKey(ZTInfiniteLineChart::kShouldShowInfoKey).isValid());
    // The calendar hides it for a while without touching the choice.
    header()->moveDown();
    EXPECT_FALSE(line->showCurrentSelectedValueLabel());
    header()->moveUp();
    EXPECT_TRUE(line->showCurrentSelectedValueLabel());
}

TEST_F(HomeHeaderTest, BalanceFollowsTheDayAndASignFlipWithTheSameSizeStillUpdates)
{
    showHome();
    NMNummoModel day;
    day.dayStr = "20240612";
    day.createdTime = kNow;
    day.accountName = "DEFAULT";
    const struct {
        double income, out;
        const char *text;
        ColorPicker color;
    } cases[] = {
        {0, 25, "$25.00", dk_numberColor()},
        {25, 0, "$25.00", dk_numberDimColor()},   // same size, other sign: recoloured
        {1234.5, 0, "$1,234.50", dk_numberDimColor()},
        {40, 40, "$0.00", dk_commonTextColor()},
    };
    for (const auto &c : cases) {
        day.incomeNumber = c.income;
        day.outNumber = c.out;
        day.balance = c.income - c.out;
        header()->update(day);
        step(1.1);
        EXPECT_EQ(header()->balanceLabel()->text(), c.text) << c.income << " " << c.out;
        EXPECT_EQ(header()->balanceLabel()->textColorPicker(), c.color) << c.income << " " << c.out;
        EXPECT_EQ(chart()->xAxisDatas()[3], c.out) << "the chart follows the day's expense";
    }
    // Unchanged day and totals: nothing to do.
    header()->balanceLabel()->setText("untouched");
    header()->update(day);
    EXPECT_EQ(header()->balanceLabel()->text(), "untouched");

    // A new currency symbol re-renders the same value.
    NMCacheManager::sharedInstance().setObject(QStringLiteral("€"), NMCacheManager::currencySymbolCachedKey());
    NotificationCenter::defaultCenter().post("kCurrencyDidChangeNotification");
    EXPECT_EQ(header()->balanceLabel()->text(), "€0.00");
    NMCacheManager::sharedInstance().setObject(QVariant(), NMCacheManager::currencySymbolCachedKey());
}

TEST_F(HomeHeaderTest, MonthTitlesUseTheCalendarYearAndTheReturnButtonShowsOffToday)
{
    const struct {
        QDate date, today;
        const char *text;
    } cases[] = {
        {{2024, 6, 12}, {2024, 6, 12}, "JUN.12"},
        {{2024, 12, 30}, {2024, 12, 30}, "DEC.30"},        // week-based year would be 2025
        {{2024, 12, 30}, {2025, 1, 2}, "DEC.30,2024"},    // same week-based year as today
        {{2021, 1, 1}, {2020, 12, 31}, "JAN.01,2021"},    // week-based year 2020
        {{2023, 3, 5}, {2024, 6, 12}, "MAR.05,2023"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(NMHomeHeaderView::monthTextWithDate(QDateTime(c.date, QTime(12, 0)), QDateTime(c.today, QTime(9, 0))),
                  c.text)
            << c.date.toString(Qt::ISODate).toStdString();

    showHome();
    EXPECT_EQ(header()->monthAndDateLabel()->text(), "JUN.12");
    EXPECT_FALSE(header()->returnButtonShown());
    page(+1);
    EXPECT_EQ(header()->monthAndDateLabel()->text(), "JUN.13");
    EXPECT_TRUE(header()->returnButtonShown()); // future days too
    QTest::mouseClick(header()->returnButton(), Qt::LeftButton);
    step(0.5);
    EXPECT_EQ(shownDay(), QDate(2024, 6, 12));
    EXPECT_FALSE(header()->returnButtonShown());
}

TEST_F(HomeHeaderTest, LoadingLookStartsLateAndIsCancelledByAnEarlyEnd)
{
    NMNumberLoadingView view;
    view.setLoadingNumberStr("0.00");
    ASSERT_EQ(view.elements().size(), 4);
    const qreal dotFitted = view.elements()[1]->sizeThatFits({100, 100}).width();
    EXPECT_NEAR(view.elements()[1]->width(), dotFitted * 0.75, 1.0);
    EXPECT_NEAR(view.elements()[1]->x(), view.elements()[0]->width() - 1, 1.0);
    view.start();
    view.start();
    step(0.35);
    EXPECT_LT(view.bobOffset(0), 0);
    view.stop();
    view.stop();
    EXPECT_EQ(view.bobOffset(0), 0);
    EXPECT_FALSE(view.isAnimating());

    showHome();
    header()->startLoadingAnimation();
    header()->endLoadingAnimation();
    step(1.0);
    EXPECT_FALSE(header()->loadingView()->isAnimating());
    EXPECT_FALSE(header()->loadingView()->isVisible());
    header()->startLoadingAnimation();
    step(0.6);
    EXPECT_TRUE(header()->loadingView()->isAnimating());
    EXPECT_TRUE(header()->loadingView()->isVisible());
    step(0.3);
    EXPECT_EQ(header()->balanceLabel()->alpha(), 0);
    header()->endLoadingAnimation();
    step(0.3);
    EXPECT_FALSE(header()->loadingView()->isVisible());
    EXPECT_EQ(header()->balanceLabel()->alpha(), 1);
}

TEST_F(HomeHeaderTest, PopoverShowsBothAmountsAndStaysInsideTheWindow)
{
    QWidget window;
    window.resize(375, 200);
    NMBalanceInfoPopoverView pop(QRect(0, 0, 375, 32), &window);
    pop.updateIncomeValue(1234.5, 0);
    EXPECT_EQ(pop.incomeLabel()->text(), "1,234.50");
    EXPECT_EQ(pop.outLabel()->text(), "0.00");
    const qreal wide = pop.incomeLabel()->sizeThatFits({1000, 100}).width();
    EXPECT_NEAR(pop.width(), wide + 10, 1.0);
    // Near the left edge: pinned at x 5, arrow moved back towards the point, narrow base.
    pop.move(-20, 10);
    pop.adjustPostion();
    EXPECT_EQ(pop.x(), 5);
    EXPECT_LT(pop.arrowPoint().x(), pop.width() / 2.0);
    EXPECT_DOUBLE_EQ(pop.arrowHeight(), 0.2 * pop.width());
    // Near the right edge.
    pop.move(window.width() - 10, 10);
    pop.adjustPostion();
    EXPECT_EQ(pop.x() + pop.width(), window.width() - 5);
    EXPECT_GT(pop.arrowPoint().x(), pop.width() / 2.0);
    // A point after the highlighted run: dark bubble with the night amounts.
    pop.setFillColor(QColor(85, 85, 85), true);
    EXPECT_EQ(pop.outLabel()->textColor(), nm_numberColor_night());
    EXPECT_EQ(pop.incomeLabel()->textColor(), nm_numberDimColor_night());
}

TEST_F(HomeHeaderTest, PullOf43PointsDoesNothingAnd44OpensEntryOnceForTheDayShown)
{
    file(makeRecord(food, "12.00", QDateTime(kNow.date(), QTime(8, 0))));
    showHome();
    page(-1); // Tuesday 11 June
    ASSERT_EQ(shownDay(), QDate(2024, 6, 11));
    const int ticks = haptics->impacts;

    pull(43);
    EXPECT_DOUBLE_EQ(pulledTo, -43);
    EXPECT_LT(table()->nm_header()->percent(), 1);
    step(1.5);
    EXPECT_EQ(played("pulldown.wav"), 0);
    EXPECT_EQ(entries, 0);
    EXPECT_EQ(currentViewController(), home);
    EXPECT_EQ(haptics->impacts, ticks);
    EXPECT_EQ(table()->contentOffset().y(), 0);

    pull(44);
    EXPECT_EQ(haptics->impacts, ticks + 1); // the full-pull tick
    step(1.5);
    EXPECT_EQ(played("pulldown.wav"), 1);
    EXPECT_EQ(entries, 1);
    ASSERT_EQ(presentedName(), "NMKeepAccountsController");
    auto *entry = qobject_cast<NMPlaceholderController *>(currentViewController());
    EXPECT_EQ(entry->arguments.value("record").value<NMNummoModel>().dayStr, "20240611");
    EXPECT_TRUE(home->fromKeepAccount());
    EXPECT_FALSE(table()->nm_header()->isRefreshing());
    EXPECT_FALSE(entry->presentedViewController());

    // The entry screen saves through the day store, then closes.
    NMSingleRecordModel added = makeRecord(car, "45.50", QDateTime(QDate(2024, 6, 11), QTime(16, 30)));
    ASSERT_TRUE(NMRecordStore::sharedInstance().actionAddRecord(added));
    closeTop();
    step(1.2);
    QCoreApplication::processEvents();
    EXPECT_EQ(shownDay(), QDate(2024, 6, 11));
    ASSERT_EQ(table()->dataList().size(), 1u);
    EXPECT_EQ(table()->dataList().front()->model->md5, added.md5);
    EXPECT_EQ(header()->balanceLabel()->text(), "$45.50");
    EXPECT_EQ(chart()->xAxisDatas()[2], 45.5);
    EXPECT_EQ(chart()->xAxisDatas()[3], 12);
    EXPECT_EQ(chart()->lineChart()->balanceInfoView()->outValue(), 45.5);
    EXPECT_EQ(played("pulldown.wav"), 1);
    EXPECT_EQ(entries, 1);

    // A longer pull opens entry again, once.
    pull(70);
    step(1.5);
    EXPECT_EQ(entries, 2);
    EXPECT_EQ(played("pulldown.wav"), 2);
}

TEST_F(HomeHeaderTest, ThePullTipStaysOnTheEmptyPageWhenTheRecordGoesToAnotherDay)
{
    const QString learnedKey = QString::fromLatin1(NMUserDefaultsKeys::kDragdownOperShow);
    NMUserDefaults::nm_saveObject(QVariant(), learnedKey);
    NMIntroGuideManager::resetForTesting();
    showHome();
    QPointer<QLabel> tip = home->recycleView()->findChild<QLabel *>("dragDownOperationTip");
    ASSERT_TRUE(tip);
    EXPECT_TRUE(pullTipPainted());

    // Pulled from today's empty page, the record goes to Tuesday.
    pull(44);
    step(1.5);
    ASSERT_EQ(presentedName(), "NMKeepAccountsController");
    EXPECT_TRUE(NMUserDefaults::nm_objectForKey(learnedKey).toBool());
    NMSingleRecordModel tuesday = makeRecord(car, "45.50", QDateTime(QDate(2024, 6, 11), QTime(16, 30)));
    ASSERT_TRUE(NMRecordStore::sharedInstance().actionAddRecord(tuesday));
    closeTop();
    QCoreApplication::processEvents();
    step(1.0);
    ASSERT_EQ(shownDay(), kNow.date());
    EXPECT_TRUE(table()->dataList().empty());
    ASSERT_TRUE(tip);
    EXPECT_EQ(tip->y(), 0);
    EXPECT_TRUE(pullTipPainted());

    // A record on the page shown takes the tip away.
    pull(44);
    step(1.5);
    NMSingleRecordModel today = makeRecord(food, "3.00", QDateTime(kNow.date(), QTime(9, 0)));
    ASSERT_TRUE(NMRecordStore::sharedInstance().actionAddRecord(today));
    closeTop();
    QCoreApplication::processEvents();
    step(1.0);
    EXPECT_EQ(table()->dataList().size(), 1u);
    EXPECT_FALSE(tip);
}

// The first sync's end reloads every page: the pull tip stays painted over the new pages, by
// day and by night.
TEST_F(HomeHeaderTest, ThePullTipStaysOverThePagesTheFirstSyncReloads)
{
    NMUserDefaults::nm_saveObject(QVariant(), QString::fromLatin1(NMUserDefaultsKeys::kDragdownOperShow));
    NMIntroGuideManager::resetForTesting();
    showHome();
    QPointer<QLabel> tip = home->recycleView()->findChild<QLabel *>("dragDownOperationTip");
    ASSERT_TRUE(tip);
    ASSERT_TRUE(pullTipPainted());
    for (const ThemeVersion version : {ThemeVersion::Normal, ThemeVersion::Night}) {
        SCOPED_TRACE(version == ThemeVersion::Night ? "night" : "day");
        ThemeManager::sharedInstance().setThemeVersion(version);
        NotificationCenter::defaultCenter().post("com.nummo.notifications.icloud.first.engine.didend");
        QCoreApplication::processEvents();
        step(1.0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(tip);
        ASSERT_TRUE(table());
        EXPECT_TRUE(pullTipPainted());
        nmtest::renderToPng(host.get(), version == ThemeVersion::Night ? "home_pull_tip_after_first_sync_night"
                                                                       : "home_pull_tip_after_first_sync_day");
    }
    // A sync that brings a record of today takes it away.
    file(makeRecord(food, "3.00", QDateTime(kNow.date(), QTime(9, 0))));
    NotificationCenter::defaultCenter().post("com.nummo.notifications.icloud.first.engine.didend");
    QCoreApplication::processEvents();
    step(1.0);
    EXPECT_EQ(table()->dataList().size(), 1u);
    EXPECT_FALSE(tip);
}

// The share of pixels of a that differ clearly from b (both at a's size).
double headerTestDifference(const QImage &a, const QImage &b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32).scaled(x.size());
    qint64 differing = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
            if (std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))}) > 40)
                ++differing;
        }
    return double(differing) / std::max(1, x.width() * x.height());
}

// Closing the entry screen: on every frame of the collapse home's header (week chart, date,
// balance) is painted where it stands, under the two shrinking pictures, and the receipt's
// picture has its dark top bar; by day and by night.
TEST_F(HomeHeaderTest, EveryFrameOfTheEntrysCloseHasTheHeaderAndTheReceiptsTopBar)
{
    file(makeRecord(food, "12.00", QDateTime(kNow.date(), QTime(8, 0))));
    showHome();
    for (const ThemeVersion version : {ThemeVersion::Normal, ThemeVersion::Night}) {
        SCOPED_TRACE(version == ThemeVersion::Night ? "night" : "day");
        ThemeManager::sharedInstance().setThemeVersion(version);
        step(0.6);
        const QRect headerArea(header()->mapTo(host.get(), QPoint()), header()->size());
        const QImage rest = nm_grab(host.get()).toImage().scaled(host->size()).copy(headerArea);
        const QImage topBar = nm_grab(home->cashierReceiptView()).toImage().copy(0, 0, 375, 12);
        // Without the header the area is nearly all home colour: the check can fail.
        QImage bare(headerArea.size(), QImage::Format_RGB32);
        bare.fill(dk_homeBackgroundColor().current());
        ASSERT_GT(headerTestDifference(rest, bare), 0.02);

        home->presentCalculatorForShownDay();
        step(1.5);
        ASSERT_EQ(presentedName(), "NMKeepAccountsController");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the opening's canvas
        ASSERT_FALSE(host->findChild<TransitionCanvas *>());
        nav->presentedViewController()->dismissViewController(true);
        QPointer<TransitionCanvas> canvas = host->findChild<TransitionCanvas *>();
        ASSERT_TRUE(canvas);
        const auto pop = NMHomeCalculatorToggleTransition::shared().popAnimator();
        ASSERT_TRUE(pop->bottomItem && pop->fromView);
        const QImage receipt = pop->bottomItem->pixmap.toImage().scaled(home->cashierReceiptView()->size());
        EXPECT_LT(headerTestDifference(receipt.copy(0, 0, 375, 12), topBar), 0.01);
        int frames = 0;
        while (canvas && frames < 200) {
            // What lies under the entry's fading picture and the receipt coming back.
            pop->bottomItem->hidden = pop->fromView->hidden = true;
            const QImage frame = canvas->renderImage().copy(headerArea);
            pop->bottomItem->hidden = pop->fromView->hidden = false;
            EXPECT_LT(headerTestDifference(frame, rest), 0.01) << "frame " << frames;
            ++frames;
            step(1.0 / 60);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        EXPECT_GT(frames, 20);
        step(1.0);
        ASSERT_EQ(currentViewController(), home);
    }
    ThemeManager::sharedInstance().setThemeVersion(ThemeVersion::Normal);
}

// A button whose screen is not registered takes no click: no screen, no sound, no haptic.
// Once its screen is registered it opens it.
TEST_F(HomeHeaderTest, BottomBarButtonsOpenTheirScreensOnlyOnceRegistered)
{
    showHome();
    const struct {
        QAbstractButton *(*button)(const NMBottomMenuBar *);
        const char *screen;
    } cases[] = {
        {[](const NMBottomMenuBar *bar) { return bar->statisticButton(); }, "NMStatisticController"},
        {[](const NMBottomMenuBar *bar) { return bar->settingButton(); }, "NMSettingController"},
        {[](const NMBottomMenuBar *bar) -> QAbstractButton * { return bar->budgetButton(); },
         "NQBudgetViewController"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.screen);
        QAbstractButton *button = c.button(home->bottomMenuBar());
        ASSERT_TRUE(button->isVisible());
        EXPECT_FALSE(button->isEnabled());
        const size_t sounds = player->played.size();
        const int feedback = haptics->impacts;
        QTest::mouseClick(button, Qt::LeftButton);
        button->click();
        step(1.5);
        EXPECT_EQ(currentViewController(), home);
        EXPECT_EQ(nav->presentedViewController(), nullptr);
        EXPECT_EQ(player->played.size(), sounds);
        EXPECT_EQ(haptics->impacts, feedback);

        NMScreenRegistry::registerScreen(c.screen, [name = QString(c.screen)](const QVariantMap &) {
            return new NMPlaceholderController(name);
        });
        home->bottomMenuBar()->updateAvailability();
        ASSERT_TRUE(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
        step(1.5);
        EXPECT_EQ(presentedName(), c.screen);
        closeTop();
    }
    // The calendar button drops the month calendar over the home screen (no screen opens).
    EXPECT_TRUE(home->bottomMenuBar()->calendarButton()->isEnabled());
    QTest::mouseClick(home->bottomMenuBar()->calendarButton(), Qt::LeftButton);
    step(0.6);
    EXPECT_EQ(currentViewController(), home);
    EXPECT_TRUE(home->calendarIsShowing());
}

TEST_F(HomeHeaderTest, ShakeOpensStatisticsOnceWhileTheHomeScreenIsOnTop)
{
    const struct {
        double x, y, z;
        bool shake;
    } samples[] = {{3, -2, -0.5, false}, {3, 0, -1, true}, {2.8, 0, 0, false}, {0, -3, 0, true},
                   {0.5, 0.4, 0.3, false}, {-3, 1, 0.5, true}};
    for (const auto &s : samples)
        EXPECT_EQ(NMMotionManager::isShake({s.x, s.y, s.z}), s.shake) << s.x << " " << s.y << " " << s.z;

    auto source = std::make_shared<FakeAccelerometer>();
    NMAccelerometerSource::setShared(source);
    showHome();
    step(1.1);
    ASSERT_TRUE(source->isActive());
    // Without a statistics screen a shake and Ctrl+Shift+S open nothing.
    source->send(3, 0, -1);
    QTest::keyClick(home->recycleView(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    step(1.5);
    EXPECT_EQ(currentViewController(), home);
    NMScreenRegistry::registerScreen("NMStatisticController",
                                     [](const QVariantMap &) { return new NMPlaceholderController("NMStatisticController"); });
    source->send(0.5, 0.4, 0.3);
    EXPECT_EQ(currentViewController(), home);
    // A long shake: the first sample opens statistics, detection stops as the home screen goes.
    source->send(3, 0, -1);
    source->send(3, 0, -1);
    step(1.5);
    EXPECT_EQ(presentedName(), "NMStatisticController");
    EXPECT_FALSE(source->isActive());
    QTest::keyClick(home->view(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    step(1.5);
    EXPECT_EQ(qobject_cast<NMPlaceholderController *>(currentViewController())->presentedViewController(), nullptr);
    closeTop();

    // Ctrl+Shift+S stands for a shake once detection runs (1 s after it is started).
    home->stopAccelerometer();
    home->startAccelerometer();
    QTest::keyClick(home->recycleView(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    step(0.2);
    EXPECT_EQ(currentViewController(), home);
    step(1.0);
    QTest::keyClick(home->recycleView(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    step(1.5);
    EXPECT_EQ(presentedName(), "NMStatisticController");
    closeTop();
    // In the background samples do not count.
    step(1.1);
    AppLifecycle::shared().moveTo(AppLifecycle::State::Background);
    source->send(3, 0, -1);
    step(1.5);
    EXPECT_EQ(currentViewController(), home);
    AppLifecycle::shared().moveTo(AppLifecycle::State::Active);
}

TEST_F(HomeHeaderTest, EntranceSlidesTheReceiptOutOfTheMouthAndPostsAroundIt)
{
    for (bool effects : {true, false}) {
        SCOPED_TRACE(effects);
        NMUserDefaults::setSpecialEffectEnabled(effects);
        std::vector<QString> posted;
        QObject owner;
        for (const char *name : {"kLaunchAnimationWillStartNotification", "kLaunchAnimationDidEndNotification"})
            NotificationCenter::defaultCenter().addObserver(&owner, name,
                                                            [&posted](const Notification &n) { posted.push_back(n.name); });
        showHome(false);
        NMCashierReceiptView *receipt = home->cashierReceiptView();
        EXPECT_TRUE(NMCashierReceiptView::isAnimating());
        ASSERT_EQ(posted.size(), 1u);
        if (effects) {
            // Waiting out the delay with the tongue and the narrow mouth.
            EXPECT_EQ(receipt->mouthWidth(), 135);
            EXPECT_TRUE(receipt->tongue());
            EXPECT_LT(receipt->pagerY(), 0);
            EXPECT_EQ(receipt->bottomBarAlpha(), 0);
            bool completed = false;
            auto previous = receipt->animationCompletion;
            receipt->animationCompletion = [&, previous](bool finished) {
                completed = true;
                EXPECT_TRUE(NMCashierReceiptView::isAnimating()); // the slide is still running
                previous(finished);
            };
            step(2.1);
            EXPECT_TRUE(completed);
        }
        // The mouth is open and the receipt slides; without effects only the slide takes time.
        EXPECT_FALSE(receipt->tongue());
        EXPECT_FALSE(receipt->appName());
        EXPECT_EQ(receipt->bottomBarAlpha(), 1);
        EXPECT_EQ(receipt->mouthWidth(), 375 - 10);
        EXPECT_TRUE(NMCashierReceiptView::isAnimating());
        EXPECT_EQ(posted.size(), 1u);
        step(0.6);
        EXPECT_FALSE(NMCashierReceiptView::isAnimating());
        EXPECT_EQ(receipt->pagerY(), NMCashierReceiptView::kPagerTop);
        EXPECT_EQ(receipt->mouthShadow()->height(), 0);
        EXPECT_EQ(posted, (std::vector<QString>{"kLaunchAnimationWillStartNotification",
                                                "kLaunchAnimationDidEndNotification"}));
        EXPECT_EQ(header()->hiddenProgress(), 0);
        host.reset();
    }
    NMUserDefaults::setSpecialEffectEnabled(true);

    // After an unlock: from the collapsed mouth, no tongue or name.
    showHome();
    NotificationCenter::defaultCenter().post("kNMPasscodeVerificationWillShowNotification");
    NMCashierReceiptView *receipt = home->cashierReceiptView();
    EXPECT_TRUE(NMCashierReceiptView::isAnimating());
    EXPECT_EQ(receipt->mouthWidth(), 0);
    EXPECT_EQ(header()->hiddenProgress(), 1);
    NotificationCenter::defaultCenter().post("kNMPasscodeVerificationCompletionNotification");
    step(2.0);
    EXPECT_FALSE(NMCashierReceiptView::isAnimating());
    EXPECT_EQ(receipt->pagerY(), NMCashierReceiptView::kPagerTop);
    EXPECT_EQ(header()->hiddenProgress(), 0);
}

// A book made in UTC, read in New York: each day of the week shows its own total whatever the
// hour its records and day objects were made at (the moment falls on the day before there for
// early hours).
TEST_F(HomeHeaderTest, WeekChartOfABookMadeInAnotherZoneShowsEachDayByItsKey)
{
    nmtest::ZoneScope zone("America/New_York");
    const struct {
        QTime utc;
    } cases[] = {{QTime(0, 30)}, {QTime(3, 59)}, {QTime(12, 0)}, {QTime(23, 30)}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.utc.toString().toStdString());
        ASSERT_TRUE(db->write([&] {
            for (const auto &d : db->query<NMSingleRecordModel>("deleted == false").all())
                db->remove(d);
            for (const auto &d : db->query<NMNummoModel>("deleted == false").all())
                db->remove(d);
        }));
        // Sunday 9 to Tuesday 11 June, each record at the same UTC hour of its own day.
        const struct {
            QDate day;
            const char *number;
        } records[] = {{QDate(2024, 6, 9), "5.00"}, {QDate(2024, 6, 10), "30.00"}, {QDate(2024, 6, 11), "60.00"}};
        for (const auto &r : records) {
            NMSingleRecordModel record = makeRecord(food, r.number, QDateTime(r.day, c.utc, Qt::UTC));
            record.dayStr = r.day.toString("yyyyMMdd");
            file(record);
            // The day object carries the moment it was made in UTC too.
            auto day = db->object<NMNummoModel>(record.dayStr);
            ASSERT_TRUE(day);
            EXPECT_EQ(day->createdTime.toMSecsSinceEpoch(), QDateTime(r.day, c.utc, Qt::UTC).toMSecsSinceEpoch());
        }
        NMRecordStore::sharedInstance().reset();
        showHome();
        ASSERT_TRUE(nmtest::waitUntil([&] { return chart()->xAxisDatas().size() == 7 && chart()->xAxisDatas()[2] == 60; }));
        EXPECT_EQ(header()->weekDays().first(), "20240609");
        EXPECT_EQ(chart()->xAxisDatas(), (std::vector<double>{5, 30, 60, 0, 0, 0, 0}));
        // Paging back to the first day of the week stays in the same week.
        const int queries = header()->weekQueryCount();
        page(-1);
        page(-1);
        page(-1);
        EXPECT_EQ(shownDay(), QDate(2024, 6, 9));
        EXPECT_EQ(header()->weekDays().first(), "20240609");
        EXPECT_EQ(header()->weekQueryCount(), queries);
        EXPECT_EQ(chart()->data()->selectedIndex, 0u);
        EXPECT_EQ(chart()->lineChart()->balanceInfoView()->outValue(), 5);
        host.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(HomeHeaderTest, ThePreviewsWeekChartKeepsTheDayHighlightsAtNightOverAWhiteHome)
{
    NMHomeHeaderView::registerTemplateViewMaker();
    const QString homeKey = QString::fromLatin1(NMUserDefaultsKeys::kHomeDayColor);
    const QColor grey(204, 204, 204), dayLine(85, 85, 85);
    struct Case {
        const char *home;
        bool night;
        bool preview;
        QColor highlight, line;
    } cases[] = {{"#FFFFFF", true, true, grey, dayLine},     {"#02AAEE", true, true, Qt::white, dayLine},
                 {"#FFFFFF", true, false, Qt::white, Qt::black}, {"#FFFFFF", false, false, grey, dayLine},
                 {"#FFFFFF", false, true, grey, dayLine}};
    showHome();
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.home) + (c.night ? " night" : " day") + (c.preview ? " preview" : " home"));
        NMUserDefaults::nm_saveObject(QString::fromLatin1(c.home), homeKey);
        NMThemeTemplateView preview;
        preview.resize(375, 667);
        preview.setColor(QColor(QString::fromLatin1(c.home)));
        preview.show();
        // The theme turns while both are open, and the picker's refresh follows a colour tap.
        ThemeManager::sharedInstance().setThemeVersion(c.night ? ThemeVersion::Night : ThemeVersion::Normal);
        preview.refresh();
        step(1.5);
        ZTInfiniteLineChart *shown = c.preview ? qobject_cast<NMHomeHeaderView *>(preview.headerView())->lineChart() : chart();
        EXPECT_EQ(shown->data()->highlightedColor, c.highlight);
        EXPECT_EQ(shown->data()->inflexionPointColor, c.highlight);
        EXPECT_EQ(shown->data()->color, c.line);
        if (!c.preview)
            continue;
        const QImage image = nm_grab(&preview).toImage();
        const qreal ratio = image.devicePixelRatio();
        const std::vector<QPointF> points = shown->lineChart()->drawnPoints(0);
        ASSERT_EQ(points.size(), 7u);
        // Today's weekday name stays dark on the day colour.
        ZTLineChart *lines = shown->lineChart();
        int darkestName = 255;
        for (int y = lines->height() - 25; y < lines->height(); ++y)
            for (int x = int(points[3].x()) - 15; x <= int(points[3].x()) + 15; ++x)
                darkestName = std::min(darkestName, image.pixelColor((QPointF(lines->mapTo(&preview, QPoint(x, y))) * ratio).toPoint()).lightness());
        EXPECT_LT(darkestName, 128);
        if (QColor(QString::fromLatin1(c.home)) != Qt::white)
            continue;
        // Painted on the white tile: the segment from Monday to Tuesday (before today, Wednesday) in the highlight.
        const QPoint middle = shown->lineChart()->mapTo(&preview, ((points[1] + points[2]) / 2).toPoint());
        QColor darkest = Qt::white;
        for (int dy = -3; dy <= 3; ++dy) {
            const QColor at = image.pixelColor((QPointF(middle + QPoint(0, dy)) * ratio).toPoint());
            if (at.lightness() < darkest.lightness())
                darkest = at;
        }
        EXPECT_LT(std::abs(darkest.red() - c.highlight.red()), 24) << darkest.name().toStdString();
        if (c.night)
            nmtest::renderToPng(&preview, "theme_preview_white_night");
    }
    ThemeManager::sharedInstance().setThemeVersion(ThemeVersion::Normal);
    NMUserDefaults::nm_saveObject(QVariant(), homeKey);
}

// The preview shows the home header in its day colours, also at night: its balance is painted
// in the day text colour on every tile, the white one included.
TEST_F(HomeHeaderTest, ThePreviewsBalanceKeepsItsDayColourAtNight)
{
    NMHomeHeaderView::registerTemplateViewMaker();
    const QColor dayText = dk_commonTextColor().day();
    struct Case {
        const char *tile;
        bool night;
    } cases[] = {{"#FFFFFF", true}, {"#FFFFFF", false}, {"#02AAEE", true}, {"#02D39A", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.tile) + (c.night ? " night" : " day"));
        ThemeManager::sharedInstance().setThemeVersion(c.night ? ThemeVersion::Night : ThemeVersion::Normal);
        NMThemeTemplateView preview;
        preview.resize(375, 667);
        preview.setColor(QColor(QString::fromLatin1(c.tile)));
        preview.show();
        step(1.5);
        auto *header = qobject_cast<NMHomeHeaderView *>(preview.headerView());
        ASSERT_NE(header, nullptr);
        const QImage image = nm_grab(&preview).toImage();
        const qreal ratio = image.devicePixelRatio();
        const QRect balance(header->balanceLabel()->mapTo(&preview, QPoint(0, 0)), header->balanceLabel()->size());
        int inDayText = 0;
        for (int y = int(balance.top() * ratio); y < int((balance.bottom() + 1) * ratio); ++y)
            for (int x = int(balance.left() * ratio); x < int((balance.right() + 1) * ratio); ++x) {
                const QColor p = image.pixelColor(x, y);
                if (std::abs(p.red() - dayText.red()) < 30 && std::abs(p.green() - dayText.green()) < 30 &&
                    std::abs(p.blue() - dayText.blue()) < 30)
                    ++inDayText;
            }
        EXPECT_GT(inDayText, 20);
        if (c.night && QColor(QString::fromLatin1(c.tile)) == Qt::white)
            nmtest::renderToPng(&preview, "theme_preview_white_night_balance");
    }
    ThemeManager::sharedInstance().setThemeVersion(ThemeVersion::Normal);
}

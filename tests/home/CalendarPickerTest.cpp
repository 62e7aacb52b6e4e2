/*
 * Tests the calendar picker twice: standing alone over a plain 375 × 667 widget, and as the home
 * screen opens it. CalendarFixture fixes "now" at 12 June 2024 14:20, reads day records from the
 * database and sets week start 1; TearDown restores these so each test starts from the same state.
 * Input is built from mouse events by flickOn and clickAt, which advance the animation clock
 * between moves. Every block the picker calls is appended to events, so a test checks the order of
 * willShow, willDismiss and didDismiss and the date each one carries. HomeCalendarTest reuses the
 * fixture and drives the home screen's own picker through its bottom bar.
 */
#include "HomeTestSupport.h"
#include "FlatGlyphButton.h"
#include "ThemeManager.h"
#include "ColorExtensions.h"
#include "MonthCalendarView.h"
#include "NMBottomMenuBar.h"
#include "NMCacheManager.h"
#include "NMCalendarPickerController.h"
#include "NMCommonRecycleView.h"
#include "NMGobalModel.h"
#include "NMHomeHeaderView.h"
#include "NMNummobookTableView.h"
#include "NMRecycleView.h"
#include "NMUsefulUtil.h"
#include "NMYearPickerView.h"
#include "NotificationCenter.h"
#include "PhoneWindow.h"
#include "WidgetOpacity.h"
#include "WidgetRendering.h"

#include <QAbstractButton>
#include <QLabel>
#include <QScreen>

using namespace nm;
using hometest::HomeTest;

namespace {

// Sends a press, six moves and a release at positions of target, stepping the clock between
// the moves (velocities are measured on the animation clock). Events go to the deepest child.
void flickOn(QWidget *target, QPointF from, QPointF by, double secondsPerMove = 0.01)
{
    // Positions are in target's coordinates. They are turned into global ones so each event can be
    // remapped into the receiver's own coordinates.
    const QPointF origin = target->mapToGlobal(QPointF(0, 0));
    // The deepest child under the start point receives the whole gesture, as a mouse grab would;
    // children transparent to the mouse pass it up to their parent.
    QWidget *receiver = target->childAt(from.toPoint());
    while (receiver && receiver->testAttribute(Qt::WA_TransparentForMouseEvents))
        receiver = receiver->parentWidget();
    if (!receiver)
        receiver = target;
    // The button is always Qt::LeftButton. The held-buttons state is LeftButton for the press and
    // moves, and none for the release.
    auto send = [&](QEvent::Type type, QPointF pos, Qt::MouseButtons buttons) {
        const QPointF global = origin + pos;
        QMouseEvent e(type, receiver->mapFromGlobal(global), global, Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(receiver, &e);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    // Six moves at even fractions of by, with the clock advanced before each one. For by (0, −150)
    // at 0.01 s, that is 25 px per 0.01 s, about 2500 px/s; the slow drag below moves 5 px per 0.2
    // s, 25 px/s.
    for (int i = 1; i <= 6; ++i) {
        AnimationManager::shared().advance(secondsPerMove);
        send(QEvent::MouseMove, from + by * (i / 6.0), Qt::LeftButton);
    }
    send(QEvent::MouseButtonRelease, from + by, Qt::NoButton);
}

// A flick of zero length with no clock advance: the press, the six moves and the release all fall
// on one point at one moment.
void clickAt(QWidget *target, QPointF at) { flickOn(target, at, {0, 0}, 0); }

class CalendarFixture : public HomeTest {
protected:
    void SetUp() override
    {
        HomeTest::SetUp();
        nowMoment = QDateTime(QDate(2024, 6, 12), QTime(14, 20));
        // The home screen, and later the picker, read "now" through a lambda over nowMoment, so
        // changing nowMoment within a test moves "today" for the next read.
        NMHomeViewController::setNowForTesting([this] { return nowMoment; });
        NMCacheManager::setDayRecordsProvider(&NMCacheManager::databaseDayRecords);
        NMCacheManager::sharedInstance().setWeekStartsOn(1);
    }
    void TearDown() override
    {
        // The picker goes before superview, and the shared settings return to SetUp's values, so
        // no test leaks its language, week start or provider into the next.
        delete picker;
        picker = nullptr;
        superview.reset();
        NMCacheManager::setDayRecordsProvider(nullptr);
        NMCacheManager::sharedInstance().setWeekStartsOn(1);
        Glossmer::sharedInstance().setLanguage(QStringLiteral("English"));
        HomeTest::TearDown();
    }

    // A picker over a plain 375 × 667 window, every block call noted in events.
    NMCalendarPickerController *makePicker()
    {
        // Each call makes a new superview. It is shown so that the picker's geometry and
        // visibility are real.
        superview = std::make_unique<QWidget>();
        superview->resize(375, 667);
        superview->show();
        picker = new NMCalendarPickerController(superview.get());
        picker->setNowProvider([this] { return nowMoment; });
        picker->setWillShowBlock([this] { events << "willShow"; });
        // day() writes "nil" for an invalid date, so a dismissal without a pick records
        // "willDismiss nil".
        picker->setWillDismissBlock([this](const QDateTime &d) { events << "willDismiss " + day(d); });
        picker->setDidDismissBlock([this](const QDateTime &d) { events << "didDismiss " + day(d); });
        return picker;
    }
    static QString day(const QDateTime &d) { return d.isValid() ? d.date().toString(Qt::ISODate) : QStringLiteral("nil"); }

    void openPicker(const QDate &selected)
    {
        // The picker opens on the selected day, set at 9:00; the assertion confirms 0.6 s let the
        // show animation finish.
        NMGobalModel::sharedInstance().setSelectedDay(QDateTime(selected, QTime(9, 0)));
        picker->show();
        step(0.6);
        ASSERT_FALSE(picker->animating());
    }
    void clickDay(const QDate &date)
    {
        MonthCalendarView *c = picker->calendar();
        // rectForDate gives an invalid rect for a date not drawn on the current page, so a date
        // off the page fails here instead of clicking a random point.
        const QRectF r = c->rectForDate(date);
        ASSERT_TRUE(r.isValid()) << date.toString(Qt::ISODate).toStdString();
        clickAt(c, r.center());
    }
    QString label() const { return picker->monthLabel()->text(); }
    QWidget *pickerView() const { return picker->view(); }
    void toGrid()
    {
        // change switches from the month to the year grid; 0.3 s is enough for the switch to end.
        picker->change();
        step(0.3);
        ASSERT_TRUE(picker->gridShows());
        ASSERT_FALSE(picker->calendarShows());
    }

    QDateTime nowMoment;
    std::unique_ptr<QWidget> superview;
    NMCalendarPickerController *picker = nullptr;
    QStringList events;
};

using CalendarPickerTest = CalendarFixture;

// Each case is filed on its own day, starting 1 May 2024, so records never mix. A zero balance
// gives an empty subtitle. The 0.10 + 0.20 − 0.30 case is exactly zero in cents, whereas in
// doubles it leaves about 5.6e-17. The 12.5 case pads to two decimals.
TEST_F(CalendarPickerTest, SubtitleIsTheDaysBalanceInWholeCents)
{
    struct Case {
        const char *name;
        std::vector<std::pair<const char *, bool>> records; // amount, income
        QString subtitle;
    };
    const std::vector<Case> cases = {
        {"income and expense of 10 cancel out", {{"10", true}, {"10", false}}, QString()},
        {"an expense of 12.5 alone", {{"12.5", false}}, QStringLiteral(" -12.50 ")},
        {"0.10 + 0.20 against 0.30", {{"0.10", true}, {"0.20", true}, {"0.30", false}}, QString()},
        {"income of 1234.5", {{"1234.5", true}}, QStringLiteral(" 1234.50 ")},
        {"no records", {}, QString()},
    };
    QDate d(2024, 5, 1);
    for (const Case &c : cases) {
        for (const auto &[amount, income] : c.records)
            file(makeRecord(income ? salary : food, QString::fromLatin1(amount), QDateTime(d, QTime(10, 0)), {}, income));
        EXPECT_EQ(NMCalendarPickerController::subtitleForDate(d), c.subtitle) << c.name;
        d = d.addDays(1);
    }
    // The calendar draws what the picker gives it.
    makePicker();
    openPicker(QDate(2024, 5, 3));
    // 2 May holds the lone 12.5 expense; 1 May's 10 and 10 cancel to an empty subtitle.
    EXPECT_EQ(picker->calendar()->subtitleForDate(QDate(2024, 5, 2)), QStringLiteral(" -12.50 "));
    EXPECT_EQ(picker->calendar()->subtitleForDate(QDate(2024, 5, 1)), QString());
}

TEST_F(CalendarPickerTest, BlocksInOrderForAPickAClickOutsideAFlickUpAndEscape)
{
    makePicker();
    // A pick: the selected day becomes the picked one.
    openPicker(QDate(2024, 6, 12));
    EXPECT_TRUE(picker->isShowing());
    EXPECT_EQ(pickerView()->parentWidget(), superview.get());
    // The month label reads MM.yyyy.
    EXPECT_EQ(label(), "06.2024");
    clickDay(QDate(2024, 6, 3));
    // The picker stops counting as showing at once, while its dismissal still animates.
    EXPECT_FALSE(picker->isShowing());
    EXPECT_TRUE(picker->animating());
    step(0.6);
    EXPECT_FALSE(pickerView()->isVisible());
    EXPECT_EQ(NMGobalModel::sharedInstance().selectedDay().date(), QDate(2024, 6, 3));
    // A pick passes the picked date to both dismiss blocks.
    EXPECT_EQ(events, (QStringList{"willShow", "willDismiss 2024-06-03", "didDismiss 2024-06-03"}));

    struct Close {
        const char *name;
        std::function<void()> act;
    };
    // Each way closes with no date and leaves the selected day on 12 June. y 600 lies below the
    // card, and the flick moves up 150 px at about 2500 px/s.
    const std::vector<Close> closes = {
        {"click outside the card", [this] { clickAt(pickerView(), {187, 600}); }},
        {"upward flick", [this] { flickOn(pickerView(), {187, 300}, {0, -150}); }},
        {"Escape", [this] { QTest::keyClick(picker->calendar(), Qt::Key_Escape); }},
    };
    for (const Close &c : closes) {
        events.clear();
        openPicker(QDate(2024, 6, 12));
        c.act();
        step(0.6);
        EXPECT_FALSE(picker->isShowing()) << c.name;
        EXPECT_FALSE(pickerView()->isVisible()) << c.name;
        EXPECT_EQ(events, (QStringList{"willShow", "willDismiss nil", "didDismiss nil"})) << c.name;
        EXPECT_EQ(NMGobalModel::sharedInstance().selectedDay().date(), QDate(2024, 6, 12)) << c.name;
    }

    // A click on the card (not on a day) keeps the picker open.
    events.clear();
    openPicker(QDate(2024, 6, 12));
    // y 40 lies on the card but on no day cell.
    clickAt(pickerView(), {187, 40});
    step(0.6);
    EXPECT_TRUE(picker->isShowing());
    EXPECT_EQ(events, QStringList{"willShow"});
}

// The drop's bounce never uncovers what lies behind above the card: on every frame the top
// rows of the window are the card's (the rounded corners aside), and the drop still bounces
// and ends in place.
TEST_F(CalendarPickerTest, TheDropNeverUncoversTheTopOfTheWindow)
{
    makePicker();
    // A colour the card never uses: any pixel of it in the top rows means the card has moved down
    // and uncovered the window.
    const QColor behind(255, 0, 255);
    superview->setAutoFillBackground(true);
    QPalette palette = superview->palette();
    palette.setColor(QPalette::Window, behind);
    superview->setPalette(palette);
    NMGobalModel::sharedInstance().setSelectedDay(QDateTime(QDate(2024, 6, 12), QTime(9, 0)));
    picker->show();
    double lowest = -1e9;
    int framesDown = 0;
    // At most 240 frames of 1/120 s, two seconds; the loop stops as soon as the animation ends.
    for (int frame = 0; frame < 240 && picker->animating(); ++frame) {
        step(1.0 / 120);
        // A positive translation is a card below its resting place, so the largest one seen is its
        // lowest point.
        lowest = std::max(lowest, picker->translation());
        if (picker->translation() <= 0)
            continue;
        ++framesDown;
        // Scaled to the widget's size, so pixel positions are logical ones on a high-density
        // screen.
        const QImage image = nm_grab(superview.get()).toImage().scaled(superview->size());
        int uncovered = 0;
        // The top 24 rows, leaving 25 px on each side for the rounded corners.
        for (int y = 0; y < 24; ++y)
            for (int x = 25; x < image.width() - 25; ++x)
                uncovered += QColor(image.pixel(x, y)) == behind;
        EXPECT_EQ(uncovered, 0) << "frame " << frame << " at " << picker->translation();
    }
    EXPECT_FALSE(picker->animating());
    EXPECT_GT(lowest, 0.0); // it still bounces
    // More than five checked frames, so the loop above really tested the bounce.
    EXPECT_GT(framesDown, 5);
    EXPECT_EQ(pickerView()->y(), 0);
    EXPECT_EQ(picker->translation(), 0.0);
}

TEST_F(CalendarPickerTest, NothingStartsWhileAnAnimationRuns)
{
    makePicker();
    NMGobalModel::sharedInstance().setSelectedDay(QDateTime(QDate(2024, 6, 12), QTime(9, 0)));
    picker->show();
    step(0.1);
    ASSERT_TRUE(picker->animating());
    // show, change and dismiss while the show animation runs: none may start, so only willShow is
    // recorded and the month still shows.
    picker->show();
    picker->change();
    picker->dismiss();
    step(0.6);
    EXPECT_EQ(events, QStringList{"willShow"});
    EXPECT_TRUE(picker->calendarShows());
    // Either no year grid was ever made, or it is not showing.
    EXPECT_FALSE(picker->hasYearPickerView() && picker->gridShows());

    picker->change();
    step(0.1);
    // Ignored: the switch started at 0.1 s ends on the grid, not back on the month.
    picker->change(); // during the switch
    step(0.3);
    EXPECT_TRUE(picker->gridShows());
    EXPECT_FALSE(picker->calendarShows());

    // A picker without a view to lay itself over does nothing.
    NMCalendarPickerController lonely(nullptr);
    int calls = 0;
    lonely.setWillShowBlock([&] { ++calls; });
    lonely.show();
    EXPECT_FALSE(lonely.isShowing());
    EXPECT_EQ(calls, 0);
}

TEST_F(CalendarPickerTest, FlicksSwitchToTheGridAndBackAndClose)
{
    makePicker();
    openPicker(QDate(2024, 3, 5));
    EXPECT_EQ(label(), "03.2024");
    // Slow drags do nothing.
    flickOn(pickerView(), {187, 200}, {0, 30}, 0.2);
    step(0.3);
    EXPECT_TRUE(picker->calendarShows());
    // Down: the grid.
    flickOn(pickerView(), {187, 200}, {0, 150});
    step(0.3);
    EXPECT_TRUE(picker->gridShows());
    EXPECT_FALSE(picker->calendarShows());
    EXPECT_EQ(picker->changeButton()->glyphType(), FlatGlyphButton::CalendarUp);
    // While the grid shows, the label is the year alone.
    EXPECT_EQ(label(), QString::number(NMGobalModel::sharedInstance().year()));
    // A click outside the calendar area while the grid shows does nothing.
    clickAt(pickerView(), {20, 655});
    step(0.6);
    EXPECT_TRUE(picker->isShowing());
    // Up: back to the calendar; up again: closed without a date.
    flickOn(pickerView(), {187, 400}, {0, -150});
    step(0.3);
    EXPECT_TRUE(picker->calendarShows());
    EXPECT_FALSE(picker->gridShows());
    EXPECT_EQ(picker->changeButton()->glyphType(), FlatGlyphButton::CalendarDown);
    EXPECT_EQ(label(), "03.2024");
    EXPECT_TRUE(picker->isShowing());
    flickOn(pickerView(), {187, 200}, {0, -150});
    step(0.6);
    EXPECT_FALSE(picker->isShowing());
    EXPECT_EQ(events, (QStringList{"willShow", "willDismiss nil", "didDismiss nil"}));
}

TEST_F(CalendarPickerTest, YearGridHas101PagesAndTurnsTheCalendarToTheTappedMonth)
{
    makePicker();
    openPicker(QDate(2024, 6, 12));
    toGrid();
    NMYearPickerView *grid = picker->yearPickerView();
    // 101 pages, one per year from 2018 through 2118, the calendar's bounds checked further down.
    EXPECT_EQ(grid->countOfYear(), 101);
    EXPECT_EQ(grid->recycleView()->pageCount(), 101);
    EXPECT_EQ(grid->currentYear(), NMGobalModel::sharedInstance().year());

    // Paging settles on the next year and the label follows.
    const int before = grid->currentYear();
    // A 200 px flick to the left turns one page forward.
    flickOn(grid->recycleView()->scrollView(), {300, 200}, {-200, 0});
    step(0.5);
    EXPECT_EQ(grid->currentYear(), before + 1);
    EXPECT_EQ(label(), QString::number(before + 1));

    // The last page, month 3.
    grid->setSelectedYear(2118);
    EXPECT_EQ(grid->currentYear(), 2118);
    const QList<QWidget *> items = grid->currentItems();
    ASSERT_EQ(items.size(), 12);
    QWidget *march = items.at(2);
    clickAt(march, QRectF(march->rect()).center());
    step(0.4);
    EXPECT_TRUE(picker->calendarShows());
    EXPECT_FALSE(picker->gridShows());
    // A tapped month returns to the month view, turned to that month's first day.
    EXPECT_EQ(picker->calendar()->currentPage(), QDate(2118, 3, 1));
    EXPECT_EQ(label(), "03.2118");

    // Its own reports, from its first and last page.
    NMYearPickerView standalone(2018, 0);
    standalone.resize(375, 560);
    EXPECT_EQ(standalone.currentYear(), 2018);
    QList<std::pair<int, int>> taps;
    standalone.setItemTapHandler([&](int y, int m) { taps.append({y, m}); });
    standalone.setSelectedYear(2118);
    standalone.QWidget::show();
    QWidget *item = standalone.currentItems().at(2);
    clickAt(item, QRectF(item->rect()).center());
    // The tap handler gets the year and the 1-based month: item index 2 reports 3.
    EXPECT_EQ(taps, (QList<std::pair<int, int>>{{2118, 3}}));
}

TEST_F(CalendarPickerTest, TodayButtonInItsThreeStates)
{
    makePicker();
    // Another month: turns to today's month, stays open.
    openPicker(QDate(2024, 2, 10));
    EXPECT_EQ(picker->calendar()->currentPage(), QDate(2024, 2, 1));
    // Shown month February: today turns the page to June and leaves the picker open.
    QTest::mouseClick(picker->todayButton(), Qt::LeftButton);
    step(0.4);
    EXPECT_TRUE(picker->isShowing());
    EXPECT_EQ(picker->calendar()->currentPage(), QDate(2024, 6, 1));
    EXPECT_EQ(picker->calendar()->today(), QDate(2024, 6, 12));
    EXPECT_EQ(label(), "06.2024");
    // Today's month: picks today and closes.
    const int impacts = haptics->impacts;
    QTest::mouseClick(picker->todayButton(), Qt::LeftButton);
    step(0.6);
    EXPECT_FALSE(picker->isShowing());
    EXPECT_GT(haptics->impacts, impacts);
    EXPECT_EQ(events.last(), "didDismiss 2024-06-12");
    EXPECT_EQ(NMGobalModel::sharedInstance().selectedDay().date(), QDate(2024, 6, 12));
    // From the grid: back to the calendar on today's month.
    events.clear();
    // Opened on January 2023 and switched to the grid: today returns to the month on June 2024 and
    // stays open.
    openPicker(QDate(2023, 1, 10));
    toGrid();
    QTest::mouseClick(picker->todayButton(), Qt::LeftButton);
    step(0.4);
    EXPECT_TRUE(picker->calendarShows());
    EXPECT_FALSE(picker->gridShows());
    EXPECT_TRUE(picker->isShowing());
    EXPECT_EQ(picker->calendar()->currentPage(), QDate(2024, 6, 1));
}

TEST_F(CalendarPickerTest, BoundsWeekStartLanguageAndLabelYear)
{
    makePicker();
    MonthCalendarView *c = picker->calendar();
    EXPECT_EQ(c->minimumDate(), QDate(2018, 1, 1));
    EXPECT_EQ(c->maximumDate(), QDate(2118, 12, 31));
    openPicker(QDate(2018, 1, 3));
    // No page before the first month; its neighbouring-month days cannot be picked.
    QTest::keyClick(c, Qt::Key_Left);
    step(0.4);
    EXPECT_EQ(c->currentPage(), QDate(2018, 1, 1));
    const QRectF lastOf2017 = c->rectForDate(QDate(2017, 12, 31));
    if (lastOf2017.isValid())
        clickAt(c, lastOf2017.center());
    step(0.6);
    EXPECT_TRUE(picker->isShowing());
    c->setCurrentPage(QDate(2118, 12, 1), false);
    // Right on the last page stays on December 2118.
    QTest::keyClick(c, Qt::Key_Right);
    step(0.4);
    EXPECT_EQ(c->currentPage(), QDate(2118, 12, 1));
    picker->dismiss();
    step(0.6);

    // Monday first: January 2027 (whose 1st lies in the last week of 2026) reads 01.2027.
    NMCacheManager::sharedInstance().setWeekStartsOn(2);
    NMGobalModel::sharedInstance().setSelectedDay(QDateTime(QDate(2027, 1, 2), QTime(9, 0)));
    // The week start takes effect on reload, as firstWeekday 2 and "Mon" first show.
    picker->reloadCalendar();
    EXPECT_EQ(c->firstWeekday(), 2);
    EXPECT_EQ(c->weekdaySymbols().first(), "Mon");
    // The today mark stays on today; the selection is the selected day.
    EXPECT_EQ(c->today(), nowMoment.date());
    EXPECT_EQ(c->selectedDate(), QDate(2027, 1, 2));
    openPicker(QDate(2027, 1, 2));
    EXPECT_EQ(label(), "01.2027");

    // The weekday symbols follow the app language at once.
    Glossmer::sharedInstance().setLanguage(QStringLiteral("日本語"));
    // Gives queued work a turn, so a language change that is not applied at once still reaches the
    // calendar before the checks.
    QCoreApplication::processEvents();
    EXPECT_EQ(c->calendarLocale().language(), QLocale::Japanese);
    // In QLocale, day 1 is Monday, which matches firstWeekday 2.
    EXPECT_EQ(c->weekdaySymbols().first(), QLocale(QLocale::Japanese).standaloneDayName(1, QLocale::ShortFormat));
    EXPECT_EQ(picker->todayButton()->text(), NMLocalizedString("today"));
}

// ---- On the home screen

class HomeCalendarTest : public CalendarFixture {
protected:
    QDate shownDay() const { return home->headerView()->date().date(); }
    void clickCalendarButton()
    {
        QTest::mouseClick(home->bottomMenuBar()->calendarButton(), Qt::LeftButton);
        // The home screen owns this picker, so the fixture's pointer is cleared and TearDown
        // deletes nothing it does not own.
        picker = nullptr; // owned by the home screen
        step(0.6);
    }
    NMCalendarPickerController *homePicker() const { return home->calendarPicker(); }
};

TEST_F(HomeCalendarTest, PickingADayFortyDaysBackPagesHomeToIt)
{
    // 40 days before 12 June 2024 is 3 May, one month back. The second Left below runs only if the
    // first has not reached the target's month.
    const QDate target = nowMoment.date().addDays(-40);
    const auto r = file(makeRecord(food, "12.50", QDateTime(target, QTime(9, 0)), "lunch"));
    const auto next = file(makeRecord(car, "30.00", QDateTime(target.addDays(1), QTime(9, 0))));
    showHome();
    ASSERT_TRUE(home->bottomMenuBar()->calendarButton()->isEnabled());
    EXPECT_FALSE(home->calendarIsShowing());
    const int headerHeight = home->headerView()->height();
    clickCalendarButton();
    NMCalendarPickerController *p = homePicker();
    EXPECT_TRUE(home->calendarIsShowing());
    EXPECT_TRUE(p->view()->isVisible());
    // The header sits below the card and the receipt has faded out.
    EXPECT_EQ(home->headerView()->y(),
              int(NMCalendarPickerController::heightForCalendarView() - NMUsefulUtil::nm_safeAresInsetsTop()));
    EXPECT_DOUBLE_EQ(nm_widgetOpacity(home->cashierReceiptView()), 0.0);
    EXPECT_EQ(p->calendar()->selectedDate(), nowMoment.date());
    EXPECT_EQ(p->calendar()->today(), nowMoment.date());
    EXPECT_EQ(p->calendar()->subtitleForDate(target), QStringLiteral(" -12.50 "));

    // Back one month (the arrow keys turn it while the calendar shows) and pick the day.
    QTest::keyClick(p->calendar(), Qt::Key_Left);
    if (p->calendar()->currentPage().month() != target.month())
        QTest::keyClick(p->calendar(), Qt::Key_Left);
    step(0.4);
    ASSERT_EQ(p->calendar()->currentPage(), QDate(target.year(), target.month(), 1));
    const QRectF cell = p->calendar()->rectForDate(target);
    clickAt(p->calendar(), cell.center());
    step(0.55);
    step(0.1);
    EXPECT_FALSE(home->calendarIsShowing());
    EXPECT_FALSE(p->view()->isVisible());
    EXPECT_EQ(shownDay(), target);
    // dayCount counts days from today: −40 for the picked day.
    EXPECT_EQ(home->dayCount(), -40);
    ASSERT_EQ(home->currentTableView()->dataList().size(), 1u);
    EXPECT_EQ(home->currentTableView()->dataList().front()->model->md5, r.md5);
    EXPECT_EQ(home->headerView()->y(), 0);
    EXPECT_EQ(home->headerView()->height(), headerHeight);
    EXPECT_DOUBLE_EQ(nm_widgetOpacity(home->cashierReceiptView()), 1.0);
    // The next swipe shows the day after it.
    hometest::drag(home->currentTableView(), {300, 200}, {40, 200});
    step(0.3);
    hometest::drag(home->currentTableView(), {300, 200}, {40, 200});
    step(0.3);
    EXPECT_EQ(shownDay(), target.addDays(2));
    hometest::drag(home->currentTableView(), {40, 200}, {300, 200});
    step(0.3);
    EXPECT_EQ(shownDay(), target.addDays(1));
    ASSERT_EQ(home->currentTableView()->dataList().size(), 1u);
    EXPECT_EQ(home->currentTableView()->dataList().front()->model->md5, next.md5);
}

TEST_F(HomeCalendarTest, ClosingWithoutADateKeepsTheDayAndTheKeysGoBackToThePager)
{
    showHome();
    // how 0 closes with Escape, how 1 with a click below the card.
    for (int how = 0; how < 2; ++how) {
        clickCalendarButton();
        NMCalendarPickerController *p = homePicker();
        ASSERT_TRUE(p->isShowing());
        // Keys do not page the day behind.
        QTest::keyClick(p->calendar(), Qt::Key_Right);
        step(0.4);
        if (how == 0)
            QTest::keyClick(p->calendar(), Qt::Key_Escape);
        else
            clickAt(p->view(), {187, 600});
        step(0.6);
        EXPECT_FALSE(home->calendarIsShowing());
        EXPECT_EQ(shownDay(), nowMoment.date());
        EXPECT_EQ(home->headerView()->y(), 0);
        EXPECT_DOUBLE_EQ(nm_widgetOpacity(home->cashierReceiptView()), 1.0);
    }
    // The arrow keys page the days again.
    QTest::keyClick(home->recycleView(), Qt::Key_Left);
    step(0.3);
    EXPECT_EQ(shownDay(), nowMoment.date().addDays(-1));
    // A week-start change reaches the calendar.
    NMCacheManager::sharedInstance().setWeekStartsOn(2);
    // On the notification, home's picker takes the new week start at once.
    NotificationCenter::defaultCenter().post(QStringLiteral("kWeekStartsOnDayDidChangeNotification"));
    EXPECT_EQ(homePicker()->calendar()->firstWeekday(), 2);
}

// The today mark is on today's date whatever day was selected when the calendar last
// reloaded, and moves on with the date; the selection mark is the day home shows.
TEST_F(HomeCalendarTest, TheTodayMarkFollowsTodayNotAnOlderSelection)
{
    // Today is 15 Dec 2024; home is sent to 13 Dec and the picker opened once, so the calendar has
    // been loaded while 13 Dec was selected.
    nowMoment = QDateTime(QDate(2024, 12, 15), QTime(10, 0));
    showHome();
    home->jumpToDate(QDateTime(QDate(2024, 12, 13), QTime(9, 0)));
    step(0.6);
    clickCalendarButton();
    NMCalendarPickerController *p = homePicker();
    ASSERT_TRUE(p->isShowing());
    p->dismiss();
    step(0.6);
    // A reload while Dec 13 is selected (a week-start change), then home goes to Dec 12.
    NMCacheManager::sharedInstance().setWeekStartsOn(2);
    NotificationCenter::defaultCenter().post(QStringLiteral("kWeekStartsOnDayDidChangeNotification"));
    // Home moves to 12 Dec with no reload in between.
    home->jumpToDate(QDateTime(QDate(2024, 12, 12), QTime(9, 0)));
    step(0.6);
    ASSERT_EQ(shownDay(), QDate(2024, 12, 12));
    struct Visit {
        QDateTime now;
        QDate today;
    } visits[] = {
        {QDateTime(QDate(2024, 12, 15), QTime(10, 0)), QDate(2024, 12, 15)},
        // A day later without a reload in between.
        {QDateTime(QDate(2024, 12, 16), QTime(0, 30)), QDate(2024, 12, 16)},
    };
    for (const Visit &v : visits) {
        // Each visit moves "now" before opening. The today mark must follow the clock, and the
        // selection must follow home's 12 Dec, not the 13 Dec of the last reload.
        nowMoment = v.now;
        clickCalendarButton();
        ASSERT_TRUE(p->isShowing());
        EXPECT_EQ(p->calendar()->today(), v.today);
        EXPECT_EQ(p->calendar()->selectedDate(), QDate(2024, 12, 12));
        p->dismiss();
        step(0.6);
    }
    // The today button picks today.
    nowMoment = visits[0].now;
    clickCalendarButton();
    QTest::mouseClick(p->todayButton(), Qt::LeftButton);
    step(0.6);
    EXPECT_FALSE(p->isShowing());
    EXPECT_EQ(shownDay(), QDate(2024, 12, 15));
}

TEST_F(HomeCalendarTest, PicturesOfTheMonthAndTheGridByDayAndNight)
{
    const QDate d = nowMoment.date();
    // Income nine days back and two days ahead, expenses around the day, so the month picture has
    // subtitles of both signs.
    file(makeRecord(salary, "1234.50", QDateTime(d.addDays(-9), QTime(9, 0)), {}, true));
    file(makeRecord(food, "12.50", QDateTime(d.addDays(-3), QTime(9, 0))));
    file(makeRecord(food, "86.00", QDateTime(d.addDays(-1), QTime(9, 0))));
    file(makeRecord(salary, "300.00", QDateTime(d.addDays(2), QTime(9, 0)), {}, true));
    file(makeRecord(car, "45.20", QDateTime(d, QTime(9, 0))));
    showHome();
    for (bool night : {false, true}) {
        ThemeManager::sharedInstance().setThemeVersion(night ? ThemeVersion::Night : ThemeVersion::Normal);
        home->jumpToDate(QDateTime(d.addDays(-3), QTime(9, 0)));
        step(0.6);
        clickCalendarButton();
        // Widgets waiting for deferred deletion are destroyed before the picture, so none can
        // appear in it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        nmtest::renderToPng(host.get(), night ? "calendar_month_night" : "calendar_month_day");
        homePicker()->change();
        step(0.5);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        nmtest::renderToPng(host.get(), night ? "calendar_grid_night" : "calendar_grid_day");
        homePicker()->change();
        step(0.5);
        homePicker()->dismiss();
        step(0.6);
    }
}

// The drop over a long day at the top of its list, by day and by night, as the window shows it
// frame by frame: the home colour never shows above the card, and no line of the faded-out
// receipt is left across home under the header.
TEST_F(HomeCalendarTest, TheDropShowsNoHomeColourAboveTheCardAndNoLineOfTheFadedReceipt)
{
    // Nine records today at 8:00 to 8:08, more than six rows, so the list is long.
    for (int i = 0; i < 9; ++i)
        file(makeRecord(food, QString::number(3 + i) + ".00", QDateTime(nowMoment.date(), QTime(8, i))));
    showHome();
    ASSERT_GT(home->currentTableView()->dataList().size(), 6u);
    for (const bool night : {false, true}) {
        SCOPED_TRACE(night ? "night" : "day");
        ThemeManager::sharedInstance().setThemeVersion(night ? ThemeVersion::Night : ThemeVersion::Normal);
        step(0.6);
        QCoreApplication::processEvents();
        const QColor homeColour = dk_homeBackgroundColor().current();
        // The card is white by day and 0x181818 at night.
        const QColor card = night ? QColor(0x18, 0x18, 0x18) : QColor(Qt::white);
        // A pixel matches a colour when every channel is within 8.
        auto isNear = [](QRgb p, const QColor &c) {
            return std::abs(qRed(p) - c.red()) <= 8 && std::abs(qGreen(p) - c.green()) <= 8 &&
                   std::abs(qBlue(p) - c.blue()) <= 8;
        };
        auto isHome = [&](QRgb p) { return isNear(p, homeColour); };
        QTest::mouseClick(home->bottomMenuBar()->calendarButton(), Qt::LeftButton);
        picker = nullptr; // owned by the home screen
        for (int frame = 0; frame < 150; ++frame) {
            step(1.0 / 120);
            QCoreApplication::processEvents(); // paints into the window's backing store
            // The screen's copy of the window, so the check sees what the window shows, not a
            // fresh render.
            const QImage shown =
                host->screen()->grabWindow(host->winId()).toImage().convertToFormat(QImage::Format_RGB32);
            ASSERT_EQ(shown.size(), host->size());
            // The share of a row's pixels, 30 px in from each side, that are the home colour.
            auto homeShare = [&](int y) {
                int n = 0;
                for (int x = 30; x < shown.width() - 30; ++x)
                    n += isHome(shown.pixel(x, y));
                return double(n) / (shown.width() - 60);
            };
            // Once the month label has come down past the top rows, only the card shows there.
            int band = 0;
            if (homePicker()->translation() >= -7)
                for (int y = 2; y < 20; ++y)
                    for (int x = 25; x < shown.width() - 25; ++x)
                        band += !isNear(shown.pixel(x, y), card);
            EXPECT_EQ(band, 0) << "frame " << frame << " at " << homePicker()->translation();
            const int below = home->headerView()->geometry().bottom() + 1;
            // A line is a row under 10 % home between two rows over 90 % home. Rows run from just
            // below the header to 70 px above the bottom.
            for (int y = std::max(1, below); y < shown.height() - 70; ++y)
                EXPECT_FALSE(homeShare(y - 1) > 0.9 && homeShare(y + 1) > 0.9 && homeShare(y) < 0.1)
                    << "a line at y " << y << " on frame " << frame;
        }
        EXPECT_FALSE(homePicker()->animating());
        EXPECT_DOUBLE_EQ(nm_widgetOpacity(home->cashierReceiptView()), 0.0);
        homePicker()->dismiss();
        step(0.8);
        ASSERT_FALSE(home->calendarIsShowing());
    }
    ThemeManager::sharedInstance().setThemeVersion(ThemeVersion::Normal);
}

// On the pad a turn takes a showing year grid back to the month; every resize lays the
// calendar out for the window's width. The phone does not follow the notification.
TEST_F(HomeCalendarTest, OnThePadATurnTakesTheYearGridBackToTheMonth)
{
    showPadHome({768, 1024});
    clickCalendarButton();
    NMCalendarPickerController *p = homePicker();
    ASSERT_TRUE(p->isShowing());
    // Portrait pad 768 wide: the calendar keeps 5 px on each side, 768 − 10 = 758.
    EXPECT_EQ(p->calendar()->geometry(), QRect(5, 64, 758, 350));

    p->change();
    step(0.5);
    ASSERT_TRUE(p->gridShows());
    // Resized without turning: the grid stays and takes the new width.
    resizePadWindow({700, 900});
    EXPECT_TRUE(p->gridShows());
    EXPECT_EQ(p->yearPickerView()->width(), 700);
    EXPECT_EQ(p->effectView()->width(), 700);

    // 1024 × 768 is landscape. The grid gives way to the month, 1014 = 1024 − 10 wide; the today
    // button ends 15 px from the right and the change button is centred at 512.
    resizePadWindow({1024, 768});
    step(0.5);
    EXPECT_FALSE(p->gridShows());
    EXPECT_TRUE(p->calendarShows());
    EXPECT_EQ(p->monthLabel()->text(), "06.2024");
    EXPECT_EQ(p->calendar()->geometry(), QRect(5, 64, 1014, 350));
    EXPECT_EQ(p->effectView()->width(), 1024);
    EXPECT_EQ(p->todayButton()->geometry().right() + 1, 1024 - 15);
    EXPECT_NEAR(p->changeButton()->geometry().center().x(), 512, 1);
    EXPECT_NEAR(p->changeButton()->geometry().bottom() + 1, NMCalendarPickerController::heightForCalendarView(), 1);
    EXPECT_TRUE(p->isShowing());
}

TEST_F(HomeCalendarTest, OnThePhoneTheOrientationNotificationLeavesTheGrid)
{
    showHome();
    clickCalendarButton();
    homePicker()->change();
    step(0.5);
    ASSERT_TRUE(homePicker()->gridShows());
    // On the phone, the orientation notification leaves the grid showing.
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kOrientationDidChangeNotification));
    step(0.5);
    EXPECT_TRUE(homePicker()->gridShows());
}

TEST_F(HomeCalendarTest, PadPicturesOfTheMonthByDayAndNightBothWays)
{
    const QDate d = nowMoment.date();
    file(makeRecord(salary, "1234.50", QDateTime(d.addDays(-9), QTime(9, 0)), {}, true));
    file(makeRecord(food, "12.50", QDateTime(d.addDays(-3), QTime(9, 0))));
    file(makeRecord(car, "45.20", QDateTime(d, QTime(9, 0))));
    // Each size gets a new pad home; between sizes the windows are dropped and deferred deletions
    // run, so the next size starts fresh.
    for (const QSize size : {QSize(768, 1024), QSize(1024, 768)}) {
        showPadHome(size);
        for (bool night : {false, true}) {
            ThemeManager::sharedInstance().setThemeVersion(night ? ThemeVersion::Night : ThemeVersion::Normal);
            step(0.6);
            clickCalendarButton();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            const QString way = size.width() > size.height() ? "landscape" : "portrait";
            // A picture must actually be written for each orientation and theme.
            EXPECT_FALSE(
                nmtest::renderToPng(padWindow.get(), QString("pad_calendar_%1_%2").arg(way, night ? "night" : "day"))
                    .isEmpty());
            homePicker()->dismiss();
            step(0.8);
        }
        ThemeManager::sharedInstance().setThemeVersion(ThemeVersion::Normal);
        host.reset();
        padWindow.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace

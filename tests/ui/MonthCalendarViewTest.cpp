// The month calendar: its pages, weekday order, subtitles, marks, picking and turning.

#include "AnimationManager.h"
#include "MonthCalendarView.h"
#include "TestSupport.h"
#include "WidgetRendering.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace nm;

namespace {

// Each test gets a calendar sized 365 by 350 and shown, so rectForDate, clicks and grabs work on
// real geometry. The animation manager is reset with true here and with false on tear down, so the
// shared manager does not carry this mode into later tests. Animated turns move on only when a
// test calls advance, which makes the half-way checks repeatable.
class MonthCalendarViewTest : public testing::Test {
protected:
    void SetUp() override
    {
        AnimationManager::shared().reset(true);
        calendar.resize(365, 350);
        // These bounds are what the later checks lean on: a click on 31 December 2017 selects
        // nothing, turning forward from January 2119 stays put, and asking for June 2000 lands on
        // January 2018.
        calendar.setMinimumDate(QDate(2018, 1, 1));
        calendar.setMaximumDate(QDate(2119, 1, 1));
        calendar.show();
    }
    void TearDown() override { AnimationManager::shared().reset(false); }
    // Presses at the centre of the date's cell as the calendar itself lays it out, so the clicks
    // follow any change to cell sizes instead of fixed pixels.
    void click(const QDate &date)
    {
        QTest::mouseClick(&calendar, Qt::LeftButton, {}, calendar.rectForDate(date).center().toPoint());
    }
    MonthCalendarView calendar;
};

} // namespace

// firstWeekday counts from 1 for Sunday, as the symbols show: 1 gives "Sun", 2 "Mon" and 7 "Sat".
// For March 2024 with Sunday first, the page goes back from Friday 1 March to Sunday 25 February.
// A month that begins on the first weekday, such as Monday 1 April 2024, starts its own page with
// no earlier days. Every page has kDaysPerPage days, and its last is 41 days after its first, so
// the grid always fills six rows of seven.
TEST_F(MonthCalendarViewTest, PagesStartOnTheFirstWeekday)
{
    struct Case {
        int firstWeekday;
        QDate page, firstShown;
        const char *firstSymbol;
    } cases[] = {
        {1, QDate(2024, 3, 1), QDate(2024, 2, 25), "Sun"}, // 1 March 2024 is a Friday
        {2, QDate(2024, 3, 1), QDate(2024, 2, 26), "Mon"},
        {2, QDate(2027, 1, 1), QDate(2026, 12, 28), "Mon"},
        {7, QDate(2027, 1, 1), QDate(2026, 12, 26), "Sat"},
        {2, QDate(2024, 4, 1), QDate(2024, 4, 1), "Mon"}, // a month starting on the first weekday
    };
    for (const Case &c : cases) {
        calendar.setFirstWeekday(c.firstWeekday);
        const QList<QDate> days = calendar.datesOfPage(c.page);
        ASSERT_EQ(days.size(), MonthCalendarView::kDaysPerPage);
        EXPECT_EQ(days.first(), c.firstShown) << c.page.toString().toStdString();
        EXPECT_EQ(days.last(), c.firstShown.addDays(41));
        // The weekday header turns with firstWeekday, so its first symbol always names the page's
        // first column.
        EXPECT_EQ(calendar.weekdaySymbols().first(), QString::fromLatin1(c.firstSymbol));
    }
    // The symbols come from the calendar's locale and not from the application's, so a Japanese
    // locale gives its own short name for Sunday.
    calendar.setCalendarLocale(QLocale(QLocale::Japanese, QLocale::Japan));
    calendar.setFirstWeekday(1);
    EXPECT_EQ(calendar.weekdaySymbols().first(), QString::fromUtf8("日"));
}

// Two grabs paint twice, yet each day's subtitle is asked for only once, so the results are kept
// until reloadData. Days of the neighbouring months shown on the page are never asked at all.
// subtitleForDate hands back the provider's text as it was given, surrounding spaces included.
TEST_F(MonthCalendarViewTest, SubtitlesAreAskedOncePerDayUntilReload)
{
    QMap<QDate, int> asked;
    calendar.setSubtitleProvider([&](const QDate &d) {
        ++asked[d];
        return d.day() == 5 ? QStringLiteral(" -12.50 ") : QString();
    });
    calendar.setCurrentPage(QDate(2024, 3, 1), false);
    calendar.grab();
    calendar.grab();
    EXPECT_EQ(asked.value(QDate(2024, 3, 5)), 1);
    EXPECT_EQ(asked.value(QDate(2024, 2, 26)), 0) << "days of the neighbouring months have none";
    EXPECT_EQ(calendar.subtitleForDate(QDate(2024, 3, 5)), QStringLiteral(" -12.50 "));
    // reloadData throws away the kept subtitles, so the next paint asks again and the count for 5
    // March goes from 1 to 2.
    calendar.reloadData();
    calendar.grab();
    EXPECT_EQ(asked.value(QDate(2024, 3, 5)), 2);
}

// turned is cleared after setCurrentPage, so the counts below come only from the clicks. A click
// on a day of the shown month selects it and emits dateSelected once, and the page stays. A click
// on a greyed day of the next month both selects it and turns to that month. currentPage is always
// the first of the month.
TEST_F(MonthCalendarViewTest, AClickPicksADayAndTurnsToANeighbouringMonth)
{
    QSignalSpy picked(&calendar, &MonthCalendarView::dateSelected);
    QSignalSpy turned(&calendar, &MonthCalendarView::currentPageChanged);
    calendar.setCurrentPage(QDate(2024, 3, 1), false);
    turned.clear();
    click(QDate(2024, 3, 14));
    ASSERT_EQ(picked.count(), 1);
    EXPECT_EQ(picked.at(0).at(0).toDate(), QDate(2024, 3, 14));
    EXPECT_EQ(calendar.selectedDate(), QDate(2024, 3, 14));
    EXPECT_EQ(turned.count(), 0);

    click(QDate(2024, 4, 2)); // shown greyed at the end of the March page
    EXPECT_EQ(picked.count(), 2);
    EXPECT_EQ(calendar.currentPage(), QDate(2024, 4, 1));
    EXPECT_EQ(turned.count(), 1);

    // Before the first day there is nothing to pick.
    calendar.setCurrentPage(QDate(2018, 1, 1), false);
    // Lets the turn started by the April click finish, so the January 2018 grid is settled before
    // it is clicked.
    AnimationManager::shared().advance(1);
    // 31 December 2017 is on the January 2018 page but before the minimum date, so the click
    // selects nothing and dateSelected is not emitted.
    click(QDate(2017, 12, 31));
    EXPECT_EQ(picked.count(), 2);
}

TEST_F(MonthCalendarViewTest, WheelDragAndArrowsTurnTheMonthWithinItsBounds)
{
    calendar.setCurrentPage(QDate(2024, 3, 1), false);
    QTest::keyClick(&calendar, Qt::Key_Right);
    EXPECT_EQ(calendar.currentPage(), QDate(2024, 4, 1));
    // currentPage is already the target month while the turn is still animating, so code that
    // reads the page does not have to wait for the animation.
    EXPECT_TRUE(calendar.isTurning());
    AnimationManager::shared().advance(0.5);
    // A key pressed in the middle of a turn is taken: it turns back to March, and March is the
    // page once the animation has run out.
    QTest::keyClick(&calendar, Qt::Key_Left);
    AnimationManager::shared().advance(0.5);
    EXPECT_EQ(calendar.currentPage(), QDate(2024, 3, 1));

    // The angle delta is 120 downward, one standard notch in Qt's eighths of a degree. A downward
    // notch shows the next month.
    QWheelEvent wheel(QPointF(100, 100), calendar.mapToGlobal(QPointF(100, 100)), {}, QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&calendar, &wheel);
    AnimationManager::shared().advance(0.5);
    EXPECT_EQ(calendar.currentPage(), QDate(2024, 4, 1));

    // A drag to the left shows the next month.
    QTest::mousePress(&calendar, Qt::LeftButton, {}, QPoint(300, 200));
    // The move goes 100 pixels left and only 5 down, so it is read as a horizontal swipe, and a
    // swipe to the left turns forward.
    QTest::mouseMove(&calendar, QPoint(200, 205));
    QTest::mouseRelease(&calendar, Qt::LeftButton, {}, QPoint(200, 205));
    AnimationManager::shared().advance(0.5);
    EXPECT_EQ(calendar.currentPage(), QDate(2024, 5, 1));

    // Turning is clamped at both ends: turnPage past the maximum leaves January 2119, and a page
    // before the minimum becomes January 2018.
    calendar.setCurrentPage(QDate(2119, 1, 1), false);
    calendar.turnPage(1, false);
    EXPECT_EQ(calendar.currentPage(), QDate(2119, 1, 1));
    calendar.setCurrentPage(QDate(2000, 6, 1), false);
    EXPECT_EQ(calendar.currentPage(), QDate(2018, 1, 1));
}

// The today mark and the selection mark are squares of side min(cell width, cell height) minus 4,
// centred in their cells. Each is checked 2 pixels in from the middle of its left edge and of its
// top edge, where it must be filled. At its exact corner it must be open. At side/8 in from that
// corner it must be filled again, because with a radius of side/8 that point is the corner arc's
// own centre.
TEST_F(MonthCalendarViewTest, TodayAndSelectionAreRoundedSquares)
{
    MonthCalendarView::Colors colors;
    colors.today = QColor(0xF2, 0x5C, 0x5C);
    colors.selection = QColor(0x1F, 0x77, 0xDB);
    calendar.setColors(colors);
    calendar.setBorderRadius(0.25);
    calendar.setToday(QDate(2024, 3, 14));
    calendar.selectDate(QDate(2024, 3, 20));
    calendar.setSubtitleProvider([](const QDate &d) {
        return d.day() % 3 == 0 ? QStringLiteral(" 1234.50 ") : d.day() % 3 == 1 ? QStringLiteral(" -12.50 ") : QString();
    });
    const QImage image = calendar.grab().toImage();
    nmtest::renderToPng(&calendar, "month_calendar");
    for (const auto &[date, color] : {std::pair{QDate(2024, 3, 14), colors.today}, {QDate(2024, 3, 20), colors.selection}}) {
        const QRectF cell = calendar.rectForDate(date);
        const double side = std::min(cell.width(), cell.height()) - 4;
        QRectF mark(0, 0, side, side);
        mark.moveCenter(cell.center());
        // Filled along its edge, open at its very corner (radius one eighth of its height).
        EXPECT_EQ(image.pixelColor(int(mark.left()) + 2, int(mark.center().y())), color);
        EXPECT_EQ(image.pixelColor(int(mark.center().x()), int(mark.top()) + 2), color);
        EXPECT_NE(image.pixelColor(int(mark.left()), int(mark.top())), color);
        EXPECT_EQ(image.pixelColor(int(mark.left() + side / 8), int(mark.top() + side / 8)), color);
    }
}

// Day totals wider than their day (a busy day, yen or won): drawn smaller, then elided, inside
// the day's mark; never cut at the calendar's edges nor running into the next day. The page
// is painted with a selected day, whose total shows on its mark.
TEST_F(MonthCalendarViewTest, WideSubtitlesStayInsideTheirDays)
{
    // Subtitle ink is pure red both off and on a mark, and the selection is pure blue. A reddish
    // pixel is therefore subtitle ink wherever it lies, and the blue mark never counts as ink.
    MonthCalendarView::Colors colors;
    colors.subtitle = QColor(255, 0, 0);
    colors.onMark = QColor(255, 0, 0);
    colors.selection = QColor(0, 0, 255);
    calendar.setColors(colors);
    QFont subtitleFont = calendar.subtitleFont();
    subtitleFont.setPixelSize(10);
    calendar.setSubtitleFont(subtitleFont);
    // Today is put in February, so the March page has only the selected mark, on 13 March.
    calendar.setToday(QDate(2024, 2, 1));
    calendar.selectDate(QDate(2024, 3, 13));
    const QString totals[] = {QStringLiteral(" 5427692.14 "), QStringLiteral(" -9627358.10 "),
                              QStringLiteral(" 123456789012345.00 "), QStringLiteral(" 1234567.00 ")};
    // The total is picked by day % 4. For example, 13 % 4 = 1 gives " -9627358.10 " on the
    // selected day, and days 2, 6, 10 and so on get the fifteen-digit total.
    calendar.setSubtitleProvider([&](const QDate &d) { return totals[d.day() % 4]; });
    const QImage image = nm_grab(&calendar).toImage().convertToFormat(QImage::Format_ARGB32);
    nmtest::renderToPng(&calendar, "month_calendar_wide_totals");
    // The test is strict on green and blue. White background (255,255,255) fails it, since 255 is
    // not above 2·255+40. Pure red ink (255,0,0) passes every part.
    const auto isSubtitleInk = [&](int x, int y) {
        const QColor c = image.pixelColor(x, y);
        return c.alpha() > 40 && c.red() > 2 * c.green() + 40 && c.red() > c.blue() + 40;
    };
    // The grab is in device pixels and the cell rects are in logical ones, so scanning multiplies
    // by scale and the mark test divides by it.
    const qreal scale = image.devicePixelRatio();
    // Only March days are checked, since the neighbouring months' days on the page carry no
    // subtitle.
    for (const QDate &date : calendar.datesOfPage(QDate(2024, 3, 1))) {
        if (date.month() != 3)
            continue;
        const QRectF cell = calendar.rectForDate(date);
        const double side = std::min(cell.width(), cell.height()) - 4;
        QRectF mark(0, 0, side, side);
        mark.moveCenter(cell.center());
        int ink = 0, outside = 0;
        for (int y = int(cell.top() * scale); y < int(cell.bottom() * scale); ++y) {
            for (int x = int(cell.left() * scale); x < int(cell.right() * scale); ++x) {
                if (isSubtitleInk(x, y)) {
                    ++ink;
                    // Only the horizontal bounds of the mark are checked. Ink left or right of it
                    // would run into a neighbouring day or past the calendar's edge.
                    outside += x / scale < mark.left() || x / scale > mark.right();
                }
            }
        }
        const std::string day = date.toString(Qt::ISODate).toStdString();
        // More than 20 ink pixels shows that shrinking and eliding still left a visible total
        // rather than nothing.
        EXPECT_GT(ink, 20) << day << ": its total is drawn";
        EXPECT_EQ(outside, 0) << day << ": its total leaves its mark";
    }
}

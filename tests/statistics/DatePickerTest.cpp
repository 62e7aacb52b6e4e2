/*
 * Drives a date picker widget through a gtest fixture and checks what it reports when confirmed.
 * Each test gets a fresh picker, shown at 364x334. The picker's confirm handler is wired into a
 * Confirmed record and its dismiss handler into a counter. Tests act through taps on the month and
 * day columns, the year arrows, the custom range wheel and the controller's keys, then compare the
 * recorded values. Animated steps such as custom(), back() and wheel turns are followed by step()
 * so that they finish before anything is checked.
 */
#include "StatisticsTestSupport.h"

#include "DateWheel.h"
#include "DeviceProfile.h"
#include "FlatGlyphButton.h"
#include "Glossmer.h"
#include "NMDateCustomFromToEndPicker.h"
#include "NMDatePicker.h"
#include "NMDatePickerController.h"
#include "ProgressHud.h"
#include "WindowHost.h"

#include <QLabel>
#include <QPushButton>

using namespace statstest;

namespace {

// Holds the last arguments passed to didConfirmDateHandler and how often it fired. A default-built
// value has calls 0 and invalid dates, which is how tests reset it between cases.
struct Confirmed {
    int calls = 0;
    QDateTime date, endDate, start, end;
    QString format;
};

class DatePickerTest : public StatisticsTest {
public:
    void SetUp() override
    {
        StatisticsTest::SetUp();
        // Cleared before the picker is built, so the HUD status checked in the range test comes
        // only from this test.
        nm::ProgressHud::resetShared();
        picker = std::make_unique<NMDatePicker>();
        picker->resize(364, 334);
        picker->show();
        picker->didConfirmDateHandler = [this](const QDateTime &d, const QDateTime &e, const QDateTime &s,
                                               const QDateTime &en, const QString &f) {
            ++confirmed.calls;
            // This overwrites every field. The count, already incremented, is passed back in as
            // the first member so that it survives the overwrite.
            confirmed = {confirmed.calls, d, e, s, en, f};
        };
        picker->dismissHandler = [this] { ++dismissed; };
    }
    void TearDown() override
    {
        // The picker is destroyed first, while the device profile and shared HUD it was created
        // under still hold their test state.
        picker.reset();
        nm::DeviceProfile::current().reset();
        nm::ProgressHud::resetShared();
        StatisticsTest::TearDown();
    }
    void tap(NMDatePickerTableView *column, int row)
    {
        QWidget *cell = column->cellAt(row);
        // ASSERT_NE in a void helper only returns from the helper, so the calling test carries on
        // after a missing cell.
        ASSERT_NE(cell, nullptr);
        QTest::mouseClick(cell, Qt::LeftButton, Qt::NoModifier, QPoint(10, 22));
    }
    static QDateTime at(int y, int m, int d, int h = 0, int min = 0, int s = 0)
    {
        // The defaults give midnight, so at(2024, 3, 10) is the first second of that day; with 23,
        // 59, 59 it is the last second, and that pair is what the picker reports as start and end.
        return NMDateUtil::nm_localDateTime(QDate(y, m, d), QTime(h, min, s));
    }
    // Turns a wheel column to the row of a value and lets it stop.
    static void turn(nm::WheelColumn *column, int row)
    {
        // Scrolls animated and then advances 0.4 s, so the wheel has stopped and applied its value
        // before the caller checks it.
        column->scrollToRow(row, true);
        step(0.4);
    }

    // Held by unique_ptr so that TearDown can destroy it at a chosen point.
    std::unique_ptr<NMDatePicker> picker;
    Confirmed confirmed;
    int dismissed = 0;
};

TEST_F(DatePickerTest, ConfirmsDaysMonthsAndYears)
{
    const QDate today = QDate::currentDate();
    // The shown date goes to showWithDate, and the optional act runs before confirm. In the first
    // case the shown date is an invalid QDateTime, and today's bounds are expected.
    struct Case {
        const char *what;
        QDateTime shown;
        std::function<void(DatePickerTest *)> act;
        QDateTime date, start, end;
        const char *format;
    } cases[] = {
        {"today at once", {}, nullptr, at(today.year(), today.month(), today.day()),
         at(today.year(), today.month(), today.day()), at(today.year(), today.month(), today.day(), 23, 59, 59), "MM/yyyy-dd"},
        {"a day", at(2024, 3, 10, 15), nullptr, at(2024, 3, 10), at(2024, 3, 10), at(2024, 3, 10, 23, 59, 59), "MM/yyyy-dd"},
        {"a month, all days", at(2024, 5, 20), [](DatePickerTest *t) { t->tap(t->picker->daySelectionTableView(), 0); },
         at(2024, 5, 1), at(2024, 5, 1), at(2024, 5, 31, 23, 59, 59), "MM/yyyy"},
        {"all months", at(2024, 5, 20), [](DatePickerTest *t) { t->tap(t->picker->monthSelectionTableView(), 0); },
         at(2024, 1, 1), at(2024, 1, 1), at(2024, 12, 31, 23, 59, 59), "yyyy"},
        {"another day of the shown month", at(2025, 2, 3),
         [](DatePickerTest *t) { t->tap(t->picker->daySelectionTableView(), 28); }, at(2025, 2, 28), at(2025, 2, 28),
         at(2025, 2, 28, 23, 59, 59), "MM/yyyy-dd"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The same picker serves every case, so the records are cleared here and showWithDate
        // resets the picker's selection.
        confirmed = {};
        dismissed = 0;
        picker->showWithDate(c.shown);
        if (c.act)
            c.act(this);
        // Day row 0 means "all", so on 2024-05-20 that tap yields 1 May to 31 May 23:59:59 with
        // "MM/yyyy". Month row 0 widens this to the whole year with "yyyy", and day row 28 in
        // February 2025 picks 28 February.
        picker->confirm();
        EXPECT_EQ(confirmed.calls, 1);
        EXPECT_EQ(confirmed.date, c.date);
        // A single-date selection leaves the end date invalid; only the custom range fills it.
        EXPECT_FALSE(confirmed.endDate.isValid());
        EXPECT_EQ(confirmed.start, c.start);
        EXPECT_EQ(confirmed.end, c.end);
        EXPECT_EQ(confirmed.format, c.format);
        EXPECT_EQ(dismissed, 1);
    }
}

TEST_F(DatePickerTest, AllMonthsDimsTheDaysAndYearsWrap)
{
    picker->showWithDate(at(2024, 2, 29));
    EXPECT_EQ(picker->yearSelector()->titleLabel()->text(), "2024");
    EXPECT_EQ(picker->day(), 29);
    // Row 0 is "all", so day 29 sits at row 29.
    EXPECT_TRUE(picker->daySelectionTableView()->cellAt(29)->isSelected());

    // "all" months: 29 February rows in 2024, 28 in 2025; the day column is dimmed and inert.
    tap(picker->monthSelectionTableView(), 0);
    EXPECT_EQ(picker->month(), 0);
    EXPECT_EQ(picker->day(), 0);
    // The day column keeps February's rows: "all" plus 29 days makes 30 in 2024, and after the
    // year moves to 2025 it is 28 plus 1, which makes 29.
    EXPECT_EQ(picker->daySelectionTableView()->rowCount(), 30);
    // The dimmed column ignores mouse events, so taps on it have no effect.
    EXPECT_TRUE(picker->daySelectionTableView()->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(picker->daySelectionTableView()->cellAt(0)->text(), NMLocalizedString("all"));
    EXPECT_EQ(picker->daySelectionTableView()->cellAt(29)->text(), "29");
    picker->yearSelector()->next();
    EXPECT_EQ(picker->year(), 2025);
    EXPECT_EQ(picker->daySelectionTableView()->rowCount(), 29);

    // With 29 February 2024, next resets the day to "all" and keeps February.
    picker->showWithDate(at(2024, 2, 29));
    // A new showWithDate with a real day re-enables the day column.
    EXPECT_FALSE(picker->daySelectionTableView()->testAttribute(Qt::WA_TransparentForMouseEvents));
    picker->yearSelector()->next();
    EXPECT_EQ(picker->year(), 2025);
    EXPECT_EQ(picker->month(), 2);
    // 29 February does not exist in 2025, so the day falls back to 0 ("all") while the month stays
    // 2.
    EXPECT_EQ(picker->day(), 0);
    EXPECT_EQ(picker->dayCount(), 28);
    EXPECT_TRUE(picker->daySelectionTableView()->cellAt(0)->isSelected());

    // Tapping the selected month again resets the day.
    tap(picker->daySelectionTableView(), 5);
    EXPECT_EQ(picker->day(), 5);
    tap(picker->monthSelectionTableView(), 2);
    // Tapping the month that is already selected still resets the chosen day from 5 to 0.
    EXPECT_EQ(picker->day(), 0);

    // Arrows wrap between 2018 and 2118.
    picker->showWithDate(at(2018, 6, 1));
    picker->yearSelector()->previous();
    EXPECT_EQ(picker->yearSelector()->titleLabel()->text(), "2118");
    picker->yearSelector()->next();
    EXPECT_EQ(picker->yearSelector()->titleLabel()->text(), "2018");
    EXPECT_EQ(haptics->impacts, 3); // the three taps on rows
}

TEST_F(DatePickerTest, CustomRangeRefusesAnEndBeforeItsStart)
{
    picker->custom();
    // Lets the custom view's slide-in finish before isCustomViewIn is read.
    step(0.3);
    ASSERT_TRUE(picker->isCustomViewIn());
    NMDateCustomFromToEndPicker *range = picker->fromToEndPicker();
    const QDate today = QDate::currentDate();
    EXPECT_EQ(range->fromTimeLabel()->text(), today.toString("yyyy-MM-dd"));
    EXPECT_EQ(range->endTimeLabel()->text(), today.toString("yyyy-MM-dd"));
    nm::DateWheel *wheel = range->datePicker();
    // These bounds match the year arrows' wrap range of 2018 to 2118.
    EXPECT_EQ(wheel->minimumDate(), QDate(2018, 1, 1));
    EXPECT_EQ(wheel->maximumDate(), QDate(2118, 12, 31));

    // From 2024-03-10; an end of 2024-03-09 is refused and falls back to the from day.
    wheel->setDate(QDate(2024, 3, 11));
    // Day rows start at row 2, so row 2 + 9 is day 10. With the from label active, this sets the
    // from time to 10 March.
    turn(wheel->column(nm::DateWheel::Part::Day), 2 + 9);
    EXPECT_EQ(range->fromTime(), at(2024, 3, 10));
    // Switching to the end label loads the end date, still today, into the wheel.
    range->didSelectDateLabelWithIsFrom(false);
    step(0.4);
    EXPECT_EQ(wheel->date(), today);
    wheel->setDate(QDate(2024, 3, 12));
    // Day 9 ends the range before it starts. The HUD shows the error, and within 0.4 s the wheel
    // returns to the from day, so the end becomes 10 March 23:59:59.
    turn(wheel->column(nm::DateWheel::Part::Day), 2 + 8);
    EXPECT_EQ(nm::ProgressHud::shared().status(), NMLocalizedString("custom_date_error"));
    step(0.4);
    EXPECT_EQ(wheel->date(), QDate(2024, 3, 10));
    EXPECT_EQ(range->endTime(), at(2024, 3, 10, 23, 59, 59));
    EXPECT_EQ(range->endTimeLabel()->text(), "2024-03-10");
    EXPECT_TRUE(range->dateRangeIsVaild());

    // A from after the end is accepted while turning and refused at confirm.
    range->didSelectDateLabelWithIsFrom(true);
    step(0.4);
    wheel->setDate(QDate(2024, 3, 19));
    turn(wheel->column(nm::DateWheel::Part::Day), 2 + 19);
    // A from of 20 March lies after the end of 10 March but is kept while turning.
    EXPECT_EQ(range->fromTime(), at(2024, 3, 20));
    // Cleared so that the status checked after confirm is set by confirm itself and not left from
    // the earlier refusal.
    nm::ProgressHud::resetShared();
    picker->confirm();
    EXPECT_EQ(confirmed.calls, 0);
    EXPECT_EQ(nm::ProgressHud::shared().status(), NMLocalizedString("custom_date_error"));
    EXPECT_TRUE(picker->isCustomViewIn());

    // A valid range confirms (from, end, from, end, "MM/yyyy-dd").
    turn(wheel->column(nm::DateWheel::Part::Day), 2 + 4);
    picker->confirm();
    EXPECT_EQ(confirmed.calls, 1);
    EXPECT_EQ(confirmed.date, at(2024, 3, 5));
    EXPECT_EQ(confirmed.endDate, at(2024, 3, 10, 23, 59, 59));
    EXPECT_EQ(confirmed.start, at(2024, 3, 5));
    EXPECT_EQ(confirmed.end, at(2024, 3, 10, 23, 59, 59));
    EXPECT_EQ(confirmed.format, "MM/yyyy-dd");
    EXPECT_EQ(dismissed, 1);
}

TEST_F(DatePickerTest, BackLeavesTheCustomRangeThenClosesAndKeysWork)
{
    picker->custom();
    step(0.3);
    // In the custom view, back returns to the columns without dismissing, and the button turns
    // into a close glyph.
    picker->back();
    step(0.3);
    EXPECT_FALSE(picker->isCustomViewIn());
    EXPECT_EQ(dismissed, 0);
    EXPECT_EQ(picker->backButton()->glyphType(), nm::FlatGlyphButton::Close);
    EXPECT_EQ(picker->yearSelector()->y(), 0);
    EXPECT_EQ(picker->monthSelectionTableView()->x(), 0);
    // On the columns, back dismisses.
    picker->back();
    EXPECT_EQ(dismissed, 1);

    // In its screen Return confirms and Escape goes back.
    NMDatePickerController controller;
    int confirms = 0, ends = 0;
    controller.didConfirmDateHandler = [&](auto &&...) { ++confirms; };
    controller.dismissHandler = [&] { ++ends; };
    controller.view()->resize(364, 334);
    controller.setDate(at(2024, 5, 1));
    // Return both confirms and dismisses, so each counter reaches 1.
    QTest::keyClick(controller.view(), Qt::Key_Return);
    EXPECT_EQ(confirms, 1);
    EXPECT_EQ(ends, 1);
    controller.datePicker()->custom();
    step(0.3);
    // escapePressed reports true in both steps. First it only leaves the custom view, leaving the
    // dismiss count at 1; the second press dismisses.
    EXPECT_TRUE(controller.escapePressed());
    step(0.3);
    EXPECT_FALSE(controller.datePicker()->isCustomViewIn());
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(controller.escapePressed());
    EXPECT_EQ(ends, 2);
}

TEST_F(DatePickerTest, WheelOrderAndNamesFollowTheLanguage)
{
    using P = nm::DateWheel::Part;
    const struct {
        const char *language;
        QList<P> order;
        QString month5;
    } cases[] = {{"English", {P::Month, P::Day, P::Year}, "May"},
                 {"简体中文", {P::Year, P::Month, P::Day}, "5月"},
                 {"日本語", {P::Year, P::Month, P::Day}, "5月"},
                 {"Español", {P::Day, P::Month, P::Year}, "mayo"}};
    for (const auto &c : cases) {
        nm::DateWheel wheel;
        // The locale is derived from the language name as shown in the case table.
        wheel.setLocale(NMDateCustomFromToEndPicker::localeForLanguage(QString::fromUtf8(c.language)));
        EXPECT_EQ(wheel.order(), c.order) << c.language;
        // Month rows carry the same offset of 2 as day rows, so row 2 + 4 is the fifth month.
        EXPECT_EQ(wheel.column(P::Month)->rows().value(2 + 4), c.month5) << c.language;
    }
}

// In a wide pad window the columns and the custom button keep the safe top's width clear of
// both sides; taller than wide, and on the phone, the columns meet the edges.
TEST_F(DatePickerTest, WidePadWindowKeepsTheColumnsClearOfTheSides)
{
    using Idiom = nm::DeviceProfile::Idiom;
    struct Case {
        Idiom idiom;
        QSize window, picker;
        // The expected clear margin on each side of the columns.
        int side;
    };
    const Case cases[] = {
        {Idiom::Pad, {1024, 768}, {745, 384}, 20},
        {Idiom::Pad, {768, 1024}, {745, 512}, 0},
        {Idiom::Phone, {375, 667}, {364, 334}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.window.width() << "x" << c.window.height());
        nm::DeviceProfile::current().setIdiom(c.idiom);
        nm::DeviceProfile::current().setWindowSize(c.window);
        nm::WindowHost host;
        host.resize(c.window);
        picker->resize(c.picker.width() + 1, c.picker.height());
        // Resizing to one pixel wider first makes this a real size change, so Qt sends a resize
        // event and the layout runs even if the picker already had this size.
        picker->resize(c.picker);
        const QRect month = picker->monthSelectionTableView()->geometry();
        const QRect day = picker->daySelectionTableView()->geometry();
        EXPECT_EQ(month.left(), c.side);
        // For the wide pad case, 745 − 20 leaves the day column ending at 725. The two columns
        // split the 705 pixels between them, 352 and 353, which is why their widths may differ by
        // 1.
        EXPECT_EQ(day.right() + 1, c.picker.width() - c.side);
        EXPECT_EQ(day.left(), month.right() + 1);
        EXPECT_LE(std::abs(month.width() - day.width()), 1);
        // In the wide pad case this puts the button's right edge at 745 − 15 − 20 = 710.
        EXPECT_EQ(picker->customButton()->geometry().right() + 1, c.picker.width() - 15 - c.side);
        // The custom range's wheel: 300 high and centred on the pad, 200 and 50 lower elsewhere.
        picker->custom();
        step(0.3);
        NMDateCustomFromToEndPicker *range = picker->fromToEndPicker();
        ASSERT_TRUE(range->isVisible());
        const int wheelH = c.idiom == Idiom::Pad ? 300 : 200;
        EXPECT_EQ(range->datePicker()->geometry(),
                  QRect(0, (range->height() - wheelH) / 2 + (c.idiom == Idiom::Pad ? 0 : 50), c.picker.width(), wheelH));
        // Returns to the columns so the next case starts from the same view.
        picker->back();
        step(0.3);
        // Only the case with side margins is rendered.
        if (c.side > 0) {
            picker->showWithDate(at(2024, 5, 20));
            step(0.2);
            nmtest::renderToPng(picker.get(), "stats_picker_columns_pad_landscape");
        }
    }
}

TEST_F(DatePickerTest, PicturesDayAndNight)
{
    for (auto version : {nm::ThemeVersion::Normal, nm::ThemeVersion::Night}) {
        // The theme is set before showWithDate, so the picker is shown and drawn with it.
        nm::ThemeManager::sharedInstance().setThemeVersion(version);
        const QString suffix = version == nm::ThemeVersion::Night ? "night" : "day";
        picker->showWithDate(at(2024, 5, 20));
        step(0.2);
        // Delivers pending events so the rendered image reflects the current theme and selection.
        QCoreApplication::processEvents();
        nmtest::renderToPng(picker.get(), "stats_picker_columns_" + suffix);
        // Taps month row 0 ("all") for the second picture; back() at the end returns from the
        // custom view so the next theme starts on the columns.
        tap(picker->monthSelectionTableView(), 0);
        nmtest::renderToPng(picker.get(), "stats_picker_all_months_" + suffix);
        picker->custom();
        step(0.3);
        nmtest::renderToPng(picker.get(), "stats_picker_custom_" + suffix);
        picker->back();
        step(0.3);
    }
}

} // namespace

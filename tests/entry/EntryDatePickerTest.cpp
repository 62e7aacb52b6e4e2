/*
 * Tests for the three-wheel date picker and the sheet that wraps it. The fixture makes a picker
 * 362 wide and five 54-pixel rows high. Wheels are moved either by clicking the rows just above or
 * below the middle, as a user would, or by scrollToRow. In both cases settle() runs the animation
 * clock until the wheel stops. The tests check what the wheels show after setDate and the range of
 * the date list. They also check that the wheels clamp at both ends, that days stay valid across
 * daylight-saving changes, and that the sheet's height and confirm callback are correct.
 */
#include "EntryTestSupport.h"

#include "FlatGlyphButton.h"
#include "Glossmer.h"
#include "NMDateUtil.h"
#include "NMEntryDatePickerController.h"
#include "NMFlatDatePicker.h"
#include "PopupController.h"

#include <QCoreApplication>
#include <QTest>
#include <ctime>

using namespace entrytest;

namespace {

class EntryDatePickerTest : public EntryTest {
protected:
    void SetUp() override
    {
        EntryTest::SetUp();
        picker = std::make_unique<NMFlatDatePicker>();
        // The picker is 5 × 54 = 270 pixels high, so the centre row spans y 108–162.
        picker->resize(362, 5 * 54);
        picker->setRowHeight(54);
    }
    void TearDown() override
    {
        picker.reset();
        EntryTest::TearDown();
    }
    // QList::value returns an empty string for an index out of range, so a wheel centred on a
    // padding row gives an empty string.
    static QString centre(NMFlatDatePickerWheel *wheel) { return wheel->rows().value(wheel->centerRow()); }
    void settle()
    {
        // Ten ticks of 0.05 s give half a second of clock time for a scroll animation to finish.
        for (int i = 0; i < 10; ++i)
            advance(0.05);
        QCoreApplication::processEvents();
    }
    // Scrolls a wheel by rows (negative: up) as clicks on the rows above or below the middle do.
    void clickRows(NMFlatDatePickerWheel *wheel, int rows)
    {
        for (int i = 0; i < std::abs(rows); ++i) {
            // y 81 is the middle of the row above the centre (54–108), and y 189 is the middle of
            // the row below it (162–216). Each click moves the wheel one row. With rows at 0 the
            // loop does nothing.
            QTest::mouseClick(wheel, Qt::LeftButton, Qt::NoModifier, QPoint(wheel->width() / 2, rows < 0 ? 81 : 189));
            settle();
        }
    }

    std::unique_ptr<NMFlatDatePicker> picker;
};

TEST_F(EntryDatePickerTest, OpensOnTheDateAndReturnsItUntouched)
{
    const QDateTime d = NMDateUtil::nm_localDateTime(QDate::currentDate(), QTime(14, 37, 12));
    picker->setDate(d);
    EXPECT_EQ(centre(picker->dateTable()), NMLocalizedString("today"));
    EXPECT_EQ(centre(picker->hourTable()), "14");
    EXPECT_EQ(centre(picker->minuteTable()), "37");
    EXPECT_EQ(picker->date(), d);
    // Index 2 is 182 days back and index 1001 is 817 days ahead, which gives 1000 real days. The
    // two entries at each end are the ones the next test shows the wheels never stop on.
    ASSERT_EQ(picker->dateList().size(), 1004u);
    EXPECT_EQ(picker->dateList()[2].date(), d.date().addDays(-182));
    EXPECT_EQ(picker->dateList()[1001].date(), d.date().addDays(817));
    // The day text carries the year, except for dates in the current year.
    for (const QDateTime &row : {picker->dateList()[2], picker->dateList()[1001]})
        EXPECT_TRUE(NMFlatDatePicker::dayText(row).endsWith(QString::number(row.date().year()))
                    || row.date().year() == QDate::currentDate().year());

    // Moving only the minute wheel to 05 keeps the day and hour; seconds become 0.
    clickRows(picker->minuteTable(), -2);
    clickRows(picker->minuteTable(), 0);
    auto *minutes = picker->minuteTable();
    // The search walks upward from the centre row to the nearest row that reads 05.
    int row = minutes->centerRow();
    while (minutes->rows().value(row) != "05")
        --row;
    minutes->scrollToRow(row, true);
    settle();
    // Only the minute changes. The hour stays 14 and the seconds drop from 12 to 0.
    EXPECT_EQ(picker->date(), NMDateUtil::nm_localDateTime(d.date(), QTime(14, 5)));

    // The day wheel steps by calendar days.
    clickRows(picker->dateTable(), -2);
    EXPECT_EQ(picker->date(), NMDateUtil::nm_localDateTime(d.date().addDays(-2), QTime(14, 5)));
    clickRows(picker->dateTable(), 1);
    EXPECT_EQ(picker->date(), NMDateUtil::nm_localDateTime(d.date().addDays(-1), QTime(14, 5)));
}

TEST_F(EntryDatePickerTest, WheelsStopOnRealRowsAtBothEnds)
{
    picker->setDate(QDateTime::currentDateTime());
    for (NMFlatDatePickerWheel *wheel : {picker->dateTable(), picker->hourTable(), picker->minuteTable()}) {
        // Scrolling to row 0 stops at row 2, and scrolling to row 5000 stops at row 1001, on every
        // wheel.
        wheel->scrollToRow(0, true);
        settle();
        EXPECT_EQ(wheel->centerRow(), 2);
        EXPECT_FALSE(centre(wheel).isEmpty());
        wheel->scrollToRow(5000, true);
        settle();
        EXPECT_EQ(wheel->centerRow(), 1001);
        EXPECT_FALSE(centre(wheel).isEmpty());
    }
    EXPECT_TRUE(picker->date().isValid());
}

TEST_F(EntryDatePickerTest, DaysAcrossDaylightSavingChangesStayValidAndKeepTheTime)
{
    // The old TZ value, or its absence, is saved so the end of the test can restore the
    // environment exactly.
    const bool hadTz = qEnvironmentVariableIsSet("TZ");
    const QByteArray oldTz = qgetenv("TZ");
    qputenv("TZ", "Europe/Berlin");
    // tzset makes the C library read the new TZ before any local time is computed.
    tzset();
    {
        // 02:30 does not exist on 2024-03-31 in Berlin.
        const QDateTime d = NMDateUtil::nm_localDateTime(QDate(2024, 3, 30), QTime(2, 30));
        picker->setDate(d);
        const int row = picker->dateTable()->centerRow();
        // From 30 March the next two rows are 31 March and 1 April. 1 April keeps 02:30 even
        // though that time does not exist on the day between.
        EXPECT_EQ(picker->dateList()[size_t(row + 1)].date(), QDate(2024, 3, 31));
        EXPECT_EQ(picker->dateList()[size_t(row + 2)].date(), QDate(2024, 4, 1));
        EXPECT_EQ(picker->dateList()[size_t(row + 2)].time(), QTime(2, 30));
        clickRows(picker->dateTable(), 1);
        EXPECT_TRUE(picker->date().isValid());
        EXPECT_EQ(picker->date().date(), QDate(2024, 3, 31));
        // On 31 March, 02:30 is moved forward to 03:00 or later instead of becoming an invalid
        // time.
        EXPECT_GE(picker->date().time(), QTime(3, 0));
        // 26/27 October: 25 hours, but still one calendar day per row.
        const QDateTime autumn = NMDateUtil::nm_localDateTime(QDate(2024, 10, 26), QTime(23, 30));
        picker->setDate(autumn);
        const int r = picker->dateTable()->centerRow();
        // The row after 26 October 23:30 is exactly 27 October 23:30, even though that day lasts
        // 25 hours.
        EXPECT_EQ(picker->dateList()[size_t(r + 1)], NMDateUtil::nm_localDateTime(QDate(2024, 10, 27), QTime(23, 30)));
    }
    if (hadTz)
        qputenv("TZ", oldTz);
    else
        qunsetenv("TZ");
    tzset();
}

TEST_F(EntryDatePickerTest, SheetIsFiveRowsHighAndConfirmHandsTheDateBack)
{
    NMEntryDatePickerController sheet;
    // Five rows of 54 plus 20 gives a content height of 290.
    EXPECT_EQ(nm::PopupController::contentSizeInPopup(&sheet).height(), 5 * 54 + 20);
    const QDateTime d = NMDateUtil::nm_localDateTime(QDate::currentDate().addDays(-3), QTime(6, 45, 9));
    sheet.setDate(d);
    QDateTime got;
    // The handler captures got by reference, which is fine because the sheet is destroyed at the
    // end of this test.
    sheet.didTapConfirmHandler = [&](const QDateTime &date) { got = date; };
    QTest::mouseClick(sheet.confirmButton(), Qt::LeftButton);
    EXPECT_EQ(got, d);
}

} // namespace

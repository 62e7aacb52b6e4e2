/*
 * Checks how a home row's layout turns a record and a row width into frames for its icon,
 * thumbnail, time, remark, tag and amount, and how a cell and the time label show that data. The
 * layout is computed first with calculate and then handed to a cell through setLayout, so the cell
 * reads only frames the layout already holds. The compact-screen override is static, so each test
 * that sets it returns it to nullopt before anything else builds a layout.
 */
#include "HomeTestSupport.h"
#include "Label.h"
#include "NMHomeFlowCell.h"
#include "NMHomeFlowCellLayout.h"
#include "NMTimeDisplayLabel.h"

using namespace nm;
using hometest::HomeTest;

namespace {
// Adds nothing to HomeTest; makeRecord and the food and car categories come from there unchanged.
class RowLayoutTest : public HomeTest {};
} // namespace

TEST_F(RowLayoutTest, GeometryFollowsRemarkAndWidth)
{
    // Each case gives a remark, a row width, a compact flag and the four frames expected. The tag
    // and amount frames end 10 points short of the width: at 348, 44 + 294 = 93 + 245 = 338; at
    // 300 both widths shrink by the same 48. With a remark the time moves from y 44 to 50 and
    // shrinks from 24 to 18 high, and the remark frame moves down by 6 with it.
    struct Case {
        QString remark;
        qreal width;
        // nullopt here means the layout asks the real screen instead of the override.
        std::optional<bool> compact;
        QRectF date, remark_, tag, number;
    } cases[] = {
        {{}, 348, false, {44, 44, 44, 24}, {44, 29.5, 88, 12}, {44, 0, 294, 34}, {93, 26, 245, 34}},
        {"lunch", 348, false, {44, 50, 44, 18}, {44, 35.5, 88, 12}, {44, 0, 294, 34}, {93, 26, 245, 34}},
        {"lunch", 300, false, {44, 50, 44, 18}, {44, 35.5, 88, 12}, {44, 0, 246, 34}, {93, 26, 197, 34}},
    };
    for (const auto &c : cases) {
        // Set before the layout is built, because calculate reads the override.
        NMHomeFlowCellLayout::setCompactScreenForTesting(c.compact);
        NMHomeFlowCellLayout layout;
        // calculate returns false only without a record, so a true result is required before the
        // frames are compared.
        ASSERT_TRUE(layout.calculate(makeRecord(food, "12.50", QDateTime::currentDateTime(), c.remark), c.width));
        EXPECT_EQ(layout.iconFrame, QRectF(10, 5, 24, 24));
        EXPECT_EQ(layout.thumbImageViewFrame, QRectF(5, 34, 34, 34));
        EXPECT_EQ(layout.dateLabelFrame, c.date) << c.remark.toStdString();
        EXPECT_EQ(layout.remarkLabelFrame, c.remark_);
        EXPECT_EQ(layout.tagLabelFrame, c.tag);
        EXPECT_EQ(layout.numberLabelFrame, c.number);
        // The row is 68 high in every case, the bottom of the 34-high thumbnail that starts at y
        // 34.
        EXPECT_EQ(layout.cellHeight, 68);
    }
    // On the small phone a long remark stops 5 points short of a wide amount.
    NMHomeFlowCellLayout::setCompactScreenForTesting(true);
    NMHomeFlowCellLayout narrow;
    narrow.calculate(makeRecord(food, "123456789.00", QDateTime::currentDateTime(), "long remark"), 160);
    // 88 is the remark width at full size, so a smaller width shows the remark gave way to the
    // long amount.
    EXPECT_LT(narrow.remarkLabelFrame.width(), 88);
    // Restored before the last check and before other tests run.
    NMHomeFlowCellLayout::setCompactScreenForTesting(std::nullopt);
    EXPECT_FALSE(NMHomeFlowCellLayout().calculate(std::nullopt, 300));
}

TEST_F(RowLayoutTest, CellShowsRecordAndFitsTimeLabel)
{
    // Shared because the cell keeps the same layout object it is given.
    auto layout = std::make_shared<NMHomeFlowCellLayout>();
    const QDateTime at = QDateTime::currentDateTime().addSecs(-7200);
    NMSingleRecordModel r = makeRecord(car, "1234.5", at, "fuel");
    // An icon name with no image behind it, to check the cell still shows an icon.
    r.categoryModel->iconName = QStringLiteral("no_such_icon");
    layout->calculate(r, 348);
    NMHomeFlowCell cell;
    cell.resize(375, 68);
    cell.setLayout(layout);
    cell.setIsBottom(true);
    EXPECT_EQ(cell.tagLabel()->text(), NMLocalizedString("car"));
    EXPECT_EQ(cell.remarkLabel()->text(), "fuel");
    // The stored "1234.5" comes back grouped and with two decimals.
    EXPECT_EQ(cell.numberLabel()->text(), "1,234.50");
    EXPECT_EQ(cell.dateLabel()->text(), at.toString("HH:mm"));
    EXPECT_FALSE(cell.iconImageView()->pixmap().isNull()); // unknown icon: "general"
    EXPECT_TRUE(cell.thumbImageView()->isHidden());
    EXPECT_TRUE(cell.bottomLine()->isHidden());
    // The time label takes the size of its text, at the layout's origin.
    EXPECT_EQ(layout->dateLabelFrame.topLeft(), QPointF(44, 50));
    // Narrower than the 44-point time frames in the table above, since the label shrinks to its
    // text.
    EXPECT_LT(layout->dateLabelFrame.width(), 44);
    EXPECT_GT(layout->dateLabelFrame.height(), 0);

    NMSingleRecordModel undated = makeRecord(food, "1", at);
    // An invalid created time; the cell is expected to show "00:00" rather than an empty label.
    undated.createdTime = QDateTime();
    auto second = std::make_shared<NMHomeFlowCellLayout>();
    second->calculate(undated, 348);
    cell.setLayout(second);
    // A row that is not the last shows its bottom line again.
    cell.setIsBottom(false);
    EXPECT_EQ(cell.dateLabel()->text(), "00:00");
    EXPECT_FALSE(cell.bottomLine()->isHidden());
}

TEST_F(RowLayoutTest, TimeDisplayLabelTexts)
{
    NMTimeDisplayLabel label;
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime today(now.date(), QTime(9, 5));
    label.setDate(today);
    EXPECT_EQ(label.displayLabel()->attributedText().string(), "Today 09:05");
    // The label sizes itself to 135 wide for a date of today.
    EXPECT_EQ(label.width(), 135);

    const QDate march3(now.date().year(), 3, 3);
    // Skipped when today is that day, since the label would then read "Today".
    if (march3 != now.date()) {
        label.setDate(QDateTime(march3, QTime(18, 30)));
        EXPECT_EQ(label.displayLabel()->attributedText().string(), "MAR.03 18:30");
    }
    // A date in another year shows the year and no time.
    label.setDate(QDateTime(QDate(2023, 3, 3), QTime(18, 30)));
    EXPECT_EQ(label.displayLabel()->attributedText().string(), "MAR.03,2023 ");
    label.setDate(QDateTime());
    EXPECT_FALSE(label.date().isValid());
    // Setting an invalid date keeps the previous text on screen.
    EXPECT_EQ(label.displayLabel()->attributedText().string(), "MAR.03,2023 ");
    // Night: the time takes the night category colour.
    label.setDate(today);
    // Switching the theme alone, with no new date, is expected to recolour the last run of the
    // text.
    ThemeManager::sharedInstance().setThemeVersion(ThemeVersion::Night);
    EXPECT_EQ(label.displayLabel()->attributedText().runs().last().color, QColor("#F3F3F3"));
}

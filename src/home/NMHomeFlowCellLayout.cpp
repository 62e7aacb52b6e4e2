/*
 * Computes one record row's frames from the row width, using fixed offsets, then narrows the
 * remark only on the compact screen and only when it would run into the measured amount text. The
 * compact check reads a process-wide override first; tests set and clear it through
 * setCompactScreenForTesting.
 */
#include "NMHomeFlowCellLayout.h"

#include "DeviceProfile.h"
#include "FontExtensions.h"
#include "NMAmount.h"
#include "NMUsefulUtil.h"

namespace nm {

namespace {
std::optional<bool> &compactOverride()
{
    // Empty until a test sets it, and while it is empty the real screen decides.
    static std::optional<bool> value;
    return value;
}
} // namespace

bool NMHomeFlowCellLayout::isCompactScreen()
{
    if (compactOverride())
        return *compactOverride();
    const auto &profile = DeviceProfile::current();
    // Window size in points times the scale gives device pixels; rounding absorbs fractional
    // products.
    const QSizeF pixels = QSizeF(profile.windowSize()) * profile.scale();
    return qRound(pixels.width()) == 640 && qRound(pixels.height()) == 1136;
}

void NMHomeFlowCellLayout::setCompactScreenForTesting(std::optional<bool> compact)
{
    compactOverride() = compact;
}

bool NMHomeFlowCellLayout::calculate(const std::optional<NMSingleRecordModel> &record, qreal W)
{
    if (!record)
        return false;
    model = record;
    cellMaxWidth = W;
    const bool hasRemark = !record->remark.isEmpty();

    iconFrame = QRectF(10, 5, 24, 24);
    thumbImageViewFrame = QRectF(5, 34, 34, 34);
    const qreal textX = iconFrame.right() + 10;
    // With a remark the date moves down and gets shorter (y 50, height 18), which also moves the
    // remark line to y 35.5, 14.5 above it.
    dateLabelFrame = QRectF(textX, hasRemark ? 50 : 44, 44, hasRemark ? 18 : 24);
    tagLabelFrame = QRectF(textX, 0, W - textX - 10, 34);
    remarkLabelFrame = QRectF(tagLabelFrame.x(), dateLabelFrame.y() - 14.5, 88, 12);
    // With textX 44 (icon right 34 plus 10) the number starts at 93, so a row 375 wide gives it a
    // width of 272.
    const qreal numberX = dateLabelFrame.right() + 5;
    numberLabelFrame = QRectF(numberX, 26, W - numberX - 10, 34);

    if (isCompactScreen()) {
        const QSizeF text = NMUsefulUtil::nm_sizeOfString(NMAmount::plainText(record->cents()), numberLabelFrame.width(),
                                                          nm_numberFontWithSize(kNumberFontSize));
        // The rightmost x the remark may reach: 10 of right margin, the amount's width and a 5
        // gap. For example W 320 and text 100 wide give 205, so a remark ending at 132 keeps its
        // width.
        const qreal limit = W - 10 - text.width() - 5;
        if (remarkLabelFrame.right() > limit)
            remarkLabelFrame.setWidth(limit - remarkLabelFrame.x());
    }
    cellHeight = kCellHeight;
    return true;
}

} // namespace nm

/*
 * Lays out one record row for a given width: the amount sits on a 32-point line, the title is
 * measured below it, and a 24-point remark line follows only when a remark exists.
 */
#include "NMStatisticDetailViewCellLayout.h"

#include "DeviceProfile.h"
#include "FontExtensions.h"
#include "NMUsefulUtil.h"

using namespace nm;

void NMStatisticDetailViewCellLayout::setModel(const NMSingleRecordModel &record, double maxWidth, bool isLandScape)
{
    model = record;
    hasModel = true;
    const double W = maxWidth > 0 ? maxWidth : nm::DeviceProfile::current().windowSize().width();
    const double left = isLandScape ? 100 : W / 4 + 20;
    const double titleW = isLandScape ? W - 120 : 3 * W / 4 - 35;
    const QSizeF title = NMUsefulUtil::nm_sizeOfString(record.getDisplayTitle(), titleW, nm_normalFontWithSize(14));
    timeFrame = isLandScape ? QRectF(0, 0, 60, 44) : QRectF(0, 0, W / 4 - 20, 44);
    numberFrame = isLandScape ? QRectF(100, 0, W - 120, 32) : QRectF(left, 0, 3 * W / 4 - 20, 32);
    displayTitleFrame = QRectF(left, 32, title.width(), title.height());
    const double remarkH = record.remark.isEmpty() ? 0 : 24;
    remarkFrame = QRectF(left, 32 + title.height(), titleW, remarkH);
    // E.g. a 20-high title with a remark: 32 + 20 + 24 = 76, so the row is 91 high.
    height = remarkFrame.bottom() + 15;
}

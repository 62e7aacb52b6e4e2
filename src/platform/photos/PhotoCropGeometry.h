#pragma once
// Crops and quarter turns of photos. A crop is a rectangle normalised to the turned photo
// (0 ... 1 on both axes); turns are clockwise quarter turns (0 ... 3).

#include <QImage>
#include <QRectF>

namespace nm {

// The normalised rectangle r of a photo, on the photo turned clockwise by turns quarter turns.
QRectF nm_turnNormalizedRect(const QRectF &r, int turns);
// The part of image under crop (normalised to image turned by turns), turned: the crop is
// cut first, at the image's full resolution, then turned. Null for an empty crop.
QImage nm_croppedTurnedImage(const QImage &image, int turns, const QRectF &crop);

} // namespace nm

/*
 * Maps normalised crop rectangles between a photo and its quarter-turned views, and cuts a turned
 * crop out of a full-resolution image.
 */
#include "PhotoCropGeometry.h"

#include <QTransform>
#include <QtMath>

namespace nm {
namespace {

int normalizedTurns(int turns)
{
    // Maps any count, negative ones included, into 0..3; e.g. -1 gives 3 and 5 gives 1.
    return ((turns % 4) + 4) % 4;
}

} // namespace

QRectF nm_turnNormalizedRect(const QRectF &r, int turns)
{
    QRectF out = r;
    for (int i = 0; i < normalizedTurns(turns); ++i)
        out = QRectF(1.0 - out.y() - out.height(), out.x(), out.height(), out.width());
    return out;
}

QImage nm_croppedTurnedImage(const QImage &image, int turns, const QRectF &crop)
{
    const int quarter = normalizedTurns(turns);
    // Back onto the unturned image: three more quarter turns make a whole one.
    const QRectF source = nm_turnNormalizedRect(crop, 4 - quarter);
    // Edges are rounded to whole pixels and clamped to the image, so a crop slightly outside 0..1
    // still cuts inside it.
    const int left = qBound(0, qRound(source.left() * image.width()), image.width());
    const int right = qBound(0, qRound(source.right() * image.width()), image.width());
    const int top = qBound(0, qRound(source.top() * image.height()), image.height());
    const int bottom = qBound(0, qRound(source.bottom() * image.height()), image.height());
    if (right <= left || bottom <= top)
        return {};
    const QImage part = image.copy(left, top, right - left, bottom - top);
    if (quarter == 0)
        return part;
    return part.transformed(QTransform().rotate(90.0 * quarter));
}

} // namespace nm

/*
 * Draws a pixmap either stretched whole or as a nine-slice image. ResizableImage::draw scales the
 * painter's opacity and hands off to drawNineSlice, which cuts the source into a 3x3 grid of pixel
 * rectangles and maps each onto a matching grid of target rectangles in points.
 */
#include "ResizableImage.h"

#include <QPainter>

namespace nm {

QSizeF ResizableImage::size() const
{
    // Pixel size divided by the device pixel ratio: a 200x100 pixmap at ratio 2 is 100x50 points.
    return QSizeF(pixmap.size()) / pixmap.devicePixelRatio();
}

void ResizableImage::draw(QPainter &painter, const QRectF &target, qreal opacity) const
{
    if (pixmap.isNull())
        return;
    const qreal old = painter.opacity();
    // Multiplies rather than replaces, so an opacity the caller already set compounds with this
    // one; the old value is put back afterwards.
    painter.setOpacity(old * opacity);
    drawNineSlice(painter, target, pixmap, capInsets);
    painter.setOpacity(old);
}

void drawNineSlice(QPainter &painter, const QRectF &target, const QPixmap &pixmap, const QMargins &caps)
{
    if (pixmap.isNull() || target.isEmpty())
        return;
    const qreal dpr = pixmap.devicePixelRatio();
    const QRectF src(QPointF(0, 0), QSizeF(pixmap.size()));
    if (caps.isNull()) {
        painter.drawPixmap(target, pixmap, src);
        return;
    }
    // Source edges in pixels, target edges in points; caps shrink when the target is small.
    const qreal sw = src.width(), sh = src.height();
    qreal l = caps.left(), r = caps.right(), t = caps.top(), b = caps.bottom();
    // When the caps together are wider than the target, they shrink in proportion: caps of 20 and
    // 20 in a 30-wide target give fx 0.75, so each drawn cap is 15 wide.
    const qreal fx = (l + r) > target.width() && (l + r) > 0 ? target.width() / (l + r) : 1.0;
    const qreal fy = (t + b) > target.height() && (t + b) > 0 ? target.height() / (t + b) : 1.0;
    // Source edges use the unscaled caps converted to pixels; only the target edges below are
    // shrunk, so the corners squeeze rather than crop.
    const qreal sx[4] = {0, caps.left() * dpr, sw - caps.right() * dpr, sw};
    const qreal sy[4] = {0, caps.top() * dpr, sh - caps.bottom() * dpr, sh};
    l *= fx, r *= fx, t *= fy, b *= fy;
    const qreal tx[4] = {target.left(), target.left() + l, target.right() - r, target.right()};
    const qreal ty[4] = {target.top(), target.top() + t, target.bottom() - b, target.bottom()};
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            const QRectF s(QPointF(sx[j], sy[i]), QPointF(sx[j + 1], sy[i + 1]));
            const QRectF d(QPointF(tx[j], ty[i]), QPointF(tx[j + 1], ty[i + 1]));
            // Skips empty or inverted cells, such as the centre column when the shrunk caps fill
            // the target exactly.
            if (s.width() > 0 && s.height() > 0 && d.width() > 0 && d.height() > 0)
                painter.drawPixmap(d, pixmap, s);
        }
    }
    painter.restore();
}

} // namespace nm

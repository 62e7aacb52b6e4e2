/*
 * Paints a face from the layer's fields, shifted by frame and translationX: two eyes eyeDistance
 * apart, then a curved mouth when isLiking, else a flat bar.
 */
#include "NMEyesLayer.h"

#include <QPainter>
#include <QPainterPath>

namespace nm {

void NMEyesLayer::paint(QPainter &p) const
{
    p.save();
    p.translate(frame.topLeft() + QPointF(translationX, 0));
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(eyeColor);
    const QRectF r = eyeRect;
    p.drawEllipse(r);
    p.drawEllipse(QRectF(eyeDistance, r.y(), r.width(), r.height()));
    // The mouth is eyeDistance plus one eye's width wide, starting at x = 0.
    const double b = r.width() + eyeDistance;
    if (isLiking) {
        const double m = mouthOffSet;
        QPainterPath mouth;
        mouth.moveTo(0, mouthY);
        mouth.cubicTo(b - 0.75 * m, mouthY + 0.5 * m, b - 0.25 * m, mouthY + 0.5 * m, b, mouthY);
        mouth.closeSubpath();
        p.drawPath(mouth);
    } else {
        p.drawRect(QRectF(0, mouthY, b, r.height() * 0.25));
    }
    p.restore();
}

} // namespace nm

/*
 * Paints a ShapeLayer: fills its path and strokes it whole or trimmed to a stretch of its length,
 * with colours resolved from the pickers for a theme version; the one-argument paint uses
 * ThemeManager's current version.
 */
#include "ShapeLayer.h"

#include "ThemeManager.h"

#include <QPainter>
#include <algorithm>

namespace nm {

void ShapeLayer::paint(QPainter &painter) const { paint(painter, ThemeManager::sharedInstance().themeVersion()); }

void ShapeLayer::paint(QPainter &painter, ThemeVersion version) const
{
    if (hidden || opacity <= 0 || path.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Compounds with the painter's opacity; save and restore undo this and the pen.
    painter.setOpacity(painter.opacity() * opacity);
    if (!fillColorPicker.isNull())
        painter.fillPath(path, fillColorPicker.color(version));
    // Out-of-range fractions act as the path's ends; nothing is stroked when end is not past
    // start.
    const qreal s = std::clamp(strokeStart, 0.0, 1.0), e = std::clamp(strokeEnd, 0.0, 1.0);
    if (!strokeColorPicker.isNull() && lineWidth > 0 && e > s) {
        QPen pen(strokeColorPicker.color(version), lineWidth, Qt::SolidLine, lineCap, lineJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        if (s <= 0 && e >= 1) {
            painter.drawPath(path);
        } else {
            // Trim by length: sample the stretch between start and end.
            const int steps = std::max(8, int(path.length() * (e - s) / 2));
            QPolygonF poly;
            for (int i = 0; i <= steps; ++i)
                // Rounding can take s + (e - s) a hair past 1, which pointAtPercent refuses.
                poly << path.pointAtPercent(std::clamp(s + (e - s) * i / steps, 0.0, 1.0));
            painter.drawPolyline(poly);
        }
    }
    painter.restore();
}

} // namespace nm

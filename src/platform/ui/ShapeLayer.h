#pragma once
// A painted shape with themed fill and stroke (the shape layers of painted controls). Owned
// by its widget, painted from paintEvent; resolve pickers at paint time, so a widget that
// calls dk_followTheme(this) recolours on a change of version.

#include "ColorPicker.h"

#include <QPainterPath>

class QPainter;

namespace nm {

struct ShapeLayer {
    QPainterPath path;
    ColorPicker fillColorPicker;   // null = no fill
    ColorPicker strokeColorPicker; // null = no stroke
    qreal lineWidth = 1;
    Qt::PenCapStyle lineCap = Qt::FlatCap;
    Qt::PenJoinStyle lineJoin = Qt::MiterJoin;
    qreal strokeStart = 0; // fraction of the path's length
    qreal strokeEnd = 1;
    qreal opacity = 1;
    bool hidden = false;

    void paint(QPainter &painter) const;              // current version
    void paint(QPainter &painter, ThemeVersion version) const;
    void setFillColorPicker(const ColorPicker &p) { fillColorPicker = p; }
    void setStrokeColorPicker(const ColorPicker &p) { strokeColorPicker = p; }
};

} // namespace nm

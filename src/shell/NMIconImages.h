#pragma once
// The shared controls' images by their app names ("icon_cancel", "icon_back_arrow", ...), drawn
// from the tabler icon set through a name table, tinted, at the device scale. Images that are
// not icons ("inner_shadow") are painted here.

#include <QColor>
#include <QPixmap>
#include <QSizeF>
#include <QString>

namespace nm {

class NMIconImages {
public:
    // The icon of an app image name at size (points), in color; a null pixmap for an unknown
    // name or a missing icon file.
    static QPixmap image(const QString &name, QSizeF size, const QColor &color);
    // The tabler file an app image name maps to ("" when none).
    static QString tablerFile(const QString &name);
    // Full path of the SVG of an app image name ("" when not found).
    static QString svgPath(const QString &name);
    static bool hasImage(const QString &name) { return !svgPath(name).isEmpty(); }
    // The soft inner shadow under a swipe cell's content (stretchable: left cap 10, top cap 5).
    static QPixmap innerShadow();
};

} // namespace nm

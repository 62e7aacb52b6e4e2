#pragma once
// The app's images by their names, drawn from the tabler icon set through one name table,
// tinted, at the device scale: the shared controls' icons ("icon_cancel", "icon_back_arrow", ...),
// the entry screen's ("icon_cal_del", "wallect", "icon_coin", ...) and the category icons (a
// built-in category key without "nm_tag_": "food", "app_store", ...). Images that are not icons
// ("inner_shadow") are painted here.

#include <QColor>
#include <QPixmap>
#include <QSizeF>
#include <QString>

namespace nm {

class NMIconImages {
public:
    // What a name without an icon file in the table draws.
    enum class Unknown {
        Null,            // nothing: a null pixmap
        TablerOutline,   // the tabler outline icon of that file name ("pizza" -> outline/pizza.svg)
        GeneralCategory, // the "general" category icon
    };

    // The icon of an app image name at size (points), in color; for a name without an icon
    // file, what unknown says.
    static QPixmap image(const QString &name, QSizeF size, const QColor &color, Unknown unknown = Unknown::Null);
    // The tabler file an app image name maps to ("" when none).
    static QString tablerFile(const QString &name);
    // Full path of the SVG of an app image name ("" when not found).
    static QString svgPath(const QString &name);
    static bool hasImage(const QString &name) { return !svgPath(name).isEmpty(); }
    // The soft inner shadow under a swipe cell's content (stretchable: left cap 10, top cap 5).
    static QPixmap innerShadow();
    // Pictures painted here, at the device scale: "data_sync" (a cloud between two turning
    // arrows, in the main green) and "logo_small" (the app's mark: a white disc with the green
    // N). size empty: the natural size. A null pixmap for other names.
    static QPixmap paintedImage(const QString &name, QSizeF size = {});
    static QSizeF paintedImageSize(const QString &name); // empty for other names
};

} // namespace nm

#pragma once
// Category icons by image name (the category key without "nm_tag_": "food", "car", ...),
// drawn from the tabler icon set through a name table. Kept here until a shared table of
// category icon names exists; the set's folder is the one the shared control icons use.

#include <QColor>
#include <QPixmap>
#include <QSizeF>
#include <QString>

namespace nm {

class NMCategoryIconImages {
public:
    // The tabler file ("outline/car.svg") of an image name; empty for an unknown name.
    static QString tablerFile(const QString &imageName);
    static bool hasImage(const QString &imageName);
    // The icon of imageName at size, in color; "general" for an unknown name.
    static QPixmap image(const QString &imageName, QSizeF size, const QColor &color);
};

} // namespace nm

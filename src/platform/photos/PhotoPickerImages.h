#pragma once
// The photo picker's image lookup: its own resources first, then the app's images (a lookup the
// app installs, since this layer does not know the app's image table).

#include <QColor>
#include <QPixmap>
#include <QSizeF>
#include <QString>
#include <functional>

namespace nm {

class PhotoPickerImages {
public:
    using AppLookup = std::function<QPixmap(const QString &name, QSizeF size)>;

    // The image of that name at size (points); null when neither has it.
    static QPixmap imageNamed(const QString &name, QSizeF size);
    // The app's image lookup (GUI thread); empty removes it.
    static void setAppImageLookup(AppLookup lookup);
};

} // namespace nm

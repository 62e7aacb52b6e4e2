/*
 * Looks up a picker image by name: the picker's SVG, then PNG resource rendered through QIcon at
 * the asked size, else the lookup the app installed, else a null pixmap.
 */
#include "PhotoPickerImages.h"

#include <QFile>
#include <QIcon>

namespace nm {
namespace {

PhotoPickerImages::AppLookup &appLookup()
{
    // Allocated once and never freed, so it stays usable during exit.
    static auto *lookup = new PhotoPickerImages::AppLookup;
    return *lookup;
}

} // namespace

QPixmap PhotoPickerImages::imageNamed(const QString &name, QSizeF size)
{
    // The picker's own resources: ":/photopicker/<name>.svg" or ".png".
    for (const char *suffix : {".svg", ".png"}) {
        const QString path = QStringLiteral(":/photopicker/") + name + QLatin1String(suffix);
        if (QFile::exists(path))
            return QIcon(path).pixmap(size.toSize());
    }
    if (appLookup())
        return appLookup()(name, size);
    return {};
}

void PhotoPickerImages::setAppImageLookup(AppLookup lookup)
{
    appLookup() = std::move(lookup);
}

} // namespace nm

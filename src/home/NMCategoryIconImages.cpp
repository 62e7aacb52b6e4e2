/*
 * Maps a category image name to an SVG file in the tabler set and draws it tinted. tablerFile
 * looks the name up in a fixed table. pathOf joins that file to the set's root, which is derived
 * once from the location of the shared cancel icon, and keeps the path only if the file exists.
 * image() reads each SVG once per name, replaces currentColor with the requested colour and
 * renders it at the device scale.
 */
#include "NMCategoryIconImages.h"

#include "DeviceProfile.h"
#include "NMIconImages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

namespace nm {

namespace {
struct Entry {
    const char *name;
    const char *file;
};
// Searched in order by tablerFile with exact, case-sensitive matches; any name not in the table is
// unknown.
const Entry kTable[] = {
    {"general", "outline/category"},         {"food", "outline/tools-kitchen-2"},
    {"drinks", "outline/cup"},               {"groceries", "outline/shopping-cart"},
    {"shopping", "outline/shopping-bag"},    {"car", "outline/car"},
    {"entertain", "outline/device-gamepad-2"}, {"social", "outline/users"},
    {"transport", "outline/bus"},            {"mobile", "outline/device-mobile"},
    {"personal", "outline/user"},            {"computer", "outline/device-laptop"},
    {"gifts", "outline/gift"},               {"housing", "outline/home"},
    {"travel", "outline/plane"},             {"tickets", "outline/ticket"},
    {"books", "outline/book"},               {"medical", "outline/medical-cross"},
    {"app_store", "outline/apps"},           {"transfer", "outline/arrows-exchange"},
};

// The icon set's folder, found through a shared control icon ("<root>/outline/x.svg").
QString iconRoot()
{
    // Computed once per process as the cancel icon's folder plus "/..", so the shared icon's path
    // "<root>/outline/x.svg" gives "<root>". If the shared icon cannot be found, the root is empty
    // and every lookup returns empty.
    static const QString root = [] {
        const QString known = NMIconImages::svgPath(QStringLiteral("icon_cancel"));
        return known.isEmpty() ? QString() : QFileInfo(known).dir().absolutePath() + "/..";
    }();
    return root;
}

QString pathOf(const QString &name)
{
    const QString file = NMCategoryIconImages::tablerFile(name);
    if (file.isEmpty() || iconRoot().isEmpty())
        return {};
    const QString path = QDir::cleanPath(iconRoot() + "/" + file);
    // Empty when the file does not exist, so hasImage is false for a table name whose file is
    // absent.
    return QFileInfo::exists(path) ? path : QString();
}
} // namespace

QString NMCategoryIconImages::tablerFile(const QString &imageName)
{
    for (const auto &e : kTable)
        if (imageName == QLatin1String(e.name))
            return QString::fromLatin1(e.file) + ".svg";
    return {};
}

bool NMCategoryIconImages::hasImage(const QString &imageName)
{
    return !pathOf(imageName).isEmpty();
}

QPixmap NMCategoryIconImages::image(const QString &imageName, QSizeF size, const QColor &color)
{
    // Raw SVG bytes per resolved name, never evicted. A failed read is cached as empty, and that
    // name returns a null pixmap from then on.
    static QHash<QString, QByteArray> svgs;
    // Unknown names fall back to "general". If that file is absent too, its path is empty, the
    // open fails and empty bytes are cached.
    const QString name = hasImage(imageName) ? imageName : QStringLiteral("general");
    auto it = svgs.find(name);
    if (it == svgs.end()) {
        QFile f(pathOf(name));
        it = svgs.insert(name, f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray());
    }
    if (it->isEmpty() || size.isEmpty())
        return {};
    QByteArray svg = *it;
    // The colour goes in as #rrggbb without its alpha, and the alpha is applied below as painter
    // opacity. Red at 50% becomes "#ff0000" drawn at opacity 0.5.
    svg.replace("currentColor", color.name(QColor::HexRgb).toLatin1());
    QSvgRenderer renderer(svg);
    const qreal scale = DeviceProfile::current().scale();
    // Sized in device pixels, with the ratio set so it lays out in points: a 24×24 icon at scale 2
    // holds 48×48 pixels.
    QPixmap pm((size * scale).toSize());
    pm.fill(Qt::transparent);
    pm.setDevicePixelRatio(scale);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(color.alphaF());
    renderer.render(&p, QRectF(QPointF(0, 0), size));
    return pm;
}

} // namespace nm

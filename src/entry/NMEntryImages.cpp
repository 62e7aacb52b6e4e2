/*
 * Resolves an image name of the entry screen to a picture. "wallect_full" is painted from two
 * rounded rectangles. Other names go through kTable or, for plain names, straight to an outline
 * SVG under the tabler icon root. Anything left falls back to NMIconImages. SVGs are read, their
 * currentColor is replaced by the requested colour, and they are rendered into a transparent
 * pixmap sized for the device scale.
 */
#include "NMEntryImages.h"

#include "DeviceProfile.h"
#include "NMIconImages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

namespace {

struct Entry {
    const char *name;
    const char *file;
};

// Maps an app name to a tabler file, relative to the icon root and without ".svg".
const Entry kTable[] = {
    {"icon_cal_del", "outline/backspace"},
    {"icon_keep_back_arrow", "outline/chevron-down"},
    {"icon_right", "outline/check"},
    {"wallect", "outline/wallet"},
    {"photo_placeholder", "outline/photo"},
    {"icon_subcategory_more", "outline/chevron-right"},
    {"icon_sort", "outline/arrows-sort"},
    {"general", "outline/category"},
    {"food", "outline/tools-kitchen-2"},
    {"drinks", "outline/glass-full"},
    {"groceries", "outline/basket"},
    {"shopping", "outline/shopping-bag"},
    {"car", "outline/car"},
    {"entertain", "outline/device-gamepad-2"},
    {"social", "outline/users"},
    {"transport", "outline/bus"},
    {"mobile", "outline/device-mobile"},
    {"personal", "outline/user"},
    {"computer", "outline/device-laptop"},
    {"gifts", "outline/gift"},
    {"housing", "outline/home"},
    {"travel", "outline/plane"},
    {"tickets", "outline/ticket"},
    {"books", "outline/book"},
    {"medical", "outline/first-aid-kit"},
    {"app_store", "outline/brand-appstore"},
    {"transfer", "outline/arrows-exchange"},
};

// The icon set's root, found through a name of the shared table (".../icons/outline/x.svg").
QString tablerRoot()
{
    // Computed on the first call only; later changes of the current directory do not move it.
    static const QString root = [] {
        const QString probe = nm::NMIconImages::svgPath(QStringLiteral("icon_cancel"));
        if (!probe.isEmpty())
            return QFileInfo(probe).dir().absolutePath() + QStringLiteral("/..");
        return QDir::cleanPath(QDir::currentPath() + QStringLiteral("/.deps/npm/node_modules/@tabler/icons/icons"));
    }();
    return root;
}

QString svgPathFor(const QString &name)
{
    const QString file = NMEntryImages::tablerFile(name);
    if (file.isEmpty())
        return {};
    const QString path = QDir::cleanPath(tablerRoot() + QLatin1Char('/') + file);
    return QFileInfo::exists(path) ? path : QString();
}

bool isPlainName(const QString &name)
{
    // Accepts only 1 to 64 ASCII letters, digits and '-', so no slash or dot reaches the file
    // path.
    if (name.isEmpty() || name.size() > 64)
        return false;
    for (QChar c : name)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('-'))
            return false;
    return true;
}

QPixmap blank(QSizeF size, qreal scale)
{
    // Pixels are points times scale: 24×24 at 2.0 gives 48×48 with ratio 2, drawn at 24 points.
    QPixmap pm((size * scale).toSize());
    pm.setDevicePixelRatio(scale);
    pm.fill(Qt::transparent);
    return pm;
}

// The body of the wallet outline, filled: the shape under "wallect" that carries its colour.
QPixmap paintedFullWallet(QSizeF size, const QColor &color, qreal scale)
{
    QPixmap pm = blank(size, scale);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The shapes are given on a 24-unit grid and stretched to size.
    p.scale(size.width() / 24.0, size.height() / 24.0);
    QPainterPath body;
    body.addRoundedRect(QRectF(4, 5, 15, 14.5), 2, 2);
    p.fillPath(body, color);
    QPainterPath pocket;
    pocket.addRoundedRect(QRectF(14, 11, 6.5, 5.5), 2, 2);
    p.fillPath(pocket, color);
    return pm;
}

} // namespace

QString NMEntryImages::tablerFile(const QString &name)
{
    // E.g. "food" gives "outline/tools-kitchen-2.svg" from the table.
    for (const auto &e : kTable)
        if (name == QLatin1String(e.name))
            return QString::fromLatin1(e.file) + QStringLiteral(".svg");
    // A plain name not in the table that has a file of its own gives "outline/<name>.svg".
    if (isPlainName(name) && QFileInfo::exists(tablerRoot() + QStringLiteral("/outline/") + name + QStringLiteral(".svg")))
        return QStringLiteral("outline/") + name + QStringLiteral(".svg");
    return {};
}

bool NMEntryImages::hasImage(const QString &name)
{
    // Checks the same sources, in the same order, as image().
    return name == QLatin1String("wallect_full") || !svgPathFor(name).isEmpty() || nm::NMIconImages::hasImage(name);
}

QPixmap NMEntryImages::image(const QString &name, QSizeF size, const QColor &color)
{
    // An empty size yields a null pixmap.
    if (size.isEmpty())
        return {};
    const qreal scale = nm::DeviceProfile::current().scale();
    if (name == QLatin1String("wallect_full"))
        return paintedFullWallet(size, color, scale);
    const QString path = svgPathFor(name);
    if (path.isEmpty())
        return nm::NMIconImages::image(name, size, color);
    QFile f(path);
    // A file that exists but can't be read or parsed gives a null pixmap, not the shared table's
    // image.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QByteArray svg = f.readAll();
    // The hex form carries no alpha; alpha is applied through opacity below, e.g. alpha 128 paints
    // at about 0.5.
    svg.replace("currentColor", color.name(QColor::HexRgb).toLatin1());
    QSvgRenderer renderer(svg);
    if (!renderer.isValid())
        return {};
    QPixmap pm = blank(size, scale);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(color.alphaF());
    renderer.render(&p, QRectF(QPointF(0, 0), size));
    return pm;
}

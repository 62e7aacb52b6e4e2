/*
 * Turns app image names into pictures. A name is looked up in kTable to get a tabler SVG file, and
 * that file is searched for under a list of root folders. svgPath caches the path it finds for
 * each name. image() replaces the SVG's currentColor with the tint and renders it at the device
 * scale, and it keeps each result in QPixmapCache under a key made of path, size, color and scale.
 * innerShadow and paintedImage draw their pictures in code instead, at the same device scale.
 */
#include "NMIconImages.h"

#include "DeviceProfile.h"
#include "Folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>
#include <cmath>
#include <QPixmapCache>
#include <QSvgRenderer>

namespace nm {

namespace {
struct Entry {
    // A path relative to an icon root, without the ".svg".
    const char *name;
    const char *file; // "outline/x" or "filled/x"
};
// tablerFile scans this from the top and takes the first equal name. Several names share one file,
// such as "icon_edit" and "icon_tag_edit".
const Entry kTable[] = {
    {"icon_cancel", "outline/x"},
    {"icon_back_arrow", "outline/arrow-left"},
    {"icon_unpicked", "outline/circle"},
    {"icon_picked", "filled/circle-check"},
    {"icon_cancel_delete", "outline/x"},
    {"icon_yes", "outline/check"},
    {"icon_coin", "filled/coin"},
    {"icon_warning", "outline/alert-triangle"},
    {"icon_delete", "outline/trash"},
    {"icon_edit", "outline/pencil"},
    {"icon_camera", "outline/camera"},
    {"icon_photo", "outline/photo"},
    {"icon_return", "outline/arrow-back-up"},
    {"icon_setting", "outline/settings"},
    {"icon_calendar", "outline/calendar-event"},
    {"icon_statistic", "outline/chart-pie"},
    {"icon_budget", "outline/pig-money"},
    {"icon_tag_delete", "outline/trash"},
    {"icon_tag_edit", "outline/pencil"},
    // The entry screen: number pad keys, wallet, drawer and tag picker.
    {"icon_cal_del", "outline/backspace"},
    {"icon_keep_back_arrow", "outline/chevron-down"},
    {"icon_right", "outline/check"},
    {"wallect", "outline/wallet"},
    {"photo_placeholder", "outline/photo"},
    {"icon_subcategory_more", "outline/chevron-right"},
    {"icon_sort", "outline/arrows-sort"},
    // The photo picker: album row and grid cell placeholders, the badge of a photo to download,
    // the preview's edit button.
    {"photopicker_placeholder", "outline/photo"},
    {"nm_photopicker_placeholder", "outline/photo"},
    {"nm_photopicker_icloud_asset", "outline/cloud-download"},
    // The theme picker's choice mark.
    {"theme_choose", "filled/circle-check"},
    // The photo preview's edit button.
    {"nm_photopicker_edit", "outline/crop"},
    // Category icons, by the built-in key without "nm_tag_".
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
    // Statistics: the period segment's custom item and the ranking rows' dot.
    {"icon_filter", "outline/filter"},
    {"icon_dot_circle", "filled/circle"},
    // The budget button.
    {"icon_budget_btn", "outline/pig-money"},
    {"BUDGET_wallet_icon", "outline/wallet"},
    {"icon_expand", "outline/arrows-diagonal"},
    {"icon_expand_night", "outline/arrows-diagonal"},
    {"icon_expand_selected", "outline/arrows-diagonal-minimize-2"},
    {"icon_expand_night_selected", "outline/arrows-diagonal-minimize-2"},
    // Category management: the list's drag handle, the name field's clear image and the
    // further category icons of the icon picker.
    {"icon_drag", "outline/menu-2"},
    {"icon_tf_clear", "filled/circle-x"},
    {"icon_cate_afternoon_tea", "outline/coffee"},
    {"icon_cate_alipay", "outline/brand-alipay"},
    {"icon_cate_art", "outline/palette"},
    {"icon_cate_camping", "outline/tent"},
    {"icon_cate_clothing", "outline/shirt"},
    {"icon_cate_commodity", "outline/package"},
    {"icon_cate_credit", "outline/credit-card"},
    {"icon_cate_donation", "outline/heart-handshake"},
    {"icon_cate_education", "outline/school"},
    {"icon_cate_electric", "outline/bolt"},
    {"icon_cate_env", "outline/leaf"},
    {"icon_cate_festival", "outline/confetti"},
    {"icon_cate_fitness", "outline/barbell"},
    {"icon_cate_handy", "outline/scissors"},
    {"icon_cate_interest", "outline/percentage"},
    {"icon_cate_investment", "outline/trending-up"},
    {"icon_cate_jewelry", "outline/diamond"},
    {"icon_cate_kid", "outline/baby-carriage"},
    {"icon_cate_lottery", "outline/clover"},
    {"icon_cate_makeup", "outline/brush"},
    {"icon_cate_moment", "outline/aperture"},
    {"icon_cate_music", "outline/music"},
    {"icon_cate_office", "outline/briefcase"},
    {"icon_cate_other", "outline/dots"},
    {"icon_cate_parking", "outline/parking"},
    {"icon_cate_pension", "outline/old"},
    {"icon_cate_pet", "outline/paw"},
    {"icon_cate_photograph", "outline/camera"},
    {"icon_cate_plane", "outline/plane-departure"},
    {"icon_cate_plant", "outline/plant"},
    {"icon_cate_privacy", "outline/lock"},
    {"icon_cate_redpacket", "outline/mail"},
    {"icon_cate_repair", "outline/tool"},
    {"icon_cate_robot", "outline/robot"},
    {"icon_cate_sport", "outline/ball-football"},
    {"icon_cate_toy", "outline/horse-toy"},
    {"icon_cate_watch", "outline/device-watch"},
    {"icon_cate_wechat", "outline/brand-wechat"},
    // The about screen's links.
    {"share_weibo", "outline/brand-weibo"},
    {"share_ins", "outline/brand-instagram"},
    {"share_twitter", "outline/brand-twitter"},
    {"share_fb", "outline/brand-facebook"},
};

QStringList iconRoots()
{
    // The list is rebuilt on each call. Its order sets priority: the NM_TABLER_DIR folder, when
    // set, comes first, then the resources folders, then the working directory.
    QStringList roots;
    const QString env = qEnvironmentVariable("NM_TABLER_DIR");
    if (!env.isEmpty())
        roots << env;
    const QString res = Folders::resources();
    if (!res.isEmpty()) {
        roots << res + "/icons";
        // A build tree under <repo>/build/<name>/share/nummo finds the set-up's npm folder.
        roots << QDir::cleanPath(res + "/../../../.deps/npm/node_modules/@tabler/icons/icons");
    }
    // This root follows the working directory at the time of the call.
    roots << QDir::cleanPath(QDir::currentPath() + "/.deps/npm/node_modules/@tabler/icons/icons");
    return roots;
}

// The first root that has file ("outline/x.svg"), as a full path; "" when none has it.
QString findFile(const QString &file)
{
    for (const QString &root : iconRoots()) {
        const QString p = root + "/" + file;
        // Each call checks the file system root by root and returns the first root that has the
        // file.
        if (QFileInfo::exists(p))
            return p;
    }
    return {};
}

// A name that can stand for a tabler file name: ASCII letters, digits and '-'.
bool isPlainName(const QString &name)
{
    // A name must be 1 to 64 characters long.
    if (name.isEmpty() || name.size() > 64)
        return false;
    for (QChar c : name)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('-'))
            return false;
    return true;
}

QString svgPathFor(const QString &name, NMIconImages::Unknown unknown)
{
    const QString path = NMIconImages::svgPath(name);
    if (!path.isEmpty())
        return path;
    switch (unknown) {
    case NMIconImages::Unknown::Null:
        return {};
    case NMIconImages::Unknown::TablerOutline:
        // An unlisted "pizza" becomes outline/pizza.svg if some root has that file, and ""
        // otherwise. This lookup is not cached.
        return isPlainName(name) ? findFile("outline/" + name + ".svg") : QString();
    case NMIconImages::Unknown::GeneralCategory:
        // Falls back to the "general" category's file, which is "" if that file is not found
        // either.
        return NMIconImages::svgPath(QStringLiteral("general"));
    }
    return {};
}
} // namespace

QString NMIconImages::tablerFile(const QString &name)
{
    // The match is exact and case-sensitive.
    for (const auto &e : kTable)
        if (name == QLatin1String(e.name))
            return QString::fromLatin1(e.file) + ".svg";
    return {};
}

QString NMIconImages::svgPath(const QString &name)
{
    // Misses are cached as "" too, so an unknown name is searched for only once. The cache is
    // never cleared, so a file added later is not found while the program runs.
    static QHash<QString, QString> cache;
    auto it = cache.constFind(name);
    if (it != cache.constEnd())
        return *it;
    const QString file = tablerFile(name);
    const QString found = file.isEmpty() ? QString() : findFile(file);
    cache.insert(name, found);
    return found;
}

QPixmap NMIconImages::image(const QString &name, QSizeF size, const QColor &color, Unknown unknown)
{
    const QString path = svgPathFor(name, unknown);
    // An empty size or no file gives a null pixmap before any cache lookup or file read.
    if (path.isEmpty() || size.isEmpty())
        return {};
    // Rows and bars ask for the same few icons on every paint: keep the rendered pixmaps.
    const qreal scale = DeviceProfile::current().scale();
    // Color enters the key as rgba, so the same icon in another tint or alpha, or at another
    // scale, gets its own pixmap.
    const QString key = QStringLiteral("nm_icon:%1:%2x%3:%4:%5")
                            .arg(path)
                            .arg(size.width())
                            .arg(size.height())
                            .arg(color.rgba())
                            .arg(scale);
    QPixmap cached;
    if (QPixmapCache::find(key, &cached))
        return cached;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QByteArray svg = f.readAll();
    const QByteArray hex = color.name(QColor::HexRgb).toLatin1();
    // The hex carries only the RGB part. The alpha is applied through the painter's opacity, so a
    // tint with alpha 128 draws at about 0.5.
    svg.replace("currentColor", hex);
    QSvgRenderer renderer(svg);
    if (!renderer.isValid())
        return {};
    // 24 x 24 points at scale 2 gives a 48 x 48 pixel pixmap with pixel ratio 2, which paints back
    // at 24 x 24 points.
    QPixmap pm((size * scale).toSize());
    pm.fill(Qt::transparent);
    pm.setDevicePixelRatio(scale);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(color.alphaF());
    renderer.render(&p, QRectF(QPointF(0, 0), size));
    p.end();
    // QPixmapCache may drop entries when full, and a dropped entry is rendered again on the next
    // call.
    QPixmapCache::insert(key, pm);
    return pm;
}

QPixmap NMIconImages::innerShadow()
{
    // A 30 x 20 image dark along its left and top edges, fading inwards.
    const qreal scale = DeviceProfile::current().scale();
    // A new pixmap is built on every call. It has the 30 x 20 point size at the device scale.
    QPixmap pm(QSize(30, 20) * scale);
    pm.setDevicePixelRatio(scale);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    // The left band runs from alpha 200 to 0 over 10 points and the top band from 120 to 0 over 5
    // points. Where they overlap in the corner, the two add up darker.
    QLinearGradient left(0, 0, 10, 0);
    left.setColorAt(0, QColor(0, 0, 0, 200));
    left.setColorAt(1, QColor(0, 0, 0, 0));
    p.fillRect(QRectF(0, 0, 10, 20), left);
    QLinearGradient top(0, 0, 0, 5);
    top.setColorAt(0, QColor(0, 0, 0, 120));
    top.setColorAt(1, QColor(0, 0, 0, 0));
    p.fillRect(QRectF(0, 0, 30, 5), top);
    return pm;
}

namespace {
// Shared by both painted pictures.
const QColor kMarkGreen(0x18, 0xA3, 0x60);

// A cloud over a 140 x 100 box, between two arrows that turn round it.
void paintDataSync(QPainter &p)
{
    QPainterPath cloud;
    cloud.setFillRule(Qt::WindingFill);
    cloud.addEllipse(QRectF(30, 38, 40, 40));
    cloud.addEllipse(QRectF(48, 22, 50, 50));
    cloud.addEllipse(QRectF(80, 40, 34, 34));
    cloud.addRoundedRect(QRectF(40, 56, 64, 24), 12, 12);
    // Simplifying merges the overlapping circles and the rounded box into a single outline.
    cloud = cloud.simplified();
    p.setPen(Qt::NoPen);
    p.setBrush(kMarkGreen);
    p.drawPath(cloud);

    // Two arrows on a ring round the cloud, one along the top turning right, one along the
    // bottom turning left.
    QPen pen(kMarkGreen.lighter(125), 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const QRectF ring(12, 4, 116, 92);
    // Arc angles are in sixteenths of a degree and run counterclockwise. The first arc covers 100°
    // to 210° and the second 280° to 390°, which is 30°, so the heads at 210° and 30° sit on the
    // arcs' ends.
    p.drawArc(ring, 100 * 16, 110 * 16);
    p.drawArc(ring, 280 * 16, 110 * 16);
    // The head is a V with its tip at the origin, turned by angleDeg and then moved onto tip.
    auto head = [&](QPointF tip, qreal angleDeg) {
        QTransform t;
        t.translate(tip.x(), tip.y());
        t.rotate(angleDeg);
        QPainterPath a;
        a.moveTo(-8, -9);
        a.lineTo(0, 0);
        a.lineTo(9, -7);
        p.drawPath(t.map(a));
    };
    const QPointF c = ring.center();
    const qreal rx = ring.width() / 2, ry = ring.height() / 2;
    auto at = [&](qreal deg) {
        const qreal r = qDegreesToRadians(deg);
        // The y is subtracted because screen y grows downward. at(30) is (70 + 58·0.866, 50 −
        // 46·0.5), about (120.2, 27).
        return QPointF(c.x() + rx * std::cos(r), c.y() - ry * std::sin(r));
    };
    head(at(210), -30);
    head(at(30), 150);

    // Up and down strokes inside the cloud.
    QPen inner(Qt::white, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(inner);
    // Inside the cloud are an arrow pointing up at x 59 and one pointing down at x 83.
    p.drawLine(QPointF(59, 70), QPointF(59, 50));
    p.drawPolyline(QPolygonF({QPointF(53, 56), QPointF(59, 50), QPointF(65, 56)}));
    p.drawLine(QPointF(83, 46), QPointF(83, 66));
    p.drawPolyline(QPolygonF({QPointF(77, 60), QPointF(83, 66), QPointF(89, 60)}));
}

// The mark over a 64 x 64 box: a white disc with the green N.
void paintLogoSmall(QPainter &p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(2, 2, 60, 60));
    QPen ring(kMarkGreen, 1.5);
    // The ring's color is replaced by the same green at alpha 90, so it draws faint.
    ring.setColor(QColor(0x18, 0xA3, 0x60, 90));
    p.setPen(ring);
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(8, 8, 48, 48));
    QPen n(kMarkGreen, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(n);
    p.drawPolyline(QPolygonF({QPointF(23, 42), QPointF(23, 22), QPointF(41, 42), QPointF(41, 22)}));
}
} // namespace

QSizeF NMIconImages::paintedImageSize(const QString &name)
{
    // Names must match exactly. These sizes are the boxes the paint functions draw in.
    if (name == QLatin1String("data_sync"))
        return {140, 100};
    if (name == QLatin1String("logo_small"))
        return {64, 64};
    return {};
}

QPixmap NMIconImages::paintedImage(const QString &name, QSizeF size)
{
    const QSizeF natural = paintedImageSize(name);
    if (natural.isEmpty())
        return {};
    // An empty size means the natural size.
    if (size.isEmpty())
        size = natural;
    const qreal scale = DeviceProfile::current().scale();
    QPixmap pm((size * scale).toSize());
    pm.setDevicePixelRatio(scale);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The drawing is stretched to fill size. "data_sync" at 70 x 50 scales by 0.5 both ways, and a
    // size of another shape distorts it.
    p.scale(size.width() / natural.width(), size.height() / natural.height());
    if (name == QLatin1String("data_sync"))
        paintDataSync(p);
    else
        paintLogoSmall(p);
    return pm;
}

} // namespace nm

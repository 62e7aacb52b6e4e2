/*
 * Maps the three alternate icon names to theme icon names and renders the matching bundled SVG,
 * either as a preview image at the screen's scale or as a QIcon with six sizes. install hands the
 * QIcon builder and the desktop entry path to AlternateAppIcon, then applies the kept icon.
 */
#include "NMAppIcons.h"

#include "AlternateAppIcon.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QSvgRenderer>

namespace nm {

QString NMAppIcons::themeIconName(const QString &alternateName)
{
    // Any name other than the two alternates, including the empty one, maps to the primary icon.
    if (alternateName == QLatin1String("appiconBlue"))
        return QStringLiteral("nummo-blue");
    if (alternateName == QLatin1String("appiconYellow"))
        return QStringLiteral("nummo-yellow");
    return QStringLiteral("nummo");
}

QImage NMAppIcons::image(const QString &alternateName, int size)
{
    // Without a QGuiApplication or a primary screen the scale is 1; e.g. size 60 at ratio 3 gives
    // a 180-pixel image that, with its device ratio set, draws at 60 points.
    const qreal scale = qApp && QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->devicePixelRatio() : 1.0;
    QImage out(QSize(size, size) * scale, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QSvgRenderer svg(QStringLiteral(":/settings/appicons/%1.svg").arg(themeIconName(alternateName)));
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    svg.render(&p, QRectF(QPointF(0, 0), QSizeF(out.size())));
    p.end();
    out.setDevicePixelRatio(scale);
    return out;
}

QIcon NMAppIcons::icon(const QString &alternateName)
{
    QIcon icon;
    QSvgRenderer svg(QStringLiteral(":/settings/appicons/%1.svg").arg(themeIconName(alternateName)));
    // The SVG is rendered once per size, giving six pixmaps for QIcon to choose from.
    for (int size : {16, 32, 48, 64, 128, 256}) {
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        svg.render(&p, QRectF(0, 0, size, size));
        p.end();
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

void NMAppIcons::install()
{
    AlternateAppIcon::setIconProvider([](const QString &name) { return icon(name); });
    // Installed as <prefix>/bin/Nummo with <prefix>/share/applications/nummo.desktop.
    const QString entry =
        QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/applications/nummo.desktop"));
    // When the entry file is missing, an empty path is passed, together with themeIconName as the
    // name mapping.
    AlternateAppIcon::setDesktopEntry(QFileInfo::exists(entry) ? entry : QString(), &NMAppIcons::themeIconName);
    AlternateAppIcon::applyKeptIcon();
}

} // namespace nm

/*
 * Paints the brand images into transparent canvases that are measured in points and rendered at
 * the device scale. The images are the name as centred white text, a tongue with a vertical
 * gradient and a centre groove, and a rounded shadow that fades from dark at the top to clear.
 * Each call paints a fresh image.
 */
#include "NMBrandImages.h"

#include "DeviceProfile.h"
#include "FontExtensions.h"

#include <QPainter>
#include <QPainterPath>

namespace nm {

namespace {
QImage canvas(QSize size)
{
    // The scale is at least 1, so a 120x36 size on a 2x device gives a 240x72 pixel image that
    // still paints in points.
    const qreal scale = std::max<qreal>(1, DeviceProfile::current().scale());
    QImage image(size * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    // A new QImage holds no defined pixels until it is filled, so the fill keeps unpainted corners
    // see-through.
    image.fill(Qt::transparent);
    return image;
}
} // namespace

QImage NMBrandImages::appName()
{
    QImage image = canvas(appNameSize());
    QPainter p(&image);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    QFont font = nm_blodFontWithSize(30);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(QPointF(0, 0), appNameSize()), Qt::AlignCenter, QStringLiteral("Nummo"));
    return image;
}

QImage NMBrandImages::launchTongue()
{
    const QSizeF s = tongueSize();
    QImage image = canvas(tongueSize());
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    // A tongue hanging down: straight top, rounded tip, a groove down the middle.
    QPainterPath path;
    path.moveTo(2, 0);
    path.lineTo(s.width() - 2, 0);
    path.lineTo(s.width() - 2, s.height() - s.width() / 2);
    // With the 46x62 size the sides end at y = 39, the centre of this 42-wide rect. The arc sweeps
    // clockwise from that right point, under the bottom at y = 60, up to the left side.
    path.arcTo(QRectF(2, s.height() - s.width() + 2, s.width() - 4, s.width() - 4), 0, -180);
    path.closeSubpath();
    QLinearGradient fill(0, 0, 0, s.height());
    fill.setColorAt(0, QColor(0xE2, 0x4C, 0x5A));
    fill.setColorAt(1, QColor(0xF5, 0x7C, 0x86));
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawPath(path);
    p.setPen(QPen(QColor(0xC2, 0x36, 0x45), 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(s.width() / 2, s.height() * 0.45), QPointF(s.width() / 2, s.height() - 14));
    return image;
}

QImage NMBrandImages::mouthShadow(QSize size)
{
    QImage image = canvas(size.expandedTo(QSize(1, 1)));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QRectF r(QPointF(0, 0), QSizeF(size.expandedTo(QSize(1, 1))));
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, QColor(0, 0, 0, 110));
    g.setColorAt(1, QColor(0, 0, 0, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    return image;
}

} // namespace nm

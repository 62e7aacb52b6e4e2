/*
 * Image helpers: scaling and JPEG size-capping, the receipt's shadow and torn-edge art,
 * rounded-corner and circle images, a quarter-size blur with optional mask and tint, and
 * aspect-fill cropping. The receipt pieces are ResizableImages with edge margins from receiptCaps,
 * paired into ImagePickers for day and night. Drawn pixmaps use the current DeviceProfile's scale,
 * while the blur works in raw pixels at device ratio 1.
 */
#include "ImageExtensions.h"

#include "DeviceProfile.h"
#include "ImageBlur.h"
#include "TemplateImage.h"
#include "ThemeManager.h"

#include <QBuffer>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace nm {

QImage nm_scaleToSize(const QImage &image, const QSizeF &target)
{
    if (image.isNull() || image.height() == 0)
        return {};
    const qreal a = qreal(image.width()) / image.height();
    // Fills rather than fits: portrait images take the target width and others the target height,
    // so 100 x 200 into 50 x 50 gives 50 x 100. Each side is at least 1 pixel.
    const QSizeF s = a < 1 ? QSizeF(target.width(), target.width() / a) : QSizeF(target.height() * a, target.height());
    return image.scaled(std::max(1, int(std::lround(s.width()))), std::max(1, int(std::lround(s.height()))),
                        Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

namespace {
QByteArray jpeg(const QImage &image, qreal quality)
{
    QByteArray data;
    QBuffer buf(&data);
    buf.open(QIODevice::WriteOnly);
    // Quality from 0 to 1 maps onto Qt's 0 to 100 JPEG scale.
    image.save(&buf, "JPEG", int(std::lround(quality * 100)));
    return data;
}
} // namespace

QImage nm_compressImage(const QImage &image, qint64 bytes)
{
    if (image.isNull())
        return image;
    qreal quality = 1;
    QByteArray data = jpeg(image, quality);
    // If the image is already under the cap at full quality, the original comes back without
    // re-encoding.
    if (data.size() < bytes)
        return image;
    qreal lo = 0, hi = 1;
    // Six halving steps look for a quality that lands between 90% and 100% of the cap; if none
    // does, the last quality tried is kept.
    for (int i = 0; i < 6; ++i) {
        quality = (lo + hi) / 2;
        data = jpeg(image, quality);
        if (data.size() < 0.9 * bytes)
            lo = quality;
        else if (data.size() <= bytes)
            break;
        else
            hi = quality;
    }
    QImage current = QImage::fromData(data);
    QSize last;
    while (data.size() > bytes) {
        // Each side shrinks by the square root of the overshoot, so the area scales by it: 400 KB
        // against a 100 KB cap halves width and height.
        const qreal ratio = std::sqrt(qreal(bytes) / data.size());
        const QSize next(int(current.width() * ratio), int(current.height() * ratio));
        // Stops when rounding stalls the size or a side reaches zero, so the result can still
        // exceed the cap.
        if (next == last || next.isEmpty())
            break;
        last = next;
        current = current.scaled(next, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        data = jpeg(current, quality);
    }
    // The result is a decoded JPEG, so any alpha channel is gone.
    return QImage::fromData(data);
}

// 13.25 points on windows wider than 375 points, 13.5 otherwise.
qreal nm_resizeablePadding() { return DeviceProfile::current().windowSize().width() > 375 ? 13.25 : 13.5; }

namespace {

qreal scale() { return DeviceProfile::current().scale(); }

// The receipt's top shadow: a soft fade from the slot down onto the paper.
QPixmap drawShadow(bool night)
{
    const qreal s = scale();
    const QSize pts(60, 24);
    QPixmap pm(pts * s);
    pm.setDevicePixelRatio(s);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    const qreal pad = nm_resizeablePadding();
    QLinearGradient g(0, 0, 0, pts.height());
    g.setColorAt(0, night ? QColor(0, 0, 0, 150) : QColor(0, 0, 0, 70));
    g.setColorAt(1, QColor(0, 0, 0, 0));
    // Fills only between the paddings, fading from alpha 70 (150 at night) at the top down to 0.
    p.fillRect(QRectF(pad, 0, pts.width() - 2 * pad, pts.height()), g);
    return pm;
}

// The receipt's torn end: the paper colour with a zig-zag bottom edge.
QPixmap drawFooter(bool night)
{
    const qreal s = scale();
    const QSize pts(60, 20);
    QPixmap pm(pts * s);
    pm.setDevicePixelRatio(s);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, true);
    const qreal pad = nm_resizeablePadding();
    const qreal left = pad, right = pts.width() - pad, tooth = 6, base = pts.height() - tooth;
    QPainterPath path;
    path.moveTo(left, 0);
    path.lineTo(right, 0);
    path.lineTo(right, base);
    bool down = true;
    // Walks right to left in 3-point steps, alternating between the tooth tip at the bottom edge
    // and the base 6 points higher. With padding 13.5 that is 11 steps across 33 points.
    for (qreal x = right; x > left; x -= tooth / 2) {
        path.lineTo(std::max(left, x - tooth / 2), down ? base + tooth : base);
        down = !down;
    }
    path.lineTo(left, base);
    path.closeSubpath();
    p.fillPath(path, night ? QColor(0x07, 0x07, 0x07) : QColor(0xFF, 0xFF, 0xFF));
    return pm;
}

QMargins receiptCaps()
{
    // Side margins round the padding up (13.5 becomes 14); the bottom margin is 10.
    const int pad = int(std::ceil(nm_resizeablePadding()));
    return {pad, 0, pad, 10};
}

} // namespace

ResizableImage nm_posShadowImage() { return {drawShadow(false), receiptCaps()}; }
ResizableImage nm_posShadowImage_night() { return {drawShadow(true), receiptCaps()}; }
ResizableImage nm_posFooterImage() { return {drawFooter(false), receiptCaps()}; }
ResizableImage nm_posFooterImage_night() { return {drawFooter(true), receiptCaps()}; }
ImagePicker nm_posShadowImagePicker() { return {nm_posShadowImage(), nm_posShadowImage_night()}; }
ImagePicker nm_posFooterImagePicker() { return {nm_posFooterImage(), nm_posFooterImage_night()}; }

ImagePicker nq_imageByRoundCornerRadius(qreal radius, int corners, const ColorPicker &picker, const QSizeF &size)
{
    const qreal s = scale();
    auto flat = [s](const QColor &c) {
        QPixmap pm(QSize(1, 1) * s);
        pm.setDevicePixelRatio(s);
        pm.fill(c.isValid() ? c : Qt::transparent);
        return ResizableImage(pm);
    };
    const QColor day = picker.day(), night = picker.night();
    // Invalid colours or an empty size fall back to 1 x 1 flat images, transparent where a colour
    // is invalid.
    if (!day.isValid() || !night.isValid() || size.width() <= 0 || size.height() <= 0)
        return {flat(day), flat(night)};
    auto rounded = [&](const QColor &c) {
        QPixmap pm((size * s).toSize().expandedTo(QSize(1, 1)));
        pm.setDevicePixelRatio(s);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.fillPath(nm_roundedPath(QRectF(QPointF(0, 0), size), radius, corners), c);
        p.end();
        // The margins leave a single pixel in the middle: 40 x 30 gives 20, 15, 19, 14.
        const int cw = int(size.width() / 2), ch = int(size.height() / 2);
        return ResizableImage(pm, QMargins(cw, ch, int(size.width()) - cw - 1, int(size.height()) - ch - 1));
    };
    return {rounded(day), rounded(night)};
}

QPixmap nm_templateImage(const QPixmap &image, const QColor &color)
{
    return templateImage(image, color);
}

QImage circleImageWithColor(const QColor &color, const QSizeF &size, const QColor &borderColor, qreal borderWidth)
{
    const qreal s = scale();
    QImage img((size * s).toSize().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(s);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    // The circle fits the shorter side. A border pen is centred on the edge, so half its width
    // lies outside the circle and the image bounds cut it off.
    const qreal r = std::min(size.width(), size.height()) / 2;
    const QPointF c(size.width() / 2, size.height() / 2);
    p.setPen(borderColor.isValid() && borderWidth > 0 ? QPen(borderColor, borderWidth) : Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(c, r, r);
    return img;
}

int nm_blurKernelSide(qreal blurRadius)
{
    return blurKernelSide(blurRadius);
}

QImage applyBlurWithCrop(const QImage &image, const QRectF &crop, const QSizeF &resize, qreal blurRadius,
                         const QColor &tintColor, qreal saturationDeltaFactor, const QImage *maskImage)
{
    // A zero ratio counts as 1, so the size check is in logical pixels.
    const qreal dpr = image.devicePixelRatio() > 0 ? image.devicePixelRatio() : 1;
    if (image.isNull() || image.width() / dpr < 1 || image.height() / dpr < 1)
        return {};
    if (maskImage && maskImage->isNull())
        return {};
    // Works at a quarter of the requested size: 300 x 200 becomes 75 x 50, and a side under 4
    // gives an empty result.
    const int w = int(std::floor(resize.width() / 4)), h = int(std::floor(resize.height() / 4));
    if (w <= 0 || h <= 0)
        return {};
    // crop is in the image's pixels and is clipped to the image.
    const QRect cropPx = crop.toAlignedRect().intersected(image.rect());
    if (cropPx.isEmpty())
        return {};
    QImage work = image.copy(cropPx)
                      .convertToFormat(QImage::Format_RGBA8888_Premultiplied)
                      .scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    work.setDevicePixelRatio(1);
    const QImage sharp = work;
    // 2^-23 is the threshold below which a radius or a saturation change counts as none.
    const qreal eps = std::ldexp(1.0, -23);
    const bool blur = blurRadius > eps;
    if (blur) {
        boxBlurImage(work, blurRadius);
    }
    if (std::abs(saturationDeltaFactor - 1) > eps)
        saturateImage(work, saturationDeltaFactor);
    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    // With a blur, the sharp unsaturated copy goes underneath, so it shows wherever the mask hides
    // the blur. Without a blur, the saturated image is the whole result.
    p.drawImage(0, 0, blur ? sharp : work);
    if (blur) {
        if (maskImage) {
            // The blurred image only where the mask is opaque.
            QImage masked = work.convertToFormat(QImage::Format_ARGB32_Premultiplied);
            QPainter mp(&masked);
            // DestinationIn keeps the blurred pixels only in proportion to the mask's alpha.
            mp.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            mp.drawImage(QRect(0, 0, w, h), *maskImage);
            mp.end();
            p.drawImage(0, 0, masked);
        } else {
            p.drawImage(0, 0, work);
        }
    }
    if (tintColor.isValid())
        p.fillRect(out.rect(), tintColor);
    p.end();
    // The output is w x h at device ratio 1, not the requested size.
    return out;
}

QPixmap nm_aspectFillPixmap(const QImage &image, const QSizeF &size, qreal pixelRatio)
{
    const QSize pixels = (size * pixelRatio).toSize();
    if (image.isNull() || pixels.isEmpty())
        return {};
    const QImage fill = image.scaled(pixels, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    QPixmap pm = QPixmap::fromImage(
        fill.copy(QRect(QPoint((fill.width() - pixels.width()) / 2, (fill.height() - pixels.height()) / 2), pixels)));
    pm.setDevicePixelRatio(pixelRatio);
    return pm;
}

} // namespace nm

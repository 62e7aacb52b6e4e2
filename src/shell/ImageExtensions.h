#pragma once
// What the app adds to images: scaling, compression, the receipt's shadow and footer
// images, themed rounded rectangles, template tinting, circles and the crop-and-blur used
// behind popovers.

#include "ColorPicker.h"
#include "ImagePicker.h"
#include "ViewExtensions.h"

#include <QImage>
#include <QPixmap>

namespace nm {

// Fills (tw, tw / aspect) when the image is taller than wide, else (th * aspect, th); scale 1.
QImage nm_scaleToSize(const QImage &image, const QSizeF &target);
// Re-encodes as JPEG until it is below bytes (binary search over quality, then shrinking).
QImage nm_compressImage(const QImage &image, qint64 bytes);

// 13.25 on a window wider than 375 points, else 13.5.
qreal nm_resizeablePadding();
// Receipt images, resizable with caps (0, p, 10, p), drawn by the app.
ResizableImage nm_posShadowImage();
ResizableImage nm_posShadowImage_night();
ResizableImage nm_posFooterImage();
ResizableImage nm_posFooterImage_night();
ImagePicker nm_posShadowImagePicker();
ImagePicker nm_posFooterImagePicker();

// Per theme version a rounded rectangle of size filled with the picker's colour, stretchable
// from its middle; flat 1-point images when the colour is invalid or the size not positive.
ImagePicker nq_imageByRoundCornerRadius(qreal radius, int corners, const ColorPicker &picker, const QSizeF &size);

// The image's alpha filled with colour (template rendering).
QPixmap nm_templateImage(const QPixmap &image, const QColor &color);

QImage circleImageWithColor(const QColor &color, const QSizeF &size, const QColor &borderColor = {},
                            qreal borderWidth = 0);

// Crops (pixels of image), scales to resize / 4 (whole pixels), box-blurs three times with a
// kernel from blurRadius, applies the saturation factor, draws the blurred image again
// through mask when given, fills tint on top. A null image when image is empty, a mask is
// given but null, or a scaled side would be 0 pixels (callers then use a plain fill).
QImage applyBlurWithCrop(const QImage &image, const QRectF &crop, const QSizeF &resize, qreal blurRadius,
                         const QColor &tintColor, qreal saturationDeltaFactor, const QImage *maskImage = nullptr);
// Kernel side for a blur radius (odd).
int nm_blurKernelSide(qreal blurRadius);

// The image filling size (points) at pixelRatio: scaled to cover it, aspect kept, centred and
// cut to it. A null pixmap for a null image or an empty size.
QPixmap nm_aspectFillPixmap(const QImage &image, const QSizeF &size, qreal pixelRatio);

} // namespace nm

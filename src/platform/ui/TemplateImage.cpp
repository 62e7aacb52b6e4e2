/*
 * Recolours an image as a template: the image is painted onto a transparent pixmap, then SourceIn
 * fills the colour only where those pixels have alpha.
 */
#include "TemplateImage.h"

#include <QPainter>

namespace nm {

QPixmap templateImage(const QPixmap &image, const QColor &color)
{
    if (image.isNull())
        return image;
    QPixmap out(image.size());
    out.setDevicePixelRatio(image.devicePixelRatio());
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.drawPixmap(0, 0, image);
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(QRect(QPoint(0, 0), image.size()), color);
    return out;
}

} // namespace nm

#include "NMCoverImageView.h"

#include "ImageExtensions.h"

#include <QPainter>
#include <cmath>

namespace nm {

NMCoverImageView::NMCoverImageView(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void NMCoverImageView::setImage(const QImage &image)
{
    image_ = image;
    drawn_ = QPixmap();
    update();
}

QRectF NMCoverImageView::sourceRectForSize(const QSize &image, const QSizeF &size)
{
    if (image.isEmpty() || size.isEmpty())
        return {};
    // The largest part of the image with the view's proportions, centred.
    const QSizeF part = size.scaled(QSizeF(image), Qt::KeepAspectRatio);
    return {QPointF((image.width() - part.width()) / 2, (image.height() - part.height()) / 2), part};
}

void NMCoverImageView::paintEvent(QPaintEvent *)
{
    if (image_.isNull() || width() <= 0 || height() <= 0)
        return;
    QPainter p(this);
    // The device pixels per point of this painting: the window's ratio on screen, the target's
    // when rendered into a picture.
    const QTransform device = p.deviceTransform();
    const qreal scale = std::hypot(device.m11(), device.m12());
    const qreal ratio = scale > 0 ? scale : 1;
    if (drawn_.isNull() || drawn_.deviceIndependentSize() != QSizeF(size()) || drawn_.devicePixelRatio() != ratio)
        drawn_ = nm_aspectFillPixmap(image_, size(), ratio);
    p.drawPixmap(QPointF(0, 0), drawn_);
}

} // namespace nm

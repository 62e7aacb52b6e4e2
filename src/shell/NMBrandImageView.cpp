/*
 * Paints one image stretched across the whole widget at a set opacity. Both setters schedule a
 * repaint, and a null image or an opacity at or below zero draws nothing.
 */
#include "NMBrandImageView.h"

#include <QPainter>

namespace nm {

NMBrandImageView::NMBrandImageView(const QImage &image, QWidget *parent) : QWidget(parent), image_(image)
{
    // Mouse events go to the widgets beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
}

void NMBrandImageView::setImage(const QImage &image)
{
    image_ = image;
    update();
}

void NMBrandImageView::setOpacity(qreal opacity)
{
    opacity_ = opacity;
    update();
}

void NMBrandImageView::paintEvent(QPaintEvent *)
{
    if (image_.isNull() || opacity_ <= 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.setOpacity(opacity_);
    p.drawImage(QRectF(rect()), image_);
}

} // namespace nm

/*
 * A view that paints one photo clipped to a rounded rectangle over a soft shadow, and reports a
 * left-button tap as clicked(). setImage stores the image and asks for a repaint, and paintEvent
 * draws the shadow first and the clipped image over it. The press and release handlers share
 * pressed_ and pressPos_, so a release counts only after a left press on this view. The two static
 * helpers read a photo's size or decode it at a chosen size straight from encoded bytes, applying
 * the photo's stored orientation in both.
 */
#include "NMFlowDetailImageView.h"

#include <QBuffer>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace nm {

NMFlowDetailImageView::NMFlowDetailImageView(QWidget *parent) : QWidget(parent)
{
    // Qt does not fill the background before painting, so the area outside the rounded shape shows
    // whatever lies beneath the view.
    setAttribute(Qt::WA_NoSystemBackground);
}

void NMFlowDetailImageView::setImage(const QImage &image)
{
    image_ = image;
    update();
}

QSize NMFlowDetailImageView::imageSize(const QByteArray &data)
{
    // Empty data gives an invalid size without creating a reader.
    if (data.isEmpty())
        return {};
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    QSize size = reader.size();
    // With auto-transform on, a photo stored 4000 x 3000 but marked to turn a quarter is reported
    // as 3000 x 4000, the size it shows at.
    if (reader.transformation().testFlag(QImageIOHandler::TransformationRotate90))
        size.transpose();
    return size;
}

QImage NMFlowDetailImageView::decodeScaled(const QByteArray &data, const QSizeF &size, qreal ratio)
{
    if (data.isEmpty())
        return {};
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    QSize full = reader.size();
    const bool turned = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
    if (turned)
        full.transpose();
    // Pixels wanted: 150.3 x 100 points at ratio 2 gives ceil(300.6) x 200 = 301 x 200.
    const QSize target(int(std::ceil(size.width() * ratio)), int(std::ceil(size.height() * ratio)));
    // Decoding straight at the target size: a camera photo is never expanded in full.
    if (full.isValid() && !target.isEmpty() && target.width() < full.width() && target.height() < full.height())
        reader.setScaledSize(turned ? target.transposed() : target);
    QImage image = reader.read();
    if (image.isNull())
        return {};
    // When the reader did not reach the target (an enlargement, or a reader that ignores the
    // scaled size), the image is stretched to exactly the target, ignoring its aspect ratio.
    if (!target.isEmpty() && image.size() != target)
        image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // With the ratio set, a 300 x 200 pixel result paints as 150 x 100 points.
    image.setDevicePixelRatio(ratio);
    return image;
}

void NMFlowDetailImageView::paintEvent(QPaintEvent *)
{
    if (width() <= 0 || height() <= 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The rectangle is inset by one on the left, right and bottom so the shadow, shifted down one
    // with a 2-wide stroke, stays inside the widget.
    const QRectF r = QRectF(rect()).adjusted(1, 0, -1, -1);
    QPainterPath shape;
    shape.addRoundedRect(r, kCornerRadius, kCornerRadius);
    // The shadow: one point down, softened by one point.
    p.save();
    p.translate(0, 1);
    QColor shadow(0, 0, 0);
    shadow.setAlphaF(0.15 * 0.5);
    p.setPen(QPen(shadow, 2));
    p.drawPath(shape);
    // The shadow is a half-strength outline plus a fill of alpha 0.15 under the whole shape, both
    // one point lower than the photo.
    p.fillPath(shape, QColor(0, 0, 0, int(255 * 0.15)));
    p.restore();
    if (image_.isNull())
        return;
    // Clipping to the rounded path gives the photo its corners, and drawImage stretches it into r
    // whatever its aspect ratio.
    p.setClipPath(shape);
    p.drawImage(r, image_);
}

void NMFlowDetailImageView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        // Ignored presses of other buttons go on to the parent widget.
        event->ignore();
        return;
    }
    pressed_ = true;
    pressPos_ = event->position();
    event->accept();
}

void NMFlowDetailImageView::mouseReleaseEvent(QMouseEvent *event)
{
    // A release with no left press before it on this view does nothing.
    if (!pressed_)
        return;
    pressed_ = false;
    const QPointF moved = event->position() - pressPos_;
    // Clicked is emitted only for a left release inside the view within 8 of the press point: a
    // move of (3, 4) is 5 and clicks, while (6, 8) is 10 and does not.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())
        && std::hypot(moved.x(), moved.y()) < 8)
        emit clicked();
}

} // namespace nm

/*
 * Draws one image into its own rect, either centred at its own size capped to the view, or
 * aspect-filled, over an optional background colour. setImageWithFade keeps the old image and
 * cross-fades: the fade's value, read in paintEvent under this view's key, is the new image's
 * opacity and 1 minus it the old one's, and the completion drops the old image. setImage removes
 * any running fade and shows the new image at once.
 */
#include "NMPhotoImageView.h"

#include "AnimationManager.h"
#include "BasicAnimation.h"

#include <QPainter>
#include <QPointer>

using namespace nm;

namespace {
const QString kImageFadeKey = QStringLiteral("a");
}

NMPhotoImageView::NMPhotoImageView(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void NMPhotoImageView::setImage(const QImage &image)
{
    AnimationManager::shared().remove(this, kImageFadeKey);
    previous_ = QImage();
    image_ = image;
    update();
}

void NMPhotoImageView::setImageWithFade(const QImage &image, double duration)
{
    previous_ = image_;
    image_ = image;
    auto fade = BasicAnimation::make(0, 1, duration, TimingCurve::EaseInEaseOut);
    QPointer<NMPhotoImageView> self(this);
    fade->setUpdateHandler([self](double) {
        if (self)
            self->update();
    });
    fade->setCompletion([self](bool) {
        if (self) {
            self->previous_ = QImage();
            self->update();
        }
    });
    AnimationManager::shared().add(this, kImageFadeKey, fade);
    update();
}

bool NMPhotoImageView::isFading() const
{
    return AnimationManager::shared().isAnimating(this, kImageFadeKey);
}

void NMPhotoImageView::setMode(Mode mode)
{
    mode_ = mode;
    update();
}

void NMPhotoImageView::setBackgroundColor(const QColor &color)
{
    background_ = color;
    update();
}

void NMPhotoImageView::drawImage(QPainter &p, const QImage &image, double opacity) const
{
    if (image.isNull() || opacity <= 0)
        return;
    p.setOpacity(opacity);
    const QSizeF box = size();
    const QSizeF own = image.deviceIndependentSize();
    if (mode_ == Mode::Center) {
        const QSizeF s = own.boundedTo(box);
        p.drawImage(QRectF(QPointF((box.width() - s.width()) / 2, (box.height() - s.height()) / 2), s), image);
        return;
    }
    // Aspect fill: the image covers the view, its middle shows.
    const QSizeF px = image.size();
    // Example: a 200 x 100 image in an 81 x 81 view gives scale max(0.405, 0.81) = 0.81, so the
    // 100 x 100 source square starting at x 50, the middle, fills the view.
    const double scale = std::max(box.width() / px.width(), box.height() / px.height());
    const QSizeF shown(box.width() / scale, box.height() / scale);
    const QRectF source(QPointF((px.width() - shown.width()) / 2, (px.height() - shown.height()) / 2), shown);
    p.drawImage(QRectF(QPointF(0, 0), box), image, source);
}

void NMPhotoImageView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setClipRect(rect());
    if (background_.isValid())
        p.fillRect(rect(), background_);
    // With no fade running the value defaults to 1, so the current image draws fully opaque.
    const double t = AnimationManager::shared().value(this, kImageFadeKey, 1);
    if (!previous_.isNull() && t < 1)
        drawImage(p, previous_, 1 - t);
    drawImage(p, image_, previous_.isNull() ? 1 : t);
}

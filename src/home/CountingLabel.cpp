/*
 * Counting runs one eased animation under the count key, and its updates and its last value all go
 * through showValue. showValue records current_ and writes either the format block's attributed
 * text or two decimals. Alpha goes through applyAlpha, which uses the view alpha helper while the
 * label is translucent or has no shadow. Otherwise it puts a drop shadow effect in place once.
 */
#include "CountingLabel.h"

#include "AnimationManager.h"
#include "BasicAnimation.h"

#include "ViewAlpha.h"

#include <QGraphicsDropShadowEffect>

namespace nm {

namespace {
const QString kCountAnimation = QStringLiteral("countAni");
const QString kAlphaAnimation = QStringLiteral("alphaAni");
} // namespace

CountingLabel::CountingLabel(QWidget *parent) : Label(parent) {}

bool CountingLabel::isCounting() const { return AnimationManager::shared().isAnimating(this, kCountAnimation); }

void CountingLabel::countFromCurrentValueTo(double value, double duration) { countFrom(current_, value, duration); }

void CountingLabel::countFrom(double from, double to, double duration)
{
    target_ = to;
    // A zero or negative duration cancels a running count and shows the target at once, so a later
    // count starts from it.
    if (duration <= 0) {
        AnimationManager::shared().remove(this, kCountAnimation);
        showValue(to);
        return;
    }
    auto anim = BasicAnimation::make(from, to, duration, TimingCurve::EaseInEaseOut);
    anim->setUpdateHandler([this](double v) { showValue(v); });
    anim->setCompletion([this, to](bool finished) {
        // Only a finished animation lands exactly on to; a removed one leaves the last value
        // shown.
        if (finished)
            showValue(to);
    });
    AnimationManager::shared().add(this, kCountAnimation, anim);
}

void CountingLabel::showValue(double value)
{
    current_ = value;
    if (format_)
        setAttributedText(format_(value));
    else
        setText(QString::asprintf("%.2f", value));
}

void CountingLabel::setAlpha(qreal alpha)
{
    // Setting alpha directly cancels a running fade so that fade cannot overwrite it.
    AnimationManager::shared().remove(this, kAlphaAnimation);
    applyAlpha(alpha);
}

void CountingLabel::fadeTo(qreal alpha, double duration)
{
    // The fade starts from alpha_ as it is now.
    auto anim = BasicAnimation::make(alpha_, alpha, duration, TimingCurve::EaseInEaseOut);
    anim->setUpdateHandler([this](double v) { applyAlpha(v); });
    AnimationManager::shared().add(this, kAlphaAnimation, anim);
}

void CountingLabel::setTextShadow(const QColor &color, const QPointF &offset, qreal radius)
{
    shadowColor_ = color;
    shadowOffset_ = offset;
    shadowRadius_ = radius;
    // Applying the current alpha again lets a shadow set while opaque take effect at once.
    applyAlpha(alpha_);
}

void CountingLabel::applyAlpha(qreal alpha)
{
    alpha_ = alpha;
    if (alpha_ < 1 || !shadowColor_.isValid()) {
        nm_setAlpha(this, alpha);
        return;
    }
    // The effect is created only when the label does not already carry a drop shadow.
    if (!qobject_cast<QGraphicsDropShadowEffect *>(graphicsEffect())) {
        auto *shadow = new QGraphicsDropShadowEffect(this);
        shadow->setColor(shadowColor_);
        shadow->setOffset(shadowOffset_);
        shadow->setBlurRadius(shadowRadius_);
        setGraphicsEffect(shadow);
    }
}

} // namespace nm

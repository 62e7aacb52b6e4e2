/*
 * A counting label whose opacity can be set at once or faded through the shared animation manager.
 * Every alpha change goes through applyAlpha, which also decides whether the text shadow is
 * installed.
 */
#include "NMBalanceLabel.h"

#include "AnimationManager.h"
#include "BasicAnimation.h"
#include "ViewAlpha.h"

#include <QGraphicsDropShadowEffect>

namespace nm {

namespace {
const QString kAlphaAnimation = QStringLiteral("alphaAni");
} // namespace

void NMBalanceLabel::setAlpha(qreal alpha)
{
    // The running fade is removed first, or its next frame would overwrite the alpha set here.
    AnimationManager::shared().remove(this, kAlphaAnimation);
    applyAlpha(alpha);
}

void NMBalanceLabel::fadeTo(qreal alpha, double duration)
{
    auto anim = BasicAnimation::make(alpha_, alpha, duration, TimingCurve::EaseInEaseOut);
    anim->setUpdateHandler([this](double v) { applyAlpha(v); });
    AnimationManager::shared().add(this, kAlphaAnimation, anim);
}

void NMBalanceLabel::setTextShadow(const QColor &color, const QPointF &offset, qreal radius)
{
    shadowColor_ = color;
    shadowOffset_ = offset;
    shadowRadius_ = radius;
    applyAlpha(alpha_);
}

void NMBalanceLabel::applyAlpha(qreal alpha)
{
    alpha_ = alpha;
    // Below full alpha, or with no shadow colour, only the alpha is applied. At full alpha with a
    // colour, a drop-shadow effect is added, but only when none is present yet.
    if (alpha_ < 1 || !shadowColor_.isValid()) {
        nm_setAlpha(this, alpha);
        return;
    }
    if (!qobject_cast<QGraphicsDropShadowEffect *>(graphicsEffect())) {
        auto *shadow = new QGraphicsDropShadowEffect(this);
        shadow->setColor(shadowColor_);
        shadow->setOffset(shadowOffset_);
        shadow->setBlurRadius(shadowRadius_);
        setGraphicsEffect(shadow);
    }
}

} // namespace nm

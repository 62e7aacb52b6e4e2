/*
 * Draws one image of a list at a time and cross-fades to the following one on next(). next()
 * records the outgoing name, advances the index with wrap-around and registers a spring from 0 to
 * 1 under the widget's key in the shared AnimationManager. paintEvent reads that animation's value
 * as progress t: the current image is drawn at opacity and scale t, the outgoing one at 1 - t. The
 * spring's completion clears the outgoing name, so from then on only the current image is drawn.
 */
#include "NMOrderedButton.h"

#include "AnimationManager.h"
#include "ColorExtensions.h"
#include "NMIconImages.h"
#include "SpringAnimation.h"

#include <QPainter>
#include <QPointer>

namespace nm {

namespace {
const QString kAlphaKey = QStringLiteral("alphaAni");
constexpr int kInset = 5;
}

NMOrderedButton::NMOrderedButton(const QRectF &frame, const QStringList &imageNames, int index,
                                 QWidget *parent)
    : QWidget(parent), imageNames_(imageNames), index_(index)
{
    setGeometry(frame.toRect());
}

QString NMOrderedButton::currentImageName() const
{
    // A negative or past-the-end index gives an empty name, which paintEvent skips.
    return index_ >= 0 && index_ < imageNames_.size() ? imageNames_[index_] : QString();
}

double NMOrderedButton::currentProgress() const
{
    // With no animation under the key this returns the default 1.0, so the current image is drawn
    // at full size and opacity.
    return AnimationManager::shared().value(this, kAlphaKey, 1.0);
}

void NMOrderedButton::next()
{
    if (imageNames_.isEmpty())
        return;
    animationName_ = currentImageName();
    // Wraps to 0 after the last image and from a negative index; with three images, index 2
    // becomes 0.
    index_ = (index_ < 0 || index_ + 1 >= imageNames_.size()) ? 0 : index_ + 1;
    auto anim = SpringAnimation::make(0, 1, 0.5, 0.7, 0);
    // The handlers may run after the widget is gone, so each one checks the guarded pointer before
    // touching it.
    QPointer<NMOrderedButton> self(this);
    anim->setUpdateHandler([self](double) { if (self) self->update(); });
    anim->setCompletion([self](bool) { if (self) { self->animationName_.clear(); self->update(); } });
    AnimationManager::shared().add(this, kAlphaKey, anim);
}

void NMOrderedButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box = QRectF(rect()).adjusted(kInset, kInset, -kInset, -kInset);
    const double side = std::min(box.width(), box.height());
    const QColor tint = dk_commonTextColor().current();
    auto draw = [&](const QString &name, double t) {
        if (name.isEmpty() || t <= 0)
            return;
        const QPixmap pm = NMIconImages::image(name, {side, side}, tint);
        p.save();
        p.setOpacity(std::min(1.0, t));
        p.translate(box.center());
        p.scale(t, t);
        p.drawPixmap(QRectF(-side / 2, -side / 2, side, side), pm, QRectF(pm.rect()));
        p.restore();
    };
    const double t = currentProgress();
    draw(currentImageName(), t);
    // At t = 0.3 the incoming image is at 30% scale and opacity and the outgoing one at 70%; if t
    // goes above 1, the outgoing image is skipped and the incoming one's opacity stays capped at
    // 1.
    draw(animationName_, 1 - t); // the outgoing image on top
}

} // namespace nm

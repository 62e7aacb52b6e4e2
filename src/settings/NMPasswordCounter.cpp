/*
 * A widget that draws circleCount rings, each with a covering disk in the background colour. The
 * disk's scale animates from 1 to 0 as a digit is added, revealing the main-colour fill, and back
 * to 1 on reset. Resting values live in filled_, diskScales_ and collapse_; while an animation
 * runs under its key in AnimationManager, the drawn value comes from that animation instead.
 * Nothing is animated or painted until build, which runs on the first show or resize, captures the
 * disk colour and applies a dismissal requested through setDismissWhenLayout.
 */
#include "NMPasswordCounter.h"

#include "AnimationManager.h"
#include "BasicAnimation.h"
#include "ColorExtensions.h"

#include <QPainter>
#include <QPainterPath>

namespace nm {

namespace {
const QString kCollapseKey = QStringLiteral("collapse");
// Each disk has its own animation key, e.g. "aniScale0", so disks animate independently of each
// other and of the collapse.
QString diskKey(unsigned i) { return QStringLiteral("aniScale%1").arg(i); }
} // namespace

NMPasswordCounter::NMPasswordCounter(unsigned circleCount, QWidget *parent)
    : QWidget(parent), circleCount_(circleCount), filled_(circleCount, false), diskScales_(circleCount, 1.0)
{
    setObjectName(QStringLiteral("NMPasswordCounter"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void NMPasswordCounter::build()
{
    // The covering disks keep the background of the theme current when they are made.
    diskColor_ = dk_backgroundColor().current();
    loaded_ = true;
    // A dismissal requested before build is applied now, without animation.
    if (dismissWhenLayout_)
        dismissWithAnimated(false);
}

void NMPasswordCounter::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!loaded_)
        build();
}

void NMPasswordCounter::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (!loaded_)
        build();
}

QPointF NMPasswordCounter::circleCenter(unsigned i) const
{
    const qreal n = circleCount_;
    // For example, width 110 and 4 circles give s = 70/3 + 10 ≈ 33.3, so the centres are at 5,
    // 38.3, 71.7 and 105; a single circle gives s = 0 and sits at x 5.
    const qreal s = n > 1 ? (width() - 10 * n) / (n - 1) + 10 : 0;
    return {5 + i * s, height() / 2.0};
}

// This returns the running animation's value if there is one, otherwise the resting collapse_.
qreal NMPasswordCounter::collapse() const { return AnimationManager::shared().value(this, kCollapseKey, collapse_); }

qreal NMPasswordCounter::diskScale(unsigned i) const
{
    return AnimationManager::shared().value(this, diskKey(i), diskScales_[i]);
}

void NMPasswordCounter::animateDisk(unsigned i, qreal from, qreal to, bool keep)
{
    // The target is stored before animating, so it is the value once the animation ends.
    diskScales_[i] = to;
    auto a = BasicAnimation::make(from, to, 0.25, TimingCurve::EaseInEaseOut);
    a->setUpdateHandler([this](double) { update(); });
    Q_UNUSED(keep); // the resting value lives in diskScales_ once the animation ends
    AnimationManager::shared().add(this, diskKey(i), a);
}

void NMPasswordCounter::addCount()
{
    // Digits beyond circleCount are ignored.
    if (count_ >= circleCount_)
        return;
    ++count_;
    const unsigned i = count_ - 1;
    filled_[i] = true;
    // Before build the scale is set directly instead of animated.
    if (loaded_)
        animateDisk(i, diskScale(i), 0, true);
    else
        diskScales_[i] = 0;
    update();
}

void NMPasswordCounter::reset()
{
    for (unsigned i = 0; i < circleCount_; ++i) {
        filled_[i] = false;
        if (loaded_)
            animateDisk(i, diskScale(i), 1, false);
        else
            diskScales_[i] = 1;
    }
    count_ = 0;
    update();
}

void NMPasswordCounter::dismissWithAnimated(bool animated)
{
    if (!loaded_)
        return;
    if (animated) {
        // The collapse starts from the current value, so an interrupted showCircles turns back
        // smoothly over 0.55.
        auto a = BasicAnimation::make(collapse(), 1, 0.55);
        a->setUpdateHandler([this](double) { update(); });
        AnimationManager::shared().add(this, kCollapseKey, a);
    } else {
        // A running collapse animation is dropped, so collapse() reads 1 at once.
        AnimationManager::shared().remove(this, kCollapseKey);
    }
    collapse_ = 1;
    update();
}

void NMPasswordCounter::showCircles()
{
    auto a = BasicAnimation::make(collapse(), 0, 0.55);
    a->setUpdateHandler([this](double) { update(); });
    AnimationManager::shared().add(this, kCollapseKey, a);
    collapse_ = 0;
    update();
}

void NMPasswordCounter::paintEvent(QPaintEvent *)
{
    if (!loaded_)
        return;
    const qreal k = collapse();
    // A fully collapsed row is transparent and is not painted.
    if (k >= 0.999)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(1 - k);
    const QPointF middle(width() / 2.0, height() / 2.0);
    for (unsigned i = 0; i < circleCount_; ++i) {
        // Centres slide toward the middle: k = 0.5 puts each one halfway there.
        const QPointF c = circleCenter(i) * (1 - k) + middle * k;
        p.setBrush(nm_mainColor());
        if (filled_[i])
            p.setPen(Qt::NoPen);
        else
            p.setPen(QPen(nm_dimTextColor(), 0.5));
        p.drawEllipse(c, 5, 5);
        // The disk of radius 4.5 inside the main-colour circle of radius 5 covers all but a
        // 0.5-wide rim at scale 1, and uncovers the whole dot at scale 0.
        const qreal r = 4.5 * diskScale(i);
        if (r > 0.01) {
            p.setPen(Qt::NoPen);
            p.setBrush(diskColor_);
            p.drawEllipse(c, r, r);
        }
    }
}

} // namespace nm

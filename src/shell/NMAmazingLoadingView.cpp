/*
 * Draws five tinted dots circling a centre for loads of unknown length. startAnimating registers a
 * forever-repeating linear clock in AnimationManager under kTurnKey, and each clock tick repaints
 * the view. paintEvent reads the clock time and places and scales each dot with bubbleCenter and
 * bubbleScale. stopAnimatingWithCompletion fades the opacity from 1 to 0 under kOpacityKey. Only a
 * fade that finishes removes the clock and clears built_; layerOpacity falls back to shown_ when
 * no fade is running.
 */
#include "NMAmazingLoadingView.h"

#include "AnimationManager.h"
#include "BasicAnimation.h"

#include <QPainter>
#include <QPointer>
#include <QtMath>
#include <cmath>

namespace nm {

namespace {
const QString kTurnKey = QStringLiteral("bubbleAni");
const QString kOpacityKey = QStringLiteral("opacity");
constexpr int kBubbles = 5;

// y of the cubic timing curve (0,0) (x1,y1) (x2,y2) (1,1) at x.
double cubicTiming(double x1, double y1, double x2, double y2, double x)
{
    // One coordinate of a cubic Bézier whose end points are 0 and 1, with a and b as the two
    // control coordinates.
    auto bez = [](double a, double b, double t) {
        const double u = 1 - t;
        return 3 * u * u * t * a + 3 * u * t * t * b + t * t * t;
    };
    // Halves [0,1] 40 times to find the t whose x matches the given x, then returns the y at that
    // t; x is expected within [0,1].
    double lo = 0, hi = 1, t = x;
    for (int i = 0; i < 40; ++i) {
        t = (lo + hi) / 2;
        if (bez(x1, x2, t) < x)
            lo = t;
        else
            hi = t;
    }
    return bez(y1, y2, t);
}
} // namespace

NMAmazingLoadingView::NMAmazingLoadingView(QWidget *parent)
    : NMAmazingLoadingView(QColor(0x5E, 0xC9, 0x7C), parent)
{
}

NMAmazingLoadingView::NMAmazingLoadingView(const QColor &loadingTintColor, QWidget *parent)
    : NMAmazingLoadingView(loadingTintColor, 60, parent)
{
}

NMAmazingLoadingView::NMAmazingLoadingView(const QColor &loadingTintColor, double size,
                                           QWidget *parent)
    : QWidget(parent), tint_(loadingTintColor), size_(size)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

double NMAmazingLoadingView::layerOpacity() const
{
    return AnimationManager::shared().value(this, kOpacityKey, shown_ ? 1.0 : 0.0);
}

QPointF NMAmazingLoadingView::bubbleCenter(int i, double time) const
{
    // Bubbles differ only in the curve's first y control (0.1, 0.3, 0.5, 0.7, 0.9), so they spread
    // apart and regroup each turn.
    const double t = 0.2 * i;
    const double bubble = size_ / 10;
    // At size 150 a bubble is 15 across and the path radius is 67.5, so the dots stay inside the
    // 150 box.
    const double radius = (size_ - bubble) / 2;
    const double x = std::fmod(time, kTurn) / kTurn;
    const double progress = cubicTiming(0.5, 0.1 + t, 0.25, 1.0, x);
    // 270 degrees is straight up in widget coordinates, where y grows downward, so every turn
    // starts and ends at the top.
    const double angle = qDegreesToRadians(270.0 + 360.0 * progress);
    const QPointF c = QRectF(rect()).center();
    return c + QPointF(radius * std::cos(angle), radius * std::sin(angle));
}

double NMAmazingLoadingView::bubbleScale(int i, double time) const
{
    const double t = 0.2 * i;
    // Scale runs from 1 - 0.2i to 0.2i + 0.2, e.g. bubble 0 shrinks 1 to 0.2 with ease-in, bubble
    // 4 grows 0.2 to 1 with ease-out, and bubble 2 stays 0.6.
    const double from = 1 - t, to = t + 0.2;
    const double x = std::fmod(time, kTurn) / kTurn;
    const double eased = to < from ? cubicTiming(0.42, 0, 1, 1, x) : cubicTiming(0, 0, 0.58, 1, x);
    return from + (to - from) * eased;
}

void NMAmazingLoadingView::startAnimating()
{
    if (animating_)
        return;
    if (!built_) {
        size_ = 150; // the bubbles are always laid out for 150 points
        built_ = true;
        auto turn = BasicAnimation::make(0, kTurn, kTurn, TimingCurve::Linear);
        // The repaint handler checks the QPointer, so a deleted view is never touched.
        turn->setRepeatCount(Animation::kForever);
        QPointer<NMAmazingLoadingView> self(this);
        turn->setUpdateHandler([self](double) { if (self) self->update(); });
        AnimationManager::shared().add(this, kTurnKey, turn);
    }
    // An unfinished fade is replaced here: its completion runs with finished = false.
    AnimationManager::shared().remove(this, kOpacityKey);
    shown_ = true;
    animating_ = true;
    update();
}

void NMAmazingLoadingView::stopAnimatingWithCompletion(Completion completion)
{
    if (!animating_)
        return;
    // Flags clear at once, so a startAnimating during the fade restarts the animation instead of
    // returning early.
    animating_ = false;
    shown_ = false;
    auto fade = BasicAnimation::make(1, 0, kFadeDuration, TimingCurve::Default);
    QPointer<NMAmazingLoadingView> self(this);
    fade->setUpdateHandler([self](double) { if (self) self->update(); });
    fade->setCompletion([self, completion](bool finished) {
        if (!self)
            return;
        if (finished) {
            // Teardown happens only on a finished fade; a fade cut short by a restart keeps the
            // clock and bubbles.
            self->built_ = false;
            AnimationManager::shared().remove(self, kTurnKey);
            self->update();
        }
        if (completion)
            completion(finished, self);
    });
    AnimationManager::shared().add(this, kOpacityKey, fade);
}

void NMAmazingLoadingView::paintEvent(QPaintEvent *)
{
    const double opacity = layerOpacity();
    // Nothing is drawn before the first start or after a fade completes.
    if (!built_ || opacity <= 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(opacity);
    // The background tint shows while shown or still fading, dimmed with the same opacity as the
    // dots.
    if (shown_ || AnimationManager::shared().isAnimating(this, kOpacityKey))
        p.fillRect(rect(), backgroundTint_);
    const double time = AnimationManager::shared().value(this, kTurnKey, 0);
    const double bubble = size_ / 10;
    p.setPen(Qt::NoPen);
    p.setBrush(tint_);
    for (int i = 0; i < kBubbles; ++i) {
        const double r = bubble / 2 * bubbleScale(i, time);
        p.drawEllipse(bubbleCenter(i, time), r, r);
    }
}

} // namespace nm

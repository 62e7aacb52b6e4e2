/*
 * Shakes each visible view by hiding it under a snapshot cover and moving that cover sideways with
 * a linear animation on the shared AnimationManager. Every view's completion shares one countdown
 * and the caller's completion. The caller's completion runs once, after the last animation ends,
 * or at once when no view is visible.
 */
#include "ViewShaker.h"

#include "AnimationManager.h"
#include "BasicAnimation.h"
#include "SnapshotView.h"

#include <cmath>

namespace nm {

ViewShaker::ViewShaker(QWidget *view) : ViewShaker(QList<QWidget *>{view}) {}

ViewShaker::ViewShaker(const QList<QWidget *> &views)
{
    for (QWidget *v : views) {
        if (v)
            views_.append(v);
    }
}

// At t = 0.05 with amplitude 10: 10 × 0.95 × sin(0.5π) = 9.5 points to the right; at t = 0.1 the
// sine returns to about 0.
qreal ViewShaker::offsetAt(double t, qreal amplitude)
{
    if (t <= 0 || t >= 1)
        return 0;
    // Five full swings, fading out linearly.
    return amplitude * (1 - t) * std::sin(t * 5 * 2 * M_PI);
}

void ViewShaker::shake() { shake(0.5); }

void ViewShaker::shake(double duration, std::function<void()> completion)
{
    auto remaining = std::make_shared<int>(0);
    auto done = std::make_shared<std::function<void()>>(std::move(completion));
    for (const QPointer<QWidget> &view : views_) {
        if (!view || !view->isVisible())
            continue;
        // The count goes up before the animation is added, so each started animation has its own
        // decrement waiting.
        ++*remaining;
        QPointer<SnapshotView> snap = SnapshotView::coverWidget(view);
        QPointer<QWidget> target = view;
        view->hide();
        const qreal amp = amplitude_;
        auto a = BasicAnimation::make(0, 1, duration, TimingCurve::Linear);
        a->setUpdateHandler([snap, amp](double t) {
            if (snap)
                snap->setTranslation(QPointF(offsetAt(t, amp), 0));
        });
        a->setCompletion([snap, target, remaining, done](bool) {
            if (target)
                target->show();
            if (snap)
                snap->deleteLater();
            if (--*remaining == 0 && *done)
                (*done)();
        });
        QObject::connect(view, &QObject::destroyed, snap, &QObject::deleteLater);
        AnimationManager::shared().add(view, QStringLiteral("nm_shake"), a);
    }
    // With no visible view nothing was animated, so the completion runs here, synchronously.
    if (*remaining == 0 && *done)
        (*done)();
}

} // namespace nm

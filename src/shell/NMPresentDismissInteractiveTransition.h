#pragma once
// Drag-to-dismiss of a presented navigation stack: a pan down or right on its root screen
// dismisses it following the finger. The screen shrinks (not below 0.8) with rounded corners and
// a glow; at the threshold (0.25) the dismissal finishes by itself (pop haptic and sweep-back
// sound once); released earlier it springs back within 0.25 s and stays presented.

#include "TransitionContext.h"

#include "PanGestureRecognizer.h"

#include <QPointer>

namespace nm {

class PanGestureRecognizer;

class NMPresentDismissInteractiveTransition : public InteractiveTransitioning,
                                              public std::enable_shared_from_this<NMPresentDismissInteractiveTransition> {
public:
    enum Direction { None = 0, Up = 1, Down = 2, Left = 3, Right = 4 };
    enum class PanState { Began, Changed, Ended, Cancelled };

    NMPresentDismissInteractiveTransition() = default;

    void addPanGestureForViewController(ViewController *controller);
    bool gestureRecognizerShouldBegin() const;
    // The pan's handling with its translation and velocity (points, points per second).
    void gestureRecognizeDidUpdate(PanState state, QPointF translation, QPointF velocity);

    void startInteractiveTransition(std::shared_ptr<TransitionContext> context) override;
    double getProgress(QPointF translation) const;
    void beginInterPercent();
    void updateInterPercent(double x);
    void interPercentFinish();
    void interPercentCancel();
    CanvasItem *shadowLayer();

    QPointer<PanGestureRecognizer> pan;
    QPointer<ViewController> vc;
    bool interation = false;
    bool isFinished = false;
    double thredhold = 0.25;
    int panDirection = None;
    double transitionDuration = 0;
    CanvasItem *fromView = nullptr;
    CanvasItem *toView = nullptr;
    CanvasItem *fadeOutItem = nullptr;
    TransitionCanvas *containerView = nullptr;
    std::shared_ptr<TransitionContext> transitionContext() const { return context_.lock(); }

private:
    void followFromView();
    std::weak_ptr<TransitionContext> context_;
    CanvasItem *shadow_ = nullptr;
    QPointF fadeOffset_;
};

} // namespace nm

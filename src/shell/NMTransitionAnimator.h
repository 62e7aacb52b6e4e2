#pragma once
// An abstract animator: captures the transition's items, controllers and canvas, then calls
// transitionAnimation, which a subclass must provide (the base throws).

#include "TransitionContext.h"

#include <stdexcept>

namespace nm {

class NMTransitionAnimator : public AnimatedTransitioning, public std::enable_shared_from_this<NMTransitionAnimator> {
public:
    NMTransitionAnimator() = default;

    double transitionDuration(TransitionContext *) const override { return transitionDuration_; }
    void setTransitionDuration(double seconds) { transitionDuration_ = seconds; }
    void animateTransition(std::shared_ptr<TransitionContext> context) override;

    virtual void transitionAnimation();
    // Completes the transition with the opposite of its cancelled flag; returns that value.
    bool completeTransition();

    std::shared_ptr<TransitionContext> transitionContext() const { return context_.lock(); }
    CanvasItem *fromView = nullptr;
    CanvasItem *toView = nullptr;
    TransitionCanvas *containerView = nullptr;
    ViewController *fromViewController = nullptr;
    ViewController *toViewController = nullptr;
    int operation = 0;

protected:
    double transitionDuration_ = 0.25;

private:
    std::weak_ptr<TransitionContext> context_;
};

// Unused by the app; kept as the push counterpart of the present animator.
class NMPushAnimator : public NMTransitionAnimator {};

} // namespace nm

#pragma once
// The common slide of screens pushed from the settings: one shared instance serves as the
// navigation delegate and the transitioning delegate; push and present slide in from the right
// over 1 s, pop and dismiss slide out to the right.

#include "NMBaseAnimator.h"
#include "ViewControllerTransitioning.h"

namespace nm {

class NMCommonPushAnimator : public NMBaseAnimator {
public:
    NMCommonPushAnimator();
    double transitionDuration(TransitionContext *) const override { return 1.0; }
};

class NMCommonPopAnimator : public NMBaseAnimator {
public:
    NMCommonPopAnimator();
    double transitionDuration(TransitionContext *) const override { return 1.0; }
};

class NMCommonToggleTransition : public TransitioningDelegate, public NavigationControllerDelegate {
public:
    static NMCommonToggleTransition &shared();

    std::shared_ptr<NMCommonPushAnimator> push();
    std::shared_ptr<NMCommonPopAnimator> pop();
    void setPush(std::shared_ptr<NMCommonPushAnimator> animator) { push_ = std::move(animator); }
    void setPop(std::shared_ptr<NMCommonPopAnimator> animator) { pop_ = std::move(animator); }

    std::shared_ptr<AnimatedTransitioning> animationControllerForOperation(NavigationController *,
                                                                           NavigationOperation operation,
                                                                           ViewController *, ViewController *) override;
    std::shared_ptr<AnimatedTransitioning> animationControllerForPresented(ViewController *, ViewController *,
                                                                           ViewController *) override;
    std::shared_ptr<AnimatedTransitioning> animationControllerForDismissed(ViewController *) override;

private:
    std::shared_ptr<NMCommonPushAnimator> push_;
    std::shared_ptr<NMCommonPopAnimator> pop_;
};

} // namespace nm

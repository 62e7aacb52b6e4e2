#pragma once
// Detail to entry: the detail zooms to 1.2 and fades while the entry screen settles from 0.95;
// closing zooms the detail in from the screen scale while the entry screen shrinks to 0.95
// (with the sweep-back sound). One shared delegate.

#include "NMBaseAnimator.h"
#include "ViewControllerTransitioning.h"

namespace nm {

class NMDCPushAnimator : public NMBaseAnimator {
public:
    NMDCPushAnimator();
};

class NMDCPopAnimator : public NMBaseAnimator {
public:
    NMDCPopAnimator();
};

class NMDetailCalculatorToggleTransition : public TransitioningDelegate {
public:
    static NMDetailCalculatorToggleTransition &shared();
    std::shared_ptr<NMDCPushAnimator> pushAnimator() const { return push_; }
    std::shared_ptr<NMDCPopAnimator> popAnimator() const { return pop_; }
    std::shared_ptr<AnimatedTransitioning> animationControllerForPresented(ViewController *, ViewController *,
                                                                           ViewController *) override
    {
        return push_;
    }
    std::shared_ptr<AnimatedTransitioning> animationControllerForDismissed(ViewController *) override { return pop_; }

private:
    std::shared_ptr<NMDCPushAnimator> push_ = std::make_shared<NMDCPushAnimator>();
    std::shared_ptr<NMDCPopAnimator> pop_ = std::make_shared<NMDCPopAnimator>();
};

} // namespace nm

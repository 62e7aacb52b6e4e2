#pragma once
// The push and pop between the budget main screen and a category's detail: the detail grows
// out of the opened row (card and gap, 105 high) to the full screen (0.618 s spring) and,
// going back, shrinks into the card (95 high, corners 16) while the main screen comes back,
// then fades. One instance serves the process.

#include "ViewControllerTransitioning.h"

#include <QRectF>
#include <memory>

namespace nm {

inline constexpr const char *kNMBudgetCategoryCellStartAnimationNotification =
    "kNMBudgetCategoryCellStartAnimationNotification";
inline constexpr const char *kNMBudgetCategoryDetailStartToCellAnimationNotification =
    "kNMBudgetCategoryDetailStartToCellAnimationNotification";

class NQBudgetPushAnimator : public AnimatedTransitioning {
public:
    double transitionDuration(TransitionContext *) const override { return double(0.618f); }
    void animateTransition(std::shared_ptr<TransitionContext> context) override;
};

class NQBudgetPopAnimator : public AnimatedTransitioning {
public:
    double transitionDuration(TransitionContext *) const override { return double(0.618f); }
    void animateTransition(std::shared_ptr<TransitionContext> context) override;
};

class NQBudgetTransition : public TransitioningDelegate, public NavigationControllerDelegate {
public:
    static NQBudgetTransition &shared();

    std::shared_ptr<AnimatedTransitioning> animationControllerForOperation(NavigationController *nav,
                                                                           NavigationOperation operation,
                                                                           ViewController *from,
                                                                           ViewController *to) override;
    std::shared_ptr<AnimatedTransitioning> animationControllerForPresented(ViewController *, ViewController *,
                                                                           ViewController *) override;
    std::shared_ptr<AnimatedTransitioning> animationControllerForDismissed(ViewController *) override;

    std::shared_ptr<NQBudgetPushAnimator> push();
    std::shared_ptr<NQBudgetPopAnimator> pop();

    // The opened row's card in the canvas of a transition with the main side `mainSide`; empty
    // when the row is gone.
    static QRectF cardFrame(TransitionContext *context, ViewController *mainSide);
    // The opened row without its side margins, at the row's full height (the card and the gap
    // below it): where the push starts.
    static QRectF rowFrame(TransitionContext *context, ViewController *mainSide);

private:
    std::shared_ptr<NQBudgetPushAnimator> push_;
    std::shared_ptr<NQBudgetPopAnimator> pop_;
};

} // namespace nm

#pragma once
// Home to entry: the entry screen grows out of the home receipt view (bottom view) and shrinks
// back into it. The header (top view) is kept and not moved. One shared delegate.

#include "NMBaseAnimator.h"
#include "ViewControllerTransitioning.h"

#include <QPointer>

namespace nm {

class NMHCPushAnimator : public NMBaseAnimator {
public:
    NMHCPushAnimator();
    QPointer<QWidget> topView;
    QPointer<QWidget> bottomView;
    void setTopView(QWidget *v) { topView = v; }
    void setBottomView(QWidget *v) { bottomView = v; }
    void animateTransition(std::shared_ptr<TransitionContext> context) override;
    CanvasItem *bottomItem = nullptr; // the receipt view during the transition
    bool maskLayer = false;           // the growing clip is on
};

class NMHCPopAnimator : public NMBaseAnimator {
public:
    NMHCPopAnimator();
    QPointer<QWidget> topView;
    QPointer<QWidget> bottomView;
    void setTopView(QWidget *v) { topView = v; }
    void setBottomView(QWidget *v) { bottomView = v; }
    void animateTransition(std::shared_ptr<TransitionContext> context) override;
    QRectF bottomViewFrame;
    CanvasItem *bottomItem = nullptr;
    CanvasItem *fromView = nullptr; // the entry screen's stand-in that shrinks away
};

class NMHomeCalculatorToggleTransition : public TransitioningDelegate, public NavigationControllerDelegate {
public:
    static NMHomeCalculatorToggleTransition &shared();
    void setTopView(QWidget *v);
    void setBottomView(QWidget *v);
    std::shared_ptr<NMHCPushAnimator> pushAnimator() const { return push_; }
    std::shared_ptr<NMHCPopAnimator> popAnimator() const { return pop_; }

    std::shared_ptr<AnimatedTransitioning> animationControllerForOperation(NavigationController *,
                                                                           NavigationOperation operation,
                                                                           ViewController *, ViewController *) override;
    std::shared_ptr<AnimatedTransitioning> animationControllerForPresented(ViewController *, ViewController *,
                                                                           ViewController *) override
    {
        return push_;
    }
    std::shared_ptr<AnimatedTransitioning> animationControllerForDismissed(ViewController *) override { return pop_; }

private:
    std::shared_ptr<NMHCPushAnimator> push_ = std::make_shared<NMHCPushAnimator>();
    std::shared_ptr<NMHCPopAnimator> pop_ = std::make_shared<NMHCPopAnimator>();
};

} // namespace nm

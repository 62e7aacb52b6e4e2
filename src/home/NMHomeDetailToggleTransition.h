#pragma once
// Home to record detail and back as one motion. The push: the home screen grows to 1.5 while
// the tapped row's elements fade up and away, the detail's background fades in, the card's
// head rises 24 points into place (the remark 50) and fades in, and the three large buttons
// spring in from below one after another. The pop reverses it with the sweep-back sound;
// then the row's elements drop back and, unless the record was deleted, its thumbnail and
// remark fade in.
//
// One shared delegate hands out the two animators for pushes of the detail and pops from it
// (other pushes get the standard slide) and remembers whether the last visit deleted its
// record ("kDidUpdateARecordNotificaiontion").

#include "NMBaseAnimator.h"
#include "NotificationCenter.h"
#include "ViewControllerTransitioning.h"

#include <QPointer>
#include <array>
#include <vector>

namespace nm {

class NMFlowDetailContentView;
class NMHomeFlowCell;

// The card's pieces on the canvas.
struct NMDetailCardItems {
    CanvasItem *background = nullptr;
    CanvasItem *scroll = nullptr;
    CanvasItem *remark = nullptr;
    CanvasItem *topMenu = nullptr;
    std::vector<CanvasItem *> head;
    std::array<CanvasItem *, 3> buttons{};
    std::array<qreal, 3> buttonDrop{}; // from the shown to the dismissed place
};

class NMHDPushAnimator : public NMBaseAnimator {
public:
    NMHDPushAnimator();
    void animateTransition(std::shared_ptr<TransitionContext> context) override;

private:
    QPointer<NMHomeFlowCell> cell_;
    std::vector<CanvasItem *> rowItems_;
    QPointF homeCentre_;
    NMDetailCardItems card_;
};

class NMHDPopAnimator : public NMBaseAnimator {
public:
    NMHDPopAnimator();
    void animateTransition(std::shared_ptr<TransitionContext> context) override;
    // Whether the record shown has been deleted since the last push.
    bool doesCellWillUpdate = false;

private:
    QPointer<NMHomeFlowCell> cell_;
    QPointer<NMFlowDetailContentView> cardView_;
    NMDetailCardItems card_;
};

class NMHomeDetailToggleTransition : public TransitioningDelegate, public NavigationControllerDelegate {
public:
    static NMHomeDetailToggleTransition &shared();
    NMHomeDetailToggleTransition();
    ~NMHomeDetailToggleTransition() override;

    std::shared_ptr<NMHDPushAnimator> push() const { return push_; }
    std::shared_ptr<NMHDPopAnimator> pop() const { return pop_; }
    void needUpdateCell() { pop_->doesCellWillUpdate = true; }

    std::shared_ptr<AnimatedTransitioning> animationControllerForOperation(NavigationController *nav,
                                                                           NavigationOperation operation,
                                                                           ViewController *from,
                                                                           ViewController *to) override;
    std::shared_ptr<AnimatedTransitioning> animationControllerForPresented(ViewController *presented,
                                                                           ViewController *presenting,
                                                                           ViewController *source) override;
    std::shared_ptr<AnimatedTransitioning> animationControllerForDismissed(ViewController *dismissed) override;

private:
    std::shared_ptr<NMHDPushAnimator> push_ = std::make_shared<NMHDPushAnimator>();
    std::shared_ptr<NMHDPopAnimator> pop_ = std::make_shared<NMHDPopAnimator>();
    NotificationCenter::Token observer_{};
};

} // namespace nm

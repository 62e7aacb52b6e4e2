#pragma once
// The navigation stack of presented features (statistics, budget): presented with the
// zoom-and-fade animator and, on the phone, dismissed by dragging its root screen down or right.

#include "NMBaseNavigationController.h"
#include "NMPresentDismissInteractiveTransition.h"
#include "ViewControllerTransitioning.h"

namespace nm {

class NMBasePresentNavController : public NavigationController, public TransitioningDelegate {
    Q_OBJECT
public:
    explicit NMBasePresentNavController(ViewController *root = nullptr, QObject *parent = nullptr);

    std::shared_ptr<NMPresentDismissInteractiveTransition> percent() const { return percent_; }
    void setupPresentGesture();

    void viewDidAppear(bool animated) override;

    std::shared_ptr<AnimatedTransitioning> animationControllerForPresented(ViewController *, ViewController *,
                                                                           ViewController *) override;
    std::shared_ptr<AnimatedTransitioning> animationControllerForDismissed(ViewController *) override;
    std::shared_ptr<InteractiveTransitioning> interactionControllerForDismissal(AnimatedTransitioning *) override;

    // The window is in landscape (never on the phone-shaped window).
    static bool nm_isLandScape();

protected:
    void viewDidLoad() override;

private:
    std::shared_ptr<NMPresentDismissInteractiveTransition> percent_;
};

} // namespace nm

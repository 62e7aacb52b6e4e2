/*
 * Navigation stack for presented features. Off the pad it acts as its own transitioning delegate:
 * it hands out NMPresentAnimator for both presenting and dismissing, and an interactive dismissal
 * when its pan gesture is in use. The pan is attached on first appearance, not on load, and kept
 * in percent_ for later dismissal requests.
 */
#include "NMBasePresentNavController.h"

#include "ColorExtensions.h"
#include "DeviceProfile.h"
#include "NMPresentAnimator.h"
#include "ThemeManager.h"
#include "WindowHost.h"

namespace nm {

NMBasePresentNavController::NMBasePresentNavController(ViewController *root, QObject *parent)
    : NavigationController(root, parent)
{
    setModalPresentationStyle(ModalPresentationStyle::FullScreen);
}

void NMBasePresentNavController::viewDidLoad()
{
    NavigationController::viewDidLoad();
    QWidget *v = view();
    v->setAutoFillBackground(true);
    ThemeManager::sharedInstance().bind(v, QStringLiteral("backgroundColor"), [v](ThemeVersion version) {
        QPalette pal = v->palette();
        pal.setColor(QPalette::Window, dk_backgroundColor().color(version));
        v->setPalette(pal);
    });
    // On a pad no delegate is set, so none of this class's animators or interaction controller is
    // used there.
    if (!DeviceProfile::current().isPad())
        setTransitioningDelegate(this);
}

void NMBasePresentNavController::viewDidAppear(bool animated)
{
    NavigationController::viewDidAppear(animated);
    // viewDidAppear can run many times; setupPresentGesture lets only the first call attach a pan.
    if (!DeviceProfile::current().isPad())
        setupPresentGesture();
}

void NMBasePresentNavController::setupPresentGesture()
{
    // This guard stops each later appearance from adding another pan.
    if (percent_)
        return;
    percent_ = std::make_shared<NMPresentDismissInteractiveTransition>();
    percent_->addPanGestureForViewController(this);
}

std::shared_ptr<AnimatedTransitioning> NMBasePresentNavController::animationControllerForPresented(ViewController *,
                                                                                                   ViewController *,
                                                                                                   ViewController *)
{
    return std::make_shared<NMPresentAnimator>();
}

std::shared_ptr<AnimatedTransitioning> NMBasePresentNavController::animationControllerForDismissed(ViewController *)
{
    auto animator = std::make_shared<NMPresentAnimator>();
    // The same animator class, switched to its dismissing direction.
    animator->setIsPresent(false);
    return animator;
}

std::shared_ptr<InteractiveTransitioning> NMBasePresentNavController::interactionControllerForDismissal(
    AnimatedTransitioning *)
{
    // Interactive only when percent_ exists, has interation set and the window is not landscape;
    // otherwise null is returned, so the dismissal runs without interaction.
    if (!nm_isLandScape() && percent_ && percent_->interation)
        return percent_;
    return nullptr;
}

bool NMBasePresentNavController::nm_isLandScape()
{
    const WindowHost *host = WindowHost::keyWindow();
    // Always false off the pad and false with no key window. Example: a 1024 by 768 window on a
    // pad counts as landscape.
    return DeviceProfile::current().isPad() && host && host->width() > host->height();
}

} // namespace nm

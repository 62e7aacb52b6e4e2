/*
 * Gives the app's navigation stack a themed background and a full-screen pan that drives an
 * interactive pop. viewDidLoad creates the pan. Its shouldBegin hook asks
 * gestureRecognizerShouldBegin, and its handler feeds the state, translation and velocity to
 * handleNavigationTransition. setFullScreenEnabled keeps the flag and the pan's enabled state in
 * step.
 */
#include "NMBaseNavigationController.h"

#include "ColorExtensions.h"
#include "PanGestureRecognizer.h"
#include "ThemeManager.h"

namespace nm {

NMBaseNavigationController::NMBaseNavigationController(ViewController *root, QObject *parent)
    : NavigationController(root, parent)
{
}

NMBaseNavigationController *NMBaseNavigationController::navigationControllerWithRootController(ViewController *root,
                                                                                               bool navBarHidden)
{
    auto *nav = new NMBaseNavigationController(root);
    nav->setNavigationBarHidden(navBarHidden);
    nav->setModalPresentationStyle(ModalPresentationStyle::Automatic);
    return nav;
}

void NMBaseNavigationController::viewDidLoad()
{
    NavigationController::viewDidLoad();
    QWidget *v = view();
    v->setAutoFillBackground(true);
    ThemeManager::sharedInstance().bind(v, QStringLiteral("backgroundColor"), [v](ThemeVersion version) {
        QPalette pal = v->palette();
        pal.setColor(QPalette::Window, dk_backgroundColor().color(version));
        v->setPalette(pal);
    });
    // The pan is parented to the view, so the guarded fullScreenGes_ clears itself if the view is
    // destroyed.
    auto *pan = new PanGestureRecognizer(v);
    pan->setNm_name(QStringLiteral("fullScreenGes"));
    pan->shouldBegin = [this](GestureRecognizer *g) {
        return gestureRecognizerShouldBegin(static_cast<PanGestureRecognizer *>(g)->translationInView());
    };
    pan->setHandler([this](GestureRecognizer *g) {
        auto *p = static_cast<PanGestureRecognizer *>(g);
        handleNavigationTransition(int(g->state()), p->translationInView(), p->velocityInView());
    });
    // Stored before setFullScreenEnabled is called, so that call also enables the pan itself.
    fullScreenGes_ = pan;
    setFullScreenEnabled(true);
}

void NMBaseNavigationController::setFullScreenEnabled(bool enabled)
{
    // Before the view loads, fullScreenGes_ is null and only the flag is set.
    fullScreenEnabled_ = enabled;
    if (fullScreenGes_)
        fullScreenGes_->setEnabled(enabled);
}

bool NMBaseNavigationController::gestureRecognizerShouldBegin(QPointF translation) const
{
    // Only a rightward drag starts the pop; a translation x of 0 or less (a leftward or purely
    // vertical pan) never does.
    if (!fullScreenEnabled_ || translation.x() <= 0)
        return false;
    if (isTransitioning())
        return false;
    // A stack holding one screen has nothing to pop.
    return viewControllers().size() != 1;
}

void NMBaseNavigationController::handleNavigationTransition(int state, QPointF translation, QPointF velocity)
{
    using State = GestureRecognizer::State;
    // The width is floored at 1 so an unlaid view with width 0 causes no division by zero.
    const double width = std::max(1, view()->width());
    // Example: a 150-point drag on a 375-point view gives 0.4; dragging back left past the start
    // clamps to 0.
    const double progress = std::clamp(translation.x() / width, 0.0, 1.0);
    switch (State(state)) {
    case State::Began:
        // Progress is applied only when the interactive pop actually started.
        if (beginInteractivePop())
            updateInteractivePop(progress);
        break;
    case State::Changed:
        updateInteractivePop(progress);
        break;
    case State::Ended:
        // Example: progress 0.4 at velocity 600 finishes the pop; 0.4 at 200 cancels it; 0.6
        // finishes at any speed.
        endInteractivePop(progress > 0.5 || velocity.x() > 500);
        break;
    default:
        // Cancelled, failed and any other state cancel the pop.
        endInteractivePop(false);
        break;
    }
}

} // namespace nm

/*
 * Lets the user dismiss a presented controller by dragging its view down or to the right. A pan
 * recognizer on the view checks when it may begin and which other pans it may run with. It turns
 * its state into PanState and passes it to gestureRecognizeDidUpdate. Began calls
 * dismissViewController; startInteractiveTransition then receives the context, and
 * beginInterPercent stages the screens and shadow. Each move goes through updateInterPercent,
 * which finishes at once on reaching thredhold. Ending below it springs back and cancels. The
 * recognizer's closures hold only a weak pointer and do nothing once this object is gone.
 */
#include "NMPresentDismissInteractiveTransition.h"

#include "ColorExtensions.h"
#include "FeedbackExtensions.h"
#include "NMBasePresentNavController.h"
#include "NMPresentDismissProtocol.h"
#include "PanGestureRecognizer.h"
#include "ScrollViewExtensions.h"
#include "SoundEffectManager.h"
#include "ThemeManager.h"

#include <QAbstractScrollArea>
#include <QScrollBar>

namespace nm {

void NMPresentDismissInteractiveTransition::addPanGestureForViewController(ViewController *controller)
{
    vc = controller;
    auto *recognizer = new PanGestureRecognizer(controller->view());
    recognizer->setNm_name(QStringLiteral("NMPresentDismissPan"));
    std::weak_ptr<NMPresentDismissInteractiveTransition> weak = shared_from_this();
    recognizer->shouldBegin = [weak](GestureRecognizer *) {
        auto self = weak.lock();
        return self && self->gestureRecognizerShouldBegin();
    };
    // Refuses, in order: pans on or inside a budget keypad, the photo group view and flagged
    // pagers. A scroll area joins only at its top. Any other view joins only when the velocity is
    // more vertical than horizontal.
    recognizer->shouldRecognizeSimultaneously = [weak](GestureRecognizer *self, GestureRecognizer *other) {
        auto me = weak.lock();
        if (!me || !other->view())
            return false;
        QWidget *view = other->view();
        // The total-budget keypad (by its class name, so the shell needs no budget code) owns
        // every drag that starts on it.
        for (QWidget *w = view; w; w = w->parentWidget())
            if (w->inherits("nm::NMBudgetInputView"))
                return false;
        if (other->nm_name() == QLatin1String("KQPhotoGroupView"))
            return false;
        // Flagged pagers and pages (the photo browser's) need not be scroll areas.
        if (multiScrollViewsDisable(view))
            return false;
        if (auto *scroll = qobject_cast<QAbstractScrollArea *>(view)) {
            return scroll->verticalScrollBar()->value() <= scroll->verticalScrollBar()->minimum();
        }
        const QPointF v = static_cast<PanGestureRecognizer *>(self)->velocityInView(me->vc ? me->vc->view() : nullptr);
        return std::abs(v.y()) > std::abs(v.x());
    };
    recognizer->setHandler([weak](GestureRecognizer *g) {
        auto self = weak.lock();
        if (!self)
            return;
        auto *p = static_cast<PanGestureRecognizer *>(g);
        // States other than Began, Changed and Ended, e.g. Failed, reach the handler as Cancelled.
        PanState state = PanState::Cancelled;
        switch (g->state()) {
        case GestureRecognizer::State::Began: state = PanState::Began; break;
        case GestureRecognizer::State::Changed: state = PanState::Changed; break;
        case GestureRecognizer::State::Ended: state = PanState::Ended; break;
        default: break;
        }
        self->gestureRecognizeDidUpdate(state, p->translationInView(), p->velocityInView());
    });
    pan = recognizer;
}

bool NMPresentDismissInteractiveTransition::gestureRecognizerShouldBegin() const
{
    // Inside a navigation stack deeper than one screen the dismiss pan does not begin.
    if (auto *nav = qobject_cast<NavigationController *>(vc.data()); nav && nav->viewControllers().size() > 1)
        return false;
    return true;
}

// Down uses y over height: 200 on an 800-high view gives 0.25. Right uses |x| over width. Other
// directions and zero sizes give 0; the result is clamped to 0 to 1.
double NMPresentDismissInteractiveTransition::getProgress(QPointF translation) const
{
    if (!vc)
        return 0;
    const QWidget *v = vc->view();
    double p = 0;
    if (panDirection == Down && v->height() > 0)
        p = translation.y() / v->height();
    else if (panDirection == Right && v->width() > 0)
        p = std::abs(translation.x()) / v->width();
    return std::clamp(p, 0.0, 1.0);
}

void NMPresentDismissInteractiveTransition::gestureRecognizeDidUpdate(PanState state, QPointF translation,
                                                                      QPointF velocity)
{
    const double p = getProgress(translation);
    auto context = context_.lock();
    switch (state) {
    case PanState::Began:
        // The direction is fixed once, from the velocity at Began: (20, 300) gives Down. (-300,
        // 10) gives Left, which resets and returns without starting a dismissal.
        if (panDirection == None) {
            if (std::abs(velocity.y()) > std::abs(velocity.x()))
                panDirection = velocity.y() > 0 ? Down : Up;
            else
                panDirection = velocity.x() > 0 ? Right : Left;
        }
        if (panDirection == Up || panDirection == Left) {
            panDirection = None;
            return;
        }
        interation = true;
        isFinished = false;
        if (vc)
            vc->dismissViewController(true);
        break;
    case PanState::Changed:
        // Once isFinished is set, further moves are ignored.
        if (!isFinished && interation) {
            updateInterPercent(getProgress(translation));
            if (auto c = context_.lock())
                c->updateInteractiveTransition(getProgress(translation));
        }
        break;
    case PanState::Ended:
        if (!interation)
            return;
        interation = false;
        panDirection = None;
        if (isFinished)
            return;
        // On release, progress below thredhold cancels and springs back; anything else finishes.
        if (std::max(p, 0.0) < thredhold) {
            if (context)
                context->cancelInteractiveTransition();
            interPercentCancel();
        } else {
            if (context)
                context->finishInteractiveTransition();
            interPercentFinish();
        }
        break;
    case PanState::Cancelled:
        if (isFinished || !interation)
            return;
        panDirection = None;
        interation = false;
        if (context)
            context->cancelInteractiveTransition();
        interPercentCancel();
        break;
    }
}

void NMPresentDismissInteractiveTransition::startInteractiveTransition(std::shared_ptr<TransitionContext> context)
{
    context_ = context;
    beginInterPercent();
}

// Runs once the context exists. The shadow and back item are reset because both belong to one
// transition. The screen below starts transparent at 1.5 scale, under the closing screen and its
// shadow.
void NMPresentDismissInteractiveTransition::beginInterPercent()
{
    auto context = context_.lock();
    if (!context)
        return;
    shadow_ = nullptr;
    fadeOutItem = nullptr;
    containerView = context->containerView();
    fromView = context->viewForKey(TransitionContext::From);
    toView = context->viewForKey(TransitionContext::To);
    containerView->setBackgroundColor(dk_backgroundColor().current());
    const QRectF bounds(QPointF(), containerView->size());
    fromView->frame = bounds;
    toView->frame = bounds;
    containerView->addItem(fromView);
    containerView->addItem(toView);
    containerView->insertItemBelow(shadowLayer(), fromView);
    toView->opacity = 0;
    toView->setScale(1.5);
    // The back button fades on its own: the screen's picture leaves it out.
    auto *nav = qobject_cast<NavigationController *>(context->viewControllerForKey(TransitionContext::From));
    ViewController *visible = nav ? nav->visibleViewController() : nullptr;
    if (auto *offer = dynamic_cast<NMPresentDismissProtocol *>(visible)) {
        // The screen is regrabbed without the back button, and the button becomes its own item.
        // Its offset from the screen's centre is kept for followFromView.
        if (QWidget *item = offer->fadeOutBackItem()) {
            fromView->pixmap = TransitionContext::grabWidget(nav->view(), {item});
            fadeOutItem = context->snapshotItem(item);
            fadeOffset_ = fadeOutItem->frame.center() - fromView->frame.center();
            containerView->insertItemBelow(fadeOutItem, toView);
        }
    }
}

// Scales the offset with the screen: an offset of (-150, -350) at scale 0.9 becomes (-135, -315),
// plus the screen's own translation.
void NMPresentDismissInteractiveTransition::followFromView()
{
    if (!fadeOutItem || !fromView)
        return;
    // The back button keeps its place on the shrinking screen.
    fadeOutItem->setScale(fromView->scaleX);
    const QPointF centre = fromView->frame.center() + fadeOffset_ * fromView->scaleX;
    const QPointF delta = centre - fadeOutItem->frame.center();
    fadeOutItem->translateX = delta.x() + fromView->translateX;
    fadeOutItem->translateY = delta.y() + fromView->translateY;
}

// At or past thredhold the dismissal finishes at once. Below it the corners round in proportion to
// progress, and the back button fades over the first 0.2: x = 0.1 gives opacity 0.5. The scale is
// 1 - x, floored at 0.8, so x = 0.1 gives 0.9; the shadow follows the scale and takes x as its
// opacity.
void NMPresentDismissInteractiveTransition::updateInterPercent(double x)
{
    if (!fromView)
        return;
    if (x >= thredhold) {
        isFinished = true;
        if (auto context = context_.lock())
            context->finishInteractiveTransition();
        interPercentFinish();
        if (fadeOutItem)
            fadeOutItem->opacity = 0;
        fromView->cornerRadius = 20;
    } else {
        isFinished = false;
        fromView->cornerRadius = x / thredhold * 20;
        if (fadeOutItem)
            fadeOutItem->opacity = 1 - x / 0.2;
    }
    if (!fromView)
        return;
    const double s = std::max(1 - x, 0.8);
    fromView->setScale(s);
    if (shadow_) {
        shadow_->setScale(s);
        shadow_->shadowOpacity = x;
    }
    followFromView();
    if (containerView)
        containerView->update();
}

// Feedback and sound come first, so they play even without a context. The screen jumps to 0.85,
// then a 0.55 s spring fades it out while the screen below returns to identity and full opacity.
void NMPresentDismissInteractiveTransition::interPercentFinish()
{
    nm_popFeedback();
    SoundEffectManager::shared().playSweapback();
    auto context = context_.lock();
    if (!context || !containerView)
        return;
    if (shadow_)
        shadow_->shadowOpacity = 0;
    if (fadeOutItem)
        fadeOutItem->opacity = 0;
    fromView->setScale(0.85);
    followFromView();
    CanvasItem *from = fromView, *to = toView;
    containerView->animate(
        0.55, TransitionCanvas::Curve::spring(0.8, 0.1),
        [from, to] {
            from->opacity = 0;
            to->setIdentity();
            to->opacity = 1;
        },
        [context](bool) { context->completeTransition(!context->transitionWasCancelled()); });
}

// Springs the screen, shadow and back button back to identity, with square corners and the button
// fully shown, then completes the transition.
void NMPresentDismissInteractiveTransition::interPercentCancel()
{
    auto context = context_.lock();
    if (!context || !containerView)
        return;
    CanvasItem *from = fromView, *shadow = shadow_, *fade = fadeOutItem;
    containerView->animate(
        0.25, TransitionCanvas::Curve::spring(10, 1),
        [from, shadow, fade] {
            from->cornerRadius = 0;
            from->setIdentity();
            if (shadow)
                shadow->setIdentity();
            if (fade) {
                fade->setIdentity();
                fade->opacity = 1;
            }
        },
        [context](bool) { context->completeTransition(!context->transitionWasCancelled()); });
}

// Made once per transition, inset 2 points, black in the Normal theme and white otherwise,
// starting with no shadow.
CanvasItem *NMPresentDismissInteractiveTransition::shadowLayer()
{
    if (!shadow_ && containerView) {
        const QColor c = ThemeManager::sharedInstance().themeVersion() == ThemeVersion::Normal ? QColor(Qt::black)
                                                                                              : QColor(Qt::white);
        shadow_ = containerView->createColorItem(c, QRectF(QPointF(), containerView->size()).adjusted(2, 2, -2, -2),
                                                 QStringLiteral("shadow"));
        shadow_->cornerRadius = 20;
        shadow_->shadowColor = c;
        shadow_->shadowOpacity = 0;
        shadow_->shadowRadius = 20;
    }
    return shadow_;
}

} // namespace nm

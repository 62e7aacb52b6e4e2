/*
 * Manages a screen's lazily loaded view, its appearance callbacks and modal presentation.
 * presentViewController links the screen at the top of the presenting chain to the new screen and
 * places its view in the window host, either over the whole window or as a sheet with a rounded
 * top and a dim view behind. It then runs a transition whose completion shows the live views and
 * ends the appearance calls. dismissViewController works the other way, first dismissing anything
 * presented above. finishDismissal then either restores the presented state on cancel or unlinks,
 * hides and releases the screen; both calls refuse to start while the host is transitioning.
 */
#include "ViewController.h"

#include "NavigationController.h"
#include "TransitionContext.h"
#include "WindowHost.h"

#include "DeviceProfile.h"

#include <QApplication>
#include <QPainterPath>
#include <QRegion>

namespace nm {

namespace {

// The standard presentation: the new screen slides up from the bottom, and back down.
class CoverVerticalAnimator : public AnimatedTransitioning {
public:
    explicit CoverVerticalAnimator(bool presenting) : presenting_(presenting) {}
    double transitionDuration(TransitionContext *) const override { return 0.35; }
    // When presenting, the new screen goes on top, starts one canvas height lower and eases up
    // into place. When dismissing, the leaving screen goes on top and eases one height down,
    // uncovering the screen below. Either way the completion reports whether the context was
    // cancelled.
    void animateTransition(std::shared_ptr<TransitionContext> context) override
    {
        TransitionCanvas *canvas = context->containerView();
        CanvasItem *from = context->viewForKey(TransitionContext::From);
        CanvasItem *to = context->viewForKey(TransitionContext::To);
        const double height = canvas->height();
        if (presenting_) {
            canvas->addItem(from);
            canvas->addItem(to);
            to->translateY = height;
            canvas->animate(transitionDuration(context.get()), TransitionCanvas::Curve::easeOut(),
                            [to] { to->translateY = 0; },
                            [context](bool) { context->completeTransition(!context->transitionWasCancelled()); });
        } else {
            canvas->addItem(to);
            canvas->addItem(from);
            canvas->animate(transitionDuration(context.get()), TransitionCanvas::Curve::easeOut(),
                            [from, height] { from->translateY = height; },
                            [context](bool) { context->completeTransition(!context->transitionWasCancelled()); });
        }
    }

private:
    bool presenting_;
};

QRect sheetGeometry(const QWidget *host)
{
    // With a top safe-area inset of 47, the sheet starts at y 57 and is the host height minus 57
    // tall, so it reaches the bottom edge.
    const int top = DeviceProfile::current().safeAreaInsets().top() + 10;
    return QRect(0, top, host->width(), host->height() - top);
}

void roundTopCorners(QWidget *view, int radius)
{
    QPainterPath path;
    const QRectF r(view->rect());
    // The rounded rectangle extends radius below the widget, so its bottom corners fall outside
    // the mask and only the top two are rounded.
    path.addRoundedRect(r.adjusted(0, 0, 0, radius), radius, radius);
    view->setMask(QRegion(path.toFillPolygon().toPolygon()));
}

} // namespace

ViewController::ViewController(QObject *parent) : QObject(parent) {}

ViewController::~ViewController()
{
    // An adopted presented screen is a child object and is destroyed after this body runs; its
    // link back to this screen is cleared first.
    if (presented_ && presented_->adoptedByPresentation_ && presented_->parent() == this)
        presented_->presenting_ = nullptr;
    // The views are not QObject children of this controller, so they are deleted here; a guarded
    // pointer gives null when its view is already gone, and deleting null does nothing.
    delete dimView_.data();
    delete view_.data();
}

QWidget *ViewController::view()
{
    // loading_ stops a call to view() made from inside loadView or viewDidLoad from loading again;
    // such a call gets the view as set so far, possibly null.
    if (!view_ && !loading_) {
        loading_ = true;
        loadView();
        // A loadView override that sets no view still ends with a plain widget, so view() is
        // non-null once loading finishes.
        if (!view_)
            setView(new QWidget);
        viewDidLoad();
        loading_ = false;
    }
    return view_;
}

void ViewController::loadView()
{
    setView(new QWidget);
}

void ViewController::setView(QWidget *view)
{
    view_ = view;
    if (view_ && view_->objectName().isEmpty())
        view_->setObjectName(QString::fromLatin1(metaObject()->className()));
}

void ViewController::viewWillAppear(bool) {}
void ViewController::viewDidAppear(bool) {}
void ViewController::viewWillDisappear(bool) {}
void ViewController::viewDidDisappear(bool) {}

void ViewController::beginAppearanceTransition(bool appearing, bool animated)
{
    // appearance_ is 0 when idle, 1 while appearing and 2 while disappearing; a second begin in
    // the same direction is ignored, so the will-callbacks don't repeat.
    if (appearance_ == (appearing ? 1 : 2))
        return;
    appearance_ = appearing ? 1 : 2;
    appearanceAnimated_ = animated;
    if (appearing)
        viewWillAppear(animated);
    else
        viewWillDisappear(animated);
    if (ViewController *child = childForAppearance())
        child->beginAppearanceTransition(appearing, animated);
}

void ViewController::endAppearanceTransition()
{
    if (appearance_ == 0)
        return;
    const bool appearing = appearance_ == 1;
    appearance_ = 0;
    // The animated flag comes from the matching begin call, since end takes none.
    if (appearing)
        viewDidAppear(appearanceAnimated_);
    else
        viewDidDisappear(appearanceAnimated_);
    if (ViewController *child = childForAppearance())
        child->endAppearanceTransition();
}

NavigationController *ViewController::navigationController() const
{
    for (ViewController *p = parentController_; p; p = p->parentController_) {
        if (auto *nav = qobject_cast<NavigationController *>(p))
            return nav;
    }
    return nullptr;
}

ViewController *ViewController::presentingViewController() const
{
    // A child screen inside a presented container answers with the container's presenter, found by
    // walking up the parent controllers.
    for (const ViewController *c = this; c; c = c->parentController_) {
        if (c->presenting_)
            return c->presenting_;
    }
    return nullptr;
}

bool ViewController::isPresentedAsSheet() const
{
    return presentationStyle_ != ModalPresentationStyle::FullScreen;
}

WindowHost *ViewController::windowHost() const
{
    for (QWidget *w = view_; w; w = w->parentWidget()) {
        if (auto *host = qobject_cast<WindowHost *>(w))
            return host;
    }
    // A view not yet inside a host, or no view at all, falls back to the key window.
    return WindowHost::keyWindow();
}

ViewController *ViewController::presentationRoot()
{
    ViewController *c = this;
    while (c->parentController_)
        c = c->parentController_;
    return c;
}

void ViewController::placePresentedView(QWidget *host)
{
    if (dimView_)
        dimView_->setGeometry(host->rect());
    // Only a view already parented to this host is sized; the dim view is resized either way.
    if (!view_ || view_->parentWidget() != host)
        return;
    if (isPresentedAsSheet()) {
        view_->setGeometry(sheetGeometry(host));
        roundTopCorners(view_, 10);
    } else {
        view_->setGeometry(host->rect());
    }
}

void ViewController::presentViewController(ViewController *controller, bool animated,
                                           std::function<void()> completion)
{
    WindowHost *host = windowHost();
    // A null screen, a screen already presented, this screen itself, or a missing host is refused
    // with a warning, and nothing changes.
    if (!controller || !host || controller->presenting_ || controller == this) {
        qWarning("ViewController: cannot present %s", controller ? controller->metaObject()->className() : "null");
        return;
    }
    if (host->isTransitioning()) {
        qWarning("ViewController: a transition is running; %s is not presented",
                 controller->metaObject()->className());
        return;
    }
    // Present from the top of the chain this screen belongs to.
    ViewController *presenter = presentationRoot();
    // Presenting from a screen that has already presented something stacks the new screen on the
    // topmost presented one, so each screen presents at most one other.
    while (presenter->presented_)
        presenter = presenter->presented_;

    presenter->presented_ = controller;
    controller->presenting_ = presenter;
    controller->focusBeforePresentation_ = QApplication::focusWidget();
    // Only a screen without an owner is adopted; the flag later decides whether dismissal deletes
    // it or only detaches its view.
    if (!controller->parent()) {
        controller->setParent(presenter);
        controller->adoptedByPresentation_ = true;
    }

    const bool sheet = controller->isPresentedAsSheet();
    QWidget *view = controller->view();
    if (sheet) {
        auto *dim = new QWidget(host);
        dim->setObjectName(QStringLiteral("sheetDimView"));
        dim->setAttribute(Qt::WA_StyledBackground, true);
        dim->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 90);"));
        dim->setGeometry(host->rect());
        dim->raise();
        dim->show();
        controller->dimView_ = dim;
    }
    view->setParent(host);
    controller->placePresentedView(host);
    view->hide();

    QWidget *fromView = presenter->view();
    controller->beginAppearanceTransition(true, animated);
    // A sheet leaves the presenter visible behind it, so the presenter gets no disappearance
    // calls.
    if (!sheet)
        presenter->beginAppearanceTransition(false, animated);

    std::shared_ptr<AnimatedTransitioning> animator;
    if (controller->transitioningDelegate_)
        animator = controller->transitioningDelegate_->animationControllerForPresented(controller, presenter, this);
    if (!animator)
        animator = std::make_shared<CoverVerticalAnimator>(true);

    QPointer<ViewController> presented(controller), presenting(presenter);
    QPointer<WindowHost> hostGuard(host);
    auto context = std::make_shared<TransitionContext>(
        host, presenter, controller, fromView, view, animated,
        [presented, presenting, hostGuard, sheet, completion](bool didComplete) {
            if (hostGuard)
                hostGuard->setCurrentTransition(nullptr);
            if (presented && presented->view_) {
                presented->view_->show();
                presented->view_->raise();
            }
            if (presenting && presenting->view_)
                presenting->view_->show();
            // On cancel, the links made above are undone, the view is hidden and the dim view is
            // deleted. The appearance calls still end so the will/did calls pair up, but the
            // caller's completion does not run.
            if (!didComplete && presented && presenting) {
                // A cancelled presentation leaves the presenter as it was.
                presenting->presented_ = nullptr;
                presented->presenting_ = nullptr;
                if (presented->view_)
                    presented->view_->hide();
                delete presented->dimView_.data();
            }
            if (presented)
                presented->endAppearanceTransition();
            if (presenting && !sheet)
                presenting->endAppearanceTransition();
            if (completion && didComplete)
                completion();
        });
    host->setCurrentTransition(context);
    // Only an animated full-screen presentation hides the presenter's live view while the canvas
    // covers it; a sheet's presenter stays shown.
    if (animated && !sheet)
        fromView->hide();
    runTransition(context, animator);
}

void ViewController::dismissViewController(bool animated, std::function<void()> completion)
{
    // What goes: what this screen's chain presented, else the presented container of this screen.
    ViewController *target = presentationRoot()->presented_;
    // When nothing was presented from this chain, the chain's root is dismissed instead if it was
    // itself presented; otherwise nothing happens.
    if (!target) {
        target = presentationRoot();
        if (!target->presenting_)
            return;
    }
    WindowHost *host = target->windowHost();
    if (!host || host->isTransitioning())
        return;
    // Screens presented over the target go first, without animation.
    if (target->presented_)
        target->presented_->presentationRoot()->dismissViewController(false);

    ViewController *presenter = target->presenting_;
    const bool sheet = target->isPresentedAsSheet();
    target->beginAppearanceTransition(false, animated);
    if (!sheet)
        presenter->beginAppearanceTransition(true, animated);

    std::shared_ptr<AnimatedTransitioning> animator;
    std::shared_ptr<InteractiveTransitioning> interaction;
    if (target->transitioningDelegate_) {
        animator = target->transitioningDelegate_->animationControllerForDismissed(target);
        // An interaction controller is requested only for an animated dismissal that has an
        // animator from the delegate.
        if (animator && animated)
            interaction = target->transitioningDelegate_->interactionControllerForDismissal(animator.get());
    }
    if (!animator)
        animator = std::make_shared<CoverVerticalAnimator>(false);

    // Keys held by the screen that goes, or by no screen (the window itself, after a click on a
    // part that takes none), go back where they were; hiding the screen would pass them to
    // whatever comes next in the window's chain.
    const QWidget *focused = QApplication::focusWidget();
    // focusWasInside is true when no widget has focus or the focused widget lies outside the
    // presenter's view, as when focus is in the screen that goes.
    const bool focusWasInside = !focused || !presenter->view() || !presenter->view()->isAncestorOf(focused);
    QPointer<ViewController> targetGuard(target), self(this);
    QPointer<WindowHost> hostGuard(host);
    auto context = std::make_shared<TransitionContext>(
        host, target, presenter, target->view(), presenter->view(), animated,
        [targetGuard, hostGuard, self, animated, focusWasInside, completion](bool didComplete) {
            if (hostGuard)
                hostGuard->setCurrentTransition(nullptr);
            // The finish runs on the target's presenter as read at completion time, so a target
            // destroyed in the meantime ends with only the host's transition cleared.
            if (targetGuard && targetGuard->presenting_)
                targetGuard->presenting_->finishDismissal(targetGuard, didComplete, animated, focusWasInside,
                                                          completion);
        });
    host->setCurrentTransition(context);
    if (animated) {
        // The live view and dim view are hidden while the canvas shows the snapshot; on cancel,
        // finishDismissal shows both again.
        target->view()->hide();
        if (target->dimView_)
            target->dimView_->hide();
    }
    runTransition(context, animator, interaction);
}

void ViewController::finishDismissal(ViewController *target, bool didComplete, bool animated, bool focusWasInside,
                                     const std::function<void()> &completion)
{
    const bool sheet = target->isPresentedAsSheet();
    if (view_)
        view_->show();
    // On cancel, the target's pending disappearance ends with viewDidDisappear and a full will/did
    // appear pair follows. A full-screen presenter gets did-appear, then a will/did disappear
    // pair, so each side ends as visible or hidden as it started.
    if (!didComplete) {
        // The screen stays presented: undo the appearance calls.
        if (target->view_) {
            target->view_->show();
            target->view_->raise();
        }
        if (target->dimView_) {
            target->dimView_->show();
            // The dim view goes directly under the sheet's view, so it dims the presenter but not
            // the sheet.
            target->dimView_->stackUnder(target->view_);
        }
        target->endAppearanceTransition();
        target->beginAppearanceTransition(true, animated);
        target->endAppearanceTransition();
        if (!sheet) {
            endAppearanceTransition();
            beginAppearanceTransition(false, animated);
            endAppearanceTransition();
        }
        return;
    }
    presented_ = nullptr;
    target->presenting_ = nullptr;
    delete target->dimView_.data();
    if (target->view_)
        target->view_->hide();
    target->endAppearanceTransition();
    if (!sheet)
        endAppearanceTransition();
    // An adopted screen is deleted later; a screen with another owner lives on, with its view
    // taken out of the host.
    if (target->adoptedByPresentation_ && target->parent() == this)
        target->deleteLater();
    else if (target->view_)
        target->view_->setParent(nullptr);
    // Keys go back to the screen that shows again (a sheet's presenter gets no appearance call).
    if (sheet && focusWasInside) {
        QWidget *before = target->focusBeforePresentation_.data();
        // The widget that had focus before the presentation gets it back only if it is still
        // visible and in this screen's window; otherwise this screen's view takes focus.
        if (before && before->isVisible() && view_ && before->window() == view_->window())
            before->setFocus(Qt::OtherFocusReason);
        else if (view_ && view_->isVisible())
            view_->setFocus(Qt::OtherFocusReason);
    }
    if (completion)
        completion();
}

} // namespace nm

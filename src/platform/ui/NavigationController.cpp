/*
 * Keeps a stack of view controllers and moves between them with transitions. Push and pop check
 * their input, then runOperation embeds the target view and starts the appearance calls. It picks
 * the delegate's animator or a SlideAnimator, and either finishes at once or hands a
 * TransitionContext to runTransition. The finish closure runs on completion or cancellation: it
 * clears transitioning_, shows and hides the views, balances the appearance calls, and removes a
 * popped screen or a cancelled push from the stack. While transitioning_ is set, every push, pop
 * and interactive pop is refused. Interactive pops drive a PopInteraction.
 */
#include "NavigationController.h"

#include "TransitionContext.h"
#include "WindowHost.h"

#include <QEvent>

namespace nm {

namespace {

// The standard slide: the new screen comes in from the right over the old one, which moves a
// third of the width to the left; a pop reverses it.
class SlideAnimator : public AnimatedTransitioning {
public:
    explicit SlideAnimator(bool push) : push_(push) {}
    double transitionDuration(TransitionContext *) const override { return 0.35; }
    void animateTransition(std::shared_ptr<TransitionContext> context) override
    {
        TransitionCanvas *canvas = context->containerView();
        CanvasItem *from = context->viewForKey(TransitionContext::From);
        CanvasItem *to = context->viewForKey(TransitionContext::To);
        const double w = from->frame.width();
        if (push_) {
            canvas->addItem(from);
            canvas->addItem(to);
            // Width 300: the new screen moves from 300 to 0 while the old one moves from 0 to
            // -100.
            to->translateX = w;
            canvas->animate(transitionDuration(context.get()), TransitionCanvas::Curve::easeInOut(),
                            [=] {
                                to->translateX = 0;
                                from->translateX = -w / 3;
                            },
                            [context](bool) { context->completeTransition(!context->transitionWasCancelled()); });
        } else {
            canvas->addItem(to);
            canvas->addItem(from);
            // A pop reverses the push: the revealed screen starts at -w/3 and the old one slides
            // off to +w.
            to->translateX = -w / 3;
            canvas->animate(transitionDuration(context.get()), TransitionCanvas::Curve::easeInOut(),
                            [=] {
                                to->translateX = 0;
                                from->translateX = w;
                            },
                            [context](bool) { context->completeTransition(!context->transitionWasCancelled()); });
        }
    }

private:
    bool push_;
};

} // namespace

// The standard slide of a pop, following a drag.
class NavigationController::PopInteraction : public InteractiveTransitioning {
public:
    void startInteractiveTransition(std::shared_ptr<TransitionContext> context) override
    {
        context_ = context;
        TransitionCanvas *canvas = context->containerView();
        from_ = context->viewForKey(TransitionContext::From);
        to_ = context->viewForKey(TransitionContext::To);
        canvas->addItem(to_);
        canvas->addItem(from_);
        // Places both screens at their starting positions before any drag progress arrives.
        update(0);
    }
    void update(double p)
    {
        auto context = context_.lock();
        if (!context || !from_)
            return;
        // Progress is pinned to 0 to 1. At 0.5 with width 300, the old screen sits at 150 and the
        // revealed one at -50.
        p = std::clamp(p, 0.0, 1.0);
        context->updateInteractiveTransition(p);
        const double w = from_->frame.width();
        from_->translateX = w * p;
        to_->translateX = -w / 3 * (1 - p);
        context->containerView()->update();
    }
    void end(bool finish)
    {
        auto context = context_.lock();
        if (!context || !from_)
            return;
        // The context learns the outcome before the settling animation, which completes with that
        // outcome.
        if (finish)
            context->finishInteractiveTransition();
        else
            context->cancelInteractiveTransition();
        const double w = from_->frame.width();
        CanvasItem *from = from_, *to = to_;
        context->containerView()->animate(
            0.25, TransitionCanvas::Curve::easeOut(),
            [=] {
                // Finishing sends the old screen off to the right. Cancelling returns it to 0 and
                // puts the revealed screen back at -w/3.
                from->translateX = finish ? w : 0;
                to->translateX = finish ? 0 : -w / 3;
            },
            [context](bool) { context->completeTransition(!context->transitionWasCancelled()); });
    }

private:
    // Held weakly so the interaction does not keep the context alive; update and end do nothing
    // once it is gone.
    std::weak_ptr<TransitionContext> context_;
    CanvasItem *from_ = nullptr;
    CanvasItem *to_ = nullptr;
};

NavigationController::NavigationController(ViewController *root, QObject *parent) : ViewController(parent)
{
    if (root) {
        // The root becomes a QObject child only if it has no parent, so an already owned
        // controller is never deleted here.
        if (!root->parent())
            root->setParent(this);
        root->parentController_ = this;
        stack_.append(root);
    }
}

NavigationController::~NavigationController() = default;

QList<ViewController *> NavigationController::viewControllers() const
{
    QList<ViewController *> list;
    // Null entries are skipped.
    for (const auto &c : stack_)
        if (c)
            list.append(c);
    return list;
}

ViewController *NavigationController::topViewController() const
{
    for (auto it = stack_.crbegin(); it != stack_.crend(); ++it)
        if (*it)
            return *it;
    return nullptr;
}

ViewController *NavigationController::visibleViewController() const
{
    if (presentedViewController())
        return presentedViewController();
    return topViewController();
}

void NavigationController::loadView()
{
    auto *container = new QWidget;
    // Lets eventFilter re-lay out the stacked views whenever the container resizes.
    container->installEventFilter(this);
    setView(container);
    // Only the top screen is embedded and shown when the view loads.
    if (ViewController *top = topViewController()) {
        embed(top);
        top->view()->show();
    }
}

bool NavigationController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == view() && event->type() == QEvent::Resize)
        layoutChildren();
    return ViewController::eventFilter(watched, event);
}

void NavigationController::embed(ViewController *controller)
{
    QWidget *v = controller->view();
    v->setParent(view());
    v->setGeometry(view()->rect());
}

void NavigationController::layoutChildren()
{
    for (const auto &c : stack_)
        if (c && c->isViewLoaded())
            c->view()->setGeometry(view()->rect());
}

void NavigationController::pushViewController(ViewController *controller, bool animated)
{
    // Null, already stacked, or mid-transition pushes are ignored.
    if (!controller || stack_.contains(controller) || transitioning_)
        return;
    ViewController *from = topViewController();
    if (!controller->parent())
        controller->setParent(this);
    controller->parentController_ = this;
    stack_.append(controller);
    // With no view yet or an empty stack, the controller is only appended and, when the view
    // exists, shown at once without a transition.
    if (!isViewLoaded() || !from) {
        if (isViewLoaded()) {
            embed(controller);
            controller->view()->show();
        }
        return;
    }
    runOperation(NavigationOperation::Push, from, controller, animated, false);
}

ViewController *NavigationController::popViewController(bool animated)
{
    if (stack_.size() < 2 || transitioning_)
        return nullptr;
    ViewController *from = topViewController();
    ViewController *to = stack_.at(stack_.size() - 2);
    runOperation(NavigationOperation::Pop, from, to, animated, false);
    // The popped controller is returned at once, but it leaves the stack only when finish runs.
    return from;
}

void NavigationController::popToRootViewController(bool animated)
{
    if (stack_.size() < 2 || transitioning_)
        return;
    // Screens between the root and the top go at once; the top pops with the transition.
    while (stack_.size() > 2) {
        QPointer<ViewController> c = stack_.takeAt(stack_.size() - 2);
        if (c) {
            c->parentController_ = nullptr;
            // Only controllers this object owns are deleted.
            if (c->parent() == this)
                c->deleteLater();
        }
    }
    popViewController(animated);
}

void NavigationController::runOperation(NavigationOperation operation, ViewController *from, ViewController *to,
                                        bool animated, bool interactive)
{
    WindowHost *host = windowHost();
    embed(to);
    // The incoming view stays hidden until finish shows it.
    to->view()->hide();
    transitioning_ = true;
    // With no host or a hidden container, nothing is animated.
    const bool visible = view()->isVisible() && host;

    std::shared_ptr<AnimatedTransitioning> animator;
    if (delegate_)
        animator = delegate_->animationControllerForOperation(this, operation, from, to);
    std::shared_ptr<InteractiveTransitioning> interaction;
    // The built-in interaction is used only when the delegate gives no animator; otherwise
    // interactivePop_ stays empty and drag updates do nothing.
    if (interactive && !animator) {
        interactivePop_ = std::make_shared<PopInteraction>();
        interaction = interactivePop_;
    }
    if (!animator)
        animator = std::make_shared<SlideAnimator>(operation == NavigationOperation::Push);

    from->beginAppearanceTransition(false, animated);
    to->beginAppearanceTransition(true, animated);

    QPointer<NavigationController> self(this);
    // Guarded pointers let finish run later, after any of these objects may have been deleted.
    QPointer<ViewController> fromGuard(from), toGuard(to);
    QPointer<WindowHost> hostGuard(host);
    auto finish = [self, fromGuard, toGuard, hostGuard, operation, animated](bool didComplete) {
        // Clears the host's transition only if it has completed.
        if (hostGuard && hostGuard->currentTransition() && hostGuard->currentTransition()->isCompleted())
            hostGuard->setCurrentTransition(nullptr);
        if (!self)
            return;
        self->transitioning_ = false;
        self->interactivePop_.reset();
        ViewController *shown = didComplete ? toGuard.data() : fromGuard.data();
        ViewController *hidden = didComplete ? fromGuard.data() : toGuard.data();
        if (hidden && hidden->isViewLoaded())
            hidden->view()->hide();
        if (shown && shown->isViewLoaded()) {
            shown->view()->show();
            shown->view()->raise();
        }
        // On cancel, each pending appearance call is ended, then reversed with a begin/end pair,
        // so the incoming screen ends hidden and the outgoing one visible again.
        if (!didComplete) {
            if (operation == NavigationOperation::Push)
                self->stack_.removeAll(toGuard);
            if (toGuard) {
                toGuard->endAppearanceTransition();
                toGuard->beginAppearanceTransition(false, animated);
                toGuard->endAppearanceTransition();
            }
            if (fromGuard) {
                fromGuard->endAppearanceTransition();
                fromGuard->beginAppearanceTransition(true, animated);
                fromGuard->endAppearanceTransition();
            }
        } else {
            if (fromGuard)
                fromGuard->endAppearanceTransition();
            if (toGuard)
                toGuard->endAppearanceTransition();
        }
        // A popped screen (or a cancelled push) leaves the stack.
        ViewController *gone = nullptr;
        if (didComplete && operation == NavigationOperation::Pop)
            gone = fromGuard;
        if (!didComplete && operation == NavigationOperation::Push)
            gone = toGuard;
        if (gone) {
            self->stack_.removeAll(gone);
            gone->parentController_ = nullptr;
            // An owned controller is deleted later; a foreign one only has its view detached.
            if (gone->parent() == self)
                gone->deleteLater();
            else if (gone->isViewLoaded())
                gone->view()->setParent(nullptr);
        }
    };

    if (!visible || !animated) {
        // Without animation the operation completes at once, with the same bookkeeping as an
        // animated one.
        finish(true);
        return;
    }
    auto context = std::make_shared<TransitionContext>(host, from, to, from->view(), to->view(), animated, finish);
    host->setCurrentTransition(context);
    // The outgoing widget is hidden; the context holds both views for the transition to draw.
    from->view()->hide();
    runTransition(context, animator, interaction);
}

bool NavigationController::beginInteractivePop()
{
    if (stack_.size() < 2 || transitioning_)
        return false;
    WindowHost *host = windowHost();
    // No host, or a transition already running on the host, means no interactive pop starts.
    if (!host || host->isTransitioning())
        return false;
    runOperation(NavigationOperation::Pop, topViewController(), stack_.at(stack_.size() - 2), true, true);
    return true;
}

void NavigationController::updateInteractivePop(double progress)
{
    // Progress is ignored when no built-in interaction is running.
    if (interactivePop_)
        interactivePop_->update(progress);
}

void NavigationController::endInteractivePop(bool finish)
{
    if (interactivePop_)
        interactivePop_->end(finish);
}

} // namespace nm

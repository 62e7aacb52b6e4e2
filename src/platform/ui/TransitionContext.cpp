/*
 * Builds and ends one screen transition. The constructor lays a new canvas over the window and
 * turns each given screen into a snapshot item placed at that screen's rectangle in window
 * coordinates. runTransition hands the context to an interaction or an animator, or completes it
 * at once. The interactive calls only record progress and the cancelled flag. completeTransition
 * removes the canvas and runs the owner's callback a single time.
 */
#include "TransitionContext.h"

#include "ViewController.h"
#include "WidgetRendering.h"

#include <QGraphicsOpacityEffect>

namespace nm {

QPixmap TransitionContext::grabWidget(QWidget *widget, const QList<QWidget *> &hidden)
{
    if (!widget)
        return {};
    // An opacity effect of 0 leaves a widget out of the rendering without touching layouts.
    QList<QPair<QWidget *, QGraphicsEffect *>> effects;
    for (QWidget *w : hidden) {
        if (!w || w->graphicsEffect())
            continue;
        auto *effect = new QGraphicsOpacityEffect(w);
        effect->setOpacity(0);
        w->setGraphicsEffect(effect);
        effects.append({w, effect});
    }
    const QPixmap pixmap = nm_grab(widget);
    // Setting a null effect deletes the one installed above, so each hidden widget ends with no
    // effect, as it began.
    for (auto &[w, effect] : effects)
        w->setGraphicsEffect(nullptr);
    return pixmap;
}

TransitionContext::TransitionContext(QWidget *window, ViewController *from, ViewController *to, QWidget *fromView,
                                     QWidget *toView, bool animated, std::function<void(bool)> onComplete)
    : window_(window), from_(from), to_(to), animated_(animated), onComplete_(std::move(onComplete))
{
    canvas_ = new TransitionCanvas(window);
    canvas_->setObjectName(QStringLiteral("transitionCanvas"));
    if (fromView)
        fromItem_ = canvas_->createItem(grabWidget(fromView), frameOf(fromView), QStringLiteral("from"));
    if (toView)
        toItem_ = canvas_->createItem(grabWidget(toView), frameOf(toView), QStringLiteral("to"));
}

// A canvas still present here means completeTransition never ran; deleteLater removes it once
// control returns to the event loop.
TransitionContext::~TransitionContext()
{
    if (canvas_)
        canvas_->deleteLater();
}

ViewController *TransitionContext::viewControllerForKey(Key key) const
{
    return key == From ? from_.data() : to_.data();
}

QRectF TransitionContext::frameOf(QWidget *widget) const
{
    if (!widget || !window_)
        return {};
    if (widget == window_)
        return QRectF(QPointF(), widget->size());
    // mapTo gives the widget's top-left in window coordinates, so a child at (20, 40) inside the
    // window yields a rectangle at (20, 40) with the widget's size.
    return QRectF(widget->mapTo(window_, QPoint(0, 0)), widget->size());
}

CanvasItem *TransitionContext::snapshotItem(QWidget *widget, const QList<QWidget *> &hidden)
{
    if (!canvas_ || !widget)
        return nullptr;
    return canvas_->createItem(grabWidget(widget, hidden), frameOf(widget), widget->objectName());
}

void TransitionContext::updateInteractiveTransition(double percent)
{
    // Only the clamped value is stored: 1.4 becomes 1 and -0.2 becomes 0.
    percent_ = std::clamp(percent, 0.0, 1.0);
}

void TransitionContext::finishInteractiveTransition()
{
    cancelled_ = false;
}

void TransitionContext::cancelInteractiveTransition()
{
    cancelled_ = true;
}

void TransitionContext::completeTransition(bool didComplete)
{
    if (completed_)
        return;
    completed_ = true;
    if (canvas_) {
        canvas_->hide();
        canvas_->deleteLater();
        canvas_ = nullptr;
    }
    // The callback is moved out before it runs, so it is already gone from the context if it calls
    // back in.
    auto done = std::move(onComplete_);
    if (done)
        done(didComplete);
}

void runTransition(std::shared_ptr<TransitionContext> context, std::shared_ptr<AnimatedTransitioning> animator,
                   std::shared_ptr<InteractiveTransitioning> interaction)
{
    if (!context->isAnimated() || (!animator && !interaction)) {
        context->completeTransition(true);
        return;
    }
    if (interaction) {
        // The flag is set before startInteractiveTransition, so the interaction already sees an
        // interactive context.
        context->setInteractive(true);
        interaction->startInteractiveTransition(context);
        return;
    }
    animator->animateTransition(context);
}

} // namespace nm

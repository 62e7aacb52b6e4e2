#pragma once
// One running screen transition: the canvas it is drawn on, the two screens, a snapshot item of
// each, and how it ends. The animator (or interaction) adds the items it wants to the canvas,
// animates them and calls completeTransition(!transitionWasCancelled()); the owner then removes
// the canvas and shows the live screen that won.

#include "TransitionCanvas.h"
#include "ViewControllerTransitioning.h"

#include <QPointer>
#include <functional>
#include <memory>

namespace nm {

class ViewController;

class TransitionContext : public std::enable_shared_from_this<TransitionContext> {
public:
    enum Key { From, To };

    // Owner side: snapshots fromView and toView (to at its final geometry) onto a new canvas
    // over window. onComplete(didComplete) runs once, after the canvas is gone.
    TransitionContext(QWidget *window, ViewController *from, ViewController *to, QWidget *fromView,
                      QWidget *toView, bool animated, std::function<void(bool)> onComplete);
    ~TransitionContext();

    TransitionCanvas *containerView() const { return canvas_; }
    ViewController *viewControllerForKey(Key key) const;
    CanvasItem *viewForKey(Key key) const { return key == From ? fromItem_ : toItem_; }
    // A snapshot item of any live widget, at its place in canvas coordinates (not yet added).
    // Widgets in `hidden` are left out of the picture.
    CanvasItem *snapshotItem(QWidget *widget, const QList<QWidget *> &hidden = {});
    // The rectangle of a live widget in canvas coordinates.
    QRectF frameOf(QWidget *widget) const;

    bool isAnimated() const { return animated_; }
    bool isInteractive() const { return interactive_; }
    void setInteractive(bool interactive) { interactive_ = interactive; }
    bool transitionWasCancelled() const { return cancelled_; }
    double percentComplete() const { return percent_; }

    void updateInteractiveTransition(double percent);
    void finishInteractiveTransition();
    void cancelInteractiveTransition();
    // Ends the transition; later calls are ignored.
    void completeTransition(bool didComplete);
    bool isCompleted() const { return completed_; }

    // Renders a widget, children included, leaving out `hidden`.
    static QPixmap grabWidget(QWidget *widget, const QList<QWidget *> &hidden = {});

private:
    QPointer<QWidget> window_;
    QPointer<TransitionCanvas> canvas_;
    QPointer<ViewController> from_, to_;
    CanvasItem *fromItem_ = nullptr;
    CanvasItem *toItem_ = nullptr;
    bool animated_ = true;
    bool interactive_ = false;
    bool cancelled_ = false;
    bool completed_ = false;
    double percent_ = 0;
    std::function<void(bool)> onComplete_;
};

// Runs a transition: the interaction when given, else the animator; with neither (or not
// animated) it completes at once.
void runTransition(std::shared_ptr<TransitionContext> context, std::shared_ptr<AnimatedTransitioning> animator,
                   std::shared_ptr<InteractiveTransitioning> interaction = nullptr);

} // namespace nm

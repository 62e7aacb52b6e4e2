/*
 * Builds the home-to-entry push and pop animators out of the three hooks that NMBaseAnimator
 * takes: the starting state, the animated end state and clean-up. It also builds the one shared
 * delegate that hands them out for navigation and for presenting. When a bottom view is set, each
 * animateTransition first regrabs the home screen's picture without that view and snapshots the
 * view as its own item, bottomItem. It then calls the base animateTransition, and the hooks read
 * bottomItem. bottomItem is reset at the start of every run, so the hooks see only this run's
 * snapshot.
 */
#include "NMHomeCalculatorToggleTransition.h"

#include "ColorExtensions.h"
#include "ViewController.h"
#include "SoundEffectManager.h"

namespace nm {

NMHCPushAnimator::NMHCPushAnimator()
{
    // from = home, to = entry.
    beforeAnimationSet([this](TransitionCanvas *c, CanvasItem *from, CanvasItem *to) {
        c->setBackgroundColor(dk_homeBackgroundColor().current());
        c->addItem(from);
        if (bottomItem)
            c->addItem(bottomItem);
        // The entry screen starts invisible, and the animation hook takes its opacity to 1 while
        // the receipt fades to 0.
        to->opacity = 0;
        c->addItem(to);
        if (bottomItem) {
            // The visible part of the entry screen grows from the receipt's area to the screen.
            to->clip = bottomItem->frame.translated(-to->frame.topLeft());
            maskLayer = true;
            const QRectF full(QPointF(), to->frame.size());
            c->animate(0.25, TransitionCanvas::Curve::linear(), [to, full] { to->clip = full; });
        }
    })
        .animationSet([this](TransitionCanvas *, CanvasItem *, CanvasItem *to) {
            to->opacity = 1;
            if (bottomItem)
                bottomItem->opacity = 0;
        })
        .completionSet([this](TransitionCanvas *, CanvasItem *, CanvasItem *to, bool) {
            // The clip is dropped and the receipt's opacity restored, so neither carries into
            // later transitions.
            to->clip.reset();
            maskLayer = false;
            if (bottomItem)
                bottomItem->opacity = 1;
        });
}

void NMHCPushAnimator::animateTransition(std::shared_ptr<TransitionContext> context)
{
    // A null bottomView, such as one whose widget was destroyed, leaves bottomItem null, and every
    // hook then skips the receipt.
    bottomItem = nullptr;
    if (bottomView) {
        // The home picture without the receipt, and the receipt as its own item.
        if (ViewController *home = context->viewControllerForKey(TransitionContext::From)) {
            CanvasItem *from = context->viewForKey(TransitionContext::From);
            // The home picture leaves out the receipt, which is animated as its own item on top.
            from->pixmap = TransitionContext::grabWidget(home->view(), {bottomView});
        }
        bottomItem = context->snapshotItem(bottomView);
    }
    NMBaseAnimator::animateTransition(context);
}

NMHCPopAnimator::NMHCPopAnimator()
{
    // from = entry, to = home.
    beforeAnimationSet([this](TransitionCanvas *c, CanvasItem *from, CanvasItem *to) {
        SoundEffectManager::shared().playSweapback();
        c->addItem(to);
        c->setBackgroundColor(dk_homeBackgroundColor().current());
        if (bottomItem) {
            // The receipt's real frame is saved, and the receipt starts invisible and stretched
            // over the whole canvas. The animation hook brings it back to the saved frame at full
            // opacity, so it shrinks into place.
            bottomViewFrame = bottomItem->frame;
            bottomItem->frame = QRectF(QPointF(), c->size());
            bottomItem->opacity = 0;
            c->addItem(bottomItem);
        }
        // The real entry item is moved one width off to the left. The visible shrinking is done by
        // fromView, a copy of its picture at canvas size.
        from->translateX = -from->frame.width();
        c->addItem(from);
        fromView = c->createItem(from->pixmap, QRectF(QPointF(), c->size()), QStringLiteral("entrySnapshot"));
        c->addItem(fromView);
    })
        .animationSet([this](TransitionCanvas *, CanvasItem *, CanvasItem *) {
            if (!bottomItem) {
                // Without a receipt the entry copy only fades out.
                fromView->opacity = 0;
                return;
            }
            const QRectF saved = bottomViewFrame;
            const double width = saved.width();
            // For a positive height this works out to the saved height: 375 x 300 gives 375 / 1.25
            // = 300. So the copy shrinks onto exactly the receipt's frame, and a zero height gives
            // 0.
            const double height = saved.height() > 0 ? width / (saved.width() / saved.height()) : 0;
            fromView->frame = QRectF(saved.topLeft(), QSizeF(width, height));
            fromView->opacity = 0;
            bottomItem->frame = saved;
            bottomItem->opacity = 1;
        })
        .completionSet([](TransitionCanvas *c, CanvasItem *from, CanvasItem *, bool finished) {
            c->removeItem(from);
            // The entry item is always removed, but its offset is cleared only when the transition
            // finished.
            if (finished)
                from->setIdentity();
        });
}

void NMHCPopAnimator::animateTransition(std::shared_ptr<TransitionContext> context)
{
    bottomItem = nullptr;
    if (bottomView) {
        // In a pop the home screen is the To side, so its picture is the one regrabbed.
        if (ViewController *home = context->viewControllerForKey(TransitionContext::To)) {
            CanvasItem *to = context->viewForKey(TransitionContext::To);
            to->pixmap = TransitionContext::grabWidget(home->view(), {bottomView});
        }
        bottomItem = context->snapshotItem(bottomView);
    }
    NMBaseAnimator::animateTransition(context);
}

NMHomeCalculatorToggleTransition &NMHomeCalculatorToggleTransition::shared()
{
    // The instance is created on first use and never deleted.
    static auto *instance = new NMHomeCalculatorToggleTransition;
    return *instance;
}

void NMHomeCalculatorToggleTransition::setTopView(QWidget *v)
{
    // Both animators hold the same views, so push and pop treat the same header and receipt.
    push_->setTopView(v);
    pop_->setTopView(v);
}

void NMHomeCalculatorToggleTransition::setBottomView(QWidget *v)
{
    push_->setBottomView(v);
    pop_->setBottomView(v);
}

std::shared_ptr<AnimatedTransitioning> NMHomeCalculatorToggleTransition::animationControllerForOperation(
    NavigationController *, NavigationOperation operation, ViewController *, ViewController *)
{
    if (operation == NavigationOperation::Push)
        return push_;
    if (operation == NavigationOperation::Pop)
        return pop_;
    // Operations other than push and pop get no custom animator.
    return nullptr;
}

} // namespace nm

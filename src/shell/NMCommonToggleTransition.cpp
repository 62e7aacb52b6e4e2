/*
 * Supplies the navigation and presentation animators. The push animator slides the new item in
 * from the right while the old one slides out to the left, and the pop animator mirrors it. One
 * shared NMCommonToggleTransition builds each animator on first request and hands out the same
 * instance afterwards. Push serves navigation pushes and presentations, and pop serves pops and
 * dismissals.
 */
#include "NMCommonToggleTransition.h"

namespace nm {

NMCommonPushAnimator::NMCommonPushAnimator()
{
    // Before the animation the incoming item waits one canvas width to the right.
    beforeAnimationSet([](TransitionCanvas *c, CanvasItem *from, CanvasItem *to) {
        c->addItem(to);
        c->addItem(from);
        to->translateX = c->width();
    })
        .animationSet([](TransitionCanvas *c, CanvasItem *from, CanvasItem *to) {
            // At the end state the incoming item is at its resting transform and the outgoing one
            // is a full width to the left.
            to->setIdentity();
            from->translateX = -c->width();
        })
        .completionSet([](TransitionCanvas *, CanvasItem *from, CanvasItem *, bool finished) {
            // Only a finished transition resets the outgoing item, and an interrupted one keeps
            // its offset.
            if (finished)
                from->setIdentity();
        });
}

NMCommonPopAnimator::NMCommonPopAnimator()
{
    beforeAnimationSet([](TransitionCanvas *c, CanvasItem *from, CanvasItem *to) {
        c->addItem(to);
        c->addItem(from);
        // The incoming item starts one canvas width to the left, the reverse of a push.
        to->translateX = -c->width();
    })
        .animationSet([](TransitionCanvas *c, CanvasItem *from, CanvasItem *to) {
            to->setIdentity();
            from->translateX = c->width();
        })
        .completionSet([](TransitionCanvas *, CanvasItem *from, CanvasItem *, bool finished) {
            if (finished)
                from->setIdentity();
        });
}

NMCommonToggleTransition &NMCommonToggleTransition::shared()
{
    // The instance is never deleted, so it lasts for the rest of the program.
    static NMCommonToggleTransition *instance = new NMCommonToggleTransition;
    return *instance;
}

std::shared_ptr<NMCommonPushAnimator> NMCommonToggleTransition::push()
{
    if (!push_)
        push_ = std::make_shared<NMCommonPushAnimator>();
    return push_;
}

std::shared_ptr<NMCommonPopAnimator> NMCommonToggleTransition::pop()
{
    if (!pop_)
        pop_ = std::make_shared<NMCommonPopAnimator>();
    return pop_;
}

std::shared_ptr<AnimatedTransitioning> NMCommonToggleTransition::animationControllerForOperation(
    NavigationController *, NavigationOperation operation, ViewController *, ViewController *)
{
    if (operation == NavigationOperation::Push)
        return push();
    if (operation == NavigationOperation::Pop)
        return pop();
    // Any operation other than push or pop gets no animator.
    return nullptr;
}

std::shared_ptr<AnimatedTransitioning> NMCommonToggleTransition::animationControllerForPresented(ViewController *,
                                                                                                 ViewController *,
                                                                                                 ViewController *)
{
    return push();
}

std::shared_ptr<AnimatedTransitioning> NMCommonToggleTransition::animationControllerForDismissed(ViewController *)
{
    return pop();
}

} // namespace nm

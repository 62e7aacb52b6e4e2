/*
 * Runs a screen transition as one spring animation built from three optional blocks held as
 * fields, then completes the transition context when the animation ends.
 */
#include "NMBaseAnimator.h"

namespace nm {

double NMBaseAnimator::transitionDuration(TransitionContext *) const
{
    return double(0.55f);
}

void NMBaseAnimator::animateTransition(std::shared_ptr<TransitionContext> context)
{
    // The context is held weakly, so transitionContext() returns it only while the transition
    // system still owns it.
    context_ = context;
    TransitionCanvas *container = context->containerView();
    CanvasItem *from = context->viewForKey(TransitionContext::From);
    CanvasItem *to = context->viewForKey(TransitionContext::To);
    if (beforeAnimation)
        beforeAnimation(container, from, to);
    // The closures hold a shared reference, keeping the animator alive until completion runs; the
    // animator must therefore already be owned by a shared_ptr.
    auto self = shared_from_this();
    container->animate(
        transitionDuration(context.get()), TransitionCanvas::Curve::spring(kDamping, kVelocity),
        [self, container, from, to] {
            if (self->animation)
                self->animation(container, from, to);
        },
        [self, context, container, from, to](bool finished) {
            if (self->completion)
                self->completion(container, from, to, finished);
            // Passes true unless the transition was cancelled, whatever finished says.
            context->completeTransition(!context->transitionWasCancelled());
        });
}

} // namespace nm

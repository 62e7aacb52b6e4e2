/*
 * animateTransition keeps the context only as a weak pointer. It copies the context's views,
 * controllers and container into the public fields, then calls the virtual transitionAnimation, so
 * subclasses read those fields.
 */
#include "NMTransitionAnimator.h"

namespace nm {

void NMTransitionAnimator::animateTransition(std::shared_ptr<TransitionContext> context)
{
    context_ = context;
    fromView = context->viewForKey(TransitionContext::From);
    toView = context->viewForKey(TransitionContext::To);
    fromViewController = context->viewControllerForKey(TransitionContext::From);
    toViewController = context->viewControllerForKey(TransitionContext::To);
    containerView = context->containerView();
    transitionAnimation();
}

void NMTransitionAnimator::transitionAnimation()
{
    throw std::logic_error("TransitionAnimator Error.: You should overwrite this method in subclass.");
}

bool NMTransitionAnimator::completeTransition()
{
    // If the context has already been released, nothing is completed and the result is false.
    auto context = context_.lock();
    if (!context)
        return false;
    const bool done = !context->transitionWasCancelled();
    context->completeTransition(done);
    return done;
}

} // namespace nm

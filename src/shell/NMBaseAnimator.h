#pragma once
// An animator made of three blocks run as one spring animation (0.55 s, damping 1.3, initial
// velocity 0.3): before(container, from, to), animation(container, from, to) whose changes are
// animated, completion(container, from, to, finished); then the transition completes unless
// it was cancelled. from and to are the canvas items standing for the two screens; the
// controllers come from transitionContext().

#include "TransitionContext.h"

#include <functional>
#include <memory>

namespace nm {

class NMBaseAnimator : public AnimatedTransitioning, public std::enable_shared_from_this<NMBaseAnimator> {
public:
    using Block = std::function<void(TransitionCanvas *, CanvasItem *from, CanvasItem *to)>;
    using CompletionBlock = std::function<void(TransitionCanvas *, CanvasItem *from, CanvasItem *to, bool finished)>;

    Block beforeAnimation;
    Block animation;
    CompletionBlock completion;

    // Chaining setters: each stores its block and returns the animator.
    NMBaseAnimator &beforeAnimationSet(Block block) { beforeAnimation = std::move(block); return *this; }
    NMBaseAnimator &animationSet(Block block) { animation = std::move(block); return *this; }
    NMBaseAnimator &completionSet(CompletionBlock block) { completion = std::move(block); return *this; }

    std::shared_ptr<TransitionContext> transitionContext() const { return context_.lock(); }

    double transitionDuration(TransitionContext *context) const override;
    void animateTransition(std::shared_ptr<TransitionContext> context) override;

    static constexpr double kDamping = 1.3;
    static constexpr double kVelocity = 0.3;

private:
    std::weak_ptr<TransitionContext> context_;
};

} // namespace nm

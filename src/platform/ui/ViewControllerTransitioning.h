#pragma once
// The roles of a custom screen transition:
//   AnimatedTransitioning      animates one transition on the context's canvas
//   InteractiveTransitioning   drives a transition from a gesture instead
//   TransitioningDelegate      hands out the animators of a presented screen
//   NavigationControllerDelegate  hands out the animators of pushes and pops
// None of them owns the others; whoever sets a delegate keeps it alive.

#include <memory>

namespace nm {

class TransitionContext;
class ViewController;
class NavigationController;

class AnimatedTransitioning {
public:
    virtual ~AnimatedTransitioning() = default;
    virtual double transitionDuration(TransitionContext *context) const = 0;
    virtual void animateTransition(std::shared_ptr<TransitionContext> context) = 0;
};

class InteractiveTransitioning {
public:
    virtual ~InteractiveTransitioning() = default;
    virtual void startInteractiveTransition(std::shared_ptr<TransitionContext> context) = 0;
};

class TransitioningDelegate {
public:
    virtual ~TransitioningDelegate() = default;
    virtual std::shared_ptr<AnimatedTransitioning> animationControllerForPresented(
        ViewController * /*presented*/, ViewController * /*presenting*/, ViewController * /*source*/)
    {
        return nullptr;
    }
    virtual std::shared_ptr<AnimatedTransitioning> animationControllerForDismissed(ViewController * /*dismissed*/)
    {
        return nullptr;
    }
    virtual std::shared_ptr<InteractiveTransitioning> interactionControllerForDismissal(
        AnimatedTransitioning * /*animator*/)
    {
        return nullptr;
    }
};

enum class NavigationOperation { None = 0, Push = 1, Pop = 2 };

class NavigationControllerDelegate {
public:
    virtual ~NavigationControllerDelegate() = default;
    virtual std::shared_ptr<AnimatedTransitioning> animationControllerForOperation(
        NavigationController * /*nav*/, NavigationOperation /*operation*/, ViewController * /*from*/,
        ViewController * /*to*/)
    {
        return nullptr;
    }
};

} // namespace nm

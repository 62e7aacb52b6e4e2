/*
 * Drives the long-press states from touch callbacks and a one-shot timer on AnimationManager's
 * clock. touchBegan starts the timer, and its firing moves Possible to Began. Moving too far,
 * ending, cancelling and reset all cancel it. The timer id in timer_ is cleared when the timer
 * fires and on end, cancel and reset.
 */
#include "LongPressGestureRecognizer.h"

#include "AnimationManager.h"

namespace nm {

LongPressGestureRecognizer::LongPressGestureRecognizer(QWidget *view) : StationaryGestureRecognizer(view) {}

void LongPressGestureRecognizer::touchBegan(const QPointF &global, double)
{
    markStart(global);
    // A timer from an earlier touch is cancelled before a new one starts.
    AnimationManager::shared().cancel(timer_);
    timer_ = AnimationManager::shared().after(this, duration_, [this] {
        timer_ = 0;
        // The state and touch count are checked again because the touch may have failed or lifted
        // before the timer fired.
        if (state() == State::Possible && numberOfTouches() > 0)
            transition(State::Began);
    });
}

void LongPressGestureRecognizer::touchMoved(const QPointF &global, double)
{
    if (state() == State::Possible) {
        if (movedTooFar(global)) {
            AnimationManager::shared().cancel(timer_);
            transition(State::Failed);
        }
    } else if (isActive()) {
        // Once the press has begun, moves of any size report Changed.
        transition(State::Changed);
    }
}

void LongPressGestureRecognizer::touchEnded(const QPointF &, double)
{
    AnimationManager::shared().cancel(timer_);
    timer_ = 0;
    // Releasing before the timer fired means the press never began, so it fails.
    transition(isActive() ? State::Ended : State::Failed);
}

void LongPressGestureRecognizer::touchCancelled()
{
    AnimationManager::shared().cancel(timer_);
    timer_ = 0;
    GestureRecognizer::touchCancelled();
}

void LongPressGestureRecognizer::reset()
{
    AnimationManager::shared().cancel(timer_);
    timer_ = 0;
}

} // namespace nm

/*
 * Counts releases toward the required number of taps and drives the recogniser's state. A release
 * that reaches the count ends the gesture, and movement past the allowed distance fails it. Each
 * earlier release arms a timer that fails the gesture if no further tap follows within 0.35 s.
 */
#include "TapGestureRecognizer.h"

#include "AnimationManager.h"

namespace nm {

namespace {
constexpr double kTapInterval = 0.35;
}

TapGestureRecognizer::TapGestureRecognizer(QWidget *view) : StationaryGestureRecognizer(view)
{
    setDiscrete(true);
}

void TapGestureRecognizer::touchBegan(const QPointF &global, double time)
{
    // A press more than 0.35 s after the last release starts the count over instead of continuing
    // a multi-tap.
    if (count_ > 0 && time - lastRelease_ > kTapInterval)
        count_ = 0;
    markStart(global);
}

void TapGestureRecognizer::touchMoved(const QPointF &global, double)
{
    if (movedTooFar(global)) {
        count_ = 0;
        transition(State::Failed);
    }
}

void TapGestureRecognizer::touchEnded(const QPointF &, double time)
{
    ++count_;
    if (count_ >= taps_) {
        count_ = 0;
        transition(State::Ended);
        return;
    }
    lastRelease_ = time;
    const int expected = count_;
    // The timer fails only if no tap has landed since (count unchanged), the state is still
    // Possible and no touch is down. For example, a double tap released once at 1.0 s fails at
    // 1.35 s.
    AnimationManager::shared().after(this, kTapInterval, [this, expected] {
        if (count_ == expected && state() == State::Possible && numberOfTouches() == 0) {
            count_ = 0;
            transition(State::Failed);
        }
    });
}

void TapGestureRecognizer::reset()
{
    if (state() != State::Possible)
        count_ = 0;
}

} // namespace nm

/*
 * Moves a value along SpringMotion's closed-form spring from its from value toward its to value.
 * It ends once both the offset and the speed fall under thresholds scaled by the distance.
 */
#include "EngineSpringAnimation.h"

#include <algorithm>
#include <cmath>

namespace nm {

EngineSpringAnimation::EngineSpringAnimation(double from, double to, double bounciness, double speed)
    : bounciness_(std::clamp(bounciness, 0.0, 20.0)), speed_(std::clamp(speed, 0.0, 20.0))
{
    setFromValue(from);
    setToValue(to);
}

SpringMotion EngineSpringAnimation::motion() const
{
    return SpringMotion::engine(bounciness_, speed_);
}

double EngineSpringAnimation::tension() const
{
    const double w0 = motion().omega();
    return w0 * w0;
}

double EngineSpringAnimation::friction() const
{
    // friction = 2 × damping × omega, and tension is omega squared.
    return 2.0 * motion().damping() * motion().omega();
}

void EngineSpringAnimation::restart()
{
    velocity_ = initialVelocity_;
}

double EngineSpringAnimation::valueAt(double t, bool &done)
{
    double x = 0, v = 0;
    // The spring is solved as an offset from the target, starting at from_ - to_ with the initial
    // velocity.
    motion().state(std::max(t, 0.0), from_ - to_, initialVelocity_, x, v);
    velocity_ = v;
    const double span = std::max(1.0, std::abs(to_ - from_));
    // The thresholds scale with the span, which is at least 1. Over 200 units the spring rests
    // within 0.2 of the target at under 2 units per second. t > 0 keeps the first frame from
    // ending it.
    if (t > 0 && std::abs(x) <= restDistance_ * span && std::abs(v) <= restSpeed_ * span * 10) {
        velocity_ = 0;
        done = true;
        return to_;
    }
    return to_ + x;
}

} // namespace nm

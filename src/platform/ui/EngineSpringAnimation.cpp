#include "EngineSpringAnimation.h"

#include <algorithm>
#include <cmath>

namespace nm {

namespace {
constexpr double kStep = 1.0 / 240.0;
}

EngineSpringAnimation::EngineSpringAnimation(double from, double to, double bounciness, double speed)
    : bounciness_(std::clamp(bounciness, 0.0, 20.0)), speed_(std::clamp(speed, 0.0, 20.0))
{
    setFromValue(from);
    setToValue(to);
    position_ = from;
}

double EngineSpringAnimation::tension() const
{
    const double w0 = 6.0 + 1.2 * speed_;
    return w0 * w0;
}

double EngineSpringAnimation::friction() const
{
    const double zeta = std::clamp(1.0 - 0.9 * (bounciness_ / 20.0), 0.1, 1.0);
    return 2.0 * zeta * std::sqrt(tension());
}

void EngineSpringAnimation::restart()
{
    position_ = from_;
    velocity_ = initialVelocity_;
    time_ = 0;
}

double EngineSpringAnimation::valueAt(double t, bool &done)
{
    if (t < time_)
        restart();
    if (time_ == 0 && t == 0)
        position_ = from_;
    const double k = tension(), c = friction();
    const double span = std::max(1.0, std::abs(to_ - from_));
    while (time_ + kStep <= t + 1e-12) {
        // Semi-implicit Euler at a fixed step.
        const double a = -k * (position_ - to_) - c * velocity_;
        velocity_ += a * kStep;
        position_ += velocity_ * kStep;
        time_ += kStep;
        if (std::abs(position_ - to_) <= restDistance_ * span && std::abs(velocity_) <= restSpeed_ * span * 10) {
            position_ = to_;
            velocity_ = 0;
            done = true;
            return to_;
        }
    }
    return position_;
}

} // namespace nm

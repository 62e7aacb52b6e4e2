#pragma once
// A damped spring with a fixed duration, like a view spring animation: damping ratio
// (1 = no overshoot, smaller bounces, above 1 slower to arrive) and initial velocity in
// distances per second (1 = the whole distance in one second). The spring (SpringMotion) is
// tuned to settle within the duration and its curve is scaled to land on toValue exactly at the
// duration, so the last frame moves no more than the ones before it.

#include "Animation.h"
#include "SpringMotion.h"

namespace nm {

class SpringAnimation : public Animation {
public:
    SpringAnimation(double from, double to, double duration, double damping, double velocity);
    static std::shared_ptr<SpringAnimation> make(double from, double to, double duration,
                                                 double damping = 1.0, double velocity = 0.0)
    {
        return std::make_shared<SpringAnimation>(from, to, duration, damping, velocity);
    }

    double duration() const override { return duration_; }
    double damping() const { return damping_; }
    double initialVelocity() const { return velocity_; }
    // Normalised progress (0 at start, 1 at rest) at time t; may overshoot 1.
    static double springProgress(double t, double duration, double damping, double velocity);

protected:
    double valueAt(double t, bool &done) override;

private:
    double duration_;
    double damping_;
    double velocity_;
    SpringMotion motion_;
};

} // namespace nm

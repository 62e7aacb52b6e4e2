/*
 * SpringAnimation maps time to a value between from and to along a SpringMotion curve tuned once
 * at construction.
 */
#include "SpringAnimation.h"

#include "SpringMotion.h"


namespace nm {

SpringAnimation::SpringAnimation(double from, double to, double duration, double damping, double velocity)
    : duration_(duration), damping_(damping), velocity_(velocity),
      motion_(SpringMotion::settling(duration, damping, velocity))
{
    setFromValue(from);
    setToValue(to);
}

double SpringAnimation::springProgress(double t, double duration, double damping, double velocity)
{
    return SpringMotion::settling(duration, damping, velocity).progressWithin(t, duration);
}

double SpringAnimation::valueAt(double t, bool &done)
{
    // At or past the duration it returns to exactly and reports done.
    if (t >= duration_) {
        done = true;
        return to_;
    }
    // Progress may pass 1, so the value can overshoot beyond to.
    return from_ + (to_ - from_) * motion_.progressWithin(t, duration_);
}

} // namespace nm

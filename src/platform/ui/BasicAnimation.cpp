/*
 * Computes a BasicAnimation's value for elapsed time t by easing linearly from its from value to
 * its to value through the timing curve.
 */
#include "BasicAnimation.h"

#include <algorithm>

namespace nm {

BasicAnimation::BasicAnimation(double from, double to, double duration, TimingCurve curve)
    : duration_(duration), curve_(curve)
{
    setFromValue(from);
    setToValue(to);
}

double BasicAnimation::valueAt(double t, bool &done)
{
    // A zero or negative duration ends on the first frame. Past the end, the exact target is
    // returned rather than an eased value.
    if (duration_ <= 0 || t >= duration_) {
        done = true;
        return to_;
    }
    // For example, from 0 to 10 over 2 seconds at t=1 passes the curve 0.5 and scales its result
    // by 10.
    return from_ + (to_ - from_) * applyTimingCurve(curve_, std::clamp(t / duration_, 0.0, 1.0));
}

} // namespace nm

#include "SpringAnimation.h"

#include <algorithm>
#include <cmath>

namespace nm {

SpringAnimation::SpringAnimation(double from, double to, double duration, double damping, double velocity)
    : duration_(duration), damping_(damping), velocity_(velocity)
{
    setFromValue(from);
    setToValue(to);
}

double SpringAnimation::springProgress(double t, double duration, double damping, double velocity)
{
    if (duration <= 0 || t >= duration)
        return 1;
    if (t <= 0)
        return 0;
    const double zeta = std::max(damping, 0.01);
    // Tune the natural frequency so that the slowest decay fades to e^-8 by the duration.
    const double k = 8.0;
    const double slow = zeta < 1 ? std::max(zeta, 0.25) : zeta - std::sqrt(zeta * zeta - 1);
    const double w0 = k / (duration * slow);
    const double v = velocity;
    double y; // remaining displacement, 1 at the start
    if (zeta < 1) {
        const double wd = w0 * std::sqrt(1 - zeta * zeta);
        y = std::exp(-zeta * w0 * t) * (std::cos(wd * t) + ((zeta * w0 - v) / wd) * std::sin(wd * t));
    } else if (zeta == 1) {
        y = (1 + (w0 - v) * t) * std::exp(-w0 * t);
    } else {
        const double s = std::sqrt(zeta * zeta - 1);
        const double r1 = -w0 * (zeta - s), r2 = -w0 * (zeta + s);
        const double a = (-v - r2) / (r1 - r2);
        y = a * std::exp(r1 * t) + (1 - a) * std::exp(r2 * t);
    }
    return 1 - y;
}

double SpringAnimation::valueAt(double t, bool &done)
{
    if (t >= duration_) {
        done = true;
        return to_;
    }
    return from_ + (to_ - from_) * springProgress(t, duration_, damping_, velocity_);
}

} // namespace nm

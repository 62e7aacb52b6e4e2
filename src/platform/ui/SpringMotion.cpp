#include "SpringMotion.h"

#include <algorithm>
#include <cmath>

namespace nm {

SpringMotion SpringMotion::settling(double duration, double damping, double velocity)
{
    const double zeta = std::max(damping, 0.01);
    // The slowest part of the motion decays as e^(-slow * omega * t): the lighter root when
    // overdamped, the envelope otherwise (very light damping is tuned as 0.25 so that the
    // spring does not ring at absurd frequencies).
    const double slow = zeta < 1 ? std::max(zeta, 0.25) : zeta - std::sqrt(zeta * zeta - 1);
    constexpr double kDecay = 8.0;
    SpringMotion s(kDecay / (std::max(duration, 1e-6) * slow), zeta);
    s.velocity_ = velocity;
    return s;
}

SpringMotion SpringMotion::engine(double bounciness, double speed)
{
    bounciness = std::clamp(bounciness, 0.0, 20.0);
    speed = std::clamp(speed, 0.0, 20.0);
    return SpringMotion(6.0 + 1.2 * speed, std::clamp(1.0 - 0.9 * (bounciness / 20.0), 0.1, 1.0));
}

void SpringMotion::state(double t, double x0, double v0, double &x, double &v) const
{
    const double w = omega_, z = damping_;
    if (std::abs(z - 1) < 1e-9) {
        const double e = std::exp(-w * t);
        const double b = v0 + w * x0;
        x = (x0 + b * t) * e;
        v = (b - w * (x0 + b * t)) * e;
    } else if (z < 1) {
        const double wd = w * std::sqrt(1 - z * z);
        const double e = std::exp(-z * w * t);
        const double b = (v0 + z * w * x0) / wd;
        const double c = std::cos(wd * t), s = std::sin(wd * t);
        x = e * (x0 * c + b * s);
        v = e * ((b * wd - z * w * x0) * c - (x0 * wd + z * w * b) * s);
    } else {
        const double root = std::sqrt(z * z - 1);
        const double r1 = -w * (z - root), r2 = -w * (z + root);
        const double c1 = (v0 - r2 * x0) / (r1 - r2), c2 = x0 - c1;
        const double e1 = std::exp(r1 * t), e2 = std::exp(r2 * t);
        x = c1 * e1 + c2 * e2;
        v = c1 * r1 * e1 + c2 * r2 * e2;
    }
}

double SpringMotion::progress(double t) const
{
    if (t <= 0)
        return 0;
    double x = 0, v = 0;
    state(t, 1, -velocity_, x, v);
    return 1 - x;
}

double SpringMotion::progressWithin(double t, double duration) const
{
    if (duration <= 0 || t >= duration)
        return 1;
    if (t <= 0)
        return 0;
    // What is left at the end is spread over the whole curve instead of being jumped.
    const double end = progress(duration);
    return std::abs(end) > 1e-9 ? progress(t) / end : progress(t);
}

} // namespace nm

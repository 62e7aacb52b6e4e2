/*
 * Evaluates cubic bezier easing curves. The curve parameter s with x(s) equal to the given
 * progress is solved numerically, and y(s) is returned. applyTimingCurve maps each named curve to
 * its control points.
 */
#include "TimingCurve.h"

#include <algorithm>
#include <cmath>

namespace nm {

double cubicBezier(double x1, double y1, double x2, double y2, double t)
{
    if (t <= 0)
        return 0;
    if (t >= 1)
        return 1;
    auto bez = [](double a, double b, double s) {
        const double u = 1 - s;
        return 3 * u * u * s * a + 3 * u * s * s * b + s * s * s;
    };
    auto dbez = [](double a, double b, double s) {
        const double u = 1 - s;
        return 3 * u * u * a + 6 * u * s * (b - a) + 3 * s * s * (1 - b);
    };
    // Solve x(s) = t: Newton, then bisection when it stalls.
    double s = t;
    // Newton from s = t needs few steps on the usual monotonic curves. A near-flat x'(s) stops it
    // to avoid dividing by almost zero.
    for (int i = 0; i < 8; ++i) {
        const double x = bez(x1, x2, s) - t;
        if (std::abs(x) < 1e-7)
            return bez(y1, y2, s);
        const double d = dbez(x1, x2, s);
        if (std::abs(d) < 1e-6)
            break;
        s = std::clamp(s - x / d, 0.0, 1.0);
    }
    // If Newton does not converge, bisection restarts over 0..1; 40 halvings narrow s far below
    // the 1e-7 tolerance when x rises monotonically.
    double lo = 0, hi = 1;
    s = t;
    for (int i = 0; i < 40; ++i) {
        const double x = bez(x1, x2, s);
        if (std::abs(x - t) < 1e-7)
            break;
        (x < t ? lo : hi) = s;
        s = (lo + hi) / 2;
    }
    return bez(y1, y2, s);
}

double applyTimingCurve(TimingCurve curve, double t)
{
    // Out-of-range input is clamped, so t = 1.5 gives 1.
    t = std::clamp(t, 0.0, 1.0);
    switch (curve) {
    case TimingCurve::Linear:
        return t;
    case TimingCurve::EaseIn:
        return cubicBezier(0.42, 0, 1, 1, t);
    case TimingCurve::EaseOut:
        return cubicBezier(0, 0, 0.58, 1, t);
    case TimingCurve::EaseInEaseOut:
        return cubicBezier(0.42, 0, 0.58, 1, t);
    case TimingCurve::Default:
        return cubicBezier(0.25, 0.1, 0.25, 1, t);
    }
    // Reached only for a value outside the enum.
    return t;
}

} // namespace nm

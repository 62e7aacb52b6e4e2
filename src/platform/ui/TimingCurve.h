#pragma once
// Timing curves of tweens: map linear progress 0..1 to eased progress.

namespace nm {

enum class TimingCurve {
    Linear,
    EaseIn,        // cubic bezier (0.42, 0, 1, 1)
    EaseOut,       // (0, 0, 0.58, 1)
    EaseInEaseOut, // (0.42, 0, 0.58, 1)
    Default,       // (0.25, 0.1, 0.25, 1)
};

double applyTimingCurve(TimingCurve curve, double t);
// A cubic bezier from (0,0) to (1,1) with control points (x1,y1), (x2,y2), evaluated at x = t.
double cubicBezier(double x1, double y1, double x2, double y2, double t);

} // namespace nm

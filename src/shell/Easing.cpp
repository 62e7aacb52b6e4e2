/*
 * Builds keyframe lists by sampling an easing function at evenly spaced times and blending between
 * two endpoints, and supplies two closed-form curves.
 */
#include "Easing.h"

#include <cmath>

namespace nm {

namespace {
template <typename T, typename Mix>
QList<T> frames(const Easing::Function &func, int n, Mix mix)
{
    QList<T> out;
    // Returns an empty list for a non-positive count or an empty function; a count of 1 samples
    // only t = 0.
    if (n <= 0 || !func)
        return out;
    out.reserve(n);
    float t = 0.0f;
    const float dt = n > 1 ? 1.0f / float(n - 1) : 0.0f;
    for (int i = 0; i < n; ++i) {
        out.append(mix(double(func(t))));
        // t accumulates in float: with n = 5 it runs 0, 0.25, 0.5, 0.75, 1, while other counts may
        // end a hair off 1.
        t += dt;
    }
    return out;
}
} // namespace

QList<double> Easing::calculateFrameFromValue(double from, double to, const Function &func,
                                              int frameCount)
{
    return frames<double>(func, frameCount, [&](double f) { return from + f * (to - from); });
}

QList<QPointF> Easing::calculateFrameFromPoint(QPointF from, QPointF to, const Function &func,
                                               int frameCount)
{
    return frames<QPointF>(func, frameCount, [&](double f) { return from + f * (to - from); });
}

QList<QSizeF> Easing::calculateFrameFromSize(QSizeF from, QSizeF to, const Function &func,
                                             int frameCount)
{
    return frames<QSizeF>(func, frameCount, [&](double f) {
        return QSizeF(from.width() + f * (to.width() - from.width()),
                      from.height() + f * (to.height() - from.height()));
    });
}

float Easing::exponentialEaseIn(float t)
{
    // t = 0 returns exactly 0 instead of 2^-10; t = 1 gives 1.
    return t == 0.0f ? t : std::pow(2.0f, 10.0f * (t - 1.0f));
}

float Easing::quinticEaseOut(float t)
{
    // t = 0 gives -1 + 1 = 0 and t = 1 gives 1, with the steepest change near the start.
    const float f = t - 1.0f;
    return f * f * f * f * f + 1.0f;
}

} // namespace nm

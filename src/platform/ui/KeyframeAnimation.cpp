/*
 * Gives Animation an interpolated value: linear between keyframes spread evenly from the first
 * keyframe at time 0 to the last at duration. The constructor makes the first and last keyframes
 * the from and to values.
 */
#include "KeyframeAnimation.h"

#include <algorithm>
#include <cmath>

namespace nm {

KeyframeAnimation::KeyframeAnimation(std::vector<double> values, double duration)
    : values_(std::move(values)), duration_(duration)
{
    if (!values_.empty()) {
        setFromValue(values_.front());
        setToValue(values_.back());
    }
}

double KeyframeAnimation::valueAt(double t, bool &done)
{
    if (values_.empty()) {
        done = true;
        return from_;
    }
    const size_t n = values_.size();
    // One keyframe, no positive duration, or time at or past the end: the value is the last
    // keyframe, except before the end with no positive duration, where it is the first and the
    // animation is not done.
    if (n == 1 || duration_ <= 0 || t >= duration_) {
        done = t >= duration_;
        return n == 1 || t >= duration_ ? values_.back() : values_.front();
    }
    // Example: three keyframes, duration 2, t = 1.5. pos = 0.75 * 2 = 1.5, so i = 1, f = 0.5, and
    // the value is halfway between keyframes 1 and 2.
    const double pos = std::clamp(t / duration_, 0.0, 1.0) * double(n - 1);
    // Capping at n - 2 keeps i + 1 in range when pos is exactly n - 1.
    const size_t i = std::min(size_t(std::floor(pos)), n - 2);
    const double f = pos - double(i);
    return values_[i] + (values_[i + 1] - values_[i]) * f;
}

} // namespace nm

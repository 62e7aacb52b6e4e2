/*
 * Builds keyframe value lists for four curves (linear, out-and-back, ease-out and damped spring)
 * and wraps them in keyframe animations. makeValues samples a curve at N = keyframeCount(duration)
 * evenly spaced times, passing the endpoints and each result through float precision. keyframes
 * sets the key path and makes the animation hold its last value. Each create method pairs one
 * value generator with keyframes; createSpringAnima scales its damping and velocity first. The
 * single instance lives in a function-local static.
 */
#include "NMSpringLayerAnimation.h"

#include <cmath>

NMSpringLayerAnimation &NMSpringLayerAnimation::sharedAnimManager()
{
    static NMSpringLayerAnimation instance;
    return instance;
}

// 0.35 * 60 can come out as 20.999…; the small epsilon lifts it to 21. A zero or negative duration
// gives 0 keyframes and so an empty value list.
int NMSpringLayerAnimation::keyframeCount(double duration)
{
    // Whole part of duration x 60, tolerant of 0.35 * 60 landing just under 21.
    return duration > 0 ? int(std::floor(duration * 60 + 1e-9)) : 0;
}

namespace {

template <typename F> std::vector<double> makeValues(double from, double to, double duration, F curve)
{
    const int n = NMSpringLayerAnimation::keyframeCount(duration);
    // The endpoints are narrowed to float first, so every keyframe carries float precision.
    const float f = float(from), g = float(to);
    std::vector<double> values;
    values.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        // t runs from 0 to (n-1)/n and never reaches 1. For n = 4: t = 0, 0.25, 0.5, 0.75, and
        // linear 0→1 gives 0, 0.25, 0.5, 0.75.
        const double t = double(i) / n;
        values.push_back(double(float(curve(double(f), double(g), t))));
    }
    return values;
}

std::shared_ptr<nm::KeyframeAnimation> keyframes(const QString &keyPath, std::vector<double> values, double duration)
{
    auto a = nm::KeyframeAnimation::make(std::move(values), duration);
    a->setKeyPath(keyPath);
    a->setFillsForwards(true);
    return a;
}

} // namespace

std::vector<double> NMSpringLayerAnimation::basicAnimationValues(double fromValue, double toValue, double duration)
{
    return makeValues(fromValue, toValue, duration, [](double f, double g, double t) { return f + (g - f) * t; });
}

std::vector<double> NMSpringLayerAnimation::curveAnimationValues(double fromValue, double toValue, double duration)
{
    // 4t(1-t) reaches `to` at t = 0.5 and heads back to `from`; from 1 to 1.2, t = 0.5 gives 1.2.
    return makeValues(fromValue, toValue, duration,
                      [](double f, double g, double t) { return f + (g - f) * 4 * t * (1 - t); });
}

std::vector<double> NMSpringLayerAnimation::halfCurveAnimationValues(double fromValue, double toValue, double duration)
{
    // t(2-t) eases out: at t = 0.5 the value is 0.75 of the way from `from` to `to`.
    return makeValues(fromValue, toValue, duration,
                      [](double f, double g, double t) { return f + (g - f) * t * (2 - t); });
}

std::vector<double> NMSpringLayerAnimation::springAnimationValues(double fromValue, double toValue,
                                                                  double usingSpringWithDamping,
                                                                  double initialSpringVelocity, double duration)
{
    const double a = usingSpringWithDamping, b = initialSpringVelocity;
    return makeValues(fromValue, toValue, duration, [a, b](double f, double g, double t) {
        // At t = 0 both factors are 1, giving f; a sets how fast the swing toward g dies out and b
        // how often it crosses g.
        return g - (g - f) * std::exp(-a * t) * std::cos(b * t);
    });
}

std::shared_ptr<nm::KeyframeAnimation> NMSpringLayerAnimation::createBasicAnima(const QString &keyPath, double duration,
                                                                                double fromValue, double toValue)
{
    return keyframes(keyPath, basicAnimationValues(fromValue, toValue, duration), duration);
}

std::shared_ptr<nm::KeyframeAnimation> NMSpringLayerAnimation::createCurveAnima(const QString &keyPath, double duration,
                                                                                double fromValue, double toValue)
{
    return keyframes(keyPath, curveAnimationValues(fromValue, toValue, duration), duration);
}

std::shared_ptr<nm::KeyframeAnimation> NMSpringLayerAnimation::createHalfCurveAnima(const QString &keyPath,
                                                                                    double duration, double fromValue,
                                                                                    double toValue)
{
    return keyframes(keyPath, halfCurveAnimationValues(fromValue, toValue, duration), duration);
}

std::shared_ptr<nm::KeyframeAnimation> NMSpringLayerAnimation::createSpringAnima(const QString &keyPath,
                                                                                 double duration,
                                                                                 double usingSpringWithDamping,
                                                                                 double initialSpringVelocity,
                                                                                 double fromValue, double toValue)
{
    // For damping 0.3 and velocity 1: a = 3, b ≈ 7.885; at t = 0.5, e^-1.5 ≈ 0.223 and cos(3.94) ≈
    // -0.70, so from 0.85 to 1 the value is about 1.023, past the target.
    return keyframes(keyPath,
                     springAnimationValues(fromValue, toValue, usingSpringWithDamping * 10,
                                           initialSpringVelocity * 7.8853973432963045, duration),
                     duration);
}

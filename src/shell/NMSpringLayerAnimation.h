#pragma once
// Keyframe values behind the app's pops and pulses: linear, out-and-back, ease-out and a
// damped spring, one keyframe per frame at 60 frames a second (N = whole part of
// duration x 60, keyframe i at t = i / N). The makers return keyframe animations that keep
// their last value; add them to the AnimationManager under the key path:
//
//   auto a = NMSpringLayerAnimation::sharedAnimManager().createSpringAnima(
//       "transform.scale", 0.25, 0.3, 1, 0.85, 1);
//   AnimationManager::shared().add(view, a->keyPath(), a);

#include "KeyframeAnimation.h"

#include <QString>
#include <memory>
#include <vector>

class NMSpringLayerAnimation {
public:
    static NMSpringLayerAnimation &sharedAnimManager();

    std::shared_ptr<nm::KeyframeAnimation> createBasicAnima(const QString &keyPath, double duration, double fromValue,
                                                            double toValue);
    std::shared_ptr<nm::KeyframeAnimation> createCurveAnima(const QString &keyPath, double duration, double fromValue,
                                                            double toValue);
    std::shared_ptr<nm::KeyframeAnimation> createHalfCurveAnima(const QString &keyPath, double duration,
                                                                double fromValue, double toValue);
    // Multiplies damping by 10 and velocity by 7.8853973432963045 before making the values.
    std::shared_ptr<nm::KeyframeAnimation> createSpringAnima(const QString &keyPath, double duration,
                                                             double usingSpringWithDamping,
                                                             double initialSpringVelocity, double fromValue,
                                                             double toValue);

    std::vector<double> basicAnimationValues(double fromValue, double toValue, double duration);
    std::vector<double> curveAnimationValues(double fromValue, double toValue, double duration);
    std::vector<double> halfCurveAnimationValues(double fromValue, double toValue, double duration);
    // g - (g - f) * e^(-a t) * cos(b t), with a and b as given.
    std::vector<double> springAnimationValues(double fromValue, double toValue, double usingSpringWithDamping,
                                              double initialSpringVelocity, double duration);

    static int keyframeCount(double duration);

private:
    NMSpringLayerAnimation() = default;
};

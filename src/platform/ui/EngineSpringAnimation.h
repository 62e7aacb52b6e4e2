#pragma once
// The animation engine's spring: no fixed duration; it runs until it rests on toValue.
// Bounciness 0..20 (default 4; more bounces more) and speed 0..20 (default 12; faster
// settles sooner); an initial velocity in value units per second. It moves on SpringMotion's
// closed form, so a stepped clock gives the same values as real time.

#include "Animation.h"
#include "SpringMotion.h"

namespace nm {

class EngineSpringAnimation : public Animation {
public:
    EngineSpringAnimation(double from, double to, double bounciness = 4, double speed = 12);
    static std::shared_ptr<EngineSpringAnimation> make(double from, double to, double bounciness = 4,
                                                       double speed = 12)
    {
        return std::make_shared<EngineSpringAnimation>(from, to, bounciness, speed);
    }

    double duration() const override { return 0; }
    double bounciness() const { return bounciness_; }
    double speed() const { return speed_; }
    void setVelocity(double unitsPerSecond) { velocity_ = initialVelocity_ = unitsPerSecond; }
    double velocity() const { return velocity_; }
    // Below these the spring is at rest (value distance and speed).
    void setRestThresholds(double distance, double speed) { restDistance_ = distance; restSpeed_ = speed; }

    // Spring constants derived from bounciness and speed (per unit mass).
    double tension() const;
    double friction() const;
    SpringMotion motion() const;

protected:
    double valueAt(double t, bool &done) override;
    void restart() override;

private:
    double bounciness_;
    double speed_;
    double initialVelocity_ = 0;
    double velocity_ = 0;
    double restDistance_ = 0.001;
    double restSpeed_ = 0.001;
};

} // namespace nm

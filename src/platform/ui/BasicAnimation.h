/*
 * Declares BasicAnimation, an Animation whose frame value comes only from valueAt. The base class
 * keeps the from and to values set in the constructor, and this class adds the duration in seconds
 * and the curve. make returns the shared_ptr form that the animation manager's add takes.
 */
#pragma once
// A tween: fromValue to toValue over a duration along a timing curve.

#include "Animation.h"
#include "TimingCurve.h"

namespace nm {

class BasicAnimation : public Animation {
public:
    BasicAnimation(double from, double to, double duration, TimingCurve curve = TimingCurve::Default);
    static std::shared_ptr<BasicAnimation> make(double from, double to, double duration,
                                                TimingCurve curve = TimingCurve::Default)
    {
        return std::make_shared<BasicAnimation>(from, to, duration, curve);
    }

    double duration() const override { return duration_; }
    // valueAt reads duration_ on every frame, so changing it while running moves the current
    // fraction at once.
    void setDuration(double seconds) { duration_ = seconds; }
    TimingCurve curve() const { return curve_; }
    void setCurve(TimingCurve curve) { curve_ = curve; }

protected:
    double valueAt(double t, bool &done) override;

private:
    double duration_;
    TimingCurve curve_;
};

} // namespace nm

#pragma once
// Base of every animation run by the AnimationManager. An animation produces one number
// (value()) from fromValue to toValue over time; widgets read value() while painting or get it
// through the update handler. Several components: animate 0..1 and interpolate (lerp()).
//
//   auto a = BasicAnimation::make(0.0, 1.0, 0.25, TimingCurve::EaseOut);
//   a->setUpdateHandler([w](double v) { w->setOpacity(v); w->update(); });
//   a->setCompletion([](bool finished) { ... });   // finished = false when replaced/removed
//   AnimationManager::shared().add(w, "alphaAni", a);
//
// Times are seconds of the manager's clock. Main thread only.

#include <QPointF>
#include <QRectF>
#include <QColor>
#include <functional>
#include <limits>
#include <memory>

namespace nm {

class Animation : public std::enable_shared_from_this<Animation> {
public:
    using Completion = std::function<void(bool finished)>;
    using UpdateHandler = std::function<void(double value)>;

    virtual ~Animation() = default;

    double fromValue() const { return from_; }
    double toValue() const { return to_; }
    void setFromValue(double v) { from_ = v; value_ = v; }
    void setToValue(double v) { to_ = v; }

    double delay() const { return delay_; }
    void setDelay(double seconds) { delay_ = seconds; }
    // Repeats (1 = play once; infinity = forever) and plays backwards on every other run.
    double repeatCount() const { return repeatCount_; }
    void setRepeatCount(double count) { repeatCount_ = count; }
    bool autoreverses() const { return autoreverses_; }
    void setAutoreverses(bool on) { autoreverses_ = on; }
    static constexpr double kForever = std::numeric_limits<double>::infinity();

    void setUpdateHandler(UpdateHandler handler) { update_ = std::move(handler); }
    void setCompletion(Completion completion) { completion_ = std::move(completion); }
    // Called once when playing starts (after the delay).
    void setStartHandler(std::function<void()> handler) { start_ = std::move(handler); }

    // Current value (fromValue before it starts, the final value once finished).
    double value() const { return value_; }
    // Linear progress 0..1 of the current run (springs: of their nominal duration).
    double progress() const { return progress_; }
    bool isRunning() const { return running_; }
    bool isFinished() const { return finished_; }
    // Seconds of one run; 0 for animations that run until they settle.
    virtual double duration() const = 0;

    // --- driven by the manager ---
    // Moves to local time t (seconds since the animation was added). Returns true when done.
    bool advanceTo(double t);
    // Ends the animation: finished = completed normally. Runs the completion once.
    void finish(bool finished);

protected:
    // Value at time t of one run (t >= 0, delay excluded); sets done when the run has ended.
    virtual double valueAt(double t, bool &done) = 0;
    // Resets per-run state (springs restart their integration).
    virtual void restart() {}

    double from_ = 0;
    double to_ = 1;

private:
    double delay_ = 0;
    double repeatCount_ = 1;
    bool autoreverses_ = false;
    double value_ = 0;
    double progress_ = 0;
    bool running_ = false;
    bool started_ = false;
    bool finished_ = false;
    bool completed_ = false;
    int run_ = 0;
    double runStart_ = 0;
    UpdateHandler update_;
    Completion completion_;
    std::function<void()> start_;
};

// Interpolation helpers for values with several components.
inline double lerp(double a, double b, double t) { return a + (b - a) * t; }
QPointF lerp(const QPointF &a, const QPointF &b, double t);
QRectF lerp(const QRectF &a, const QRectF &b, double t);
QColor lerp(const QColor &a, const QColor &b, double t);

} // namespace nm

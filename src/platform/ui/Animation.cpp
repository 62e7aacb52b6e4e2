/*
 * Turns a local time supplied by the manager into one value, passing through the delay, a single
 * start, repeated or reversed runs and a completion that runs once. advanceTo asks the subclass's
 * valueAt for the value and hands it to the update handler. The file also provides per-component
 * interpolation helpers.
 */
#include "Animation.h"

#include <algorithm>
#include <cmath>

namespace nm {

bool Animation::advanceTo(double t)
{
    // Once finished, further advances change nothing and keep reporting done.
    if (finished_)
        return true;
    const double local = t - delay_;
    // During the delay the value is held at fromValue and the update handler is not called.
    if (local < 0) {
        value_ = from_;
        return false;
    }
    if (!started_) {
        started_ = true;
        running_ = true;
        if (start_)
            start_();
    }
    bool done = false;
    const double d = duration();
    double v;
    // Repeats and reversals are counted in halves of length d. Repeat 2 with autoreverses gives 4
    // halves; with d = 0.5, local 1.2 is half 2, played forwards at 0.2 (progress 0.4), and local
    // 2.0 ends back at the start. kForever makes halves infinite, so it never ends; valueAt's own
    // done flag is ignored here.
    if (d > 0 && (repeatCount_ != 1 || autoreverses_)) {
        const double halves = repeatCount_ * (autoreverses_ ? 2 : 1);
        const double h = std::floor(local / d);
        if (h >= halves) {
            bool ignored = false;
            v = valueAt(autoreverses_ ? 0 : d, ignored);
            done = true;
            progress_ = autoreverses_ ? 0 : 1;
        } else {
            const double tau = local - h * d;
            const bool reverse = autoreverses_ && (static_cast<long long>(h) % 2 == 1);
            bool ignored = false;
            v = valueAt(reverse ? d - tau : tau, ignored);
            progress_ = (reverse ? d - tau : tau) / d;
        }
    } else {
        // For a single run the subclass decides when it is done. With d = 0 progress jumps from 0
        // to 1 at that moment.
        v = valueAt(local, done);
        progress_ = d > 0 ? std::min(1.0, local / d) : (done ? 1.0 : 0.0);
    }
    value_ = v;
    if (update_)
        update_(value_);
    return done;
}

void Animation::finish(bool finished)
{
    running_ = false;
    finished_ = true;
    // completed_ lets the completion run at most once. It is moved out and cleared before the
    // call, so its captures are released once it returns.
    if (completed_)
        return;
    completed_ = true;
    if (completion_) {
        auto completion = std::move(completion_);
        completion_ = nullptr;
        completion(finished);
    }
}

QPointF lerp(const QPointF &a, const QPointF &b, double t) { return a + (b - a) * t; }

QRectF lerp(const QRectF &a, const QRectF &b, double t)
{
    return {lerp(a.topLeft(), b.topLeft(), t), QSizeF(lerp(a.width(), b.width(), t), lerp(a.height(), b.height(), t))};
}

QColor lerp(const QColor &a, const QColor &b, double t)
{
    // Both colours are converted to RGB first, so any colour spec is blended per channel in RGB,
    // alpha included.
    const QColor x = a.toRgb(), y = b.toRgb();
    QColor c;
    c.setRgbF(float(lerp(x.redF(), y.redF(), t)), float(lerp(x.greenF(), y.greenF(), t)),
              float(lerp(x.blueF(), y.blueF(), t)), float(lerp(x.alphaF(), y.alphaF(), t)));
    return c;
}

} // namespace nm

/*
 * Tracks one touch as a pan. touchBegan records the press point and clears the samples. Each move
 * adds a timestamped sample and moves the state from Possible to Began once the touch is past
 * minimumDistance, then to Changed. Release freezes the velocity and either ends or fails the
 * gesture. Velocity is taken from the first and last samples, which span roughly the last 0.1 s.
 */
#include "PanGestureRecognizer.h"

#include <QLineF>

namespace nm {

PanGestureRecognizer::PanGestureRecognizer(QWidget *view) : GestureRecognizer(view) {}

QPointF PanGestureRecognizer::translationInView(const QWidget *) const
{
    return globalLocation() - start_;
}

// Moves the press point so that translationInView returns the given translation from now on; for
// example, location (50, 80) with translation (0, 0) makes (50, 80) the new origin.
void PanGestureRecognizer::setTranslation(const QPointF &translation, const QWidget *)
{
    start_ = globalLocation() - translation;
}

QPointF PanGestureRecognizer::velocityInView(const QWidget *) const
{
    // After release, the value frozen in touchEnded is returned, because reset clears the samples.
    if (state() == State::Ended || state() == State::Cancelled)
        return releaseVelocity_;
    if (samples_.size() < 2)
        return {};
    const auto &a = samples_.front();
    const auto &b = samples_.back();
    const double dt = b.first - a.first;
    return dt > 0 ? (b.second - a.second) / dt : QPointF();
}

void PanGestureRecognizer::sample(const QPointF &global, double time)
{
    samples_.emplace_back(time, global);
    // Always keeps at least two samples so there is a span; with samples at 0.00, 0.05 and 0.12,
    // the 0.00 one is dropped and the loop stops at two.
    while (samples_.size() > 2 && time - samples_.front().first > 0.1)
        samples_.pop_front();
}

void PanGestureRecognizer::touchBegan(const QPointF &global, double time)
{
    start_ = global;
    samples_.clear();
    releaseVelocity_ = {};
    sample(global, time);
}

void PanGestureRecognizer::touchMoved(const QPointF &global, double time)
{
    sample(global, time);
    if (state() == State::Possible) {
        if (QLineF(start_, global).length() > minimumDistance_)
            transition(State::Began);
    } else if (isActive()) {
        transition(State::Changed);
    }
}

void PanGestureRecognizer::touchEnded(const QPointF &global, double time)
{
    sample(global, time);
    if (isActive()) {
        // Read before the move to Ended, while the state is still active and the samples are
        // intact.
        releaseVelocity_ = velocityInView();
        transition(State::Ended);
    } else {
        // A release before the touch passed minimumDistance fails the pan.
        transition(State::Failed);
    }
}

void PanGestureRecognizer::reset()
{
    samples_.clear();
}

} // namespace nm

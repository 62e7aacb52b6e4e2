#pragma once
// Long press: Began once the touch stayed within allowableMovement (10 points) for
// minimumPressDuration (0.5 s of the animation clock); Changed on moves after that; Ended on
// release. Moving too far or releasing early fails it.

#include "StationaryGestureRecognizer.h"

namespace nm {

class LongPressGestureRecognizer : public StationaryGestureRecognizer {
    Q_OBJECT
public:
    explicit LongPressGestureRecognizer(QWidget *view);

    double minimumPressDuration() const { return duration_; }
    void setMinimumPressDuration(double seconds) { duration_ = seconds; }

protected:
    void touchBegan(const QPointF &global, double time) override;
    void touchMoved(const QPointF &global, double time) override;
    void touchEnded(const QPointF &global, double time) override;
    void touchCancelled() override;
    void reset() override;

private:
    double duration_ = 0.5;
    quint64 timer_ = 0;
};

} // namespace nm

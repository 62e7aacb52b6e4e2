#pragma once
// Tap: press and release within allowableMovement (10 points) of the press; with
// numberOfTapsRequired > 1 the taps must follow within 0.35 s each. Discrete: Ended on the
// last release, Failed on too much movement or a late tap.

#include "StationaryGestureRecognizer.h"

namespace nm {

class TapGestureRecognizer : public StationaryGestureRecognizer {
    Q_OBJECT
public:
    explicit TapGestureRecognizer(QWidget *view);

    int numberOfTapsRequired() const { return taps_; }
    void setNumberOfTapsRequired(int taps) { taps_ = taps; }

protected:
    void touchBegan(const QPointF &global, double time) override;
    void touchMoved(const QPointF &global, double time) override;
    void touchEnded(const QPointF &global, double time) override;
    void reset() override;

private:
    int taps_ = 1;
    int count_ = 0;
    double lastRelease_ = -1;
};

} // namespace nm

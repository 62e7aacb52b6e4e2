#pragma once
// Tap: press and release within allowableMovement (10 points) of the press; with
// numberOfTapsRequired > 1 the taps must follow within 0.35 s each. Discrete: Ended on the
// last release, Failed on too much movement or a late tap.

#include "GestureRecognizer.h"

namespace nm {

class TapGestureRecognizer : public GestureRecognizer {
    Q_OBJECT
public:
    explicit TapGestureRecognizer(QWidget *view);

    int numberOfTapsRequired() const { return taps_; }
    void setNumberOfTapsRequired(int taps) { taps_ = taps; }
    qreal allowableMovement() const { return allowable_; }
    void setAllowableMovement(qreal points) { allowable_ = points; }

protected:
    void touchBegan(const QPointF &global, double time) override;
    void touchMoved(const QPointF &global, double time) override;
    void touchEnded(const QPointF &global, double time) override;
    void reset() override;

private:
    int taps_ = 1;
    int count_ = 0;
    qreal allowable_ = 10;
    QPointF start_;
    double lastRelease_ = -1;
};

} // namespace nm

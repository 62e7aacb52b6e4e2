#pragma once
// Pan: begins once the touch moved more than minimumDistance (10 points) from the press;
// Changed on every move; Ended on release, Cancelled when the sequence is cancelled.
// Translation is measured from the press (minus any setTranslation); velocity in points per
// second from the last 0.1 s of movement on the animation clock.

#include "GestureRecognizer.h"

#include <deque>

namespace nm {

class PanGestureRecognizer : public GestureRecognizer {
    Q_OBJECT
public:
    explicit PanGestureRecognizer(QWidget *view);

    QPointF translationInView(const QWidget *w = nullptr) const;
    void setTranslation(const QPointF &translation, const QWidget *w = nullptr);
    QPointF velocityInView(const QWidget *w = nullptr) const;

    qreal minimumDistance() const { return minimumDistance_; }
    void setMinimumDistance(qreal points) { minimumDistance_ = points; }

protected:
    void touchBegan(const QPointF &global, double time) override;
    void touchMoved(const QPointF &global, double time) override;
    void touchEnded(const QPointF &global, double time) override;
    void reset() override;

private:
    void sample(const QPointF &global, double time);
    QPointF start_;
    QPointF offset_;
    qreal minimumDistance_ = 10;
    std::deque<std::pair<double, QPointF>> samples_;
    QPointF releaseVelocity_;
};

} // namespace nm

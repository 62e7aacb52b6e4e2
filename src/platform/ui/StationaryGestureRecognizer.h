#pragma once
// Base of the recognisers whose touch must stay near where it began (tap, long press): the
// start point and the allowed movement (10 points unless set).

#include "GestureRecognizer.h"

#include <QLineF>

namespace nm {

class StationaryGestureRecognizer : public GestureRecognizer {
    Q_OBJECT
public:
    using GestureRecognizer::GestureRecognizer;

    qreal allowableMovement() const { return allowable_; }
    void setAllowableMovement(qreal points) { allowable_ = points; }

protected:
    void markStart(const QPointF &global) { start_ = global; }
    bool movedTooFar(const QPointF &global) const { return QLineF(start_, global).length() > allowable_; }

private:
    qreal allowable_ = 10;
    QPointF start_;
};

} // namespace nm

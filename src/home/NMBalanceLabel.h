#pragma once
// The header's counting balance: a counting label that can be faded as a whole (alpha)
// without an effect and carries a soft text shadow while opaque.

#include "CountingLabel.h"

namespace nm {

class NMBalanceLabel : public CountingLabel {
    Q_OBJECT
public:
    explicit NMBalanceLabel(QWidget *parent = nullptr) : CountingLabel(parent) {}

    qreal alpha() const { return alpha_; }
    void setAlpha(qreal alpha);
    // Fades alpha to value over duration (from the current alpha).
    void fadeTo(qreal alpha, double duration);
    // A soft shadow under the text (drawn while the label is opaque).
    void setTextShadow(const QColor &color, const QPointF &offset, qreal radius);

private:
    void applyAlpha(qreal alpha);

    qreal alpha_ = 1;
    QColor shadowColor_;
    QPointF shadowOffset_;
    qreal shadowRadius_ = 0;
};

} // namespace nm

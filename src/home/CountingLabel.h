#pragma once
// A label that counts from its current value to a new one over a duration on the animation
// clock, writing every value it passes through with its format block (the plain "%.2f" text
// when none is set). It can be faded as a whole (alpha) without an effect.

#include "Label.h"

#include <functional>

namespace nm {

class CountingLabel : public Label {
    Q_OBJECT
public:
    using FormatBlock = std::function<AttributedText(double value)>;

    explicit CountingLabel(QWidget *parent = nullptr);

    void setAttributedFormatBlock(FormatBlock block) { format_ = std::move(block); }
    // Counts from the value shown to value (ease-in-out); 0 s sets it at once.
    void countFromCurrentValueTo(double value, double duration);
    void countFrom(double from, double to, double duration);
    // The value shown now, and the value the count ends on.
    double currentValue() const { return current_; }
    double targetValue() const { return target_; }
    bool isCounting() const;

    qreal alpha() const { return alpha_; }
    void setAlpha(qreal alpha);
    // Fades alpha to value over duration (from the current alpha).
    void fadeTo(qreal alpha, double duration);
    // A soft shadow under the text (drawn while the label is opaque).
    void setTextShadow(const QColor &color, const QPointF &offset, qreal radius);

private:
    void showValue(double value);
    void applyAlpha(qreal alpha);

    FormatBlock format_;
    double current_ = 0;
    double target_ = 0;
    qreal alpha_ = 1;
    QColor shadowColor_;
    QPointF shadowOffset_;
    qreal shadowRadius_ = 0;
};

} // namespace nm

#pragma once
// A label that counts from one number to another, showing every value on the way. The count
// runs on the AnimationManager's clock (key "countAni"), eased in and out over 2 seconds
// unless told otherwise.
//
//   auto *l = new CountingLabel(parent);
//   l->setFormatBlock([](double v) { return QString::asprintf("%.2f", v); });
//   l->countFromCurrentValueTo(42.5, 1.0);
//
// Text comes from the attributed format block when set, else the format block, else the
// printf-style format ("%f"; one conversion, "%d"/"%i" take the whole part). A new count
// replaces a running one, starting from the value shown. Main thread only.

#include "Label.h"
#include "TimingCurve.h"

#include <functional>

namespace nm {

class CountingLabel : public Label {
    Q_OBJECT
public:
    static constexpr double kDefaultDuration = 2.0;

    explicit CountingLabel(QWidget *parent = nullptr);

    void countFrom(double from, double to);
    void countFrom(double from, double to, double duration);
    void countFromCurrentValueTo(double to);
    void countFromCurrentValueTo(double to, double duration);
    void countFromZeroTo(double to);
    void countFromZeroTo(double to, double duration);

    // The value shown now (the target once a count has ended), and the value the count ends on.
    double currentValue() const;
    double targetValue() const { return to_; }
    bool isCounting() const;

    double animationDuration() const { return duration_; }
    void setAnimationDuration(double seconds) { duration_ = seconds; }
    TimingCurve method() const { return method_; }
    void setMethod(TimingCurve curve) { method_ = curve; }

    QString format() const { return format_; }
    // A format with not exactly one number conversion is refused and "%f" is used.
    void setFormat(const QString &format);
    void setFormatBlock(std::function<QString(double)> block);
    void setAttributedFormatBlock(std::function<AttributedText(double)> block);
    // Called when a count reaches its target (not when a new count replaces it).
    void setCompletionBlock(std::function<void()> block) { completion_ = std::move(block); }
    // Called each time a value is shown: every step of a count, its end and showValue.
    void setTextChangedBlock(std::function<void()> block) { textChanged_ = std::move(block); }

    // The text the label shows for a value.
    void showValue(double value);

private:
    double duration_ = kDefaultDuration;
    TimingCurve method_ = TimingCurve::EaseInEaseOut;
    QString format_ = QStringLiteral("%f");
    bool integerFormat_ = false;
    std::function<QString(double)> formatBlock_;
    std::function<AttributedText(double)> attributedBlock_;
    std::function<void()> completion_;
    std::function<void()> textChanged_;
    double from_ = 0;
    double to_ = 0;
};

} // namespace nm

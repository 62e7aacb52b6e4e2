/*
 * Shows a number in a Label and counts it between two values on the shared AnimationManager under
 * one key per label. The count's update handler calls showValue, which picks the text source in
 * order: the attributed block, then the plain block, then the printf format. The format is checked
 * when it is set and replaced by "%f" unless it has exactly one number conversion. currentValue
 * and isCounting both ask the manager, so no step state is kept here.
 */
#include "CountingLabel.h"

#include "AnimationManager.h"
#include "BasicAnimation.h"

#include <QRegularExpression>
#include <cmath>

namespace nm {

namespace {
const QString kCountKey = QStringLiteral("countAni");

// The conversions of a printf format, "%%" excluded.
QStringList conversions(const QString &format)
{
    // Group 1 is either "%" for "%%" or a full conversion, and group 2 is its letter. For example,
    // "%.2f kg" gives ["f"] and "%d of %d" gives ["d", "d"].
    static const QRegularExpression re(QStringLiteral("%(%|[-+ #0]*\\d*(?:\\.\\d+)?(?:l|ll|L)?([a-zA-Z]))"));
    QStringList out;
    for (auto it = re.globalMatch(format); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(1) != QLatin1String("%"))
            out << m.captured(2);
    }
    return out;
}
} // namespace

CountingLabel::CountingLabel(QWidget *parent) : Label(parent) {}

void CountingLabel::setFormat(const QString &format)
{
    static const QString kNumber = QStringLiteral("dieEfFgG");
    const QStringList c = conversions(format);
    // The conversion letter must be one of d, i, e, E, f, F, g or G. Anything else falls back to
    // "%f".
    const bool ok = c.size() == 1 && c.first().size() == 1 && kNumber.contains(c.first());
    format_ = ok ? format : QStringLiteral("%f");
    integerFormat_ = ok && (c.first() == QLatin1String("d") || c.first() == QLatin1String("i"));
    if (integerFormat_) // the whole part is passed as a long
        format_.replace(QRegularExpression(QStringLiteral("(%[-+ #0]*\\d*)(?:l|ll)?([di])")), QStringLiteral("\\1l\\2"));
    showValue(currentValue());
}

void CountingLabel::setFormatBlock(std::function<QString(double)> block)
{
    formatBlock_ = std::move(block);
    showValue(currentValue());
}

void CountingLabel::setAttributedFormatBlock(std::function<AttributedText(double)> block)
{
    attributedBlock_ = std::move(block);
    showValue(currentValue());
}

void CountingLabel::showValue(double value)
{
    if (attributedBlock_) {
        setAttributedText(attributedBlock_(value));
    } else if (formatBlock_) {
        setText(formatBlock_(value));
    } else {
        const QByteArray f = format_.toUtf8();
        // trunc cuts toward zero, so 3.9 shows as 3 and -3.9 as -3.
        setText(integerFormat_ ? QString::asprintf(f.constData(), long(std::trunc(value)))
                               : QString::asprintf(f.constData(), value));
    }
    if (textChanged_)
        textChanged_();
}

double CountingLabel::currentValue() const
{
    return AnimationManager::shared().value(this, kCountKey, to_);
}

bool CountingLabel::isCounting() const
{
    return AnimationManager::shared().isAnimating(this, kCountKey);
}

void CountingLabel::countFrom(double from, double to)
{
    countFrom(from, to, duration_);
}

void CountingLabel::countFrom(double from, double to, double duration)
{
    auto &am = AnimationManager::shared();
    from_ = from;
    to_ = to;
    // A zero or negative duration stops any running count, shows the target and runs the
    // completion at once.
    if (duration <= 0) {
        am.remove(this, kCountKey);
        showValue(to);
        if (completion_)
            completion_();
        return;
    }
    // Adding under the same key replaces a running count, and that count's completion then
    // receives false.
    auto a = BasicAnimation::make(from, to, duration, method_);
    a->setUpdateHandler([this](double v) { showValue(v); });
    a->setCompletion([this](bool finished) {
        // A count that did not finish neither shows its target nor calls the completion block.
        if (!finished)
            return;
        // The last step is shown again as the exact target, since eased steps may stop short of
        // it.
        showValue(to_);
        if (completion_)
            completion_();
    });
    am.add(this, kCountKey, a);
}

void CountingLabel::countFromCurrentValueTo(double to)
{
    countFrom(currentValue(), to, duration_);
}

void CountingLabel::countFromCurrentValueTo(double to, double duration)
{
    countFrom(currentValue(), to, duration);
}

void CountingLabel::countFromZeroTo(double to)
{
    countFrom(0, to, duration_);
}

void CountingLabel::countFromZeroTo(double to, double duration)
{
    countFrom(0, to, duration);
}

} // namespace nm

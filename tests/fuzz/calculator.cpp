// The calculator: a typed expression evaluates to a value whose cents print and read back the
// same, or to no value; keys pressed one by one always leave a two-decimal amount in range.

#include "FuzzSupport.h"
#include "NMAmount.h"
#include "NMCalculator.h"

namespace {

constexpr qint64 kAmountBound = 100000000LL * 100;

void checkExpression(const QString &expression)
{
    const NMCalculator::Evaluation e = NMCalculator::evaluate(expression);
    const QString text = NMCalculator::resultWithExpression(expression);
    switch (e.status) {
    case NMCalculator::Status::Empty:
        NM_FUZZ_CHECK(expression.isEmpty() && text.isEmpty());
        break;
    case NMCalculator::Status::NoValue:
        NM_FUZZ_CHECK(text == QLatin1String("inf"));
        break;
    case NMCalculator::Status::OutOfRange:
        NM_FUZZ_CHECK(text == QLatin1String("overflow"));
        break;
    case NMCalculator::Status::Value: {
        NM_FUZZ_CHECK(text == NMCalculator::centsText(e.cents));
        // The text reads back as the cents (within the amount parser's range).
        bool ok = false;
        const qint64 back = NMAmount::centsFromText(text, &ok);
        if (qAbs(__int128(e.cents)) <= 9'000'000'000'000'000LL)
            NM_FUZZ_CHECK(ok && back == e.cents);
        else
            NM_FUZZ_CHECK(!ok);
        break;
    }
    }
    // The shown result is always a non-negative two-decimal amount within the bound.
    NMCalculator calculator;
    QString result;
    calculator.calResultWithExpression(expression, result);
    bool ok = false;
    const qint64 shown = NMAmount::centsFromText(result, &ok);
    NM_FUZZ_CHECK(ok && shown >= 0 && shown <= kAmountBound && NMCalculator::centsText(shown) == result);
}

// Keys of the pads, chosen by the input's bytes.
const QString &keyFor(uint8_t byte)
{
    static const QStringList keys = [] {
        QStringList k;
        for (char c = '0'; c <= '9'; ++c)
            k << QString(QLatin1Char(c));
        k << QStringLiteral(".") << QStringLiteral("+") << QStringLiteral("-") << QString(QChar(0x00D7))
          << QString(QChar(0x00F7)) << QStringLiteral("del") << QStringLiteral("DEL") << QStringLiteral("+/-")
          << QStringLiteral("=") << QStringLiteral("x");
        return k;
    }();
    return keys.at(byte % keys.size());
}

void checkKeys(nmfuzz::Reader &in)
{
    NMCalculator calculator;
    QString expression, result, plain;
    bool exprError = false;
    calculator.onExpressionError = [&](const QString &) { exprError = true; };
    for (int presses = 0; !in.atEnd() && presses < 400; ++presses) {
        const QString &key = keyFor(in.byte());
        calculator.inputString(key, expression, result);
        calculator.inputString(key, plain);
        if (!expression.isEmpty() || !result.isEmpty()) {
            bool ok = false;
            const qint64 cents = NMAmount::centsFromText(result, &ok);
            NM_FUZZ_CHECK(ok && cents >= 0 && cents <= kAmountBound);
            NM_FUZZ_CHECK(result == NMCalculator::centsText(cents));
        }
        // What the keys make is an expression the calculator reads: a value, or no value only
        // through a division by zero.
        const NMCalculator::Evaluation e = NMCalculator::evaluate(expression);
        if (!expression.isEmpty())
            NM_FUZZ_CHECK(e.status != NMCalculator::Status::Empty);
        if (e.status == NMCalculator::Status::NoValue)
            NM_FUZZ_CHECK(expression.contains(QChar(0x00F7)));
        // Plain mode holds one number with at most two decimals.
        if (!plain.isEmpty()) {
            bool ok = false;
            NMAmount::centsFromText(plain, &ok);
            NM_FUZZ_CHECK(ok || plain == QLatin1String("."));
            NM_FUZZ_CHECK(!NMCalculator::hasExpression(plain));
        }
    }
    (void)exprError;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    nmfuzz::Reader in(data, size);
    if (in.byte() % 2 == 0) {
        const QString text = QString::fromUtf8(in.rest());
        checkExpression(text);
        // The pads write × and ÷; ASCII stand-ins reach the same operators.
        QString typed = text;
        typed.replace(QLatin1Char('*'), QChar(0x00D7)).replace(QLatin1Char('/'), QChar(0x00F7));
        checkExpression(typed);
    } else {
        checkKeys(in);
    }
    return 0;
}

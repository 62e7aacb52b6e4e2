/*
 * Keeps a typed arithmetic expression and its result as text, in whole cents. Each key handler
 * (inputString) edits the expression with formatExp's typing rules and then recomputes the result
 * through calResultWithExpression. That calls evaluate, which parses operands to cents and applies
 * × and ÷ first in 128 bits, checked against the 64-bit range. It then applies + and - from the
 * left with overflow checks. The plain overloads edit a single number and have no operators and no
 * result.
 */
#include "NMCalculator.h"

#include "NMAmount.h"

#include <QLabel>
#include <atomic>

namespace {

const QChar kTimes(0x00D7);
const QChar kDivide(0x00F7);
// Results beyond this in either direction show as 100000000.00.
constexpr qint64 kBound = 100000000LL * 100; // ±100000000.00 in hundredths

// One value for every calculator. formatExp reads it on each key, so a change through
// setupNumberMaxLength applies at once to all typing.
std::atomic<qint64> maxIntegerDigits{7};

bool isOperator(QChar c)
{
    return c == QLatin1Char('+') || c == QLatin1Char('-') || c == kTimes || c == kDivide;
}

bool isOperatorKey(const QString &key)
{
    return key.size() == 1 && isOperator(key.at(0));
}

bool isDigitKey(const QString &key)
{
    return key.size() == 1 && key.at(0) >= QLatin1Char('0') && key.at(0) <= QLatin1Char('9');
}

int lastOperatorIndex(const QString &text)
{
    for (int i = text.size() - 1; i >= 0; --i)
        if (isOperator(text.at(i)))
            return i;
    return -1;
}

// floor(a / b) for b > 0 or b < 0, in 128 bits.
__int128 floorDiv(__int128 a, __int128 b)
{
    __int128 q = a / b;
    // Division truncates toward zero, so with a remainder and differing signs one is taken off.
    // Example: -10000 / 300 gives -33, floored to -34.
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

bool fits(__int128 v)
{
    return v >= std::numeric_limits<qint64>::min() && v <= std::numeric_limits<qint64>::max();
}

bool isDigitOrDot(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.');
}

// An unsigned operand ("12", "3.5", ".3", "3.") in cents, read by the app's amount parser; a
// lone "." (a number being typed) counts as 0. Nothing for anything else.
std::optional<qint64> operandCents(const QString &operand)
{
    if (operand == QLatin1String("."))
        return 0;
    // An operand must begin and end with a digit or dot, so a sign or a stray character yields
    // nothing.
    if (operand.isEmpty() || !isDigitOrDot(operand.front()) || !isDigitOrDot(operand.back()))
        return std::nullopt;
    bool ok = false;
    const qint64 cents = NMAmount::centsFromText(operand, &ok);
    return ok ? std::optional<qint64>(cents) : std::nullopt;
}

} // namespace

NMCalculator::NMCalculator() = default;

QString NMCalculator::operators()
{
    return QStringLiteral("+-") + kTimes + kDivide;
}

void NMCalculator::setupNumberMaxLength(qint64 length)
{
    maxIntegerDigits = length;
}

qint64 NMCalculator::numberMaxLength()
{
    return maxIntegerDigits;
}

bool NMCalculator::hasExpression(const QString &text)
{
    for (QChar c : text)
        if (isOperator(c))
            return true;
    return false;
}

QString NMCalculator::centsText(qint64 cents)
{
    const bool negative = cents < 0;
    // The magnitude is taken unsigned so that even the lowest qint64 has one. Example: -5 gives
    // "-0.05" and 12345 gives "123.45".
    const unsigned long long magnitude = negative ? 0ULL - static_cast<unsigned long long>(cents)
                                                  : static_cast<unsigned long long>(cents);
    return QStringLiteral("%1%2.%3")
        .arg(negative ? QStringLiteral("-") : QString())
        .arg(magnitude / 100)
        .arg(static_cast<int>(magnitude % 100), 2, 10, QLatin1Char('0'));
}

QString NMCalculator::changeExpression(const QString &expression)
{
    // The sign of the first operand is kept apart from the operators as "s".
    if (expression.size() > 1 && expression.startsWith(QLatin1Char('-')))
        return QLatin1Char('s') + expression.mid(1);
    return expression;
}

QStringList NMCalculator::getNumbersWithExpression(const QString &expression)
{
    QString body = changeExpression(expression);
    const bool negative = body.startsWith(QLatin1Char('s'));
    if (negative)
        body.remove(0, 1);
    QStringList numbers;
    QString current;
    for (QChar c : body) {
        if (isOperator(c)) {
            if (!current.isEmpty())
                numbers << current;
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.isEmpty())
        numbers << current;
    // Example: "-3+2" gives the numbers "-3" and "2" and the single operator "+".
    if (negative && !numbers.isEmpty())
        numbers[0].prepend(QLatin1Char('-'));
    return numbers;
}

QStringList NMCalculator::getOperatorsWithExpression(const QString &expression)
{
    QString body = changeExpression(expression);
    if (body.startsWith(QLatin1Char('s')))
        body.remove(0, 1);
    QStringList ops;
    for (QChar c : body)
        if (isOperator(c))
            ops << QString(c);
    return ops;
}

NMCalculator::Evaluation NMCalculator::evaluate(const QString &expression)
{
    if (expression.isEmpty())
        return {Status::Empty, 0};
    const QStringList numberTexts = getNumbersWithExpression(expression);
    QStringList ops = getOperatorsWithExpression(expression);
    if (numberTexts.isEmpty())
        return {Status::Value, 0}; // nothing but operators: no operand counts as 0
    {
        // Operators stand between operands, one at a time; anything else is not an expression
        // the keys can make.
        QString body = changeExpression(expression);
        if (body.startsWith(QLatin1Char('s')))
            body.remove(0, 1);
        // Because it starts as true, the check also rejects a body that begins with an operator,
        // such as "--3" or "×2".
        bool previousIsOperator = true;
        for (QChar c : body) {
            const bool op = isOperator(c);
            if (op && previousIsOperator)
                return {Status::NoValue, 0};
            previousIsOperator = op;
        }
    }

    std::vector<qint64> values;
    for (const QString &text : numberTexts) {
        const bool negative = text.startsWith(QLatin1Char('-'));
        const auto v = operandCents(negative ? text.mid(1) : text);
        if (!v)
            return {Status::NoValue, 0};
        values.push_back(negative ? -*v : *v);
    }
    // A trailing operator, as in "12+", has no right operand and is dropped, so "12+" is worth
    // 12.00.
    if (ops.size() == static_cast<int>(values.size()))
        ops.removeLast();

    // × and ÷ first, left to right, each result truncated to cents.
    for (int i = 0; i < ops.size();) {
        const QChar op = ops.at(i).at(0);
        if (op != kTimes && op != kDivide) {
            ++i;
            continue;
        }
        const __int128 a = values[i], b = values[i + 1];
        __int128 r;
        if (op == kTimes) {
            // Both operands are in cents, so the product carries 100 too many: 1.50 × 2 is 150 ×
            // 200 = 30000, then 300, which is 3.00. Division scales the dividend instead: 1 ÷ 3 is
            // 10000 / 300, giving 33, which is 0.33.
            r = floorDiv(a * b, 100);
        } else {
            // Dividing by zero yields NoValue, which resultWithExpression shows as "inf".
            if (b == 0)
                return {Status::NoValue, 0};
            r = floorDiv(a * 100, b);
        }
        if (!fits(r))
            return {Status::OutOfRange, 0};
        // The result takes the left operand's place, and the right operand and the operator go.
        // The next × or ÷ at the same index therefore meets the next operand.
        values[i] = static_cast<qint64>(r);
        values.erase(values.begin() + i + 1);
        ops.removeAt(i);
    }
    qint64 total = values[0];
    for (int i = 0; i < ops.size(); ++i) {
        const qint64 v = values[i + 1];
        // Additions and subtractions run left to right on 64 bits, and any overflow is reported as
        // OutOfRange.
        const bool overflow = ops.at(i) == QLatin1String("+") ? __builtin_add_overflow(total, v, &total)
                                                               : __builtin_sub_overflow(total, v, &total);
        if (overflow)
            return {Status::OutOfRange, 0};
    }
    return {Status::Value, total};
}

QString NMCalculator::resultWithExpression(const QString &expression)
{
    const Evaluation e = evaluate(expression);
    switch (e.status) {
    case Status::Empty:
        return {};
    case Status::NoValue:
        return QStringLiteral("inf");
    case Status::OutOfRange:
        return QStringLiteral("overflow");
    case Status::Value:
        break;
    }
    return centsText(e.cents);
}

QString NMCalculator::formatResult(const QString &value)
{
    if (value.isEmpty())
        return QStringLiteral("0.00");
    const bool negative = value.startsWith(QLatin1Char('-'));
    const auto cents = operandCents(negative ? value.mid(1) : value);
    // A text that is not a number formats as 0.00, the same as an empty one.
    return cents ? centsText(*cents) : QStringLiteral("0.00");
}

void NMCalculator::calResultWithExpression(const QString &expression, QString &result)
{
    const Evaluation e = evaluate(expression);
    switch (e.status) {
    case Status::Empty:
    case Status::NoValue:
        // Empty and malformed expressions report "expression_error" and show 0.00.
        if (onExpressionError)
            onExpressionError(QStringLiteral("expression_error"));
        result = QStringLiteral("0.00");
        return;
    case Status::OutOfRange:
        result = QStringLiteral("100000000.00");
        return;
    case Status::Value:
        break;
    }
    // Example: 99999999.99 + 1 is 10000000099 cents, which is over the bound, so it shows
    // 100000000.00.
    if (e.cents > kBound || e.cents < -kBound) {
        result = QStringLiteral("100000000.00");
        return;
    }
    // The result is shown without its sign: "-3+2" evaluates to -100 and shows 1.00.
    result = centsText(e.cents < 0 ? -e.cents : e.cents);
}

void NMCalculator::formatExp(QString &expression, const QString &key) const
{
    const int opIndex = lastOperatorIndex(expression);
    const QString operand = expression.mid(opIndex + 1);
    const bool keyIsOperator = isOperatorKey(key);
    const bool keyIsDot = key == QLatin1String(".");

    // The operand is the text after the last operator. When it is empty, the key is appended as it
    // is.
    if (operand.isEmpty()) {
        expression += key;
        return;
    }
    if (keyIsOperator) {
        const auto v = operandCents(operand);
        // An operand worth zero is written as "0" before the operator: "5+." then "+" gives
        // "5+0+".
        if (v && *v == 0)
            expression = expression.left(opIndex + 1) + QLatin1Char('0') + key;
        else
            expression += key;
        return;
    }
    const int dotIndex = operand.indexOf(QLatin1Char('.'));
    // At the digit limit a digit replaces the last one. With the limit at 7, "1234567" then "8"
    // gives "1234568".
    if (dotIndex < 0 && operand.size() >= maxIntegerDigits) {
        if (isDigitKey(key)) {
            expression.chop(1);
            expression += key;
            return;
        }
        // a "." goes on to the general rule below
    } else if (dotIndex >= 0 && operand.size() - dotIndex - 1 >= 2) {
        if (isDigitKey(key)) {
            expression.chop(1);
            expression += key;
        }
        return;
    }
    if (keyIsDot && dotIndex >= 0)
        return;
    // A lone zero is replaced rather than extended: "0" then "5" gives "5", not "05".
    if (operand == QLatin1String("0") && isDigitKey(key)) {
        expression.chop(1);
        expression += key;
        return;
    }
    expression += key;
}

void NMCalculator::inputString(const QString &key, QString &expression, QString &result)
{
    if (key.compare(QLatin1String("del"), Qt::CaseInsensitive) == 0) {
        if (!expression.isEmpty()) {
            const int opIndex = lastOperatorIndex(expression);
            // With no operator, or with an operator last, one character goes. Otherwise the whole
            // last operand goes: "12+345" becomes "12+", and "12+" becomes "12".
            if (opIndex < 0 || opIndex == expression.size() - 1)
                expression.chop(1);
            else
                expression.truncate(opIndex + 1);
        }
        // A dot left at the end is dropped too, and an emptied expression restarts as "0".
        if (expression.endsWith(QLatin1Char('.')))
            expression.chop(1);
        if (expression.isEmpty())
            expression = QStringLiteral("0");
        calResultWithExpression(expression, result);
        return;
    }
    if (key == QLatin1String("+/-"))
        return;
    if (!isDigitKey(key) && !isOperatorKey(key) && key != QLatin1String("."))
        return; // unknown keys change nothing
    if (expression.isEmpty())
        expression = QStringLiteral("0");
    lastCharacter_ = expression.right(1);
    // An operator typed right after an operator replaces it: "5+" then "×" gives "5×".
    if (isOperatorKey(key) && !lastCharacter_.isEmpty() && isOperator(lastCharacter_.at(0))) {
        expression.chop(1);
        expression += key;
    } else {
        formatExp(expression, key);
    }
    calResultWithExpression(expression, result);
}

void NMCalculator::inputString(const QString &key, QString &text)
{
    if (key.compare(QLatin1String("del"), Qt::CaseInsensitive) == 0) {
        if (!text.isEmpty())
            text.chop(1);
        if (text.isEmpty())
            text = QStringLiteral("0");
        return;
    }
    if (!isDigitKey(key) && key != QLatin1String("."))
        return; // plain mode holds one number: operators and unknown keys are ignored
    if (text.isEmpty())
        text = QStringLiteral("0");
    // The same typing rules as for the expression apply here; with no operators the whole text is
    // one operand.
    formatExp(text, key);
}

void NMCalculator::inputString(const QString &key, QLabel *expressionLabel, QLabel *resultLabel)
{
    // Both labels are read, edited as text and written back, so the labels hold the calculator's
    // whole state.
    QString expression = expressionLabel->text();
    QString result = resultLabel->text();
    inputString(key, expression, result);
    expressionLabel->setText(expression);
    resultLabel->setText(result);
}

void NMCalculator::inputString(const QString &key, QLabel *label)
{
    QString text = label->text();
    inputString(key, text);
    label->setText(text);
}

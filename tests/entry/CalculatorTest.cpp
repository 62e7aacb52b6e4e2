/*
 * Tests NMCalculator in its three uses: keys typed into an expression with a formatted amount,
 * keys typed straight into a label, and evaluation of stored expression strings. The digit limit
 * per operand is a static setting shared by every instance, so each test sets it first and
 * PlainMode puts back the 7 the others expect. Amounts show the magnitude with two decimals,
 * capped at 100000000.00, and failures reach the onExpressionError callback.
 */
#include "NMCalculator.h"

#include <QLabel>
#include <gtest/gtest.h>

namespace {

// The calculator's multiplication and division signs; keys() maps the typed x and / to them.
const QString T(QChar(0x00D7)); // ×
const QString D(QChar(0x00F7)); // ÷

// The expression, amount and error flag seen right after one key.
struct Step {
    QString expression;
    QString amount;
    bool error;
};

// Types keys (a space-separated list) into a calculator starting from "0".
std::vector<Step> type(NMCalculator &calc, const QStringList &keys, QString expression = "0")
{
    // The error flag is cleared before each key, so a step's flag reflects only that key; the
    // handler also checks that the message is the "expression_error" key.
    std::vector<Step> steps;
    QString amount = "0.00";
    bool error = false;
    calc.onExpressionError = [&](const QString &message) {
        EXPECT_EQ(message, "expression_error");
        error = true;
    };
    for (const QString &key : keys) {
        error = false;
        calc.inputString(key, expression, amount);
        steps.push_back({expression, amount, error});
    }
    return steps;
}

// Skipping empty parts lets the case strings use any spacing.
QStringList keys(const QString &text)
{
    QString t = text;
    t.replace("x", T).replace("/", D);
    return t.split(' ', Qt::SkipEmptyParts);
}

} // namespace

TEST(NMCalculator, EntryKeySequences)
{
    // With a 7-digit limit a full operand's next digit replaces its last one, and a third decimal
    // replaces the second: "1.23" then 4 gives "1.24". An operator after an operator replaces it,
    // a trailing point is dropped when an operator follows, and unknown keys such as "+/-" or "?"
    // change nothing.
    NMCalculator::setupNumberMaxLength(7);
    const struct {
        const char *keys;
        QString expression;
        const char *amount;
        bool error;
    } cases[] = {
        {"1 2 + 3 . 5", "12+3.5", "15.50", false},
        {"2 + 3 x 4", "2+3" + T + "4", "14.00", false},
        {"7 / 3", "7" + D + "3", "2.33", false},
        // exact decimals: the binary-floating results 16.64 and 2.29 are not reproduced
        {"5 x 3 . 3 3", "5" + T + "3.33", "16.65", false},
        {"2 x 1 . 1 5", "2" + T + "1.15", "2.30", false},
        {"0 . 2 9 x 1", "0.29" + T + "1", "0.29", false},
        {"8 . 2 / 1", "8.2" + D + "1", "8.20", false},
        {"1 . 2 3 4", "1.24", "1.24", false},
        {"1 0 - 2 0", "10-20", "10.00", false},
        {"1 2 + x", "12" + T, "12.00", false},
        {"+ 5", "0+5", "5.00", false},
        {"0 . +", "0+", "0.00", false},
        {"0 0 . 0 5", "0.05", "0.05", false},
        {"9 9 9 9 9 9 9 8", "9999998", "9999998.00", false},
        {"9 9 9 9 9 9 8 . 1 2 3", "9999998.13", "9999998.13", false},
        {"1 . Del", "1", "1.00", false},
        {"5 / 0", "5" + D + "0", "0.00", true},
        {"0 - 5 / 0", "0-5" + D + "0", "0.00", true},
        {"9 9 9 9 9 9 9 x 9 9", "9999999" + T + "99", "100000000.00", false},
        {"5 + . 3", "5+.3", "5.30", false},
        {"5 / . 5", "5" + D + ".5", "10.00", false},
        {"7 / 3 x 3", "7" + D + "3" + T + "3", "6.99", false},
        {"2 x 3 x 4 - 1", "2" + T + "3" + T + "4-1", "23.00", false},
        {"1 0 . . 5", "10.5", "10.50", false},
        {"+/- 4", "4", "4.00", false},
        {"4 ? abc", "4", "4.00", false},
    };
    // Each case gets a fresh calculator and only its last step is checked; "7÷3×3" gives 6.99
    // because 7÷3 is cut to 2.33 before the multiplication.
    for (const auto &c : cases) {
        NMCalculator calc;
        const auto steps = type(calc, keys(c.keys));
        const Step &last = steps.back();
        EXPECT_EQ(last.expression, c.expression) << c.keys;
        EXPECT_EQ(last.amount, c.amount) << c.keys;
        EXPECT_EQ(last.error, c.error) << c.keys;
    }
}

TEST(NMCalculator, DeleteWalksBackOneOperandAtATime)
{
    NMCalculator::setupNumberMaxLength(7);
    NMCalculator calc;
    // The first six keys build "12+345"; steps from index 6 on are the five delete keys.
    auto steps = type(calc, keys("1 2 + 3 4 5 Del Del Del Del del"));
    QStringList expressions, amounts;
    for (size_t i = 6; i < steps.size(); ++i) {
        expressions << steps[i].expression;
        amounts << steps[i].amount;
    }
    // The first Del drops the whole operand "345", the next the operator, then single digits down
    // to "0", where a further delete key leaves "0".
    EXPECT_EQ(expressions, (QStringList{"12+", "12", "1", "0", "0"}));
    EXPECT_EQ(amounts, (QStringList{"12.00", "12.00", "1.00", "0.00", "0.00"}));

    // "5÷." has no value yet; the next key repairs it
    steps = type(calc, keys("5 / ."));
    // type() starts again from "0" on the same calculator; the error and zero amount come from a
    // division whose divisor is still only a point.
    EXPECT_TRUE(steps.back().error);
    EXPECT_EQ(steps.back().amount, "0.00");
}

TEST(NMCalculator, DigitLimitIsSharedAndFollowsTheLastPadPrepared)
{
    // Set after construction, the limit still governs this instance: with 9 the tenth digit
    // replaces the ninth, giving "123456781"; with 7 the same keys end in "1234561".
    NMCalculator::setupNumberMaxLength(9);
    NMCalculator entry;
    EXPECT_EQ(type(entry, keys("1 2 3 4 5 6 7 8 9 1")).back().expression, "123456781");
    NMCalculator::setupNumberMaxLength(7);
    EXPECT_EQ(type(entry, keys("1 2 3 4 5 6 7 8 9 1")).back().expression, "1234561");
}

TEST(NMCalculator, PlainMode)
{
    // In plain mode the label's text is the number: operators are ignored, an empty text behaves
    // like "0", Del removes one character and leaves "0" when none remain, and a second point is
    // dropped.
    NMCalculator::setupNumberMaxLength(9);
    const struct {
        const char *start;
        const char *keys;
        const char *text;
    } cases[] = {
        {"0", "5", "5"},
        {"123456789", "1", "123456781"},
        {"5.55", "7", "5.57"},
        {"12.", "Del", "12"},
        {"7", "Del", "0"},
        {"", "3", "3"},
        {"4", "+ x 2", "42"},
        {"1.", "Del Del", "0"},
        {"1", ". .", "1."},
    };
    for (const auto &c : cases) {
        NMCalculator calc;
        QLabel label(c.start);
        for (const QString &key : keys(c.keys))
            calc.inputString(key, &label);
        EXPECT_EQ(label.text(), QString(c.text)) << c.start << " + " << c.keys;
    }
    // Restores the limit the other tests rely on, since the setting is shared.
    NMCalculator::setupNumberMaxLength(7);
}

// resultWithExpression returns the signed result with two decimals, "inf" for text it cannot read
// and "overflow" when the arithmetic exceeds its range; calResultWithExpression turns that into
// the shown amount. Only an unreadable or empty expression calls onExpressionError; an overflow
// shows the capped 100000000.00 without one. A bare sign evaluates to 0.00, and final rounding
// goes half up: 1.235 gives 1.24.
TEST(NMCalculator, StoredExpressionsEvaluateOrFailSafely)
{
    const struct {
        QString expression;
        const char *result;
        const char *amount;
        bool error;
    } cases[] = {
        {"-5+3", "-2.00", "2.00", false},
        {"-5" + T + "3", "-15.00", "15.00", false},
        {"-7" + D + "3", "-2.34", "2.34", false}, // truncation toward minus infinity
        {"-", "0.00", "0.00", false},
        {"+", "0.00", "0.00", false},
        {"", "", "0.00", true},
        {"1.234", "1.23", "1.23", false},
        {"1.235", "1.24", "1.24", false},
        {"abc", "inf", "0.00", true},
        {"1..2", "inf", "0.00", true},
        {"5+" + T + "3", "inf", "0.00", true},
        {"1e5", "inf", "0.00", true},
        {"99999999999999999999", "inf", "0.00", true},
        // Operands are read like stored amounts: at most ±90 trillion.
        {"90000000000000.01", "inf", "0.00", true},
        {"90000000000000", "90000000000000.00", "100000000.00", false},
        {"90000000000000" + T + "90000000000000", "overflow", "100000000.00", false},
        {"90000000000000" + T + "560+90000000000000" + T + "560", "overflow", "100000000.00", false},
        // A number being typed: "3." is 3, a lone "." is 0.
        {"3.+1", "4.00", "4.00", false},
        {"5+.", "5.00", "5.00", false},
        {"100000000", "100000000.00", "100000000.00", false},
        {"100000000.01", "100000000.01", "100000000.00", false},
        {"0-100000001", "-100000001.00", "100000000.00", false},
    };
    for (const auto &c : cases) {
        NMCalculator calc;
        bool error = false;
        calc.onExpressionError = [&](const QString &) { error = true; };
        QString amount;
        EXPECT_EQ(NMCalculator::resultWithExpression(c.expression), QString(c.result)) << c.expression.toStdString();
        calc.calResultWithExpression(c.expression, amount);
        EXPECT_EQ(amount, QString(c.amount)) << c.expression.toStdString();
        EXPECT_EQ(error, c.error) << c.expression.toStdString();
    }
}

// A leading minus stays with the first number and is not counted as an operator; formatResult
// drops the sign, pads to two decimals and gives "0.00" for empty text.
TEST(NMCalculator, Helpers)
{
    EXPECT_EQ(NMCalculator::operators(), "+-" + T + D);
    EXPECT_TRUE(NMCalculator::hasExpression("1" + D + "2"));
    EXPECT_FALSE(NMCalculator::hasExpression("12.5"));
    EXPECT_EQ(NMCalculator::getNumbersWithExpression("-1+2" + T + "3"), (QStringList{"-1", "2", "3"}));
    EXPECT_EQ(NMCalculator::getOperatorsWithExpression("-1+2" + T + "3"), (QStringList{"+", T}));
    EXPECT_EQ(NMCalculator::formatResult(""), "0.00");
    EXPECT_EQ(NMCalculator::formatResult("-3.5"), "3.50");
    EXPECT_EQ(NMCalculator::formatResult("12"), "12.00");
}

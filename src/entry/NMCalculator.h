#pragma once
// Turns the key texts of the number pads into an arithmetic expression and a two-decimal
// amount. The caller's texts hold the state between keys; the calculator keeps none.
//
// Expression mode (entry display): inputString(key, expression, result) rewrites the
// expression ("12+3.5") and writes the positive amount with two decimals ("15.50").
// Plain mode (budget keypads): inputString(key, text) edits one number, never evaluated.
//
// Amounts are exact decimals: operands are hundredths in 64-bit integers, + and − are exact,
// × and ÷ truncate each product or quotient to cents toward minus infinity.

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QLabel;

class NMCalculator {
public:
    NMCalculator();

    // Called with the localised message when an expression has no value.
    std::function<void(const QString &message)> onExpressionError;

    static QString operators(); // "+-×÷"
    static void setupNumberMaxLength(qint64 length);
    static qint64 numberMaxLength();

    void inputString(const QString &key, QString &expression, QString &result);
    void inputString(const QString &key, QLabel *expressionLabel, QLabel *resultLabel);
    void inputString(const QString &key, QString &text);
    void inputString(const QString &key, QLabel *label);

    void formatExp(QString &expression, const QString &newCharacter) const;
    void calResultWithExpression(const QString &expression, QString &result);

    // The value as a decimal text with two decimals, an empty text for an empty expression,
    // "inf" when a division by zero or a malformed operand leaves no value, and "overflow"
    // when a step leaves the 64-bit range.
    static QString resultWithExpression(const QString &expression);
    static QString changeExpression(const QString &expression);
    static QStringList getNumbersWithExpression(const QString &expression);
    static QStringList getOperatorsWithExpression(const QString &expression);
    static bool hasExpression(const QString &text);
    static QString formatResult(const QString &value);

    QString lastCharacter() const { return lastCharacter_; }

    enum class Status { Empty, Value, NoValue, OutOfRange };
    struct Evaluation {
        Status status = Status::Empty;
        qint64 cents = 0;
    };
    static Evaluation evaluate(const QString &expression);
    static QString centsText(qint64 cents);

private:
    QString lastCharacter_;
};

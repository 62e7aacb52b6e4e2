#pragma once

#include <QString>
#include <QtGlobal>

// Exact money arithmetic: stored amount texts become whole cents (int64), sums stay in cents,
// and the doubles and texts shown on screen are made from cents at the end.
namespace NMAmount {

// Parses a stored amount text: optional sign, digits, optional '.' and digits, surrounding
// blanks ignored. Digits past the second decimal are rounded half away from zero. Anything else
// ("nan", "inf", "1e3", "3,000.00", "", a value past ±90 trillion) is 0, logged once per text,
// and *ok (when given) is false.
qint64 centsFromText(const QString &text, bool *ok = nullptr);

// The quick reading of the common stored text, for code that sums many: an unsigned decimal of
// 1 to 13 ASCII digits, optionally followed by '.' and one or two digits ("7", "12.5", "0.05"),
// gives true and its cents, which every reading of a stored amount agrees on. Any other text
// gives false and is left to the full rules.
bool plainCents(const char *text, qsizetype size, qint64 *cents);

// A double rounded half away from zero to cents; NaN, infinities and out-of-range values give 0.
qint64 centsFromDouble(double value);

double toDouble(qint64 cents);

// cents / count in whole cents, rounded half away from zero; 0 when count is not above 0.
qint64 dividedCents(qint64 cents, qint64 count);

// "%.2f" of the amount: "-12.50", "123456789.00". Never "-0.00".
QString plainText(qint64 cents);

// "###,##0.00": "1,234,567.89", "-0.50".
QString groupedText(qint64 cents);

} // namespace NMAmount

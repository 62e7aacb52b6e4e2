#include "NMAmount.h"

#include <QDebug>
#include <QMutex>
#include <QSet>

#include <cmath>

namespace NMAmount {
namespace {

// 90 trillion in cents keeps every sum of a realistic book far inside int64.
constexpr qint64 kMaxCents = 9'000'000'000'000'000LL;

void logOnce(const QString &text)
{
    static QMutex mutex;
    static QSet<QString> seen;
    QMutexLocker lock(&mutex);
    // Remembers at most 1000 distinct texts, which bounds memory; after that, new texts are no
    // longer logged. Only the first 64 characters are printed.
    if (seen.size() < 1000 && !seen.contains(text)) {
        seen.insert(text);
        qWarning().noquote() << "amount: not a plain decimal, counted as 0:" << text.left(64);
    }
}

} // namespace

// Example: "  -12.345 " is trimmed, read as negative with whole 12 and fraction 34, and the third
// decimal 5 rounds up: 1235 cents, returned as -1235.
qint64 centsFromText(const QString &text, bool *ok)
{
    if (ok)
        *ok = false;
    const QString t = text.trimmed();
    int i = 0;
    const int n = int(t.size());
    bool negative = false;
    if (i < n && (t[i] == u'-' || t[i] == u'+')) {
        negative = t[i] == u'-';
        ++i;
    }
    qint64 whole = 0;
    int wholeDigits = 0;
    while (i < n && t[i] >= u'0' && t[i] <= u'9') {
        whole = whole * 10 + (t[i].unicode() - u'0');
        ++i;
        // Stopping at 16 digits keeps whole below 10^16, so whole * 100 below stays within int64
        // before the kMaxCents check.
        if (++wholeDigits > 16) {
            logOnce(text);
            return 0;
        }
    }
    qint64 fraction = 0; // hundredths
    int fractionDigits = 0;
    bool roundUp = false;
    if (i < n && t[i] == u'.') {
        ++i;
        while (i < n && t[i] >= u'0' && t[i] <= u'9') {
            const int d = t[i].unicode() - u'0';
            // Only the third decimal decides rounding, and later ones are ignored: "0.0049" gives
            // 0, "0.005" gives 1.
            if (fractionDigits < 2)
                fraction = fraction * 10 + d;
            else if (fractionDigits == 2)
                roundUp = d >= 5;
            ++fractionDigits;
            ++i;
        }
    }
    // Leftover characters, or no digits at all ("-", "."), give 0. An empty text gives 0 without a
    // log line. "5." and ".5" are accepted.
    if (i != n || (wholeDigits == 0 && fractionDigits == 0)) {
        if (!t.isEmpty())
            logOnce(text);
        return 0;
    }
    // One decimal means tenths: "1.5" gives a fraction of 50, so 150 cents.
    if (fractionDigits == 1)
        fraction *= 10;
    // The rounding cent is added to the magnitude before the sign, so negatives round away from
    // zero too.
    qint64 cents = whole * 100 + fraction + (roundUp ? 1 : 0);
    if (cents > kMaxCents) {
        logOnce(text);
        return 0;
    }
    if (ok)
        *ok = true;
    return negative ? -cents : cents;
}

bool plainCents(const char *text, qsizetype size, qint64 *cents)
{
    qsizetype i = 0;
    qint64 value = 0;
    // Reads at most 14 digits; a 14th digit makes the text fail, which keeps value * 100 small.
    while (i < size && i < 14 && text[i] >= '0' && text[i] <= '9')
        value = value * 10 + (text[i++] - '0');
    if (i == 0 || i > 13)
        return false;
    value *= 100;
    if (i < size) {
        const qsizetype decimals = size - i - 1;
        // "5." (no decimals) and "1.234" return false here, leaving them to centsFromText. *cents
        // is written only on success.
        if (text[i] != '.' || decimals < 1 || decimals > 2)
            return false;
        for (qsizetype d = 0; d < 2; ++d) {
            // A single decimal is padded with '0': "12.5" gives 1200 + 50 + 0 = 1250.
            const char c = d < decimals ? text[i + 1 + d] : '0';
            if (c < '0' || c > '9')
                return false;
            value += (c - '0') * (d == 0 ? 10 : 1);
        }
    }
    *cents = value;
    return true;
}

qint64 centsFromDouble(double value)
{
    if (!std::isfinite(value))
        return 0;
    const double scaled = std::round(value * 100.0); // half away from zero
    if (std::fabs(scaled) > double(kMaxCents))
        return 0;
    return qint64(scaled);
}

// Examples: 10/4 gives quotient 2, rest 2, twice 4 >= 4, so 3; -10/4 gives -3; 10/3 gives rest 1,
// twice 2 < 3, so 3.
qint64 dividedCents(qint64 cents, qint64 count)
{
    if (count <= 0)
        return 0;
    const qint64 quotient = cents / count;
    const qint64 rest = cents % count; // same sign as cents
    // |rest| is below count, so doubling it cannot overflow.
    const qint64 twice = rest < 0 ? -rest * 2 : rest * 2;
    if (twice >= count)
        return cents < 0 ? quotient - 1 : quotient + 1;
    return quotient;
}

double toDouble(qint64 cents)
{
    return double(cents) / 100.0;
}

QString plainText(qint64 cents)
{
    // Zero has no sign, so "-0.00" cannot appear; -5 gives "-0.05".
    const qint64 a = cents < 0 ? -cents : cents;
    return QStringLiteral("%1%2.%3")
        .arg(cents < 0 ? QStringLiteral("-") : QString())
        .arg(a / 100)
        .arg(int(a % 100), 2, 10, QLatin1Char('0'));
}

QString groupedText(qint64 cents)
{
    const qint64 a = cents < 0 ? -cents : cents;
    QString whole = QString::number(a / 100);
    // Commas go in from the right: "1234567" first gets one at position 4, then at position 1,
    // giving "1,234,567".
    for (int pos = int(whole.size()) - 3; pos > 0; pos -= 3)
        whole.insert(pos, u',');
    return QStringLiteral("%1%2.%3")
        .arg(cents < 0 ? QStringLiteral("-") : QString(), whole)
        .arg(int(a % 100), 2, 10, QLatin1Char('0'));
}

} // namespace NMAmount

/*
 * Formats amounts from a pattern's digit counts, and provides screen geometry helpers.
 * nm_formatNumber parses the pattern, rounds the absolute value with std::to_chars, trims or pads
 * the integer digits, inserts "," every three digits and adds "-" when the rounded digits are not
 * all zero. nm_thousandsSeparator is that with the grouping pattern. The geometry calls read Qt
 * font metrics and the device profile's insets.
 */
#include "NMUsefulUtil.h"

#include "DeviceProfile.h"

#include <QFontMetricsF>
#include <charconv>
#include <cmath>

namespace {

struct Pattern {
    bool grouping = false;
    int minIntegerDigits = 1;
    int decimals = 2;
};

// Only counts are read: a "," before the point turns on grouping, each "0" before it is a required
// integer digit, and each "0" or "#" after it is a decimal; "###,##0.00" gives grouping, 1 and 2.
Pattern parsePattern(const QString &pattern)
{
    Pattern p;
    const qsizetype dot = pattern.indexOf(QLatin1Char('.'));
    const QString integerPart = dot < 0 ? pattern : pattern.left(dot);
    const QString fraction = dot < 0 ? QString() : pattern.mid(dot + 1);
    p.grouping = integerPart.contains(QLatin1Char(','));
    p.minIntegerDigits = int(integerPart.count(QLatin1Char('0')));
    p.decimals = int(fraction.count(QLatin1Char('0')) + fraction.count(QLatin1Char('#')));
    return p;
}

} // namespace

QString NMUsefulUtil::nm_formatNumber(std::optional<double> number, const QString &positiveFormat)
{
    if (!number)
        return QStringLiteral("0.00");
    const Pattern p = parsePattern(positiveFormat.isEmpty() ? QString::fromLatin1(kDefaultPattern) : positiveFormat);
    double value = *number;
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-∞") : QStringLiteral("∞");
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::fixed,
                                      p.decimals);
    std::string digits(buffer, result.ptr);
    const std::size_t dot = digits.find('.');
    std::string integer = digits.substr(0, dot);
    const std::string fraction = dot == std::string::npos ? std::string() : digits.substr(dot);
    // Leading zeros up to the pattern's minimum; "#" positions show none.
    while (integer.size() > 1 && integer.front() == '0' && int(integer.size()) > p.minIntegerDigits)
        integer.erase(0, 1);
    while (int(integer.size()) < p.minIntegerDigits)
        integer.insert(0, "0");
    // With no "0" before the point, as in "#.##", 0.5 gives ".50".
    if (integer == "0" && p.minIntegerDigits == 0)
        integer.clear();
    std::string grouped;
    if (p.grouping) {
        const int n = int(integer.size());
        for (int i = 0; i < n; ++i) {
            // A comma goes before each digit that has a multiple of three digits after it: 1234567
            // gives "1,234,567".
            if (i > 0 && (n - i) % 3 == 0)
                grouped.push_back(',');
            grouped.push_back(integer[std::size_t(i)]);
        }
    } else {
        grouped = integer;
    }
    // Checked on the rounded digits: -0.001 rounds to "0.00" and so loses its sign.
    const bool allZero = digits.find_first_not_of("0.") == std::string::npos;
    const bool negative = value < 0 && !allZero; // no "-0.00"
    return QString::fromLatin1((negative ? "-" : "") + grouped + fraction);
}

QString NMUsefulUtil::nm_thousandsSeparator(std::optional<double> number)
{
    return nm_formatNumber(number, QString::fromLatin1(kThousandsPattern));
}

QSizeF NMUsefulUtil::nm_sizeOfString(const QString &text, qreal width, const QFont &font)
{
    const QFontMetricsF metrics(font);
    // The tall box lets only the width force wrapping.
    const QRectF rect = metrics.boundingRect(QRectF(0, 0, width, 1e7), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
                                             text);
    return rect.size();
}

QMargins NMUsefulUtil::nm_safeAreaInsets()
{
    QMargins insets = nm::DeviceProfile::current().safeAreaInsets();
    if (insets.top() < 20)
        insets.setTop(20); // the phone window has no notch
    return insets;
}

int NMUsefulUtil::nm_safeAresInsetsTop()
{
    return nm_safeAreaInsets().top();
}

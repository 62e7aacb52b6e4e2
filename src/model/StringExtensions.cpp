/*
 * Holds trimming, category-key conversion, a hex check and text measuring. Both trims share
 * nm_trim, which walks in from each end while the given predicate matches.
 */
#include "StringExtensions.h"

#include "Glossmer.h"

#include <QFontMetricsF>
#include <cmath>

namespace {
const QLatin1String kTagPrefix("nm_tag_");
}

QString nm_trim(const QString &text, const std::function<bool(QChar)> &trimCharacterSet)
{
    // A null text gives an empty but non-null string.
    if (text.isNull())
        return QStringLiteral("");
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && trimCharacterSet(text[start]))
        ++start;
    while (end > start && trimCharacterSet(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

QString nm_trimWhitespace(const QString &text)
{
    // Separator_Space also covers no-break and other Unicode spaces; newlines are not in this set,
    // so they stay.
    return nm_trim(text, [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c.category() == QChar::Separator_Space; });
}

QString nm_trimWhitespaceAndNewline(const QString &text)
{
    return nm_trim(text, [](QChar c) { return c.isSpace(); });
}

QString nm_tagWithTagKey(const QString &key)
{
    const QString k = key.isNull() ? QStringLiteral("nm_tag_general") : key;
    // The prefix may sit anywhere in the key. For "x_nm_tag_food" only "food" is localised, and
    // the text before the prefix is dropped.
    const qsizetype at = k.indexOf(kTagPrefix);
    if (at < 0)
        return k;
    return NMLocalizedString(k.mid(at + kTagPrefix.size()));
}

QString nm_imageNameWithTagKey(const QString &key)
{
    if (key.isNull())
        return QStringLiteral("general");
    const qsizetype at = key.indexOf(kTagPrefix);
    // For "nm_tag_Food" this gives "food"; a key without the prefix is only lower-cased.
    return (at < 0 ? key : key.mid(at + kTagPrefix.size())).toLower();
}

bool nm_isHexString(const QString &text)
{
    if (text.size() != 6)
        return false;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F')))
            return false;
    }
    return true;
}

qreal heightForString(const QString &text, const QFont &font, qreal maxWidth)
{
    if (text.isEmpty())
        return 0;
    const QFontMetricsF metrics(font);
    const QRectF rect = metrics.boundingRect(QRectF(0, 0, maxWidth, 1e7), Qt::TextWordWrap, text);
    // The very tall box leaves the height unbounded, so only the width wraps. A height of 40.2
    // gives ceil 41 plus 1 = 42.
    return std::ceil(rect.height()) + 1;
}

qreal widthForString(const QString &text, const QFont &font)
{
    if (text.isEmpty())
        return 0;
    const QFontMetricsF metrics(font);
    return std::ceil(metrics.horizontalAdvance(text)) + 1;
}

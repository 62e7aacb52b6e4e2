/*
 * Converts between QColor and hex texts; bad input of any kind gives opaque white.
 */
#include "HexColor.h"

namespace nm {

QColor colorWithHexString(const QString &text)
{
    QString s = text.trimmed();
    if (s.startsWith(QLatin1Char('#')))
        s.remove(0, 1);
    for (QChar c : s) {
        // A non-hex character gives opaque white, as an unsupported length does; an empty text
        // reaches the length check and gets white there.
        if (!isxdigit(c.toLatin1()) || c.unicode() > 127)
            return QColor(255, 255, 255);
    }
    auto comp = [&s](int start, int len) {
        const int v = s.mid(start, len).toInt(nullptr, 16);
        // A single digit is doubled: F gives 15*17 = 255 and A gives 170, so "#F0A" becomes (255,
        // 0, 170).
        return len == 1 ? v * 17 : v;
    };
    switch (s.size()) {
    case 3:
        return QColor(comp(0, 1), comp(1, 1), comp(2, 1));
    case 4:
        return QColor(comp(1, 1), comp(2, 1), comp(3, 1), comp(0, 1));
    case 6:
        return QColor(comp(0, 2), comp(2, 2), comp(4, 2));
    case 8:
        return QColor(comp(2, 2), comp(4, 2), comp(6, 2), comp(0, 2));
    default:
        return QColor(255, 255, 255);
    }
}

QString hexStringFromColor(const QColor &color)
{
    if (!color.isValid())
        return QStringLiteral("#FFFFFF");
    const QColor c = color.toRgb();
    // 0.5 gives 127.5, truncated to 127 = 7F; 1.0 gives 255 = FF.
    auto byte = [](float f) { return int(f * 255.0f); }; // truncated toward zero
    return QStringLiteral("#%1%2%3")
        .arg(byte(c.redF()), 2, 16, QLatin1Char('0'))
        .arg(byte(c.greenF()), 2, 16, QLatin1Char('0'))
        .arg(byte(c.blueF()), 2, 16, QLatin1Char('0'))
        .toUpper();
}

} // namespace nm

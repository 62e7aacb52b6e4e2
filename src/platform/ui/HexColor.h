#pragma once
// Hex colour texts. The parser takes an optional "#", then 6 digits RRGGBB, 3 digits RGB
// (each doubled), 4 digits ARGB or 8 digits AARRGGBB (alpha first); any other length gives
// opaque white. Digits may be upper or lower case.

#include <QColor>
#include <QString>

namespace nm {

QColor colorWithHexString(const QString &text);
// "#RRGGBB", upper case; components truncated (0.5 -> 7F); alpha not written; an invalid
// colour gives "#FFFFFF".
QString hexStringFromColor(const QColor &color);

} // namespace nm

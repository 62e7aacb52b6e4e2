#include "FontExtensions.h"

#include "PhoneWindow.h"

#include <cmath>

namespace nm {

QFont nm_numberFontWithSize(qreal size, bool bold)
{
    loadBundledFonts(); // once per process; cheap afterwards
    // Emoji in remarks and titles come from the colour emoji font when Rubik lacks them.
    QFont f;
    f.setFamilies({QStringLiteral("Rubik"), QStringLiteral("Noto Color Emoji")});
    f.setPixelSize(std::max(1, int(std::lround(size))));
    f.setWeight(bold ? QFont::Bold : QFont::Normal);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

QFont nm_normalFontWithSize(qreal size) { return nm_numberFontWithSize(size, false); }
QFont nm_numberFontWithSize(qreal size) { return nm_numberFontWithSize(size, false); }
QFont nm_blodFontWithSize(qreal size) { return nm_numberFontWithSize(size, true); }
QFont nm_numberFontForStatsCell() { return nm_numberFontWithSize(18); }
QFont nm_fontOfTransactionCountForStatsCell() { return nm_normalFontWithSize(12); }

} // namespace nm

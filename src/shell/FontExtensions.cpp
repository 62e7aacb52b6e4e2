/*
 * Builds every app font through one path: load the bundled fonts, take the app font at the rounded
 * size, set the weight and prefer antialiasing.
 */
#include "FontExtensions.h"

#include "PhoneWindow.h"

#include <cmath>

namespace nm {

QFont nm_numberFontWithSize(qreal size, bool bold)
{
    loadBundledFonts(); // once per process; cheap afterwards
    // Sizes round to whole points: 17.5 becomes 18 and 17.4 becomes 17.
    QFont f = appFont(int(std::lround(size)));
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

#pragma once
// The app's fonts: "Rubik" regular and bold (loaded at start by nm::loadBundledFonts()), falling
// back to the system's sans-serif, then the colour emoji font (nm::appFontFamilies()).
// Sizes are points of the phone window (one point = one logical pixel).

#include <QFont>

namespace nm {

QFont nm_numberFontWithSize(qreal size, bool bold);
QFont nm_normalFontWithSize(qreal size);
QFont nm_numberFontWithSize(qreal size);
QFont nm_blodFontWithSize(qreal size);
QFont nm_numberFontForStatsCell();           // number font 18
QFont nm_fontOfTransactionCountForStatsCell(); // regular 12

} // namespace nm

#pragma once
// Sizes and fonts shared by the tiles.

#include <QFont>
#include <QString>

namespace nm::tile {

inline constexpr int kSide = 170;     // a tile is kSide × kSide logical pixels
inline constexpr int kPadding = 20;   // around the figures
inline constexpr int kCaptionPadding = 16;
inline constexpr int kRingSide = 140; // the budget ring, centred
inline constexpr int kRingWidth = 10;

// The system font, light, at pixelSize.
QFont systemFont(int pixelSize);
// The app's "Rubik" (nm::appFont) at pixelSize.
QFont rubikFont(int pixelSize);

} // namespace nm::tile

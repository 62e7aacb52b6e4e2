#pragma once
// Template rendering: an image whose alpha alone counts, filled with one colour.

#include <QColor>
#include <QPixmap>

namespace nm {

// The image's alpha filled with color (same size and pixel ratio); a null image stays null.
QPixmap templateImage(const QPixmap &image, const QColor &color);

} // namespace nm

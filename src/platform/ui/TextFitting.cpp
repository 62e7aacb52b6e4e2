/*
 * Finds the largest whole pixel size at which one line fits a width, then elides the line at that
 * size if even the smallest size is too wide.
 */
#include "TextFitting.h"

#include <QFontMetricsF>
#include <algorithm>
#include <cmath>

namespace nm {

QFont nm_fontFittingWidth(const QString &text, const QFont &font, qreal width, int minPixelSize)
{
    const int from = font.pixelSize();
    const qreal advance = QFontMetricsF(font).horizontalAdvance(text);
    // A font sized in points has pixelSize -1, so it is returned unchanged.
    if (from <= 0 || advance <= width)
        return font;
    const int smallest = std::clamp(minPixelSize, 1, from);
    // The width shrinks about as the size does: start near the answer, then step down.
    QFont f = font;
    // Starts from the width ratio and then corrects it. For example, 20 px text 200 wide in a
    // width of 150 starts at floor(20*150/200) = 15. It steps down while still too wide, then up
    // while the next size still fits.
    int size = std::clamp(int(std::floor(from * std::max<qreal>(0, width) / advance)), smallest, from);
    f.setPixelSize(size);
    while (size > smallest && QFontMetricsF(f).horizontalAdvance(text) > width)
        f.setPixelSize(--size);
    for (QFont larger = f; size < from; f = larger) {
        larger.setPixelSize(size + 1);
        if (QFontMetricsF(larger).horizontalAdvance(text) > width)
            break;
        ++size;
    }
    return f;
}

FittedText nm_fitText(const QString &text, const QFont &font, qreal width, int minPixelSize, Qt::TextElideMode mode)
{
    const QFont f = nm_fontFittingWidth(text, font, width, minPixelSize);
    // The elision width is never negative, so a negative width elides everything.
    return {f, QFontMetricsF(f).elidedText(text, mode, std::max<qreal>(0, width))};
}

} // namespace nm

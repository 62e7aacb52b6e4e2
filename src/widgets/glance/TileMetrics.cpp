/*
 * Gives the tiles' fonts in pixel sizes: the application font set to light, or appFont.
 */
#include "TileMetrics.h"

#include "PhoneWindow.h"

#include <QApplication>

namespace nm::tile {

QFont systemFont(int pixelSize)
{
    QFont font = QApplication::font();
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Light);
    return font;
}

QFont rubikFont(int pixelSize)
{
    return appFont(pixelSize);
}

} // namespace nm::tile

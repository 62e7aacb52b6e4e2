#include "TileMetrics.h"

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
    QFont font(QStringLiteral("Rubik"));
    font.setPixelSize(pixelSize);
    return font;
}

} // namespace nm::tile

/*
 * Returns fixed colours for the widgets. Five of them take a dark flag and pick one of two values,
 * and three never change. desktopIsDark is true when ThemeManager's system theme is Night.
 */
#include "WidgetColors.h"

#include "ThemeManager.h"

namespace nm {

// Light values are the app's day palette; dark values sit on its night navy.
QColor WidgetColors::wdBackgroundColor(bool dark)
{
    return dark ? QColor(33, 57, 78) : QColor(255, 255, 255);
}

QColor WidgetColors::wbMainGreen(bool dark)
{
    return dark ? QColor(110, 214, 152) : QColor(24, 163, 96);
}

QColor WidgetColors::wbMainText(bool dark)
{
    return dark ? QColor(255, 255, 255) : QColor(55, 55, 50);
}

QColor WidgetColors::wbSecondaryText(bool dark)
{
    return dark ? QColor(176, 190, 202) : QColor(153, 153, 153);
}

QColor WidgetColors::wbProgressBackground(bool dark)
{
    return dark ? QColor(150, 170, 188) : QColor(204, 204, 204);
}

QColor WidgetColors::captionColor()
{
    return QColor(99, 166, 147);
}

QColor WidgetColors::progressColor()
{
    return QColor(173, 217, 108);
}

QColor WidgetColors::systemGray()
{
    return QColor(142, 142, 147);
}

bool WidgetColors::desktopIsDark()
{
    return ThemeManager::sharedInstance().systemThemeVersion() == ThemeVersion::Night;
}

} // namespace nm

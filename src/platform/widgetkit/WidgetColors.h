#pragma once
// The widget programs' colours: five named colours with a light and a dark value, and three
// fixed ones.

#include <QColor>

namespace nm {

class WidgetColors {
public:
    WidgetColors() = delete;

    static QColor wdBackgroundColor(bool dark);
    static QColor wbMainGreen(bool dark);
    static QColor wbMainText(bool dark);
    static QColor wbSecondaryText(bool dark);
    static QColor wbProgressBackground(bool dark);

    static QColor captionColor();  // drawn at opacity 0.1
    static QColor progressColor(); // the budget ring's arc
    static QColor systemGray();    // the income labels

    // Whether the desktop shows dark windows.
    static bool desktopIsDark();
};

} // namespace nm

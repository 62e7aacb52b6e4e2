/*
 * Resolves themed colours and images against the theme manager's current version.
 */
#include "ColorPicker.h"

#include "ImagePicker.h"
#include "ThemeManager.h"

namespace nm {

ColorPicker ColorPicker::fromRGB(quint32 day, quint32 night)
{
    // The top byte is masked off, so any value yields an opaque colour.
    return {QColor::fromRgb(day & 0xFFFFFF), QColor::fromRgb(night & 0xFFFFFF)};
}

QColor ColorPicker::current() const
{
    return color(ThemeManager::sharedInstance().themeVersion());
}

ColorPicker ColorPicker::withAlpha(qreal alpha) const
{
    QColor d = day_, n = night_;
    // Invalid colours stay invalid, so a null picker is still null after this.
    if (d.isValid())
        d.setAlphaF(float(alpha));
    if (n.isValid())
        n.setAlphaF(float(alpha));
    return {d, n};
}

const ResizableImage &ImagePicker::current() const
{
    return image(ThemeManager::sharedInstance().themeVersion());
}

} // namespace nm

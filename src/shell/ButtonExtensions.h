#pragma once
// What the app adds to buttons: the icon buttons of menus and bars, and placing a button's
// image beside, above or below its title.

#include "ImageButton.h"

#include <functional>

namespace nm {

// A 34 x 34 button at the origin showing the named icon as a template tinted with
// dk_iconColor, with the touch halo; action on click.
ImageButton *nm_createAMenuItemsWithImageName(const QString &imageName, std::function<void()> action,
                                              QWidget *parent = nullptr);
// A button of the named template icon (aspect fit) tinted white (isWhite) or #333333 by day and
// #8B8891 at night, with the touch halo; action on click. Null for an empty name.
ImageButton *nm_normalButtonWithImageName(const QString &imageName, std::function<void()> action, bool isWhite,
                                          QWidget *parent = nullptr);
// Calls block with (button, style, spacing), then puts the image left of (0), right of (1),
// above (2) or below (3) the title with spacing between them.
void nm_imagePositionStyle(ImageButton *button, int style, qreal spacing,
                           const std::function<void(ImageButton *, int, qreal)> &block = {});

} // namespace nm

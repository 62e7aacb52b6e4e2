#pragma once
// What the app adds to its window: one backdrop over the status-bar area (the top safe-area
// inset), shown while the keyboard is up on the entry screen and in the tag picker so that
// content scrolled under the status bar is covered. The backdrop is made once per process with
// the colour picker of the first call and moved to the current key window on every add.

#include "ColorPicker.h"

class QWidget;

namespace nm {

void nm_addStatusBarBackgroundViewWithDKColorPicker(const ColorPicker &picker, bool animated);
void nm_removeStatusBarBackgroundViewWithAnimated(bool animated);
// The backdrop (null before the first add) and its current opacity.
QWidget *nm_statusBarBackgroundView();
qreal nm_statusBarBackgroundOpacity();

} // namespace nm

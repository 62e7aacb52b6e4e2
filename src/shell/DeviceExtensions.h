#pragma once
// What the app adds to the device: whether the screen is larger than the size the layouts
// were made for.

namespace nm {

// True when the window is more than 1125 pixels wide (points x scale).
bool nm_isScreenBiggerThanSuitSize();

} // namespace nm

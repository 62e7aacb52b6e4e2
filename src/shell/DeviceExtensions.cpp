/*
 * Compares the current window width in pixels with 1125: 375 points at scale 3 is exactly 1125 and
 * gives false.
 */
#include "DeviceExtensions.h"

#include "DeviceProfile.h"

namespace nm {

bool nm_isScreenBiggerThanSuitSize()
{
    const DeviceProfile &device = DeviceProfile::current();
    return device.windowSize().width() * device.scale() > 1125;
}

} // namespace nm

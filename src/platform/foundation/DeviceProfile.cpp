/*
 * One process-wide profile is created on first use; reset restores the member defaults.
 */
#include "DeviceProfile.h"

namespace nm {

DeviceProfile &DeviceProfile::current()
{
    static DeviceProfile profile;
    return profile;
}

void DeviceProfile::reset()
{
    *this = DeviceProfile();
}

} // namespace nm

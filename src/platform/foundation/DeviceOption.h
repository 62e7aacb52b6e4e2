#pragma once
// The program's "--device pad|phone" option, read once at start-up.

#include "DeviceProfile.h"

#include <QString>
#include <QStringList>

namespace nm {

struct DeviceOption {
    bool ok = true;
    DeviceProfile::Idiom idiom = DeviceProfile::Idiom::Phone;
    QString message; // one line naming the two choices, when not ok
};

// "--device pad|phone" (or "--device=pad|phone") among the arguments; the phone when absent. A
// missing or other value is refused.
DeviceOption parseDeviceOption(const QStringList &arguments);

// Sets the profile's idiom and its window: 375 × 667 (phone) or 768 × 1024 (pad). Insets and
// scale stay the phone's.
void useDeviceIdiom(DeviceProfile::Idiom idiom);

} // namespace nm

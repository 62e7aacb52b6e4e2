/*
 * Reads the --device option from the argument list into a DeviceOption. useDeviceIdiom then writes
 * the chosen idiom and window size into the shared DeviceProfile.
 */
#include "DeviceOption.h"

namespace nm {

DeviceOption parseDeviceOption(const QStringList &arguments)
{
    const QString name = QStringLiteral("--device");
    DeviceOption result;
    // Every occurrence is read, so a later valid one overrides an earlier one: "--device phone
    // --device=pad" gives Pad. The first bad value ends the scan.
    for (int i = 0; i < arguments.size(); ++i) {
        QString value;
        if (arguments[i] == name) {
            // A trailing "--device" with nothing after it leaves value empty, which is reported as
            // needing a value.
            if (i + 1 < arguments.size())
                value = arguments[++i];
        } else if (arguments[i].startsWith(name + QLatin1Char('='))) {
            value = arguments[i].mid(name.size() + 1);
        } else {
            continue;
        }
        if (value == QLatin1String("pad")) {
            result.idiom = DeviceProfile::Idiom::Pad;
        } else if (value == QLatin1String("phone")) {
            result.idiom = DeviceProfile::Idiom::Phone;
        } else {
            result.ok = false;
            result.message = value.isEmpty()
                                 ? QStringLiteral("Nummo: --device needs a value: pad or phone")
                                 : QStringLiteral("Nummo: unknown device \"%1\"; --device takes pad or phone").arg(value);
            return result;
        }
    }
    return result;
}

void useDeviceIdiom(DeviceProfile::Idiom idiom)
{
    DeviceProfile &profile = DeviceProfile::current();
    profile.setIdiom(idiom);
    // Only the idiom and size change; insets and scale keep whatever the profile already holds.
    profile.setWindowSize(idiom == DeviceProfile::Idiom::Pad ? QSize(768, 1024) : QSize(375, 667));
}

} // namespace nm

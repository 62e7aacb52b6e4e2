#include "AlternateAppIcon.h"

#include "UserDefaults.h"

#include <QGuiApplication>

namespace nm {

namespace {
const char *const kKey = "AlternateAppIconName";
std::function<QIcon(const QString &)> &provider()
{
    static std::function<QIcon(const QString &)> p;
    return p;
}
} // namespace

QString AlternateAppIcon::alternateIconName()
{
    return UserDefaults::standardUserDefaults().stringForKey(kKey);
}

void AlternateAppIcon::setAlternateIconName(const QString &name,
                                            const std::function<void(bool)> &completion)
{
    auto &defaults = UserDefaults::standardUserDefaults();
    if (name.isEmpty())
        defaults.removeObjectForKey(kKey);
    else
        defaults.setObject(name, kKey);
    if (provider()) {
        const QIcon icon = provider()(name);
        if (!icon.isNull())
            QGuiApplication::setWindowIcon(icon);
    }
    if (completion)
        completion(true);
}

void AlternateAppIcon::setIconProvider(std::function<QIcon(const QString &)> p)
{
    provider() = std::move(p);
}

} // namespace nm

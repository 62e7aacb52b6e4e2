#include "ThemeManager.h"

#include "NotificationCenter.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QPalette>

namespace nm {

ThemeManager &ThemeManager::sharedInstance()
{
    static ThemeManager *instance = new ThemeManager; // lives for the process
    return *instance;
}

void ThemeManager::setThemeVersion(ThemeVersion version)
{
    if (version == version_)
        return;
    version_ = version;
    // Copy: an apply may add or drop bindings.
    std::vector<std::pair<QPointer<QObject>, std::shared_ptr<Apply>>> todo;
    todo.reserve(bindings_.size());
    for (const Binding &b : bindings_)
        todo.emplace_back(b.owner, b.apply);
    for (auto &[owner, apply] : todo) {
        if (owner && apply && *apply)
            (*apply)(version_);
    }
    emit themeVersionChanged(version_);
    postThemeChangingNotification();
}

void ThemeManager::postThemeChangingNotification()
{
    NotificationCenter::defaultCenter().post(kNightVersionThemeChangingNotification);
}

void ThemeManager::bind(QObject *owner, const QString &role, Apply apply)
{
    if (!owner || !apply)
        return;
    auto shared = std::make_shared<Apply>(std::move(apply));
    bool found = false;
    for (Binding &b : bindings_) {
        if (b.owner == owner && b.role == role) {
            b.apply = shared;
            found = true;
            break;
        }
    }
    if (!found) {
        const bool watched = bindingCount(owner) > 0;
        Binding b{owner, role, shared, {}};
        if (!watched)
            b.destroyed = connect(owner, &QObject::destroyed, this, [this, owner] { dropOwner(owner); });
        bindings_.push_back(std::move(b));
    }
    (*shared)(version_);
}

void ThemeManager::unbind(QObject *owner, const QString &role)
{
    for (auto it = bindings_.begin(); it != bindings_.end(); ++it) {
        if (it->owner == owner && it->role == role) {
            QMetaObject::Connection c = it->destroyed;
            bindings_.erase(it);
            if (c) {
                // Hand the destroyed-watch to another binding of the owner, or drop it.
                auto other = std::find_if(bindings_.begin(), bindings_.end(),
                                          [owner](const Binding &b) { return b.owner == owner; });
                if (other != bindings_.end())
                    other->destroyed = c;
                else
                    disconnect(c);
            }
            return;
        }
    }
}

void ThemeManager::unbindAll(QObject *owner)
{
    for (const Binding &b : bindings_) {
        if (b.owner == owner && b.destroyed)
            disconnect(b.destroyed);
    }
    dropOwner(owner);
}

void ThemeManager::dropOwner(QObject *owner)
{
    bindings_.erase(std::remove_if(bindings_.begin(), bindings_.end(),
                                   [owner](const Binding &b) { return b.owner == owner; }),
                    bindings_.end());
}

bool ThemeManager::hasBinding(const QObject *owner, const QString &role) const
{
    return std::any_of(bindings_.begin(), bindings_.end(),
                       [&](const Binding &b) { return b.owner == owner && b.role == role; });
}

int ThemeManager::bindingCount() const { return int(bindings_.size()); }

int ThemeManager::bindingCount(const QObject *owner) const
{
    return int(std::count_if(bindings_.begin(), bindings_.end(),
                             [owner](const Binding &b) { return b.owner == owner; }));
}

std::optional<uint> ThemeManager::portalColorScheme()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return std::nullopt;
    QDBusInterface settings(QStringLiteral("org.freedesktop.portal.Desktop"),
                            QStringLiteral("/org/freedesktop/portal/desktop"),
                            QStringLiteral("org.freedesktop.portal.Settings"), bus);
    if (!settings.isValid())
        return std::nullopt;
    settings.setTimeout(500);
    QDBusReply<QDBusVariant> reply = settings.call(QStringLiteral("Read"), QStringLiteral("org.freedesktop.appearance"),
                                                   QStringLiteral("color-scheme"));
    if (!reply.isValid())
        return std::nullopt;
    QVariant v = reply.value().variant();
    // Read wraps the value in one more variant.
    while (v.canConvert<QDBusVariant>() && v.userType() == qMetaTypeId<QDBusVariant>())
        v = v.value<QDBusVariant>().variant();
    bool ok = false;
    const uint scheme = v.toUInt(&ok);
    if (!ok)
        return std::nullopt;
    return scheme;
}

ThemeVersion ThemeManager::systemThemeVersion() const
{
    if (forcedSystem_)
        return *forcedSystem_;
    if (const auto scheme = portalColorScheme()) {
        if (*scheme == 1)
            return ThemeVersion::Night;
        if (*scheme == 2)
            return ThemeVersion::Normal;
    }
    const QColor window = QGuiApplication::palette().color(QPalette::Window);
    return window.lightnessF() < 0.5 ? ThemeVersion::Night : ThemeVersion::Normal;
}

void ThemeManager::reset()
{
    for (const Binding &b : bindings_) {
        if (b.destroyed)
            disconnect(b.destroyed);
    }
    bindings_.clear();
    forcedSystem_.reset();
    version_ = ThemeVersion::Normal;
}

} // namespace nm

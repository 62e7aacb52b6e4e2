/*
 * Holds the app's one theme version and a list of bindings: callbacks keyed by owner and role that
 * are re-run on every change of version. Callbacks sit behind shared_ptr so that a change can run
 * from a snapshot while callbacks bind or unbind. Only one binding per owner holds the connection
 * to the owner's destroyed signal, which drops all of that owner's bindings. The desktop colour
 * scheme comes from the settings portal over D-Bus, either read on demand or followed through
 * SettingChanged; a private listener forwards that signal to portalSettingChanged and from there
 * to setThemeVersion.
 */
#include "ThemeManager.h"

#include "NotificationCenter.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QPalette>

namespace nm {

ThemeManager &ThemeManager::sharedInstance()
{
    // Allocated once and never deleted, so the bindings and the portal listener, which is its
    // child, stay valid until the process exits.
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
        // An owner destroyed by an earlier apply in this loop reads null through the QPointer and
        // is skipped. The shared_ptr keeps a replaced callback alive until it has run.
        if (owner && apply && *apply)
            (*apply)(version_);
    }
    // The signal and the notification come after every binding has run, so listeners see widgets
    // already recoloured.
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
    // The shared_ptr lets setThemeVersion's snapshot keep the callback alive even if this binding
    // is replaced while it runs.
    auto shared = std::make_shared<Apply>(std::move(apply));
    bool found = false;
    for (Binding &b : bindings_) {
        // Binding a role again keeps the entry and its destroyed connection and only swaps the
        // callback.
        if (b.owner == owner && b.role == role) {
            b.apply = shared;
            found = true;
            break;
        }
    }
    if (!found) {
        // The count is taken before the push, so only the owner's first binding connects to
        // destroyed, and dropOwner runs once per destruction.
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
            // The connection is read before the erase because the erased binding may be the one
            // holding the owner's watch.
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
    // The watch is disconnected first so that a later destruction of owner does not reach
    // dropOwner; then every binding of owner is removed.
    for (const Binding &b : bindings_) {
        if (b.owner == owner && b.destroyed)
            disconnect(b.destroyed);
    }
    dropOwner(owner);
}

void ThemeManager::dropOwner(QObject *owner)
{
    // The pointer is only compared, never dereferenced, so this also works from the destroyed
    // signal.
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

// A synchronous call with a 500 ms timeout. No bus, no portal, an error reply or a non-numeric
// value each give nullopt, so the caller falls back to the palette.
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

namespace {
// Unwraps nested variants. A value that is not a number counts as 0, which systemThemeVersion
// treats like no preference.
uint schemeOf(QVariant v)
{
    while (v.userType() == qMetaTypeId<QDBusVariant>())
        v = v.value<QDBusVariant>().variant();
    bool ok = false;
    const uint scheme = v.toUInt(&ok);
    return ok ? scheme : 0;
}
} // namespace

// Receives the portal's signal as a whole message (a slot taking a variant argument is not
// accepted by the bus connection) and hands its three arguments on.
class PortalSettingsListener : public QObject {
    Q_OBJECT
public:
    explicit PortalSettingsListener(ThemeManager *manager) : QObject(manager), manager_(manager) {}

public slots:
    void settingChanged(const QDBusMessage &message)
    {
        // SettingChanged(s group, s key, v value)
        const QList<QVariant> args = message.arguments();
        // A message with fewer than three arguments is ignored.
        if (args.size() < 3)
            return;
        QVariant value = args[2];
        // Whether or not the value arrives wrapped, it is passed on as exactly one QDBusVariant,
        // the type portalSettingChanged declares. The slot is private, so it is reached by name.
        const QDBusVariant wrapped = value.userType() == qMetaTypeId<QDBusVariant>() ? value.value<QDBusVariant>()
                                                                                    : QDBusVariant(value);
        QMetaObject::invokeMethod(manager_, "portalSettingChanged", Q_ARG(QString, args[0].toString()),
                                  Q_ARG(QString, args[1].toString()), Q_ARG(QDBusVariant, wrapped));
    }

private:
    ThemeManager *manager_;
};

namespace {
PortalSettingsListener *listenerOf(ThemeManager *manager)
{
    // Reuses the existing listener child, so repeated follow and stop calls connect and disconnect
    // the same object instead of creating one per call.
    auto *listener = manager->findChild<PortalSettingsListener *>(QString(), Qt::FindDirectChildrenOnly);
    return listener ? listener : new PortalSettingsListener(manager);
}
} // namespace

bool ThemeManager::followDesktopAppearance(const QDBusConnection &bus)
{
    // Earlier following is dropped first, so at most one bus is followed.
    stopFollowingDesktopAppearance();
    if (!bus.isConnected())
        return false;
    // The bus is stored even if the connect fails, and stop then disconnects from it.
    followed_ = bus;
    return followed_->connect(QString::fromLatin1(kPortalService), QString::fromLatin1(kPortalPath),
                              QString::fromLatin1(kPortalSettings), QStringLiteral("SettingChanged"), listenerOf(this),
                              SLOT(settingChanged(QDBusMessage)));
}

void ThemeManager::stopFollowingDesktopAppearance()
{
    if (!followed_)
        return;
    // The disconnect must name the same service, path, interface, signal, receiver and slot as the
    // connect for it to match.
    followed_->disconnect(QString::fromLatin1(kPortalService), QString::fromLatin1(kPortalPath),
                          QString::fromLatin1(kPortalSettings), QStringLiteral("SettingChanged"), listenerOf(this),
                          SLOT(settingChanged(QDBusMessage)));
    followed_.reset();
}

void ThemeManager::portalSettingChanged(const QString &group, const QString &key, const QDBusVariant &value)
{
    if (group != QLatin1String("org.freedesktop.appearance") || key != QLatin1String("color-scheme"))
        return;
    // The announced scheme is kept, so later systemThemeVersion calls use it instead of reading
    // the portal again.
    changedScheme_ = schemeOf(value.variant());
    setThemeVersion(systemThemeVersion());
}

ThemeVersion ThemeManager::systemThemeVersion() const
{
    if (forcedSystem_)
        return *forcedSystem_;
    // A stored scheme wins over a fresh read. A scheme of 0 or any other value falls through to
    // the palette.
    if (const auto scheme = changedScheme_ ? changedScheme_ : portalColorScheme()) {
        if (*scheme == 1)
            return ThemeVersion::Night;
        if (*scheme == 2)
            return ThemeVersion::Normal;
    }
    const QColor window = QGuiApplication::palette().color(QPalette::Window);
    // For example, a window colour of lightness 0.2 gives Night.
    return window.lightnessF() < 0.5 ? ThemeVersion::Night : ThemeVersion::Normal;
}

void ThemeManager::reset()
{
    // Destroyed connections are cut before the clear, so no later destruction reaches dropOwner.
    for (const Binding &b : bindings_) {
        if (b.destroyed)
            disconnect(b.destroyed);
    }
    bindings_.clear();
    forcedSystem_.reset();
    changedScheme_.reset();
    stopFollowingDesktopAppearance();
    // Set directly, so no binding runs and nothing is posted.
    version_ = ThemeVersion::Normal;
}

} // namespace nm

#include "ThemeManager.moc"

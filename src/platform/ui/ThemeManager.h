#pragma once
// The night-mode theme manager: the app's one current theme version and the bindings that
// recolour widgets when it changes.
//
//   auto &tm = ThemeManager::sharedInstance();
//   tm.setThemeVersion(ThemeVersion::Night);   // re-applies every binding, then posts
//                                              // kNightVersionThemeChangingNotification once
//   tm.bind(widget, "myRole", [widget](ThemeVersion v) { ... });   // applied now and on change
//
// Setting the version that is already current does nothing and posts nothing. A binding is
// keyed by (owner, role): binding the same role again replaces it; all bindings of an owner
// go when the owner is destroyed. Main thread only.

#include "ThemeVersion.h"

#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace nm {

class ThemeManager : public QObject {
    Q_OBJECT
public:
    using Apply = std::function<void(ThemeVersion)>;

    static ThemeManager &sharedInstance();

    ThemeVersion themeVersion() const { return version_; }
    bool isNight() const { return version_ == ThemeVersion::Night; }
    // Changes the version; on a real change re-applies all bindings, then posts the
    // theme-changing notification once.
    void setThemeVersion(ThemeVersion version);

    // Posts the theme-changing notification without changing the version (app code that
    // wants the start-up theme step to run again).
    static void postThemeChangingNotification();

    // Binds apply to owner under role: runs it now with the current version and again after
    // every change of version, until replaced, unbound, or owner is destroyed.
    void bind(QObject *owner, const QString &role, Apply apply);
    void unbind(QObject *owner, const QString &role);
    void unbindAll(QObject *owner);
    bool hasBinding(const QObject *owner, const QString &role) const;
    int bindingCount() const;
    int bindingCount(const QObject *owner) const;

    // The desktop's appearance: the forced value when set (tests), else the desktop portal's
    // colour scheme over the session bus (org.freedesktop.appearance color-scheme: 1 dark,
    // 2 light), else the lightness of the application palette's window colour.
    ThemeVersion systemThemeVersion() const;
    void setForcedSystemThemeVersion(std::optional<ThemeVersion> version) { forcedSystem_ = version; }
    // Reads the portal's colour scheme: 0 no preference, 1 dark, 2 light; nullopt without a
    // bus or portal.
    static std::optional<uint> portalColorScheme();

    // Follows changes of the portal's colour scheme on bus (its SettingChanged signal, from the
    // portal's own name only): the version turns with the desktop at once, as when the system
    // style changes, and the theme-changing notification lets the app re-apply an explicit
    // choice of the user. False when the bus is not connected.
    bool followDesktopAppearance(const QDBusConnection &bus);
    void stopFollowingDesktopAppearance();
    static constexpr const char *kPortalService = "org.freedesktop.portal.Desktop";
    static constexpr const char *kPortalPath = "/org/freedesktop/portal/desktop";
    static constexpr const char *kPortalSettings = "org.freedesktop.portal.Settings";

    // Back to the normal version with no bindings, no forced appearance and no following of
    // the desktop (tests).
    void reset();

signals:
    void themeVersionChanged(nm::ThemeVersion version);

private slots:
    void portalSettingChanged(const QString &group, const QString &key, const QDBusVariant &value);

private:
    ThemeManager() = default;
    struct Binding {
        QObject *owner;
        QString role;
        std::shared_ptr<Apply> apply;
        QMetaObject::Connection destroyed;
    };
    void dropOwner(QObject *owner);

    ThemeVersion version_ = ThemeVersion::Normal;
    std::optional<ThemeVersion> forcedSystem_;
    std::optional<uint> changedScheme_; // the last colour scheme the portal announced
    std::optional<QDBusConnection> followed_;
    std::vector<Binding> bindings_;
};

} // namespace nm

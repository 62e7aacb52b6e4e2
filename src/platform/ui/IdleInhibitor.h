#pragma once
// Keeps the desktop from blanking the screen while an instance lives: asks the session bus's
// screen saver (org.freedesktop.ScreenSaver) for an inhibit cookie and gives it back when
// released or destroyed. Without a session bus or that service it does nothing; no call
// blocks the caller.

#include <QDBusConnection>
#include <QObject>
#include <QString>

namespace nm {

class IdleInhibitor : public QObject {
    Q_OBJECT
public:
    static constexpr const char *kService = "org.freedesktop.ScreenSaver";
    static constexpr const char *kPath = "/org/freedesktop/ScreenSaver";

    // On the session bus, or on the given bus.
    explicit IdleInhibitor(const QString &reason, QObject *parent = nullptr);
    IdleInhibitor(const QString &reason, const QDBusConnection &bus, QObject *parent = nullptr);
    ~IdleInhibitor() override;

    // Asks for the inhibit (once); true when the request went out on a session bus.
    bool inhibit();
    // Gives the cookie back (also when it arrives later).
    void release();
    bool isRequested() const { return requested_; }
    // The cookie the service gave; 0 while none is held.
    uint cookie() const { return cookie_; }

private:
    void unInhibit(uint cookie);

    QString reason_;
    QDBusConnection bus_;
    bool requested_ = false;
    bool released_ = false;
    uint cookie_ = 0;
};

} // namespace nm

/*
 * Holds off idle by calling Inhibit on the service named by kService, and later UnInhibit with the
 * cookie it returned. inhibit() sends the request without waiting, and a watcher stores the cookie
 * when the answer comes; release() gives the cookie back once. If the answer arrives after
 * release() or after the object is gone, the watcher returns the cookie at once, so no inhibition
 * is left behind.
 */
#include "IdleInhibitor.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>

namespace nm {

namespace {
QDBusMessage screenSaverCall(const char *method)
{
    return QDBusMessage::createMethodCall(QString::fromLatin1(IdleInhibitor::kService),
                                          QString::fromLatin1(IdleInhibitor::kPath),
                                          QString::fromLatin1(IdleInhibitor::kService), QString::fromLatin1(method));
}
// Declared ahead so the reply handler in inhibit() can use it; it is defined below.
void sendUnInhibit(QDBusConnection bus, uint cookie);
} // namespace

IdleInhibitor::IdleInhibitor(const QString &reason, QObject *parent)
    : IdleInhibitor(reason, QDBusConnection::sessionBus(), parent)
{
}

IdleInhibitor::IdleInhibitor(const QString &reason, const QDBusConnection &bus, QObject *parent)
    : QObject(parent), reason_(reason), bus_(bus)
{
}

IdleInhibitor::~IdleInhibitor() { release(); }

bool IdleInhibitor::inhibit()
{
    // While the first request stands, a second call sends nothing.
    if (requested_)
        return true;
    // The lambda captures this copy by value, so it can still send UnInhibit after the object is
    // destroyed.
    QDBusConnection bus = bus_;
    if (!bus.isConnected())
        return false;
    // Asked without waiting and without starting the service: where none runs, the error
    // answer is dropped.
    QDBusMessage call = screenSaverCall("Inhibit");
    call.setAutoStartService(false);
    call << QCoreApplication::applicationName() << reason_;
    requested_ = true;
    released_ = false;
    // The watcher outlives this object, so a cookie that arrives after the release (or the
    // destruction) is still given back.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    QPointer<IdleInhibitor> self(this);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [self, bus](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        const QDBusPendingReply<uint> reply = *w;
        if (reply.isError())
            return;
        if (!self || self->released_)
            sendUnInhibit(bus, reply.value());
        else
            self->cookie_ = reply.value();
    });
    return true;
}

void IdleInhibitor::release()
{
    if (!requested_ || released_)
        return;
    released_ = true;
    // A zero cookie means no answer yet; the reply handler will then see released_ and give the
    // cookie back itself.
    if (cookie_) {
        unInhibit(cookie_);
        cookie_ = 0;
    }
}

void IdleInhibitor::unInhibit(uint cookie) { sendUnInhibit(bus_, cookie); }

namespace {
void sendUnInhibit(QDBusConnection bus, uint cookie)
{
    if (!bus.isConnected())
        return;
    QDBusMessage call = screenSaverCall("UnInhibit");
    call.setAutoStartService(false);
    call << cookie;
    bus.asyncCall(call);
}
} // namespace

} // namespace nm

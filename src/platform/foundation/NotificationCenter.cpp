/*
 * Keeps observers in a mutex-guarded list, each with a token, an optional owner, a name and a
 * shared callback. With an owner, addObserver hooks the owner's destroyed signal to
 * removeObserver. post copies the matching entries under the lock, then calls them with the lock
 * released, so callbacks can add or remove observers without deadlocking.
 */
#include "NotificationCenter.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

namespace nm {

NotificationCenter &NotificationCenter::defaultCenter()
{
    static NotificationCenter center;
    return center;
}

NotificationCenter::Token NotificationCenter::addObserver(QObject *owner, const QString &name,
                                                          Callback callback, Delivery delivery)
{
    std::lock_guard lock(mutex_);
    // Tokens start at 1 and grow by one per registration, so 0 never names an observer.
    const Token token = next_++;
    Entry entry{token, owner, name, std::make_shared<Callback>(std::move(callback)), delivery, {}};
    if (owner) {
        // The lambda captures this, so the centre must outlive every owner, which the static in
        // defaultCenter provides.
        entry.destroyedConnection = QObject::connect(owner, &QObject::destroyed, [this, token] {
            removeObserver(token);
        });
    }
    entries_.push_back(std::move(entry));
    return token;
}

void NotificationCenter::removeObserver(Token token)
{
    QMetaObject::Connection connection;
    {
        std::lock_guard lock(mutex_);
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if (it->token == token) {
                connection = it->destroyedConnection;
                entries_.erase(it);
                break;
            }
        }
    }
    if (connection)
        QObject::disconnect(connection);
}

void NotificationCenter::removeObservers(QObject *owner)
{
    std::vector<Token> tokens;
    {
        std::lock_guard lock(mutex_);
        for (const auto &e : entries_)
            if (e.owner == owner)
                tokens.push_back(e.token);
    }
    for (Token t : tokens)
        removeObserver(t);
}

void NotificationCenter::post(const QString &name, const QVariant &object, const QVariantMap &userInfo)
{
    post(Notification{name, object, userInfo});
}

void NotificationCenter::post(const Notification &notification)
{
    struct Target {
        Token token;
        QPointer<QObject> owner;
        bool hadOwner;
        std::shared_ptr<Callback> callback;
        Delivery delivery;
    };
    std::vector<Target> targets;
    {
        std::lock_guard lock(mutex_);
        for (const auto &e : entries_)
            if (e.name == notification.name)
                targets.push_back({e.token, e.owner, e.owner != nullptr, e.callback, e.delivery});
    }
    auto stillRegistered = [this](Token token) {
        std::lock_guard lock(mutex_);
        for (const auto &e : entries_)
            if (e.token == token)
                return true;
        return false;
    };
    QCoreApplication *app = QCoreApplication::instance();
    for (auto &t : targets) {
        // Queued to the application object only when posting from another thread. On the main
        // thread, or with no application, the callback runs here. The queued call re-checks owner
        // and registration when it finally runs.
        if (t.delivery == Delivery::MainThread && app && QThread::currentThread() != app->thread()) {
            QMetaObject::invokeMethod(app, [this, t, notification, stillRegistered] {
                if ((t.hadOwner && !t.owner) || !stillRegistered(t.token))
                    return;
                (*t.callback)(notification);
            }, Qt::QueuedConnection);
            continue;
        }
        // An observer removed by an earlier callback of this post is not called.
        if ((t.hadOwner && !t.owner) || !stillRegistered(t.token))
            continue;
        (*t.callback)(notification);
    }
}

int NotificationCenter::observerCount(const QString &name) const
{
    std::lock_guard lock(mutex_);
    int n = 0;
    for (const auto &e : entries_)
        n += e.name == name ? 1 : 0;
    return n;
}

} // namespace nm

#pragma once
// Process-wide notification centre: named notifications with an optional object and user info.
// post() delivers synchronously on the posting thread, in registration order, unless the
// observer asked for main-thread delivery. Observers registered with an owner QObject are
// removed when the owner is destroyed.

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <mutex>
#include <vector>

namespace nm {

struct Notification {
    QString name;
    QVariant object;
    QVariantMap userInfo;
};

class NotificationCenter {
public:
    enum class Delivery { PostingThread, MainThread };
    using Token = quint64;
    using Callback = std::function<void(const Notification &)>;

    static NotificationCenter &defaultCenter();

    // owner may be null; then only removeObserver() ends the registration.
    Token addObserver(QObject *owner, const QString &name, Callback callback,
                      Delivery delivery = Delivery::PostingThread);
    void removeObserver(Token token);
    void removeObservers(QObject *owner);

    void post(const QString &name, const QVariant &object = {}, const QVariantMap &userInfo = {});
    void post(const Notification &notification);

    int observerCount(const QString &name) const;

private:
    struct Entry {
        Token token;
        QObject *owner;
        QString name;
        std::shared_ptr<Callback> callback;
        Delivery delivery;
        QMetaObject::Connection destroyedConnection;
    };
    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
    Token next_ = 1;
};

} // namespace nm

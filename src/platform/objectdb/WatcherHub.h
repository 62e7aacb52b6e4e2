#pragma once
// Process-wide registry of change watchers of one database file. Commits deliver through it
// while holding commitMutex(), so deliveries of all connections reach every thread in commit
// order.

#include "NotificationToken.h"

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <atomic>
#include <memory>
#include <vector>

namespace nm::db::detail {

class WatcherHub;

struct Watcher {
    WatcherHub *hub = nullptr;
    QString className;
    ChangeCallback callback;
    QPointer<QObject> context; // lives on the delivering thread
    std::atomic<bool> alive{true};
    ~Watcher();
};

class WatcherHub {
public:
    static WatcherHub &forPath(const QString &canonicalPath);

    // Registers a watcher delivering on deliverOn (the calling thread when null) and queues its
    // initial delivery.
    std::shared_ptr<Watcher> add(const QString &className, ChangeCallback callback, QThread *deliverOn = nullptr);
    void remove(const Watcher *watcher);
    bool hasWatchers(const QString &className);

    QMutex &commitMutex() { return commitMutex_; }
    // Queues change to every live watcher of className except those in skip. Call with
    // commitMutex() held.
    void deliver(const QString &className, const ChangeSet &change, const std::vector<const Watcher *> &skip);

private:
    QMutex commitMutex_; // order of commits and registrations
    QMutex listMutex_;
    std::vector<std::shared_ptr<Watcher>> watchers_;
};

} // namespace nm::db::detail

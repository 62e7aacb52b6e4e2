/*
 * Keeps one hub per canonical database path for the whole process, each holding the watchers of
 * that file. add() gives a watcher a context object living on its delivering thread and queues an
 * initial change set to it. deliver() copies the matching live watchers under listMutex_ and then
 * queues the change to each context, so each callback runs on its watcher's own thread. The queued
 * calls hold only weak pointers and check alive, so a watcher that is gone or dead by the time its
 * turn comes gets nothing. add() holds commitMutex_, which commits also hold while delivering, so
 * a registration never lands in the middle of a commit's deliveries.
 */
#include "WatcherHub.h"

#include <QThread>
#include <map>

namespace nm::db::detail {

Watcher::~Watcher()
{
    // context is a QPointer and is null once the object is gone. deleteLater lets the object be
    // destroyed by its own thread's event loop, even when this destructor runs on another thread.
    if (context)
        context->deleteLater();
}

WatcherHub &WatcherHub::forPath(const QString &canonicalPath)
{
    static QMutex mutex;
    static std::map<QString, std::unique_ptr<WatcherHub>> hubs; // kept for the process
    QMutexLocker lock(&mutex);
    // operator[] inserts an empty pointer the first time a path is asked for, so each path gets
    // its hub lazily. The hub lives behind a unique_ptr, so the returned reference stays valid as
    // the map grows.
    auto &hub = hubs[canonicalPath];
    if (!hub)
        hub = std::make_unique<WatcherHub>();
    return *hub;
}

std::shared_ptr<Watcher> WatcherHub::add(const QString &className, ChangeCallback callback, QThread *deliverOn)
{
    auto w = std::make_shared<Watcher>();
    w->hub = this;
    w->className = className;
    w->callback = std::move(callback);
    w->context = new QObject; // affinity: the calling thread
    // After the move, queued calls on context run in deliverOn's event loop.
    if (deliverOn && deliverOn != QThread::currentThread())
        w->context->moveToThread(deliverOn);
    QMutexLocker order(&commitMutex_);
    {
        QMutexLocker lock(&listMutex_);
        watchers_.push_back(w);
    }
    ChangeSet initial;
    initial.initial = true;
    // Holding a weak pointer keeps the queued call from keeping the watcher alive.
    std::weak_ptr<Watcher> weak = w;
    QMetaObject::invokeMethod(w->context, [weak, initial] {
        if (auto s = weak.lock(); s && s->alive)
            s->callback(initial);
    }, Qt::QueuedConnection);
    return w;
}

void WatcherHub::remove(const Watcher *watcher)
{
    QMutexLocker lock(&listMutex_);
    std::erase_if(watchers_, [&](const auto &w) { return w.get() == watcher; });
}

bool WatcherHub::hasWatchers(const QString &className)
{
    QMutexLocker lock(&listMutex_);
    for (const auto &w : watchers_)
        if (w->className == className)
            return true;
    return false;
}

void WatcherHub::deliver(const QString &className, const ChangeSet &change, const std::vector<const Watcher *> &skip)
{
    // Targets are copied under listMutex_ and posted after it is released, so add() or remove() on
    // other threads only wait for the copy.
    std::vector<std::shared_ptr<Watcher>> targets;
    {
        QMutexLocker lock(&listMutex_);
        for (const auto &w : watchers_)
            if (w->className == className && w->alive && std::find(skip.begin(), skip.end(), w.get()) == skip.end())
                targets.push_back(w);
    }
    for (const auto &w : targets) {
        std::weak_ptr<Watcher> weak = w;
        // A context that has already been destroyed leaves nothing to queue on, so that watcher is
        // skipped.
        if (!w->context)
            continue;
        QMetaObject::invokeMethod(w->context, [weak, change] {
            if (auto s = weak.lock(); s && s->alive)
                s->callback(change);
        }, Qt::QueuedConnection);
    }
}

} // namespace nm::db::detail

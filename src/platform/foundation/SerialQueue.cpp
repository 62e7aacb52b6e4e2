#include "SerialQueue.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSemaphore>

namespace nm {

SerialQueue::SerialQueue(const QString &label)
    : label_(label), thread_(new QThread), context_(new QObject)
{
    thread_->setObjectName(label);
    context_->moveToThread(thread_);
    QObject::connect(thread_, &QThread::finished, context_, &QObject::deleteLater);
    thread_->start();
}

SerialQueue::~SerialQueue()
{
    if (!isCurrent()) {
        // Every block already handed over runs first. The quit is then asked from here and not
        // posted as a block: a posted quit can end the thread, and free its event dispatcher,
        // while postEvent on this thread is still waking that dispatcher. quit() holds the
        // thread's lock while it wakes the loop, and the ending thread takes that lock first.
        if (thread_->isRunning()) // a thread that could not be started never drains
            sync([] {});
        thread_->quit();
        thread_->wait();
        delete thread_;
    } else {
        thread_->quit();
    }
}

void SerialQueue::async(std::function<void()> block)
{
    QMetaObject::invokeMethod(context_, std::move(block), Qt::QueuedConnection);
}

void SerialQueue::sync(const std::function<void()> &block)
{
    if (isCurrent()) {
        block();
        return;
    }
    QSemaphore done;
    QMetaObject::invokeMethod(context_, [&] {
        block();
        done.release();
    }, Qt::QueuedConnection);
    done.acquire();
}

bool isMainThread()
{
    auto *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void runOnMainThread(std::function<void()> block)
{
    auto *app = QCoreApplication::instance();
    if (!app || isMainThread()) {
        block();
        return;
    }
    QMetaObject::invokeMethod(app, std::move(block), Qt::QueuedConnection);
}

void runOnMainThreadSync(const std::function<void()> &block)
{
    auto *app = QCoreApplication::instance();
    if (!app || isMainThread()) {
        block();
        return;
    }
    QMetaObject::invokeMethod(app, block, Qt::BlockingQueuedConnection);
}

} // namespace nm

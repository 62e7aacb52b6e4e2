/*
 * Runs the shared database worker on an nm::SerialQueue that is created lazily under a mutex.
 * queue() makes the queue on first use; stop() detaches it, so the next call creates a new one.
 * async() and start() both go through that queue. When the calling thread has an
 * nm::db::InteractiveWait and is not the worker itself, each wraps the block in a new
 * InteractiveWait on the worker. start() on the GUI thread is allowed without complaint only while
 * the MainThreadWait count is above zero.
 */
#include "NMBackgroundWorker.h"

#include "Database.h"
#include "SerialQueue.h"

#include <QCoreApplication>
#include <QtGlobal>
#include <atomic>

namespace {
// The number of live MainThreadWait objects; it is atomic, so any thread may read isActive().
std::atomic<int> gMainThreadWaits{0};
// Limits the release-build warning to once per process.
std::atomic<bool> gWaitReported{false};

// The GUI thread about to wait for the worker without leave.
void refuseMainThreadWait()
{
#ifndef QT_NO_DEBUG
    qFatal("NMBackgroundWorker::start on the GUI thread: it waits for whatever runs on the worker first; "
           "hand the block over with async() or read on the GUI thread's own connection");
#else
    if (!gWaitReported.exchange(true))
        qWarning("NMBackgroundWorker::start on the GUI thread: the window waits for the database thread");
#endif
}
} // namespace

NMBackgroundWorker &NMBackgroundWorker::sharedInstance()
{
    // Kept for the whole process; the thread ends with it.
    static auto *worker = new NMBackgroundWorker;
    return *worker;
}

NMBackgroundWorker::NMBackgroundWorker() = default;

NMBackgroundWorker::~NMBackgroundWorker()
{
    stop();
}

QThread *NMBackgroundWorker::thread() const
{
    std::lock_guard lock(mutex_);
    return queue_ ? queue_->thread() : nullptr;
}

QThread *NMBackgroundWorker::runningThread()
{
    return queue()->thread();
}

bool NMBackgroundWorker::isCurrent() const
{
    std::lock_guard lock(mutex_);
    return queue_ && queue_->isCurrent();
}

std::shared_ptr<nm::SerialQueue> NMBackgroundWorker::queue()
{
    std::lock_guard lock(mutex_);
    if (!queue_)
        queue_ = std::make_shared<nm::SerialQueue>(QString::fromLatin1(kThreadName));
    return queue_;
}

void NMBackgroundWorker::async(std::function<void()> block)
{
    if (!block)
        return;
    const std::shared_ptr<nm::SerialQueue> q = queue();
    // The wait is checked on the calling thread but recreated on the worker, so it is in force
    // while the block runs there.
    if (q->isCurrent() || !nm::db::InteractiveWait::isActive()) {
        q->async(std::move(block));
        return;
    }
    // Someone waits for the answer: a locked book fails soon and says so.
    q->async([block = std::move(block)] {
        nm::db::InteractiveWait wait;
        block();
    });
}

void NMBackgroundWorker::async(std::function<bool()> work, std::function<void(bool)> answer)
{
    if (!work)
        return;
    async([work = std::move(work), answer = std::move(answer)] {
        const bool ok = work();
        if (!answer)
            return;
        // answer runs on the application object's thread, after work has finished; without an
        // answer, nothing is posted.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [answer, ok] { answer(ok); }, Qt::QueuedConnection);
    });
}

void NMBackgroundWorker::start(const std::function<void()> &block)
{
    if (!block)
        return;
    if (nm::isMainThread() && !MainThreadWait::isActive())
        refuseMainThreadWait();
    const std::shared_ptr<nm::SerialQueue> q = queue();
    if (q->isCurrent() || !nm::db::InteractiveWait::isActive()) {
        q->sync(block);
        return;
    }
    // Capturing block by reference is fine here, because sync returns only after the block has
    // run.
    q->sync([&block] {
        nm::db::InteractiveWait wait;
        block();
    });
}

void NMBackgroundWorker::stop()
{
    std::shared_ptr<nm::SerialQueue> q;
    {
        std::lock_guard lock(mutex_);
        // The swap under the lock makes the next queue() call create a fresh queue; the reset
        // happens outside the lock, so waiting for the drain does not hold mutex_, which queue()
        // and isCurrent() need.
        q.swap(queue_);
    }
    // The queue drains what was handed over before its thread ends.
    q.reset();
}

NMBackgroundWorker::MainThreadWait::MainThreadWait()
{
    ++gMainThreadWaits;
}

NMBackgroundWorker::MainThreadWait::~MainThreadWait()
{
    --gMainThreadWaits;
}

bool NMBackgroundWorker::MainThreadWait::isActive()
{
    return gMainThreadWaits.load() > 0;
}

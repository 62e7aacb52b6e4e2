#include "NMBackgroundWorker.h"

#include "Database.h"
#include "SerialQueue.h"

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

bool NMBackgroundWorker::isCurrent() const
{
    std::lock_guard lock(mutex_);
    return queue_ && queue_->isCurrent();
}

void NMBackgroundWorker::start(const std::function<void()> &block)
{
    if (!block)
        return;
    std::shared_ptr<nm::SerialQueue> queue;
    {
        std::lock_guard lock(mutex_);
        if (!queue_)
            queue_ = std::make_shared<nm::SerialQueue>(QString::fromLatin1(kThreadName));
        queue = queue_;
    }
    if (queue->isCurrent() || !nm::db::InteractiveWait::isActive()) {
        queue->sync(block);
        return;
    }
    // A window waits for this block: its writes give up soon on a book another program locks.
    queue->sync([&block] {
        nm::db::InteractiveWait wait;
        block();
    });
}

void NMBackgroundWorker::stop()
{
    std::shared_ptr<nm::SerialQueue> queue;
    {
        std::lock_guard lock(mutex_);
        queue.swap(queue_);
    }
    // The queue drains what was handed over before its thread ends.
    queue.reset();
}

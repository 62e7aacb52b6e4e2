#pragma once
// The one long-lived database thread with its own event loop. start() runs a block there and
// returns after it ran; blocks run one at a time, each once, in arrival order. A call made on
// the worker thread runs its block at once. A block the GUI thread waits for writes with the
// short busy wait of nm::db::InteractiveWait.

#include <QThread>
#include <functional>
#include <memory>
#include <mutex>

namespace nm {
class SerialQueue;
}

class NMBackgroundWorker {
public:
    static constexpr const char *kThreadName = "com.nummo.icloud.database.worker";

    static NMBackgroundWorker &sharedInstance();

    NMBackgroundWorker();
    ~NMBackgroundWorker();
    NMBackgroundWorker(const NMBackgroundWorker &) = delete;
    NMBackgroundWorker &operator=(const NMBackgroundWorker &) = delete;

    // Null until the first start().
    QThread *thread() const;
    bool isCurrent() const;

    void start(const std::function<void()> &block);
    // Ends the thread after the blocks already handed over; a later start() makes a new one.
    void stop();

private:
    mutable std::mutex mutex_;
    std::shared_ptr<nm::SerialQueue> queue_;
};

#pragma once
// The one long-lived database thread with its own event loop. Blocks run one at a time, each
// once, in arrival order. async() hands a block over and returns at once; start() runs a block
// and returns after it ran, so the GUI thread never calls it: it would wait for whatever runs
// there first (a sync's page, an erase). The GUI thread reads on its own connection and hands
// writes over with async(), getting its answer back with a queued call. A call made on the
// worker thread runs its block at once.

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

    // Null until the first block or runningThread().
    QThread *thread() const;
    // The thread, started when there is none yet (the home of watchers delivered there).
    QThread *runningThread();
    bool isCurrent() const;

    // Hands block over and returns at once. Handed over by the GUI thread, or by a thread while
    // an nm::db::InteractiveWait lives there, its writes give up on a book another program locks
    // as soon as that thread's own would.
    void async(std::function<void()> block);
    // Runs work there, then answer with its outcome on the GUI thread (always queued). An answer
    // meant for a screen checks that the screen is still there.
    void async(std::function<bool()> work, std::function<void(bool ok)> answer);
    // Runs block there and returns after it ran. Not on the GUI thread unless a MainThreadWait
    // lives: builds with assertions stop there, others say so once in the log.
    void start(const std::function<void()> &block);
    // Ends the thread after the blocks already handed over; a later block makes a new one.
    void stop();

    // While one lives the GUI thread may wait in start(): at the quit, once no window takes
    // input, and in tests that drive the waiting calls themselves.
    class MainThreadWait {
    public:
        MainThreadWait();
        ~MainThreadWait();
        MainThreadWait(const MainThreadWait &) = delete;
        MainThreadWait &operator=(const MainThreadWait &) = delete;
        static bool isActive();
    };

private:
    std::shared_ptr<nm::SerialQueue> queue();

    mutable std::mutex mutex_;
    std::shared_ptr<nm::SerialQueue> queue_;
};

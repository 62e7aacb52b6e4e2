#pragma once
// A named single-thread executor with its own Qt event loop. Blocks run one at a time in the
// order they were handed over. sync() runs inline when called on the queue's own thread.

#include <QObject>
#include <QString>
#include <QThread>
#include <functional>

namespace nm {

class SerialQueue {
public:
    explicit SerialQueue(const QString &label);
    ~SerialQueue(); // drains the blocks already handed over, then stops the thread
    SerialQueue(const SerialQueue &) = delete;
    SerialQueue &operator=(const SerialQueue &) = delete;

    QString label() const { return label_; }
    QThread *thread() const { return thread_; }
    // The object that lives on the queue thread; usable as a context for queued calls.
    QObject *context() const { return context_; }
    bool isCurrent() const { return QThread::currentThread() == thread_; }

    void async(std::function<void()> block);
    void sync(const std::function<void()> &block);

private:
    QString label_;
    QThread *thread_;
    QObject *context_;
};

// Runs block on the main (GUI) thread: inline when already there, else queued.
void runOnMainThread(std::function<void()> block);
// Runs block on the main thread and waits for it (inline when already there).
void runOnMainThreadSync(const std::function<void()> &block);
bool isMainThread();

} // namespace nm

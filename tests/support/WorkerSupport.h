#pragma once
// The background worker in tests (only for programs that link the model library).

#include "Database.h"
#include "NMBackgroundWorker.h"

#include <QSemaphore>
#include <functional>
#include <memory>
#include <thread>
#include <type_traits>

namespace nmtest {

// Calls call on a thread of its own and returns its result, as the sync engine calls the
// model's waiting hand-overs: the test's main thread is the GUI thread, which never waits for
// the worker.
template <class Call> auto offGuiThread(Call call)
{
    if constexpr (std::is_void_v<decltype(call())>) {
        std::thread(call).join();
    } else {
        decltype(call()) result{};
        std::thread([&] { result = call(); }).join();
        return result;
    }
}

// Runs block on the worker and waits for it (from a thread of its own).
inline void waitOnWorker(const std::function<void()> &block)
{
    std::thread([&block] { NMBackgroundWorker::sharedInstance().start(block); }).join();
}

// Waits until everything handed to the worker so far has run (its answers are then queued for
// the GUI thread).
inline void drainWorker()
{
    waitOnWorker([] {});
}

// Closes the worker thread's connections (after everything handed over before).
inline void closeWorkerDatabases()
{
    waitOnWorker([] { nm::db::Database::closeThreadDatabases(); });
}

// Keeps the background worker busy, as a long job there (a sync's page, an erase) does, from
// its construction until release(). So that a GUI thread that waits for the worker makes its
// test fail rather than hang, the hold gives up by itself after kMaxMs; ranOut() says whether it
// had to.

class WorkerHold {
public:
    static constexpr int kMaxMs = 4000;

    WorkerHold() : state_(std::make_shared<State>())
    {
        NMBackgroundWorker::sharedInstance().async([state = state_] {
            state->holding.release();
            state->ranOut = !state->freed.tryAcquire(1, kMaxMs);
            state->ended.release();
        });
        state_->holding.acquire();
    }
    ~WorkerHold() { release(); }
    WorkerHold(const WorkerHold &) = delete;
    WorkerHold &operator=(const WorkerHold &) = delete;

    // Lets the worker go on (and waits until the hold has left it).
    void release()
    {
        if (released_)
            return;
        released_ = true;
        state_->freed.release();
        state_->ended.acquire();
    }
    // Whether the hold ended by itself: something kept the test from releasing it in time.
    bool ranOut() const
    {
        if (!released_ && state_->ended.tryAcquire()) {
            state_->ended.release();
            return true;
        }
        return released_ && state_->ranOut;
    }

private:
    struct State {
        QSemaphore holding, freed, ended;
        bool ranOut = false;
    };
    std::shared_ptr<State> state_;
    bool released_ = false;
};

} // namespace nmtest

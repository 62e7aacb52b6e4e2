#include "NMBackgroundWorker.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QThread>
#include <gtest/gtest.h>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

TEST(BackgroundWorker, RunsEachBlockOnceOnItsOwnThreadAndWaits)
{
    NMBackgroundWorker::MainThreadWait leave; // this test waits itself
    NMBackgroundWorker worker;
    EXPECT_EQ(worker.thread(), nullptr);
    QThread *seen = nullptr;
    bool ran = false;
    worker.start([&] {
        seen = QThread::currentThread();
        ran = true;
    });
    EXPECT_TRUE(ran); // the caller waited
    ASSERT_NE(worker.thread(), nullptr);
    EXPECT_EQ(seen, worker.thread());
    EXPECT_NE(seen, QThread::currentThread());
    EXPECT_EQ(worker.thread()->objectName(), QString::fromLatin1(NMBackgroundWorker::kThreadName));
    QThread *first = worker.thread();
    worker.start([] {});
    EXPECT_EQ(worker.thread(), first); // reused
}

TEST(BackgroundWorker, ConcurrentCallersAreServedOneAtATime)
{
    NMBackgroundWorker worker;
    std::atomic<int> running{0};
    std::atomic<int> maxRunning{0};
    std::mutex mutex;
    std::vector<int> order;
    std::vector<std::thread> callers;
    std::atomic<int> finished{0};
    for (int i = 0; i < 8; ++i) {
        callers.emplace_back([&, i] {
            for (int j = 0; j < 20; ++j) {
                bool mine = false;
                worker.start([&] {
                    const int now = ++running;
                    maxRunning = std::max(maxRunning.load(), now);
                    EXPECT_TRUE(worker.isCurrent());
                    {
                        std::lock_guard lock(mutex);
                        order.push_back(i);
                    }
                    mine = true;
                    --running;
                });
                EXPECT_TRUE(mine); // own block finished before start() returned
            }
            ++finished;
        });
    }
    for (auto &t : callers)
        t.join();
    EXPECT_EQ(finished.load(), 8);
    EXPECT_EQ(order.size(), 160u);
    EXPECT_EQ(maxRunning.load(), 1);
}

TEST(BackgroundWorker, NestedStartRunsInline)
{
    NMBackgroundWorker::MainThreadWait leave; // this test waits itself
    NMBackgroundWorker worker;
    std::vector<QString> steps;
    worker.start([&] {
        steps.push_back("outer-begin");
        worker.start([&] { steps.push_back("inner"); });
        steps.push_back("outer-end");
    });
    EXPECT_EQ(steps, (std::vector<QString>{"outer-begin", "inner", "outer-end"}));
}

TEST(BackgroundWorker, BlocksHandedOverBeforeStopStillRun)
{
    NMBackgroundWorker::MainThreadWait leave; // this test waits itself
    NMBackgroundWorker worker;
    int count = 0;
    worker.start([&] { ++count; });
    worker.stop();
    EXPECT_EQ(worker.thread(), nullptr);
    worker.start([&] { ++count; }); // a new thread
    EXPECT_EQ(count, 2);
    EXPECT_EQ(&NMBackgroundWorker::sharedInstance(), &NMBackgroundWorker::sharedInstance());
}

// async() returns at once; its blocks run after what was handed over before, and an answer
// comes back on the GUI thread.
TEST(BackgroundWorker, AsyncHandsOverWithoutWaitingAndAnswersOnTheGuiThread)
{
    NMBackgroundWorker worker;
    QSemaphore held, free;
    std::vector<int> order;
    worker.async([&] {
        held.release();
        free.acquire();
        order.push_back(1);
    });
    held.acquire();
    // The worker is busy: the calls below return while it still is.
    worker.async([&] { order.push_back(2); });
    QThread *answeredOn = nullptr;
    bool answer = false;
    worker.async(
        [&] {
            order.push_back(3);
            return true;
        },
        [&](bool ok) {
            answer = ok;
            answeredOn = QThread::currentThread();
        });
    EXPECT_TRUE(order.empty());
    free.release();
    ASSERT_TRUE(nmtest::waitUntil([&] { return answeredOn != nullptr; }));
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(answer);
    EXPECT_EQ(answeredOn, QCoreApplication::instance()->thread());
}

// The GUI thread waiting for the worker stops a build with assertions, unless it was given
// leave (the quit, and tests that drive the waiting calls themselves).
TEST(BackgroundWorker, TheGuiThreadWaitsOnlyWithLeave)
{
#ifndef QT_NO_DEBUG
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(NMBackgroundWorker().start([] {}), "GUI thread");
#endif
    NMBackgroundWorker worker;
    bool ran = false;
    {
        NMBackgroundWorker::MainThreadWait leave;
        worker.start([&] { ran = true; });
    }
    EXPECT_TRUE(ran);
    EXPECT_FALSE(NMBackgroundWorker::MainThreadWait::isActive());
    // Off the GUI thread no leave is needed.
    bool ranOff = false;
    std::thread([&] { worker.start([&] { ranOff = true; }); }).join();
    EXPECT_TRUE(ranOff);
}

#include "NMBackgroundWorker.h"

#include <QThread>
#include <gtest/gtest.h>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

TEST(BackgroundWorker, RunsEachBlockOnceOnItsOwnThreadAndWaits)
{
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
    NMBackgroundWorker worker;
    int count = 0;
    worker.start([&] { ++count; });
    worker.stop();
    EXPECT_EQ(worker.thread(), nullptr);
    worker.start([&] { ++count; }); // a new thread
    EXPECT_EQ(count, 2);
    EXPECT_EQ(&NMBackgroundWorker::sharedInstance(), &NMBackgroundWorker::sharedInstance());
}

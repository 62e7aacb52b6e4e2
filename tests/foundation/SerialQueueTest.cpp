/*
 * Tests SerialQueue: async blocks run in submission order on one worker thread, sync returns only
 * after earlier blocks, a nested sync runs inline, and the destructor drains pending blocks.
 * runOnMainThread hops from a worker to the main thread, and on the main thread it runs at once.
 */
#include "SerialQueue.h"
#include "TestSupport.h"

#include <QThread>
#include <atomic>
#include <gtest/gtest.h>

TEST(SerialQueue, RunsBlocksInOrderOnItsOwnThread)
{
    std::vector<int> order;
    Qt::HANDLE worker = nullptr;
    {
        nm::SerialQueue queue("test.queue");
        EXPECT_EQ(queue.label(), "test.queue");
        for (int i = 0; i < 100; ++i)
            queue.async([&order, i] { order.push_back(i); });
        // Because sync runs after the 100 async blocks, all of them are done when it returns.
        queue.sync([&] { worker = QThread::currentThreadId(); });
        EXPECT_EQ(order.size(), 100u);
        // sync from the queue's own thread runs inline instead of deadlocking
        bool inner = false;
        queue.sync([&] { queue.sync([&] { inner = true; }); });
        EXPECT_TRUE(inner);
        queue.async([&order] { order.push_back(100); }); // drained by the destructor
    }
    ASSERT_EQ(order.size(), 101u);
    for (int i = 0; i <= 100; ++i)
        EXPECT_EQ(order[i], i);
    EXPECT_NE(worker, QThread::currentThreadId());
}

TEST(SerialQueue, RunOnMainThreadFromAWorker)
{
    nm::SerialQueue queue("test.hop");
    std::atomic<bool> ranOnMain{false};
    queue.async([&] { nm::runOnMainThread([&] { ranOnMain = nm::isMainThread(); }); });
    ASSERT_TRUE(nmtest::waitUntil([&] { return ranOnMain.load(); }));

    bool inline_ = false;
    // Called on the main thread, the block runs before runOnMainThread returns.
    nm::runOnMainThread([&] { inline_ = true; });
    EXPECT_TRUE(inline_);
}

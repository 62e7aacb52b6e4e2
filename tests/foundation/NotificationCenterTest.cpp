/*
 * Tests NotificationCenter instances, not the default center. By default observers run
 * synchronously in registration order on the posting thread, while MainThread delivery queues the
 * call to the main thread. Observers go when their owner QObject is destroyed or their token is
 * removed, and one destroyed by an earlier observer during a post is skipped.
 */
#include "NotificationCenter.h"
#include "TestSupport.h"

#include <QThread>
#include <gtest/gtest.h>

using nm::Notification;
using nm::NotificationCenter;

TEST(NotificationCenter, DeliversSynchronouslyInRegistrationOrderOnPostingThread)
{
    NotificationCenter center;
    QStringList calls;
    QObject owner;
    center.addObserver(&owner, "a", [&](const Notification &n) {
        calls << "first:" + n.object.toString() + ":" + n.userInfo.value("k").toString();
    });
    center.addObserver(&owner, "a", [&](const Notification &) { calls << "second"; });
    center.addObserver(&owner, "b", [&](const Notification &) { calls << "other"; });
    // The post carries an object and userInfo; only observers of a run, and the b observer stays
    // silent.
    center.post("a", QString("obj"), {{"k", 7}});
    EXPECT_EQ(calls, (QStringList{"first:obj:7", "second"}));

    Qt::HANDLE seen = nullptr;
    center.addObserver(&owner, "t", [&](const Notification &) { seen = QThread::currentThreadId(); });
    std::unique_ptr<QThread> thread(QThread::create([&] { center.post("t"); }));
    thread->start();
    thread->wait();
    EXPECT_NE(seen, nullptr);
    // Default delivery runs on the posting worker thread, not the thread that added the observer.
    EXPECT_NE(seen, QThread::currentThreadId());
}

TEST(NotificationCenter, ObserversGoAwayWithTheirOwner)
{
    NotificationCenter center;
    int calls = 0;
    auto *owner = new QObject;
    center.addObserver(owner, "n", [&](const Notification &) { ++calls; });
    center.addObserver(owner, "m", [&](const Notification &) { ++calls; });
    EXPECT_EQ(center.observerCount("n"), 1);
    delete owner;
    EXPECT_EQ(center.observerCount("n"), 0);
    EXPECT_EQ(center.observerCount("m"), 0);
    center.post("n");
    EXPECT_EQ(calls, 0);

    // With no owner, the token is the only way to remove the observer; the first post counts and
    // the second does not.
    const auto token = center.addObserver(nullptr, "n", [&](const Notification &) { ++calls; });
    center.post("n");
    center.removeObserver(token);
    center.post("n");
    EXPECT_EQ(calls, 1);
}

TEST(NotificationCenter, ObserverRemovedDuringPostIsNotCalled)
{
    NotificationCenter center;
    QObject a;
    auto *b = new QObject;
    int bCalls = 0;
    // a runs first and deletes b within the same post, so b's observer must not be called.
    center.addObserver(&a, "n", [&](const Notification &) { delete b; });
    center.addObserver(b, "n", [&](const Notification &) { ++bCalls; });
    center.post("n");
    EXPECT_EQ(bCalls, 0);
}

TEST(NotificationCenter, MainThreadDeliveryHopsToTheMainThread)
{
    NotificationCenter center;
    QObject owner;
    Qt::HANDLE seen = nullptr;
    const Qt::HANDLE mainId = QThread::currentThreadId();
    center.addObserver(&owner, "n", [&](const Notification &) { seen = QThread::currentThreadId(); },
                       NotificationCenter::Delivery::MainThread);
    std::unique_ptr<QThread> thread(QThread::create([&] { center.post("n"); }));
    thread->start();
    thread->wait();
    EXPECT_EQ(seen, nullptr); // not yet: queued to the main thread
    ASSERT_TRUE(nmtest::waitUntil([&] { return seen != nullptr; }));
    EXPECT_EQ(seen, mainId);
}

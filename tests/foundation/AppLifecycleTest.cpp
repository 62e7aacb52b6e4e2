/*
 * Steps the shared AppLifecycle between Active and Background. The test expects two notifications
 * per change, in a fixed order, none for a move to the current state, and a measured time spent in
 * Background.
 */
#include "AppLifecycle.h"
#include "NotificationCenter.h"

#include <QThread>
#include <gtest/gtest.h>

using State = nm::AppLifecycle::State;

TEST(AppLifecycle, StepsThroughInactiveAndPostsEachChangeOnce)
{
    auto &life = nm::AppLifecycle::shared();
    // Starting from Active makes the next move post the full resign-and-background pair whatever
    // earlier tests left behind.
    life.moveTo(State::Active);
    QStringList seen;
    QObject owner;
    for (const char *name : {nm::kWillResignActiveNotification, nm::kDidEnterBackgroundNotification,
                             nm::kWillEnterForegroundNotification, nm::kDidBecomeActiveNotification})
        nm::NotificationCenter::defaultCenter().addObserver(&owner, name, [&seen](const nm::Notification &n) {
            seen << n.name;
        });

    life.moveTo(State::Background);
    EXPECT_EQ(seen, (QStringList{nm::kWillResignActiveNotification, nm::kDidEnterBackgroundNotification}));
    // The 30 ms sleep bounds lastBackgroundDuration below at 0.025 seconds; the 10-second ceiling
    // only rules out wild values.
    QThread::msleep(30);
    seen.clear();
    life.moveTo(State::Active);
    EXPECT_EQ(seen, (QStringList{nm::kWillEnterForegroundNotification, nm::kDidBecomeActiveNotification}));
    EXPECT_GE(life.lastBackgroundDuration(), 0.025);
    EXPECT_LT(life.lastBackgroundDuration(), 10.0);

    seen.clear();
    // Moving to the state already held posts nothing.
    life.moveTo(State::Active);
    EXPECT_TRUE(seen.isEmpty());
}

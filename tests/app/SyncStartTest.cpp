// The sync engine in the app: started once the home entrance has ended, its first pass ending
// with the toasts and notifications, stopped when the app closes.

#include "AppTestSupport.h"

#include "NMSyncEngine.h"
#include "NotificationCenter.h"

#include <QTemporaryDir>

using namespace nm;
using apptest::AppTest;

namespace {

class SyncStartTest : public AppTest {};

TEST_F(SyncStartTest, EntranceStartsTheEngineWhoseFirstPassEndsAndQuitStopsIt)
{
    QTemporaryDir cloud;
    qputenv("NUMMO_CLOUD_URL", cloud.path().toUtf8());
    QStringList posts;
    QObject observer;
    for (const QString &name : {kNMSyncEngineDidEndNotification, kNMSyncEngineFirstDidEndNotification})
        NotificationCenter::defaultCenter().addObserver(&observer, name, [&posts, name](const Notification &) { posts << name; });

    launch();
    EXPECT_EQ(NMSyncEngine::shareInstance().databaseManager(), nullptr);
    settle();
    ASSERT_EQ(currentScreenName(), "NMHomeViewController");
    ASSERT_NE(NMSyncEngine::shareInstance().databaseManager(), nullptr);
    ASSERT_TRUE(nmtest::waitUntil([&] { return posts.size() >= 2; }, 20000));
    EXPECT_EQ(posts, (QStringList{kNMSyncEngineDidEndNotification, kNMSyncEngineFirstDidEndNotification}));
    EXPECT_EQ(UserDefaults::standardUserDefaults().stringForKey(kNMCategorySyncedKey), QStringLiteral("true"));
    nmtest::renderToPng(delegate->window(), "sync_first_pass_done");

    quit();
    EXPECT_EQ(NMSyncEngine::shareInstance().databaseManager(), nullptr);
}

TEST_F(SyncStartTest, WithoutACloudNothingIsShownAndNoPassEnds)
{
    bool ended = false;
    QObject observer;
    NotificationCenter::defaultCenter().addObserver(&observer, kNMSyncEngineDidEndNotification,
                                                    [&ended](const Notification &) { ended = true; });
    launch();
    settle();
    ASSERT_NE(NMSyncEngine::shareInstance().databaseManager(), nullptr);
    EXPECT_TRUE(nmtest::waitUntil(
        [] { return UserDefaults::standardUserDefaults().integerForKey(kNMHasPushLocalToICloudKey) == 1; }, 10000));
    settle(2);
    EXPECT_FALSE(ended);
    quit();
}

} // namespace

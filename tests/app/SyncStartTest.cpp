// The sync engine in the app: started once the home entrance has ended, its first pass ending
// with the toasts and notifications, stopped when the app closes.

#include "AppTestSupport.h"

#include "Glossmer.h"
#include "NMIntroGuideView.h"
#include "NMDatabase.h"
#include "NMEraseLocalData.h"
#include "NMSingleRecordModel.h"
#include "NMGobalModel.h"
#include "NMSyncEngine.h"
#include "NMToast.h"
#include "NotificationCenter.h"
#include "ProgressHud.h"

#include <QFile>
#include <QPointer>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <atomic>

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

// A toast shown while a pass runs (a kept record saved at the start) stays for its time when
// the pass ends: the end takes away only the pass's own loading indicator.
TEST_F(SyncStartTest, AToastShownWhileAPassRunsOutlivesItsEnd)
{
    QTemporaryDir cloud;
    qputenv("NUMMO_CLOUD_URL", cloud.path().toUtf8());
    int ends = 0;
    QObject observer;
    NotificationCenter::defaultCenter().addObserver(&observer, kNMSyncEngineDidEndNotification,
                                                    [&ends](const Notification &) { ++ends; });
    launch();
    settle();
    ASSERT_TRUE(nmtest::waitUntil([&] { return ends >= 1; }, 20000));
    quit();

    relaunchState();
    ends = 0;
    bool started = false;
    NotificationCenter::defaultCenter().addObserver(&observer, kNMSyncEngineWillStartNotification,
                                                    [&started](const Notification &) {
                                                        started = true;
                                                        NMToast::toastSuccessInfo(QStringLiteral("Kept record saved"));
                                                    });
    launch();
    ASSERT_TRUE(nmtest::waitUntil(
        [&] {
            if (!started)
                step(0.1);
            return ends >= 1;
        },
        20000));
    QCoreApplication::processEvents();
    EXPECT_EQ(ProgressHud::shared().kind(), ProgressHud::Kind::Success);
    EXPECT_EQ(ProgressHud::shared().status(), QStringLiteral("Kept record saved"));
    quit();
}

// At the first start the home guide is up when the first pass ends: its toast waits until the
// user has walked through the guide, and then shows over the home screen.
TEST_F(SyncStartTest, TheFirstPassesToastWaitsUntilTheHomeGuideHasGone)
{
    QTemporaryDir cloud;
    qputenv("NUMMO_CLOUD_URL", cloud.path().toUtf8());
    bool firstEnded = false;
    QObject observer;
    NotificationCenter::defaultCenter().addObserver(&observer, kNMSyncEngineFirstDidEndNotification,
                                                    [&firstEnded](const Notification &) { firstEnded = true; });
    const QString completed = NMLocalizedString(QStringLiteral("icloud_sync_completed"));
    auto toastShows = [&] {
        return ProgressHud::shared().kind() == ProgressHud::Kind::Success && ProgressHud::shared().status() == completed;
    };
    launch();
    settle();
    ASSERT_EQ(currentScreenName(), "NMHomeViewController");
    QPointer<NMIntroGuideView> guide = home()->view()->findChild<NMIntroGuideView *>();
    ASSERT_TRUE(guide);
    ASSERT_TRUE(nmtest::waitUntil([&] { return firstEnded; }, 20000));
    QCoreApplication::processEvents();
    EXPECT_FALSE(toastShows());
    nmtest::renderToPng(delegate->window(), "sync_first_pass_under_guide");
    for (int i = 0; i < 8 && guide; ++i) {
        QTest::mouseClick(guide, Qt::LeftButton, {}, QPoint(10, 10));
        step(0.6);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    ASSERT_FALSE(guide);
    EXPECT_TRUE(toastShows());
    nmtest::renderToPng(delegate->window(), "sync_first_pass_after_guide");
    quit();
}

// "New" asked for at the first start waits behind the first sync's toast and opens entry when
// the toast goes, also when the cloud refuses the account or the first pass fails.
TEST_F(SyncStartTest, ANewAskedForAtTheFirstStartOpensEntryWhenTheFirstSyncEnds)
{
    struct Case {
        const char *name;
        const char *faults;
    } cases[] = {
        {"pass ends", "{}"},
        {"account refused", R"({"accountStatus": 3})"},
        {"pass fails", R"({"errors": [{"operation": "fetchDatabaseChanges", "code": 4}]})"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        relaunchState();
        QTemporaryDir cloud;
        qputenv("NUMMO_CLOUD_URL", cloud.path().toUtf8());
        const QString faults = cloud.filePath(QStringLiteral("faults.json"));
        QFile file(faults);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.faults);
        file.close();
        qputenv("NUMMO_CLOUD_FAULTS", faults.toUtf8());
        launch({"--action", "New"});
        ASSERT_TRUE(nmtest::waitUntil(
            [&] {
                step(0.5);
                return NMSyncEngine::shareInstance().databaseManager() && !NMGobalModel::sharedInstance().isFirstSyncing();
            },
            20000));
        settle();
        EXPECT_EQ(currentScreenName(), "NMKeepAccountsController");
        EXPECT_EQ(NMGobalModel::sharedInstance().lastShortcutItemType(), 0u);
        quit();
        qunsetenv("NUMMO_CLOUD_FAULTS");
    }
}

// A kill during Erase Local Data left the mark in the book and records not yet erased: the next
// start finishes the erase behind a toast saying so, no record can be entered meanwhile, and
// sync starts only afterwards, so nothing of the half-erased book is sent.
TEST_F(SyncStartTest, AnEraseCutShortIsFinishedBeforeSyncStarts)
{
    QTemporaryDir cloud;
    qputenv("NUMMO_CLOUD_URL", cloud.path().toUtf8());
    {
        ASSERT_TRUE(NMDatabase::configureDefault());
        db::Database *db = db::Database::defaultDatabase();
        std::vector<NMSingleRecordModel> records;
        for (int i = 0; i < 30; ++i)
            records.push_back(apptest::foodRecordToday(QStringLiteral("%1.00").arg(i + 1)));
        ASSERT_TRUE(db->write([&] {
            for (auto &r : records)
                db->addOrUpdate(r);
            db->execute(QStringLiteral("CREATE TABLE \"NMEraseLocalData\" (startedAt INTEGER NOT NULL)"));
        }));
        db::Database::closeThreadDatabases();
        db::Configuration::resetDefault();
    }
    // The erase's first commit waits (at most 10 s) until the test has seen what it tells, so that
    // a short erase cannot come and go between two looks.
    std::atomic<bool> seen{false};
    NMEraseLocalData::setCommitHooksForTesting(
        [&seen] {
            for (int waited = 0; !seen.load() && waited < 10000; waited += 5)
                QThread::msleep(5);
        },
        nullptr);
    auto unhook = qScopeGuard([] { NMEraseLocalData::setCommitHooksForTesting(nullptr, nullptr); });
    launch();
    EXPECT_TRUE(NMGobalModel::sharedInstance().isErasingLocalData());
    bool startedEarly = false;
    ASSERT_TRUE(nmtest::waitUntil(
        [&] {
            step(0.5);
            const bool pending = NMEraseLocalData::isPending();
            startedEarly = startedEarly || (pending && NMSyncEngine::shareInstance().databaseManager());
            if (ProgressHud::shared().status().startsWith(
                    NMLocalizedString(QStringLiteral("erase_finishing")).section(QStringLiteral("%@"), 0, 0)))
                seen = true;
            return !pending && NMSyncEngine::shareInstance().databaseManager();
        },
        20000));
    EXPECT_FALSE(startedEarly);
    EXPECT_TRUE(seen.load());
    EXPECT_FALSE(NMGobalModel::sharedInstance().isErasingLocalData());
    EXPECT_EQ(db::Database::defaultDatabase()->objects<NMSingleRecordModel>().count(), 0);
    quit();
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

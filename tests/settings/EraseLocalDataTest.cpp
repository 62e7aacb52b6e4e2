// Erasing the book on this device: what the erase changes and keeps (photo files included), the
// sync watchers that hear nothing, the sync state it forgets, its short pieces, the popup's
// steps (warning, ring, count) and a start after an erase cut short.

#include "LockTestSupport.h"

#include "CKContainer.h"
#include "ColorExtensions.h"
#include "Database.h"
#include "FlatGlyphButton.h"
#include "Glossmer.h"
#include "Label.h"
#include "NMBackgroundWorker.h"
#include "NMBookChangeMonitor.h"
#include "WorkerSupport.h"
#include "NMBudgetModel.h"
#include "NMCacheManager.h"
#include "NMAccountModel.h"
#include "NMCategoryModel.h"
#include "NMCreamAsset.h"
#include "NMDatabase.h"
#include "NMEraseLocalData.h"
#include "NMEraseLocalDataController.h"
#include "NMKeptEntries.h"
#include "NMLoadingView.h"
#include "NMNummoModel.h"
#include "NMPopWarningView.h"
#include "NMRecordStore.h"
#include "NMSingleRecordModel.h"
#include "NMSyncState.h"
#include "NMSyncable.h"
#include "PopupController.h"
#include "PopupExtensions.h"
#include "SharedQueues.h"
#include "UserDefaults.h"
#include "WidgetRendering.h"

#include <QDir>
#include <QFile>

#include <QThread>

#include <csignal>
#include <mutex>
#include <unistd.h>

using namespace nm;

namespace {

class EraseLocalDataTest : public locktest::LockTest {
protected:
    void SetUp() override
    {
        LockTest::SetUp();
        db::DbError error;
        ASSERT_TRUE(NMDatabase::configureDefault(&error)) << error.message.toStdString();
        database = db::Database::defaultDatabase();
        NMCacheManager::resetShared();
        ASSERT_TRUE(Glossmer::sharedInstance().setLanguage(Glossmer::availableLanguagesArray().at(0)));
    }
    void TearDown() override
    {
        NMEraseLocalData::setSync({});
        NMEraseLocalData::setCommitHooksForTesting(nullptr, nullptr);
        syncObjects.clear();
        LockTest::TearDown();
        NMRecordStore::sharedInstance().reset();
        db::Database::closeThreadDatabases();
    }
    // The md5 of the new record.
    QString addRecord(const NMCategoryModel &category, const QString &day, bool deleted, bool photo = false)
    {
        NMNummoModel d;
        d.dayStr = day;
        d.accountName = "DEFAULT";
        d.createdTime = QDateTime(QDate::fromString(day, "yyyyMMdd"), QTime(12, 0));
        NMSingleRecordModel r;
        r.md5 = QString("%1").arg(++serial, 32, 16, QLatin1Char('0')).toUpper();
        r.categoryModel = category;
        r.categoryTitle = category.title;
        r.number = "12.50";
        r.dayStr = day;
        r.createdTime = d.createdTime.addSecs(serial);
        r.accountName = "DEFAULT";
        r.deleted = deleted;
        if (photo)
            r.firstImageAsset = NMCreamAsset::createWithObject(r, NMCreamAsset::kPhotoKey, kPicture + r.md5.toLatin1(), true);
        EXPECT_TRUE(database->write([&] {
            database->addOrUpdate(d);
            database->addOrUpdate(r);
        }));
        return r.md5;
    }
    // 12 live records over 4 days, 3 marked deleted earlier, two categories, a full budget.
    void fillBook()
    {
        auto food = NMCategoryModel::create("nm_tag_food", NMCategoryModel::kWayCost, "#e0861a");
        auto pay = NMCategoryModel::create("Salary", NMCategoryModel::kWayEarn, "#03a64a");
        ASSERT_TRUE(food.saveOrUpdate() && pay.saveOrUpdate());
        for (int i = 0; i < 12; ++i)
            addRecord(i % 2 ? food : pay, QString("2026030%1").arg(1 + i % 4), false);
        for (int i = 0; i < 3; ++i)
            addRecord(food, "20260305", true);
        NMBudgetModel budget;
        budget.budgetValue = "900";
        budget.monthStartDay = 10;
        budget.categoriesBudgetValues = "nm_tag_food:300;";
        budget.categoriesOrderStr = "nm_tag_food";
        ASSERT_TRUE(database->write([&] { database->addOrUpdate(budget); }));
        NMCacheManager::sharedInstance().setObject("EUR", NMCacheManager::currencyCodeCacheKey());
        NMCacheManager::sharedInstance().setWeekStartsOn(2);
        NMCacheManager::sharedInstance().setObject(42, NMCacheManager::balanceCacheKeyForDayStr("20260301"));
    }
    // Sync objects of the four erased classes, each handing its commits to calls.
    void watchAsTheSyncEngineDoes()
    {
        syncObjects.push_back(NMSyncable::forClass<NMNummoModel>());
        syncObjects.push_back(NMSyncable::forClass<NMSingleRecordModel>());
        syncObjects.push_back(NMSyncable::forClass<NMCategoryModel>());
        syncObjects.push_back(NMSyncable::forClass<NMBudgetModel>());
        for (auto &object : syncObjects) {
            object->setPipeToEngine([this](const std::vector<CKRecord> &, const std::vector<CKRecordID> &) {
                std::lock_guard lock(mutex);
                ++pipeCalls;
            });
            ASSERT_TRUE(object->registerLocalDatabase());
        }
    }
    int calls()
    {
        std::lock_guard lock(mutex);
        return pipeCalls;
    }
    int count(const QString &predicate)
    {
        return database->query<NMSingleRecordModel>(predicate).count();
    }
    int assetRows() { return database->count(db::QuerySpec(database, &NMCreamAsset::schema())); }
    // Settings of sync, its outbox and an upload in flight, as a synced device keeps them.
    void keepSyncStateAsASyncedDevice()
    {
        auto &defaults = UserDefaults::standardUserDefaults();
        for (const QString &key : NMSyncState::keys())
            defaults.setObject(QStringLiteral("kept"), key);
        ASSERT_TRUE(defaults.synchronize());
        for (const QString &path : {NMSyncState::outboxPath(), NMSyncState::outboxPath() + "-wal",
                                    NMSyncState::operationsFolder() + "/upload.op"}) {
            QDir().mkpath(QFileInfo(path).absolutePath());
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("unsent");
        }
    }
    // The sync state left (keys, files); empty when all was forgotten.
    QStringList syncStateLeft()
    {
        QStringList left;
        for (const QString &key : NMSyncState::keys())
            if (UserDefaults::standardUserDefaults().hasKey(key))
                left.append(key);
        for (const QString &path : {NMSyncState::outboxPath(), NMSyncState::outboxPath() + "-wal", NMSyncState::operationsFolder()})
            if (QFileInfo::exists(path))
                left.append(path);
        return left;
    }
    // The erase on a thread of its own (it neither runs on the GUI thread nor on the worker).
    NMEraseLocalData::Result eraseOnAThread(const NMEraseLocalData::ProgressHandler &progress = {})
    {
        NMEraseLocalData::Result result;
        std::unique_ptr<QThread> thread(QThread::create([&] {
            result = NMEraseLocalData::eraseAllData(progress);
            db::Database::closeThreadDatabases();
        }));
        thread->start();
        while (!thread->wait(10))
            QCoreApplication::processEvents();
        return result;
    }

    static inline const QByteArray kPicture = QByteArray("\x89PNG\r\n\x1A\n", 8) + "photo:";
    NMEraseLocalDataController *openErasePopup()
    {
        auto *controller = new NMEraseLocalDataController;
        nm_popupController(root, controller, 300);
        step(1.0);
        idle();
        return controller;
    }
    bool waitForErase(NMEraseLocalDataController *controller)
    {
        const bool done = nmtest::waitUntil(
            [&] {
                QCoreApplication::processEvents();
                return !controller->isErasing();
            },
            30000);
        idle();
        return done;
    }

    db::Database *database = nullptr;
    int serial = 0;
    std::mutex mutex;
    int pipeCalls = 0;
    std::vector<std::unique_ptr<NMSyncable>> syncObjects;
};

TEST_F(EraseLocalDataTest, TheEraseRemovesTheWholeBookWithItsPhotosAndTellsNoSyncWatcher)
{
    fillBook();
    // Two records with photos, one of them marked deleted earlier, and the account's picture.
    const auto food = database->query<NMCategoryModel>("title == %@", QStringLiteral("nm_tag_food")).first();
    ASSERT_TRUE(food.has_value());
    const QStringList photos = {addRecord(*food, "20260302", false, true), addRecord(*food, "20260302", true, true)};
    NMAccountModel account;
    account.name = "DEFAULT";
    account.themeImageAsset = NMCreamAsset::createWithObject(account, "themeImageAsset", kPicture + "account", true);
    ASSERT_TRUE(account.themeImageAsset.has_value());
    ASSERT_TRUE(account.saveOrUpdate());
    const QString folder = NMCreamAsset::creamAssetDefaultURL();
    const QStringList files = {photos[0] + NMCreamAsset::kPhotoKey, photos[1] + NMCreamAsset::kPhotoKey, "DEFAULTthemeImageAsset"};
    for (const QString &name : files)
        ASSERT_TRUE(QFileInfo::exists(folder + "/" + name)) << name.toStdString();
    ASSERT_EQ(assetRows(), 3);
    // A record kept at a quit for the next start goes with the book it was meant for.
    NMSingleRecordModel kept;
    kept.md5 = QString(32, QLatin1Char('E'));
    kept.categoryModel = *food;
    kept.dayStr = "20260303";
    kept.number = "1";
    ASSERT_TRUE(NMKeptEntries::keep(kept));
    ASSERT_TRUE(QFileInfo::exists(NMKeptEntries::filePath()));
    watchAsTheSyncEngineDoes();
    // A plain commit does reach the watchers: the check below can fail.
    addRecord(NMCategoryModel::create("nm_tag_food", NMCategoryModel::kWayCost, "#e0861a"), "20260306", true);
    // Its day, record and category each reach their own watcher, on their own time.
    ASSERT_TRUE(nmtest::waitUntil([&] { return calls() >= 3; }));
    idle();
    const int before = calls();

    int posted = 0;
    QObject observer;
    NotificationCenter::defaultCenter().addObserver(&observer, kNMDidEraseLocalAllDataCompleteNotification,
                                                    [&](const Notification &) { ++posted; });
    auto *controller = openErasePopup();
    controller->confirmAction();
    ASSERT_TRUE(waitForErase(controller));
    step(2.0);

    // The count is of the live records before; every record (the earlier marks too: no sync
    // is left to send them), day and category is gone, with the records' photos.
    ASSERT_NE(controller->infoLabel(), nullptr);
    EXPECT_EQ(controller->infoLabel()->text(), Glossmer::sharedInstance().erasingStringWithErasedCount(13));
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(database->objects<NMSingleRecordModel>().count(), 0);
    EXPECT_EQ(database->objects<NMNummoModel>().count(), 0);
    EXPECT_EQ(database->objects<NMCategoryModel>().count(), 0);
    EXPECT_EQ(NMCreamAsset::creamAssetFilesPaths(), QStringList{"DEFAULTthemeImageAsset"});
    EXPECT_EQ(assetRows(), 1);
    EXPECT_FALSE(QFileInfo::exists(NMKeptEntries::filePath()));
    const auto stored = database->object<NMAccountModel>(QStringLiteral("DEFAULT"));
    ASSERT_TRUE(stored.has_value() && stored->themeImageAsset.has_value());
    EXPECT_EQ(stored->themeImageAsset->storedData(), kPicture + "account");
    EXPECT_FALSE(NMEraseLocalData::isPending());
    EXPECT_FALSE(NMGobalModel::sharedInstance().isErasingLocalData());
    const auto budget = NMBudgetModel::budgetObject(database);
    ASSERT_TRUE(budget.has_value());
    EXPECT_EQ(budget->budgetValue, "");
    EXPECT_EQ(budget->monthStartDay, 0);
    EXPECT_TRUE(budget->getBudgetValueDict().isEmpty());
    // Currency and week start stay; figures of the erased book do not.
    EXPECT_EQ(NMCacheManager::sharedInstance().currencyCode(), "EUR");
    EXPECT_EQ(NMCacheManager::sharedInstance().weekStartsOn(), 2);
    EXPECT_FALSE(NMCacheManager::sharedInstance().objectForKey(NMCacheManager::balanceCacheKeyForDayStr("20260301")).isValid());

    // Nothing reached a sync pipe.
    QTest::qWait(300);
    idle();
    EXPECT_EQ(calls(), before);

    // The ring ends in its tick; a second confirm does nothing.
    step(5.0);
    EXPECT_EQ(controller->loadingView()->stage(), NMLoadingView::Stage::Finished);
    controller->confirmAction();
    EXPECT_FALSE(controller->isErasing());
}

TEST_F(EraseLocalDataTest, AnEmptyBookCountsZeroAndStillPosts)
{
    int posted = 0;
    QObject observer;
    NotificationCenter::defaultCenter().addObserver(&observer, kNMDidEraseLocalAllDataCompleteNotification,
                                                    [&](const Notification &) { ++posted; });
    auto *controller = openErasePopup();
    controller->confirmAction();
    ASSERT_TRUE(waitForErase(controller));
    EXPECT_EQ(controller->infoLabel()->text(), Glossmer::sharedInstance().erasingStringWithErasedCount(0));
    EXPECT_EQ(posted, 1);
    EXPECT_FALSE(NMBudgetModel::budgetObject(database).has_value()); // no budget: none made
}

TEST_F(EraseLocalDataTest, ClosingBeforeConfirmingErasesNothingAndDuringTheEraseLetsItFinish)
{
    fillBook();
    auto *first = openErasePopup();
    ASSERT_NE(PopupController::popupControllerOf(first), nullptr);
    PopupController::popupControllerOf(first)->dismiss();
    step(1.0);
    idle();
    EXPECT_EQ(count("deleted == false"), 12);

    int posted = 0;
    QObject observer;
    NotificationCenter::defaultCenter().addObserver(&observer, kNMDidEraseLocalAllDataCompleteNotification,
                                                    [&](const Notification &) { ++posted; });
    QPointer<NMEraseLocalDataController> second = openErasePopup();
    second->confirmAction();
    PopupController::popupControllerOf(second)->dismiss();
    step(1.0);
    ASSERT_TRUE(nmtest::waitUntil(
        [&] {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return posted > 0;
        },
        30000));
    EXPECT_EQ(count("deleted == false"), 0);
    EXPECT_EQ(ProgressHud::shared().status(), NMLocalizedString("done"));
}

TEST_F(EraseLocalDataTest, AStartAfterAnEarlierVersionsEraseCutShortCleansTheCache)
{
    NMCacheManager::sharedInstance().setObject(42, NMCacheManager::balanceCacheKeyForDayStr("20260301"));
    NMCacheManager::sharedInstance().setObject("EUR", NMCacheManager::currencyCodeCacheKey());
    // Without the flag nothing is cleaned.
    EXPECT_FALSE(NMEraseLocalData::prepareResume());
    EXPECT_TRUE(NMCacheManager::sharedInstance().objectForKey(NMCacheManager::balanceCacheKeyForDayStr("20260301")).isValid());
    UserDefaults::standardUserDefaults().setBool(true, NMEraseLocalData::kPendingEraseKey);
    // Its one transaction committed or not: the book is whole or erased, nothing is left to do.
    EXPECT_FALSE(NMEraseLocalData::prepareResume());
    EXPECT_FALSE(NMCacheManager::sharedInstance().objectForKey(NMCacheManager::balanceCacheKeyForDayStr("20260301")).isValid());
    EXPECT_EQ(NMCacheManager::sharedInstance().currencyCode(), "EUR");
    EXPECT_FALSE(UserDefaults::standardUserDefaults().hasKey(NMEraseLocalData::kPendingEraseKey));
    EXPECT_FALSE(NMGobalModel::sharedInstance().isErasingLocalData());
}

TEST_F(EraseLocalDataTest, TheErasedBookForgetsTheOldBooksSyncState)
{
    fillBook();
    keepSyncStateAsASyncedDevice();
    NMSyncState::setOffAfterErase(true);
    ASSERT_FALSE(syncStateLeft().isEmpty());
    const NMEraseLocalData::Result result = eraseOnAThread();
    EXPECT_TRUE(result.ok);
    EXPECT_TRUE(result.syncForgotten);
    EXPECT_EQ(syncStateLeft(), QStringList());
    // Not a sync state of the book: sync switched off by an erase of the synced data stays off.
    EXPECT_TRUE(NMSyncState::isOffAfterErase());

    // An outbox that cannot be removed (here a folder in the way of its journal): the erase is
    // not finished while the old state could come back, and a later start finishes it.
    fillBook();
    const QString blocked = NMSyncState::outboxPath() + "-journal";
    ASSERT_TRUE(QDir().mkpath(blocked + "/inside"));
    NMEraseLocalData::Result cut = eraseOnAThread();
    EXPECT_EQ(cut.outcome, NMEraseLocalData::Outcome::CutShort);
    EXPECT_FALSE(cut.syncForgotten);
    EXPECT_TRUE(NMEraseLocalData::isPending());
    EXPECT_EQ(database->objects<NMSingleRecordModel>().count(), 0);
    ASSERT_TRUE(QDir(blocked).removeRecursively());
    cut = eraseOnAThread();
    EXPECT_EQ(cut.outcome, NMEraseLocalData::Outcome::Erased);
    EXPECT_FALSE(NMEraseLocalData::isPending());
}

TEST_F(EraseLocalDataTest, TheEraseWritesInShortPiecesAndTellsItsProgress)
{
    // More records than two pieces hold, over a few days.
    constexpr int kRecords = 2 * NMEraseLocalData::kPieceRows + 10;
    const auto food = NMCategoryModel::create("nm_tag_food", NMCategoryModel::kWayCost, "#e0861a");
    ASSERT_TRUE(database->write([&] {
        database->addOrUpdate(food);
        for (int i = 0; i < kRecords; ++i) {
            NMSingleRecordModel r;
            r.md5 = QString::number(i).rightJustified(32, QLatin1Char('0'));
            r.categoryModel = food;
            r.categoryTitle = food.title;
            r.number = "1.00";
            r.dayStr = QString("2026030%1").arg(1 + i % 5);
            r.accountName = "DEFAULT";
            database->addOrUpdate(r);
        }
        for (int day = 1; day <= 5; ++day) {
            NMNummoModel d;
            d.dayStr = QString("2026030%1").arg(day);
            d.accountName = "DEFAULT";
            database->addOrUpdate(d);
        }
    }));
    // The largest commit another thread hears of, and the number of commits.
    qsizetype largest = 0;
    auto token = database->observe<NMSingleRecordModel>([&](const db::ChangeSet &changes) {
        largest = std::max(largest, changes.deletions.size() + changes.modifications.size() + changes.insertions.size());
    });
    std::atomic<int> commits{0};
    NMEraseLocalData::setCommitHooksForTesting(nullptr, [&] { ++commits; });
    std::vector<NMEraseLocalData::Progress> told;
    std::mutex toldMutex;
    const NMEraseLocalData::Result result = eraseOnAThread([&](const NMEraseLocalData::Progress &at) {
        std::lock_guard lock(toldMutex);
        told.push_back(at);
    });
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.erased, kRecords);
    EXPECT_EQ(database->objects<NMSingleRecordModel>().count(), 0);
    idle();
    QCoreApplication::processEvents();
    // The mark, three pieces of records, the days, the category, the mark's removal.
    EXPECT_EQ(commits.load(), 7);
    EXPECT_EQ(largest, NMEraseLocalData::kPieceRows);
    // Each share told is at least the one before; the last is everything.
    ASSERT_FALSE(told.empty());
    for (size_t i = 1; i < told.size(); ++i)
        EXPECT_GE(told[i].done, told[i - 1].done);
    EXPECT_EQ(told.back().total, kRecords + 5 + 1);
    EXPECT_EQ(told.back().done, told.back().total);
    EXPECT_EQ(told.back().percent(), 100);
}

TEST_F(EraseLocalDataTest, AnEraseStopsSyncBeforeItWritesAndStartsItAgainAtItsEnd)
{
    fillBook();
    QStringList events;
    std::mutex eventsMutex;
    auto note = [&](const QString &event) {
        std::lock_guard lock(eventsMutex);
        if (events.isEmpty() || events.last() != event)
            events.append(event);
    };
    const QThread *gui = QThread::currentThread();
    NMEraseLocalData::setSync({[&]() -> std::function<void()> {
                                   note("stop");
                                   return [&, gui] { note(QThread::currentThread() == gui ? "wait on the GUI thread" : "wait"); };
                               },
                               [&] { note(NMGobalModel::sharedInstance().isErasingLocalData() ? "start while erasing" : "start"); }});
    NMEraseLocalData::setCommitHooksForTesting(nullptr, [&] { note("commit"); });
    QObject observer;
    NotificationCenter::defaultCenter().addObserver(&observer, kNMDidEraseLocalAllDataCompleteNotification,
                                                    [&](const Notification &) { note("posted"); });
    bool done = false;
    ASSERT_TRUE(NMEraseLocalData::start(nullptr, [&](const NMEraseLocalData::Result &result) {
        EXPECT_TRUE(result.ok);
        done = true;
    }));
    EXPECT_TRUE(NMGobalModel::sharedInstance().isErasingLocalData());
    EXPECT_FALSE(NMEraseLocalData::start(nullptr, nullptr)); // one at a time
    ASSERT_TRUE(nmtest::waitUntil([&] {
        QCoreApplication::processEvents();
        return done;
    }));
    EXPECT_EQ(events, QStringList({"stop", "wait", "commit", "start", "posted"}));
    EXPECT_FALSE(NMGobalModel::sharedInstance().isErasingLocalData());
}

TEST_F(EraseLocalDataTest, ScreensFollowingTheBookWaitForTheEndOfTheErase)
{
    // The screens reload once, at the end, not after each piece (a reload that waits for the
    // worker would wait behind one).
    fillBook();
    NMBookChangeMonitor monitor({&NMSingleRecordModel::schema(), &NMNummoModel::schema(), &NMCategoryModel::schema()});
    int reloads = 0;
    monitor.setHandler([&](const NMBookChangeMonitor::Change &change) {
        EXPECT_TRUE(change.touches("NMSingleRecordModel"));
        ++reloads;
        return true;
    });
    // The records' piece is in; the days' waits.
    std::atomic<bool> release{false};
    std::atomic<int> commits{0};
    NMEraseLocalData::setCommitHooksForTesting([&] {
        if (++commits == 3)
            while (!release)
                QThread::msleep(5);
    }, nullptr);
    bool done = false;
    ASSERT_TRUE(NMEraseLocalData::start(nullptr, [&](const NMEraseLocalData::Result &) { done = true; }));
    ASSERT_TRUE(nmtest::waitUntil([&] { return commits.load() == 3; }));
    QTest::qWait(NMBookChangeMonitor::kLongestWaitMs + 500);
    EXPECT_EQ(reloads, 0);
    release = true;
    ASSERT_TRUE(nmtest::waitUntil([&] {
        QCoreApplication::processEvents();
        return done;
    }));
    ASSERT_TRUE(nmtest::waitUntil([&] {
        QCoreApplication::processEvents();
        return reloads > 0;
    }));
    EXPECT_EQ(reloads, 1);
}

TEST_F(EraseLocalDataTest, TheWarningSaysWhatBecomesOfTheSyncedData)
{
    struct Case {
        const char *cloud;
        const char *key;
    } cases[] = {{"", "erased_warning_synced"}, {"/somewhere/cloud", "erased_warning_synced"}, {"off", "erased_warning"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cloud);
        UserDefaults::standardUserDefaults().setObject(QString::fromLatin1(c.cloud), "cloudURL");
        auto *controller = openErasePopup();
        EXPECT_EQ(controller->warningView()->desLabel()->text(), NMLocalizedString(c.key));
        PopupController::popupControllerOf(controller)->dismiss();
        step(1.0);
        idle();
    }
    EXPECT_NE(NMLocalizedString("erased_warning_synced"), NMLocalizedString("erased_warning"));
}

// The names of this process's threads but the calling one.
QStringList otherThreads()
{
    QStringList names;
    const QString self = QString::number(gettid());
    for (const QString &id : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(id));
        if (id != self && comm.open(QIODevice::ReadOnly))
            names.append(QString::fromUtf8(comm.readAll().trimmed()));
    }
    return names;
}

// Kills this process just before or right after the erase's commit number commit (from 1).
void killAtCommit(int commit, bool afterCommit)
{
    auto commits = std::make_shared<int>(0);
    auto at = [commits, commit, afterCommit](bool after) {
        if (after)
            ++*commits;
        if (*commits + (after ? 0 : 1) == commit && after == afterCommit)
            std::raise(SIGKILL);
    };
    NMEraseLocalData::setCommitHooksForTesting([at] { at(false); }, [at] { at(true); });
}

TEST_F(EraseLocalDataTest, AProcessKilledDuringTheEraseLeavesABookTheNextStartFinishes)
{
    // The child is forked (it shares this test's folders); no other thread or connection may be
    // open then.
    GTEST_FLAG_SET(death_test_style, "fast");
    const QString balanceKey = NMCacheManager::balanceCacheKeyForDayStr("20260301");
    // The erase of the book below commits: the mark (1), the records (2), the days (3), the
    // categories (4), the mark's removal (5).
    struct Case {
        const char *when;
        int commit;       // killed at this commit
        bool afterCommit; // right after it, else just before
        int live;         // live records the next start finds
        bool photo;       // the photo's file is still there then
        bool pending;     // the next start finishes an erase
    } cases[] = {{"before the first commit", 1, false, 12, true, false},
                 {"right after the mark", 1, true, 12, true, true},
                 {"before the records go", 2, false, 12, true, true},
                 {"right after the records went", 2, true, 0, true, true},
                 {"between the days and the categories", 3, true, 0, false, true},
                 {"before the mark goes", 5, false, 0, false, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.when);
        fillBook();
        const auto food = database->query<NMCategoryModel>("title == %@ AND deleted == false", QStringLiteral("nm_tag_food")).first();
        ASSERT_TRUE(food.has_value());
        const QString photo = NMCreamAsset::creamAssetDefaultURL() + "/" + addRecord(*food, "20260302", true, true) + NMCreamAsset::kPhotoKey;
        keepSyncStateAsASyncedDevice();
        NMCacheManager::sharedInstance().setObject(42, balanceKey);
        nmtest::closeWorkerDatabases();
        NMBackgroundWorker::sharedInstance().stop();
        db::Database::closeThreadDatabases();
        // A lock another thread held at the fork would stay held in the child.
        stopSharedQueues();
        CKContainer::setDefaultContainer(nullptr);
        // A stopped thread may take a moment to leave.
        nmtest::waitUntil([] { return otherThreads().isEmpty(); }, 5000);
        ASSERT_EQ(otherThreads(), QStringList());
        EXPECT_EXIT(
            {
                // This test waits for the erase itself (the app runs it on a queue of its own).
                NMBackgroundWorker::MainThreadWait drivesTheErase;
                killAtCommit(c.commit, c.afterCommit);
                NMEraseLocalData::eraseAllData();
            },
            ::testing::KilledBySignal(SIGKILL), "");
        // The next start: the book as the kill left it, and no figure of an erased book is read.
        db::Database::closeThreadDatabases();
        database = db::Database::defaultDatabase();
        EXPECT_EQ(count("deleted == false"), c.live);
        EXPECT_EQ(QFileInfo::exists(photo), c.photo);
        UserDefaults::resetShared();
        NMCacheManager::resetShared();
        NMGobalModel::resetShared();
        EXPECT_EQ(NMEraseLocalData::prepareResume(), c.pending);
        EXPECT_EQ(NMGobalModel::sharedInstance().isErasingLocalData(), c.pending);
        if (c.pending) {
            EXPECT_FALSE(NMCacheManager::sharedInstance().objectForKey(balanceKey).isValid());
        }
        bool finished = false;
        int posted = 0;
        QObject observer;
        NotificationCenter::defaultCenter().addObserver(&observer, kNMDidEraseLocalAllDataCompleteNotification,
                                                        [&](const Notification &) { ++posted; });
        NMEraseLocalData::resumeIfPending(nullptr, [&](bool whole) { finished = whole; });
        ASSERT_TRUE(nmtest::waitUntil([&] {
            QCoreApplication::processEvents();
            return finished;
        }));
        EXPECT_EQ(posted, c.pending ? 1 : 0);
        EXPECT_FALSE(NMGobalModel::sharedInstance().isErasingLocalData());
        EXPECT_FALSE(NMEraseLocalData::isPending());
        if (c.pending) {
            // Finished: nothing of the book, its photos or its sync state is left.
            EXPECT_EQ(database->objects<NMSingleRecordModel>().count(), 0);
            EXPECT_EQ(database->objects<NMNummoModel>().count(), 0);
            EXPECT_EQ(database->objects<NMCategoryModel>().count(), 0);
            EXPECT_FALSE(QFileInfo::exists(photo));
            EXPECT_EQ(syncStateLeft(), QStringList());
            const auto budget = NMBudgetModel::budgetObject(database);
            ASSERT_TRUE(budget.has_value());
            EXPECT_EQ(budget->budgetValue, "");
        } else {
            // Untouched: the book and the sync state that belongs to it.
            EXPECT_EQ(count("deleted == false"), 12);
            EXPECT_EQ(syncStateLeft().size(), NMSyncState::keys().size() + 3);
            // The next case starts from an empty book again.
            ASSERT_TRUE(eraseOnAThread().ok);
        }
    }
}

// The appearance turning while the warning shows: its sheet takes the new popup colour and its
// text the new text colour (painted frames), so the warning stays readable beside its tick.
TEST_F(EraseLocalDataTest, TheWarningFollowsTheAppearanceWhileItShows)
{
    ThemeManager::sharedInstance().setThemeVersion(ThemeVersion::Normal);
    auto *controller = openErasePopup();
    step(1.5);
    step(1.0); // the shake that ends the warning's entrance, and its snapshot's removal
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    NMPopWarningView *warning = controller->warningView();
    ASSERT_TRUE(warning && warning->isVisible());
    for (const ThemeVersion version : {ThemeVersion::Night, ThemeVersion::Normal}) {
        SCOPED_TRACE(int(version));
        ThemeManager::sharedInstance().setThemeVersion(version);
        step(0.1);
        const QImage frame = nm_grab(window.get()).toImage();
        const qreal ratio = frame.devicePixelRatio();
        const auto at = [&](QWidget *w, QPoint p) {
            const QPoint inWindow = w->mapTo(window.get(), p);
            return frame.pixelColor(int(inWindow.x() * ratio), int(inWindow.y() * ratio));
        };
        EXPECT_EQ(at(warning, QPoint(4, 4)), dk_popupBackgroundColor().color(version));
        const Label *text = warning->desLabel();
        const QColor ink = dk_commonTextColor().color(version);
        int strokes = 0;
        for (int y = 0; y < text->height(); ++y)
            for (int x = 0; x < text->width(); ++x)
                strokes += at(const_cast<Label *>(text), QPoint(x, y)) == ink;
        EXPECT_GT(strokes, 20);
        EXPECT_TRUE(controller->confirmButton()->isVisible());
        nmtest::renderToPng(window.get(), QStringLiteral("erase_warning_turned_%1").arg(version == ThemeVersion::Night ? "night" : "day"));
    }
    PopupController::popupControllerOf(controller)->dismiss();
    step(1.0);
}

TEST_F(EraseLocalDataTest, PicturesOfWarningRingAndCount)
{
    fillBook();
    for (const ThemeVersion version : {ThemeVersion::Normal, ThemeVersion::Night}) {
        SCOPED_TRACE(int(version));
        ThemeManager::sharedInstance().setThemeVersion(version);
        const QString suffix = version == ThemeVersion::Night ? "_night" : "_day";
        auto *controller = openErasePopup();
        step(1.5);
        EXPECT_TRUE(controller->confirmButton()->isVisible());
        // Spaced lines, letters at their natural spacing.
        EXPECT_EQ(controller->warningView()->desLabel()->kerning(), 0.0);
        EXPECT_EQ(controller->warningView()->desLabel()->lineSpacing(), 7.0);
        nmtest::renderToPng(window.get(), "erase_warning" + suffix);
        controller->confirmAction();
        step(0.6);
        nmtest::renderToPng(window.get(), "erase_ring" + suffix);
        ASSERT_TRUE(waitForErase(controller));
        step(4.0);
        EXPECT_FALSE(controller->warningView()->isVisible());
        nmtest::renderToPng(window.get(), "erase_count" + suffix);
        PopupController::popupControllerOf(controller)->dismiss();
        step(1.0);
        idle();
    }
    ThemeManager::sharedInstance().setThemeVersion(ThemeVersion::Normal);

    // The longest warning, and the share erased while the records' piece waits.
    ASSERT_TRUE(Glossmer::sharedInstance().setLanguage(QStringLiteral("Español")));
    fillBook();
    auto *controller = openErasePopup();
    step(1.5);
    nmtest::renderToPng(window.get(), "erase_warning_es");
    std::atomic<bool> release{false};
    std::atomic<int> commits{0};
    NMEraseLocalData::setCommitHooksForTesting([&] {
        if (++commits == 2)
            while (!release)
                QThread::msleep(5);
    }, nullptr);
    controller->confirmAction();
    ASSERT_TRUE(nmtest::waitUntil([&] {
        QCoreApplication::processEvents();
        return controller->infoLabel() && controller->infoLabel()->text() == NMLocalizedString("erasing_progress").replace("%@", "0");
    }));
    step(1.5);
    nmtest::renderToPng(window.get(), "erase_progress_es");
    release = true;
    ASSERT_TRUE(waitForErase(controller));
}

} // namespace

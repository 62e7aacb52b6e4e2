// A change the user commits reaches the outbox with the commit itself: a process killed after
// the commit, before the watcher hands the change over on the worker, still sends it at the
// next start. The sync engine's own writes (which skip the watcher) are not sent back.

#include "CKContainer.h"
#include "Database.h"
#include "NMBackgroundWorker.h"
#include "WorkerSupport.h"
#include "NMCategoryModel.h"
#include "NMDatabase.h"
#include "NMPrivateDatabaseManager.h"
#include "NMSingleRecordModel.h"
#include "NMSyncEngine.h"
#include "TestSupport.h"

#include <QTemporaryDir>
#include <condition_variable>
#include <gtest/gtest.h>
#include <thread>

using namespace nm;

namespace {

// Keeps the background worker busy until released: no watcher hears a commit meanwhile.
class BlockedWorker {
public:
    BlockedWorker()
    {
        thread_ = std::thread([this] {
            NMBackgroundWorker::sharedInstance().start([this] {
                std::unique_lock lock(mutex_);
                busy_ = true;
                changed_.notify_all();
                changed_.wait(lock, [this] { return released_; });
            });
        });
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return busy_; });
    }
    ~BlockedWorker()
    {
        {
            std::lock_guard lock(mutex_);
            released_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool busy_ = false, released_ = false;
    std::thread thread_;
};

NMSingleRecordModel recordOf(const NMCategoryModel &category, const QString &number)
{
    NMSingleRecordModel r;
    r.categoryModel = category;
    r.number = number;
    r.dayStr = QStringLiteral("20240305");
    r.accountName = QStringLiteral("DEFAULT");
    r.createdTime = QDateTime(QDate(2024, 3, 5), QTime(12, 0));
    return r;
}

} // namespace

TEST(OutboxIntent, ACommittedChangeIsInTheOutboxBeforeTheWatcherHearsIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(NMDatabase::configureDefault());
    const NMCategoryModel food = NMCategoryModel::create(QStringLiteral("nm_tag_food"), 1, QStringLiteral("#FF0000"));
    ASSERT_TRUE(food.saveOrUpdate());

    CKContainer::Options options;
    options.cloudURL = dir.path() + QStringLiteral("/cloud");
    options.user = QStringLiteral("test");
    options.dataFolder = dir.path() + QStringLiteral("/data");
    auto objects = NMSyncEngine::makeSyncObjects();
    for (auto &o : objects)
        o->setDatabaseConfig(NMDatabase::defaultConfiguration());
    auto manager = std::make_unique<NMPrivateDatabaseManager>(std::move(objects),
                                                              std::make_shared<CKContainer>(std::move(options)),
                                                              dir.path() + QStringLiteral("/outbox"));
    manager->prepare();
    manager->registerLocalDatabase();
    const QString path = NMDatabase::defaultConfiguration().path;
    ASSERT_TRUE(nmtest::waitUntil(
        [&] { return NMSyncable::registeredWatcher(NMSingleRecordModel::schema(), path) != nullptr; }));
    const QString type = QStringLiteral("NMSingleRecordModel");
    db::Database *db = db::Database::defaultDatabase();
    {
        BlockedWorker blocked;
        // The user's record: in the outbox as soon as the commit returns.
        NMSingleRecordModel lunch = recordOf(food, QStringLiteral("12.50"));
        ASSERT_TRUE(lunch.saveOrUpdate());
        EXPECT_TRUE(manager->outbox().contains(type, lunch.md5));

        // A record the sync engine stores from the cloud: its commit skips the watcher.
        NMSingleRecordModel fromCloud = recordOf(food, QStringLiteral("3"));
        ASSERT_TRUE(db->beginWrite());
        ASSERT_TRUE(db->addOrUpdate(fromCloud));
        ASSERT_TRUE(db->commitWrite({NMSyncable::registeredWatcher(NMSingleRecordModel::schema(), path)}));
        EXPECT_FALSE(manager->outbox().contains(type, fromCloud.md5));

        // A write that does not commit leaves nothing to send.
        NMSingleRecordModel cancelled = recordOf(food, QStringLiteral("4"));
        EXPECT_FALSE(db->write([&] {
            db->addOrUpdate(cancelled);
            db->cancelWrite();
        }));
        EXPECT_FALSE(manager->outbox().contains(type, cancelled.md5));
    }

    manager.reset();
    nmtest::closeWorkerDatabases();
    db::Database::closeThreadDatabases();
    db::Configuration::resetDefault();
}

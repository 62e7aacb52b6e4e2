// A device's whole book going out: it is read and handed over off the GUI thread, the cloud
// ends with every stored object, and a stop part-way loses nothing: the next start sends the
// rest.

#include "CKFolderConnection.h"
#include "Database.h"
#include "NMBackgroundWorker.h"
#include "WorkerSupport.h"
#include "NMCategoryModel.h"
#include "NMDatabase.h"
#include "NMPrivateDatabaseManager.h"
#include "NMSingleRecordModel.h"
#include "SyncTestSupport.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <mutex>
#include <sqlite3.h>

using namespace nm;
using namespace synctest;

namespace {

constexpr int kRecords = 1000; // several parts of a push

// The threads the sync objects handed over on; onHandOver runs on the handing thread first.
struct HandOvers {
    std::mutex mutex;
    QSet<QThread *> threads;
    std::function<void(const std::vector<CKRecord> &)> onHandOver;

    QSet<QThread *> take()
    {
        std::lock_guard lock(mutex);
        return std::exchange(threads, {});
    }
};

void watch(NMPrivateDatabaseManager &device, const std::shared_ptr<HandOvers> &seen)
{
    for (const auto &object : device.syncObjects()) {
        NMSyncPipe inner = object->pipeToEngine();
        object->setPipeToEngine([inner, seen](const std::vector<CKRecord> &saves, const std::vector<CKRecordID> &deletes) {
            {
                std::lock_guard lock(seen->mutex);
                seen->threads.insert(QThread::currentThread());
            }
            if (seen->onHandOver)
                seen->onHandOver(saves);
            inner(saves, deletes);
        });
    }
}

// A category and kRecords records in the default book; their names.
QSet<QString> writeBook()
{
    db::Database *db = db::Database::defaultDatabase();
    NMCategoryModel food = NMCategoryModel::create(QStringLiteral("nm_tag_food"), 1, QStringLiteral("#FF0000"));
    QSet<QString> names{food.primaryID};
    EXPECT_TRUE(db->write([&] {
        db->addOrUpdate(food);
        for (int i = 0; i < kRecords; ++i) {
            NMSingleRecordModel r;
            r.categoryModel = food;
            r.number = QString::number(i % 90 + 1);
            r.remark = QStringLiteral("r%1").arg(i);
            r.dayStr = QStringLiteral("20240305");
            r.accountName = QStringLiteral("DEFAULT");
            r.createdTime = QDateTime(QDate(2024, 3, 5), QTime(12, 0)).addSecs(i);
            db->addOrUpdate(r);
            names.insert(r.md5);
        }
    }));
    return names;
}

// The names of the records the folder store holds.
QSet<QString> cloudNames(const QString &cloud)
{
    QSet<QString> names;
    sqlite3 *file = nullptr;
    const QByteArray path = QFile::encodeName(CKFolderConnection(cloud, QStringLiteral("test")).databasePath());
    if (sqlite3_open_v2(path.constData(), &file, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(file, 10000);
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(file, "SELECT name FROM records", -1, &stmt, nullptr) == SQLITE_OK)
            while (sqlite3_step(stmt) == SQLITE_ROW)
                names.insert(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0))));
        sqlite3_finalize(stmt);
    }
    sqlite3_close_v2(file);
    return names;
}

QSet<QString> outboxNames(NMPrivateDatabaseManager &device)
{
    QSet<QString> names;
    for (const auto &pending : device.outbox().pending())
        names += pending;
    return names;
}

class WholePush : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(NMDatabase::configureDefault());
        book = writeBook();
    }
    void TearDown() override
    {
        device.reset();
        nmtest::closeWorkerDatabases();
        db::Database::closeThreadDatabases();
        db::Configuration::resetDefault();
    }
    // A device over the default book, handing over through seen; a restart keeps the outbox.
    void startDevice(const std::shared_ptr<HandOvers> &seen)
    {
        device = std::make_unique<NMPrivateDatabaseManager>(objectsFor(NMDatabase::defaultConfiguration()),
                                                            container(cloud(), dir.path() + QStringLiteral("/device")),
                                                            dir.path() + QStringLiteral("/device/outbox"));
        device->prepare();
        watch(*device, seen);
        device->setOnline(true);
    }
    bool settled()
    {
        const bool done = nmtest::waitUntil(
            [&] { return NMSyncable::isCustomZoneCreated() && !device->outbox().hasWhole() && device->outbox().isEmpty(); },
            60000);
        device->waitUntilHandedOver();
        device->container().waitUntilIdle();
        return done;
    }
    QString cloud() const { return dir.path() + QStringLiteral("/cloud"); }

    QTemporaryDir dir;
    QSet<QString> book;
    std::unique_ptr<NMPrivateDatabaseManager> device;
};

} // namespace

TEST_F(WholePush, TheBookGoesOutWholeAndIsReadOffTheGuiThread)
{
    QThread *gui = QCoreApplication::instance()->thread();
    auto seen = std::make_shared<HandOvers>();
    startDevice(seen);
    // A first device: the zones, a pass, then the whole book.
    device->createCustomZonesIfAllowed();
    ASSERT_TRUE(settled());
    EXPECT_EQ(cloudNames(cloud()), book);
    QSet<QThread *> threads = seen->take();
    EXPECT_FALSE(threads.isEmpty());
    EXPECT_FALSE(threads.contains(gui));

    // Everything again, asked for on the GUI thread; the answer comes there.
    std::atomic<bool> done{false};
    QThread *answeredOn = nullptr;
    CKResult result;
    device->pushAll([&](const CKResult &error) {
        result = error;
        answeredOn = QThread::currentThread();
        done = true;
    });
    ASSERT_TRUE(nmtest::waitUntil([&] { return done.load(); }, 60000));
    EXPECT_FALSE(result.has_value());
    EXPECT_EQ(answeredOn, gui);
    threads = seen->take();
    EXPECT_FALSE(threads.isEmpty());
    EXPECT_FALSE(threads.contains(gui));
    EXPECT_EQ(cloudNames(cloud()), book);
}

TEST_F(WholePush, AStopPartWayEndsThePushAndTheNextStartSendsTheRest)
{
    auto seen = std::make_shared<HandOvers>();
    startDevice(seen);
    // The stop (as at quit) comes while the first part of records is handed over.
    std::atomic<int> afterStop{-1};
    seen->onHandOver = [&](const std::vector<CKRecord> &saves) {
        if (afterStop >= 0) {
            ++afterStop;
            return;
        }
        if (!saves.empty() && saves.front().recordType() == QStringLiteral("NMSingleRecordModel")) {
            afterStop = 0;
            device->stop();
        }
    };
    device->createCustomZonesIfAllowed();
    ASSERT_TRUE(nmtest::waitUntil([&] { return afterStop >= 0; }, 60000));
    device->container().waitUntilIdle();
    EXPECT_EQ(afterStop.load(), 0) << "hand-overs after the stop";
    const QSet<QString> sent = cloudNames(cloud());
    EXPECT_LT(sent.size(), book.size());
    // Nothing is lost: what did not reach the cloud waits in the outbox.
    EXPECT_TRUE((book - sent).subtract(outboxNames(*device)).isEmpty());

    // The next start sends the rest once its first pass has ended.
    device.reset();
    seen->onHandOver = nullptr;
    startDevice(seen);
    device->createCustomZonesIfAllowed();
    EXPECT_FALSE(fetchPass(*device).has_value());
    ASSERT_TRUE(settled());
    EXPECT_EQ(cloudNames(cloud()), book);
}

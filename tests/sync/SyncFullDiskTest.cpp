// The sync's own files on a file system that fills: the outbox keeps working from memory and
// its file catches up once space returns; an upload into a folder store on a full disk fails
// without damage and goes out on the next resend once space returns, without a restart.

#include "CKContainer.h"
#include "CKFolderConnection.h"
#include "Database.h"
#include "NMBackgroundWorker.h"
#include "WorkerSupport.h"
#include "NMCategoryModel.h"
#include "NMDatabase.h"
#include "NMPrivateDatabaseManager.h"
#include "NMSingleRecordModel.h"
#include "NMSyncEngine.h"
#include "NMSyncOutbox.h"
#include "SmallDisk.h"
#include "SyncTestSupport.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace nm;
using namespace synctest;

namespace {

QSet<QString> namesOf(const NMSyncOutbox &box, const QString &type) { return box.pending().value(type); }

} // namespace

TEST(OutboxOnAFullDisk, KeepsWorkingFromMemoryAndItsFileCatchesUpOnceSpaceReturns)
{
    nmtest::SmallDisk disk(nmtest::testRoot() + QStringLiteral("/outboxdisk"), 256 * 1024);
    NM_REQUIRE_SMALL_DISK(disk);
    const QString path = disk.path() + QStringLiteral("/NMSyncOutbox.sqlite");
    const QString type = QStringLiteral("NMSingleRecordModel");
    auto box = std::make_unique<NMSyncOutbox>(path);
    QStringList first;
    for (int i = 0; i < 20; ++i)
        first << QStringLiteral("FIRST%1").arg(i, 27, 10, QLatin1Char('0'));
    box->add(type, first);
    ASSERT_TRUE(box->isSaved());

    ASSERT_TRUE(disk.fill());
    QStringList later;
    for (int i = 0; i < 5000 && box->isSaved(); ++i) {
        const QString name = QStringLiteral("LATER%1").arg(i, 27, 10, QLatin1Char('0'));
        box->add(type, {name});
        later << name;
    }
    ASSERT_FALSE(box->isSaved()) << "the full disk never refused a write";
    // The session goes on from memory: every hand-over is there, an upload's success clears.
    EXPECT_EQ(namesOf(*box, type).size(), first.size() + later.size());
    box->remove(type, first.mid(0, 5), std::numeric_limits<qint64>::max());
    EXPECT_FALSE(box->contains(type, first[0]));
    // The file holds an earlier state, whole: a crash now would send a few names again, which
    // is harmless, and lose none that it held.
    EXPECT_EQ(nmtest::integrityOf(path), QStringLiteral("ok"));
    {
        NMSyncOutbox reopened(path);
        for (const QString &name : first.mid(5))
            EXPECT_TRUE(reopened.contains(type, name)) << name.toStdString();
    }

    // Space returns: the next call writes the whole copy first.
    disk.release();
    const QString after = QStringLiteral("AFTER%1").arg(0, 27, 10, QLatin1Char('0'));
    box->add(type, {after});
    EXPECT_TRUE(box->isSaved());
    const QSet<QString> expected = namesOf(*box, type);
    box.reset();
    NMSyncOutbox reopened(path);
    EXPECT_EQ(namesOf(reopened, type), expected);
    EXPECT_TRUE(reopened.contains(type, after));
    EXPECT_FALSE(reopened.contains(type, first[0]));
    EXPECT_EQ(nmtest::integrityOf(path), QStringLiteral("ok"));
}

TEST(FolderStoreOnAFullDisk, AFailedUploadLeavesTheStoreWholeAndTheOutboxDrainsOnceSpaceReturns)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    nmtest::SmallDisk disk(dir.path() + QStringLiteral("/cloud"), 1024 * 1024);
    NM_REQUIRE_SMALL_DISK(disk);
    ASSERT_TRUE(NMDatabase::configureDefault());
    NMCategoryModel food = NMCategoryModel::create(QStringLiteral("nm_tag_food"), 1, QStringLiteral("#FF0000"));
    ASSERT_TRUE(food.saveOrUpdate());

    auto device = std::make_unique<NMPrivateDatabaseManager>(objectsFor(NMDatabase::defaultConfiguration()),
                                                             container(disk.path(), dir.path() + QStringLiteral("/device")),
                                                             dir.path() + QStringLiteral("/device/outbox"));
    ASSERT_TRUE(startDevice(*device, true));
    const QString store = CKFolderConnection(disk.path(), QStringLiteral("test")).databasePath();
    const QStringList storeFiles = disk.files();

    ASSERT_TRUE(disk.fill());
    // Records with long remarks until an upload finds no room.
    const QString type = QStringLiteral("NMSingleRecordModel");
    QStringList sent;
    bool refused = false;
    for (int i = 0; i < 300 && !refused; ++i) {
        NMSingleRecordModel r;
        r.categoryModel = food;
        r.number = QString::number(i + 1);
        r.remark = QString(4000, QLatin1Char('r'));
        r.dayStr = QStringLiteral("20240305");
        r.accountName = QStringLiteral("DEFAULT");
        r.createdTime = QDateTime(QDate(2024, 3, 5), QTime(12, 0)).addSecs(i);
        ASSERT_TRUE(r.saveOrUpdate());
        sent << r.md5;
        nmtest::waitUntil([&] { return !device->outbox().contains(type, r.md5); }, 3000);
        device->container().waitUntilIdle();
        refused = device->outbox().contains(type, r.md5);
    }
    ASSERT_TRUE(refused) << "the full disk never refused an upload";
    EXPECT_EQ(nmtest::integrityOf(store), QStringLiteral("ok"));
    EXPECT_EQ(disk.files(), storeFiles) << "a stray file was left in the cloud folder";

    // Space returns: the manager's resends (its timer, called here without the wait; one
    // asked for while another runs waits for it) drain the outbox.
    disk.release();
    for (int i = 0; i < 30 && !device->outbox().isEmpty(); ++i) {
        device->resendOutbox();
        nmtest::waitUntil([&] { return device->outbox().isEmpty(); }, 2000);
    }
    ASSERT_TRUE(device->outbox().isEmpty());
    device->container().waitUntilIdle();
    EXPECT_EQ(nmtest::integrityOf(store), QStringLiteral("ok"));
    sqlite3 *file = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(store).constData(), &file, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    int found = 0;
    for (const QString &md5 : sent) {
        sqlite3_stmt *stmt = nullptr;
        const QByteArray name = md5.toUtf8();
        sqlite3_prepare_v2(file, "SELECT 1 FROM records WHERE name = ?1", -1, &stmt, nullptr);
        sqlite3_bind_text(stmt, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        found += sqlite3_step(stmt) == SQLITE_ROW ? 1 : 0;
        sqlite3_finalize(stmt);
    }
    sqlite3_close_v2(file);
    EXPECT_EQ(found, sent.size()) << "every record reached the store";

    device.reset();
    nmtest::closeWorkerDatabases();
    db::Database::closeThreadDatabases();
    db::Configuration::resetDefault();
}

// An upload into a damaged folder store fails saying what is wrong and what to do (the text a
// push's owner shows, as the operations panel does), and what it sent waits in the outbox.

#include "CKFolderConnection.h"
#include "Database.h"
#include "Glossmer.h"
#include "NMBackgroundWorker.h"
#include "WorkerSupport.h"
#include "NMDatabase.h"
#include "NMPrivateDatabaseManager.h"
#include "SyncTestSupport.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace nm;

TEST(StoreDamage, AFailedUploadSaysTheStoreIsDamagedAndWhatItSentWaits)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(NMDatabase::configureDefault());
    const QString cloud = dir.path() + QStringLiteral("/cloud");
    ASSERT_TRUE(QDir().mkpath(cloud));
    {
        // The store file for user "test" is filled with 4000 copies of a 12-byte phrase, 48,000
        // bytes that are not a store, before any manager opens it.
        QFile store(CKFolderConnection(cloud, QStringLiteral("test")).databasePath());
        ASSERT_TRUE(store.open(QIODevice::WriteOnly));
        store.write(QByteArray("not a store ").repeated(4000));
    }
    auto device = std::make_unique<NMPrivateDatabaseManager>(synctest::objectsFor(NMDatabase::defaultConfiguration()),
                                                             synctest::container(cloud, dir.path() + QStringLiteral("/device")),
                                                             dir.path() + QStringLiteral("/device/outbox"));
    NMPrivateDatabaseManager &manager = *device;
    manager.prepare();
    // Going online makes the push below actually try the upload.
    manager.setOnline(true);

    const QString type = QStringLiteral("NMSingleRecordModel");
    CKRecord record(type, CKRecordID(QStringLiteral("R1"), CKRecordZoneID(QStringLiteral("NMSingleRecordModelsZone"))));
    record.setObject(QStringLiteral("number"), QStringLiteral("12.50"));
    std::optional<CKResult> ended;
    // The handler records the result whenever the upload ends, on whatever thread the container
    // uses; the test polls for it.
    manager.syncRecordsToCloudKit({record}, {}, [&](const CKResult &error) { ended = error; });
    ASSERT_TRUE(nmtest::waitUntil([&] { return ended.has_value(); }, 30000));
    // A true result is an error, which the lines below read through ->.
    ASSERT_TRUE(*ended);
    EXPECT_EQ((*ended)->code(), CKErrorInternalError);
    EXPECT_EQ((*ended)->localizedDescription(), NMLocalizedString(QStringLiteral("sync_refused_damaged_store")));
    EXPECT_TRUE(manager.container().isStoreDamaged());
    // The rejected record's name R1 stays in the outbox for a later resend.
    EXPECT_TRUE(manager.outbox().contains(type, QStringLiteral("R1")));

    // Waiting for the container to go idle first means no upload is still running while the
    // manager and the thread databases are torn down. Resetting the default configuration leaves a
    // clean state for later tests.
    manager.container().waitUntilIdle();
    device.reset();
    nmtest::closeWorkerDatabases();
    db::Database::closeThreadDatabases();
    db::Configuration::resetDefault();
}

// What a device's sync keeps in the settings is what a new book forgets (NMSyncState::keys()):
// a key the sync writes under another name would follow the book into a new one.

#include "Database.h"
#include "NMBackgroundWorker.h"
#include "NMDatabase.h"
#include "NMSyncState.h"
#include "SyncTestSupport.h"
#include "TestSupport.h"
#include "UserDefaults.h"
#include "WorkerSupport.h"

#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace nm;
using namespace synctest;

namespace {

QSet<QString> settingsKeys()
{
    auto &defaults = UserDefaults::standardUserDefaults();
    EXPECT_TRUE(defaults.synchronize());
    const QStringList keys = QSettings(defaults.filePath(), QSettings::IniFormat).allKeys();
    return QSet<QString>(keys.cbegin(), keys.cend());
}

} // namespace

TEST(SyncState, EverySettingAFirstSyncWritesIsOneANewBookForgets)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(NMDatabase::configureDefault());
    const QSet<QString> before = settingsKeys();
    auto device = std::make_unique<NMPrivateDatabaseManager>(objectsFor(NMDatabase::defaultConfiguration()),
                                                             container(dir.path() + QStringLiteral("/cloud"),
                                                                       dir.path() + QStringLiteral("/device")),
                                                             dir.path() + QStringLiteral("/device/outbox"));
    ASSERT_TRUE(startDevice(*device));
    device->createDatabaseSubscriptionIfHaveNot();
    EXPECT_FALSE(fetchPass(*device).has_value());
    device->container().waitUntilIdle();

    const QStringList kept = NMSyncState::keys();
    const QSet<QString> written = settingsKeys() - before;
    EXPECT_FALSE(written.isEmpty());
    for (const QString &key : written)
        EXPECT_TRUE(kept.contains(key)) << key.toStdString();

    device.reset();
    nmtest::closeWorkerDatabases();
    db::Database::closeThreadDatabases();
    db::Configuration::resetDefault();
}

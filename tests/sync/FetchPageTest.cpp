// Fetched pages on a second device, in one process with the folder store: a page that cannot be
// stored leaves the zone's token where it was, and the next pass brings the page again.

#include "CKContainer.h"
#include "Database.h"
#include "NMBackgroundWorker.h"
#include "WorkerSupport.h"
#include "NMCategoryModel.h"
#include "NMDatabase.h"
#include "NMPrivateDatabaseManager.h"
#include "NMSingleRecordModel.h"
#include "NMSyncEngine.h"
#include "SyncTestSupport.h"
#include "TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace nm;
using namespace synctest;

namespace {

NMSyncable *recordsOf(NMPrivateDatabaseManager &m)
{
    for (const auto &o : m.syncObjects())
        if (o->recordType() == QStringLiteral("NMSingleRecordModel"))
            return o.get();
    return nullptr;
}

} // namespace

TEST(FetchPages, APageThatCannotBeStoredKeepsTheTokenAndComesAgain)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString cloud = dir.path() + QStringLiteral("/cloud");

    // Device A: a category and a few records, sent whole to an empty cloud.
    ASSERT_TRUE(NMDatabase::configureDefault());
    NMCategoryModel food = NMCategoryModel::create(QStringLiteral("nm_tag_food"), 1, QStringLiteral("#FF0000"));
    ASSERT_TRUE(food.saveOrUpdate());
    QStringList names;
    for (int i = 0; i < 5; ++i) {
        NMSingleRecordModel r;
        r.categoryModel = food;
        r.number = QString::number(i + 1);
        r.dayStr = QStringLiteral("20240305");
        r.accountName = QStringLiteral("DEFAULT");
        r.createdTime = QDateTime(QDate(2024, 3, 5), QTime(12, i));
        ASSERT_TRUE(r.saveOrUpdate());
        names << r.md5;
    }
    auto a = std::make_unique<NMPrivateDatabaseManager>(objectsFor(NMDatabase::defaultConfiguration()),
                                                        container(cloud, dir.path() + QStringLiteral("/a")),
                                                        dir.path() + QStringLiteral("/a/outbox"));
    ASSERT_TRUE(startDevice(*a));

    // Device B, empty, whose book another program holds locked. The tokens are process-wide:
    // B starts from none.
    db::Configuration configB = NMDatabase::configurationAt(dir.path() + QStringLiteral("/b/default.sqlite"));
    configB.busyTimeoutMs = 20;
    auto b = std::make_unique<NMPrivateDatabaseManager>(objectsFor(configB), container(cloud, dir.path() + QStringLiteral("/b")),
                                                        dir.path() + QStringLiteral("/b/outbox"));
    b->prepare();
    for (const auto &o : b->syncObjects())
        o->setZoneChangesToken(std::nullopt);
    b->setDatabaseChangeToken(std::nullopt);
    NMSyncable *records = recordsOf(*b);
    ASSERT_NE(records, nullptr);

    db::Database *bookB = db::Database::open(configB);
    ASSERT_NE(bookB, nullptr);
    ASSERT_TRUE(bookB->beginWrite());
    EXPECT_TRUE(fetchPass(*b).has_value()); // the pass ends with an error
    EXPECT_FALSE(records->zoneChangesToken().has_value());
    EXPECT_EQ(bookB->objects<NMSingleRecordModel>().count(), 0);
    bookB->cancelWrite();

    // The lock is gone: the same page comes again and is stored whole.
    EXPECT_FALSE(fetchPass(*b).has_value());
    EXPECT_TRUE(records->zoneChangesToken().has_value());
    QStringList stored;
    for (const auto &r : bookB->objects<NMSingleRecordModel>().all())
        stored << r.md5;
    stored.sort();
    names.sort();
    EXPECT_EQ(stored, names);

    b.reset();
    a.reset();
    nmtest::closeWorkerDatabases();
    db::Database::closeThreadDatabases();
    db::Configuration::resetDefault();
}

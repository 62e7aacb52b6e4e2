/*
 * Checks how data-model objects become sync records and come back, and how they are stored. Each
 * test starts from the default database that the ModelTest fixture configures. It builds
 * categories and entries with the category and record makers, then inspects one of three things:
 * the CKRecord that record() produces, the object that parseFromRecord rebuilds from a record, or
 * what the database returns after saveOrUpdate and remove. Further tests pin the refusal of unsafe
 * record names and key fields, the category order defaults, sub-category splitting and the refusal
 * of a database file written with a newer schema.
 */
#include "ModelTestSupport.h"
#include "NMAccountModel.h"
#include "NMCategoryOrderModel.h"
#include "NMCreamAsset.h"
#include "NMNummoModel.h"

#include <QFile>

using namespace modeltest;
using nm::CKRecord;
using nm::CKRecordID;
using nm::CKRecordValue;

using BaseModelTest = ModelTest;

TEST_F(BaseModelTest, RecordCarriesEveryStoredFieldInTheClassZone)
{
    // The category is stored before the entry is built, so the entry's reference names a category
    // that exists in db.
    NMCategoryModel food = category(QStringLiteral("nm_tag_food"), 1);
    ASSERT_TRUE(food.saveOrUpdate());
    NMSingleRecordModel r = record(food, QStringLiteral("12.50"), true);
    r.remark = QStringLiteral("lunch");
    // The next assertion catches an empty result before record() reads the asset's file path.
    r.firstImageAsset = NMCreamAsset::createWithObject(r, QString::fromLatin1(NMCreamAsset::kPhotoKey),
                                                       QByteArray("jpeg"), true);
    ASSERT_TRUE(r.firstImageAsset);

    // Each part of the record is derived from the class and the key: the type is the class name,
    // the record name is md5, and the zone is the class name plus "sZone" (NMSingleRecordModel
    // gives NMSingleRecordModelsZone) with the default owner.
    const CKRecord rec = r.record();
    ASSERT_TRUE(rec.isValid());
    EXPECT_EQ(rec.recordType(), QStringLiteral("NMSingleRecordModel"));
    EXPECT_EQ(rec.recordID().recordName(), r.md5);
    EXPECT_EQ(rec.recordID().zoneID().zoneName(), QStringLiteral("NMSingleRecordModelsZone"));
    EXPECT_EQ(rec.recordID().zoneID().ownerName(), QStringLiteral("__defaultOwner__"));
    EXPECT_EQ(r.databaseScope(), nm::CKDatabaseScope::Private);
    // Values: numbers, text and dates; links become reference and asset.
    EXPECT_EQ(rec.allKeys(), (QStringList{"accountName", "categoryModel", "categoryTitle", "createdTime", "dayStr",
                                          "deleted", "firstImageAsset", "md5", "number", "positive", "remark"}));
    // expression is a field but is missing from allKeys because it is unset here; the next test
    // shows that such fields travel as explicit nulls instead.
    EXPECT_TRUE(rec.objectForKey("positive").toBool());
    const auto ref = rec.objectForKey("categoryModel").toReference();
    // The reference names the category's primaryID in the category class's own zone and carries
    // action None.
    EXPECT_EQ(ref.recordID(), CKRecordID(food.primaryID, nm::CKRecordZoneID(QStringLiteral("NMCategoryModelsZone"))));
    EXPECT_EQ(ref.referenceAction(), nm::CKReference::Action::None);
    // The asset travels as a file URL equal to the local path of the photo's file.
    EXPECT_EQ(rec.objectForKey("firstImageAsset").toAsset().fileURL(), r.firstImageAsset->filePath());
}

TEST_F(BaseModelTest, AbsentValuesGoAsExplicitNullsSoClearingReachesOtherDevices)
{
    NMCategoryModel food = category(QStringLiteral("nm_tag_food"), 1);
    ASSERT_TRUE(food.saveOrUpdate());
    NMSingleRecordModel r = record(food, QStringLiteral("4"), true);
    r.remark = QString();
    r.firstImageAsset = NMCreamAsset::createWithObject(r, QString::fromLatin1(NMCreamAsset::kPhotoKey),
                                                       QByteArray("jpeg"), true);
    ASSERT_TRUE(r.firstImageAsset);
    // The photo's file went missing: the field goes as null, the rest of the record still goes.
    ASSERT_TRUE(QFile::remove(r.firstImageAsset->filePath()));

    // The record is built after the file is gone, so the photo cannot be read and must come out as
    // an explicit null rather than be left out.
    const CKRecord rec = r.record();
    // remark was set to a null QString and expression was never set. Both, like the photo, must be
    // present as explicit nulls so that a receiver clears its copy.
    for (const char *key : {"remark", "expression", "firstImageAsset"})
        EXPECT_TRUE(rec.isExplicitNull(QString::fromLatin1(key))) << key;
    EXPECT_EQ(rec.objectForKey("number").toString(), QStringLiteral("4"));
    // Every stored property is among the changed keys, so a save replaces the whole record.
    for (const auto &p : NMSingleRecordModel::schema().properties) {
        // Only stored properties are checked; schema properties that are not stored need not
        // appear among the changed keys.
        if (p.stored) {
            EXPECT_TRUE(rec.changedKeys().contains(p.name)) << p.name.toStdString();
        }
    }

    // Read on another device, the remark and the photo come out empty.
    auto back = NMSingleRecordModel::parseFromRecord(*CKRecord::decode(rec.encode()), *db);
    ASSERT_TRUE(back);
    // An explicit null comes back as a null QString, not merely an empty one.
    EXPECT_TRUE(back->remark.isNull());
    EXPECT_FALSE(back->firstImageAsset);
}

TEST_F(BaseModelTest, RecordRoundTripKeepsEveryFieldTheCategoryAndThePhoto)
{
    NMCategoryModel food = category(QStringLiteral("nm_tag_food"), 1);
    // The category's sub-category is not part of the entry's record, so getting it back proves
    // that parsing looked the category up in db.
    food.subCategoryString = QStringLiteral("noodles");
    ASSERT_TRUE(food.saveOrUpdate());
    NMSingleRecordModel r = record(food, QStringLiteral("7"), false);
    r.categoryTitle = QStringLiteral("noodles");
    r.remark = QStringLiteral("with friends");
    r.expression = QStringLiteral("3+4");
    const QByteArray photo = QByteArray("\xFF\xD8\xFF") + "photo-bytes"; // a JPEG's start
    r.firstImageAsset = NMCreamAsset::createWithObject(r, QString::fromLatin1(NMCreamAsset::kPhotoKey), photo, true);

    // The record travels through its encoded form, as it would through the cloud.
    auto travelled = CKRecord::decode(r.record().encode());
    ASSERT_TRUE(travelled);
    // parseFromRecord resolves the reference against db, which is why food had to be saved first.
    auto back = NMSingleRecordModel::parseFromRecord(*travelled, *db);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->md5, r.md5);
    EXPECT_EQ(back->dayStr, r.dayStr);
    EXPECT_EQ(back->accountName, r.accountName);
    EXPECT_EQ(back->categoryTitle, r.categoryTitle);
    EXPECT_EQ(back->createdTime, r.createdTime);
    EXPECT_EQ(back->number, r.number);
    EXPECT_EQ(back->remark, r.remark);
    EXPECT_EQ(back->expression, r.expression);
    EXPECT_EQ(back->positive, r.positive);
    EXPECT_EQ(back->deleted, r.deleted);
    ASSERT_TRUE(back->categoryModel);
    EXPECT_EQ(back->categoryModel->primaryID, food.primaryID);
    EXPECT_EQ(back->categoryModel->subCategoryString, QStringLiteral("noodles"));
    ASSERT_TRUE(back->firstImageAsset);
    // A received photo keeps the name the entry screen gave it: one file, not a second copy.
    EXPECT_EQ(back->firstImageAsset->uniqueFileName, r.md5 + QStringLiteral("WrenlogImageOne"));
    EXPECT_EQ(back->firstImageAsset->storedData(), photo);
    // Exactly one asset file exists afterwards, the one named after the md5, so parsing reused the
    // file instead of writing another.
    EXPECT_EQ(NMCreamAsset::creamAssetFilesPaths(), QStringList{r.md5 + QStringLiteral("WrenlogImageOne")});
}

TEST_F(BaseModelTest, MissingFieldsParseToZeroAndNull)
{
    // The record holds only md5 and an asset without a file; every other field is absent.
    CKRecord rec(QStringLiteral("NMSingleRecordModel"),
                 CKRecordID(QStringLiteral("ABC123"), nm::CKRecordZoneID(QStringLiteral("NMSingleRecordModelsZone"))));
    rec.setObject(QStringLiteral("md5"), QStringLiteral("ABC123"));
    rec.setObject(QStringLiteral("firstImageAsset"), nm::CKAsset()); // no local file
    auto parsed = NMSingleRecordModel::parseFromRecord(rec, *db);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->md5, QStringLiteral("ABC123"));
    // Absent fields parse to each type's zero: false, a null QString, an invalid QDateTime and an
    // empty optional.
    EXPECT_FALSE(parsed->positive);
    EXPECT_FALSE(parsed->deleted);
    EXPECT_TRUE(parsed->remark.isNull());
    EXPECT_TRUE(parsed->number.isNull());
    EXPECT_FALSE(parsed->createdTime.isValid());
    EXPECT_FALSE(parsed->categoryModel);
    EXPECT_FALSE(parsed->firstImageAsset);

    CKRecord way(QStringLiteral("NMCategoryModel"), CKRecordID(QStringLiteral("C1")));
    // A category record without way yields way 0.
    EXPECT_EQ(NMCategoryModel::parseFromRecord(way, *db)->way, 0);
}

TEST_F(BaseModelTest, RecordNamesOutsideTheIdentityAlphabetAreRefused)
{
    // Each name is refused even though md5 matches it, so the check is on the record name itself:
    // path parts, a slash, a space and a 65-character name.
    for (const QString &name : {QStringLiteral("../etc"), QStringLiteral("a/b"), QStringLiteral(".."),
                               QStringLiteral("x y"), QString(65, QLatin1Char('A'))}) {
        CKRecord rec(QStringLiteral("NMSingleRecordModel"), CKRecordID(name));
        rec.setObject(QStringLiteral("md5"), name);
        EXPECT_FALSE(NMSingleRecordModel::parseFromRecord(rec, *db)) << name.toStdString();
    }
    // Another class's record is not parsed either.
    EXPECT_FALSE(NMSingleRecordModel::parseFromRecord(CKRecord(QStringLiteral("NMCategoryModel"), CKRecordID("A")), *db));

    // Nor a safe name whose key field is not a safe identity: the object would be stored under it.
    for (const QString &key : {QStringLiteral("../etc"), QStringLiteral("2024\u00010305"), QString()}) {
        // This record name is acceptable, so only the key field can cause the refusal. The same
        // values, including one with a control character and an empty string, are then tried as
        // the dayStr of a day record.
        CKRecord record(QStringLiteral("NMSingleRecordModel"), CKRecordID(QStringLiteral("ABC123")));
        record.setObject(QStringLiteral("md5"), key);
        EXPECT_FALSE(NMSingleRecordModel::parseFromRecord(record, *db)) << key.toStdString();
        CKRecord day(QStringLiteral("NMNummoModel"), CKRecordID(QStringLiteral("20240305")));
        day.setObject(QStringLiteral("dayStr"), key);
        EXPECT_FALSE(NMNummoModel::parseFromRecord(day, *db)) << key.toStdString();
    }
    // The control case: a day record whose dayStr matches its acceptable name parses.
    CKRecord day(QStringLiteral("NMNummoModel"), CKRecordID(QStringLiteral("20240305")));
    day.setObject(QStringLiteral("dayStr"), QStringLiteral("20240305"));
    EXPECT_TRUE(NMNummoModel::parseFromRecord(day, *db));
}

TEST_F(BaseModelTest, ObjectsWithoutPrimaryKeyHaveNoRecord)
{
    NMCategoryModel untitled; // no title, so no primaryID
    // With no title, generatePrimaryID leaves primaryID empty, and record() then returns an
    // invalid record, so an object without a key is never handed to sync.
    untitled.generatePrimaryID();
    EXPECT_TRUE(untitled.primaryID.isEmpty());
    EXPECT_TRUE(untitled.recordID().isEmpty());
    EXPECT_FALSE(untitled.record().isValid());
}

TEST_F(BaseModelTest, DayRecordCarriesNoTotals)
{
    NMNummoModel day;
    day.dayStr = QStringLiteral("20240305");
    day.accountName = QStringLiteral("DEFAULT");
    day.createdTime = QDateTime(QDate(2024, 3, 5), QTime(9, 0));
    // The totals are set on purpose. They are left out of the record and read back as 0 after a
    // save, so they are not stored either.
    day.incomeNumber = 5;
    day.balance = 5;
    EXPECT_EQ(day.record().allKeys(), (QStringList{"accountName", "createdTime", "dayStr", "deleted"}));
    ASSERT_TRUE(day.saveOrUpdate());
    auto read = db->object<NMNummoModel>(QStringLiteral("20240305"));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->incomeNumber, 0);
    EXPECT_EQ(read->balance, 0);
}

TEST_F(BaseModelTest, CapitalizedString)
{
    // The cases cover a normal word, an empty string that stays empty, and a single letter that is
    // upper-cased.
    EXPECT_EQ(NMBaseModel::capitalizedString(QStringLiteral("positive")), QStringLiteral("Positive"));
    EXPECT_EQ(NMBaseModel::capitalizedString(QString()), QString());
    EXPECT_EQ(NMBaseModel::capitalizedString(QStringLiteral("x")), QStringLiteral("X"));
}

TEST_F(BaseModelTest, OrderListDefaultsToTheBuiltInKeysPerWay)
{
    NMCategoryOrderModel order;
    ASSERT_TRUE(order.saveOrUpdate());
    // With nothing customised, way 1 falls back to the built-in list of 20 keys starting with
    // nm_tag_general, and way 2 ends with nm_tag_transfer.
    EXPECT_EQ(order.getOrderList(1).size(), 20);
    EXPECT_EQ(order.getOrderList(1).first(), QStringLiteral("nm_tag_general"));
    EXPECT_EQ(order.getOrderList(2).last(), QStringLiteral("nm_tag_transfer"));

    // A custom list, including a key without the nm_tag_ prefix, is stored as given and in that
    // order.
    ASSERT_TRUE(order.updateOrderWith(2, {"nm_tag_gifts", "salary", "nm_tag_food"}));
    // Storing an empty list for a way makes it read back as builtInOrder(), so empty means the
    // default.
    ASSERT_TRUE(order.updateOrderWith(1, {}));
    auto stored = db->object<NMCategoryOrderModel>(QStringLiteral("NMCategoryOrderModel"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->getOrderList(2), (QStringList{"nm_tag_gifts", "salary", "nm_tag_food"}));
    EXPECT_EQ(stored->getOrderList(1), NMCategoryOrderModel::builtInOrder());
}

TEST_F(BaseModelTest, SubCategoriesDropEmptyEntries)
{
    NMCategoryModel c;
    EXPECT_TRUE(c.getSubCategories().isEmpty());
    // Leading, trailing and doubled commas produce empty pieces, and those are dropped.
    c.subCategoryString = QStringLiteral(",,lunch,,dinner,");
    EXPECT_EQ(c.getSubCategories(), (QStringList{"lunch", "dinner"}));
}

TEST_F(BaseModelTest, NewerDatabaseFileIsRefusedAndLeftAlone)
{
    // A separate file under the test root, so the default database file is not involved.
    const QString path = nmtest::testRoot() + QStringLiteral("/newer.sqlite");
    {
        auto newer = NMDatabase::configurationAt(path);
        // The file is written with schema version 5, above the version 4 that the default database
        // reports at the end.
        newer.schemaVersion = 5;
        ASSERT_NE(nm::db::Database::open(newer), nullptr);
        nm::db::Database::closeThreadDatabases();
    }
    nm::db::DbError error;
    // The regular configuration returns null with SchemaTooNew instead of opening the newer file.
    EXPECT_EQ(nm::db::Database::open(NMDatabase::configurationAt(path), &error), nullptr);
    EXPECT_EQ(error.code, nm::db::DbError::SchemaTooNew);
    nm::db::Database::closeThreadDatabases();
    // The default database is fetched again after the thread's handles were closed and still
    // reports version 4.
    db = nm::db::Database::defaultDatabase();
    EXPECT_EQ(db->schemaVersion(), 4);
}

TEST_F(BaseModelTest, StaleSnapshotOfARowDeletedForGoodStaysDeleted)
{
    // The category is never saved; the entry only carries it in memory.
    NMCategoryModel food = category("Food", 1);
    NMSingleRecordModel r = record(food, "5", false);
    ASSERT_TRUE(r.saveOrUpdate());
    // A copy read from the database, which is held while its row is removed.
    const auto snapshot = db->object<NMSingleRecordModel>(r.md5);
    ASSERT_TRUE(snapshot);
    // remove() takes the row out entirely, and the later save of the snapshot has to respect that.
    ASSERT_TRUE(r.remove()); // the clean-up removes it for good

    NMSingleRecordModel stale = *snapshot;
    stale.number = "6";
    // saveOrUpdate reports success but writes nothing: a read object whose row is gone is not
    // inserted again.
    EXPECT_TRUE(stale.saveOrUpdate());
    EXPECT_FALSE(db->object<NMSingleRecordModel>(r.md5));

    // An object made in memory is still added, and a read one that is stored is updated.
    NMSingleRecordModel fresh = record(food, "8", true);
    // An object that was never stored is inserted, unlike the read snapshot above.
    ASSERT_TRUE(fresh.saveOrUpdate());
    auto stored = db->object<NMSingleRecordModel>(fresh.md5);
    ASSERT_TRUE(stored);
    stored->number = "9";
    // A read object whose row still exists is updated in place.
    ASSERT_TRUE(stored->saveOrUpdate());
    EXPECT_EQ(db->object<NMSingleRecordModel>(fresh.md5)->number, "9");
}

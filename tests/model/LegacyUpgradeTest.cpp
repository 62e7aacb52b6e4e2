/*
 * Tests the one-way conversion of the old record store into the book, using the standard fixture
 * that SetUp writes into the documents folder and the expected rows it returns. Each test runs
 * NMLegacyConversion::convert with a shared options value, checks the counts in the result, and
 * then reads the book or the old store back. Several tests follow with deleteConvertedRows, which
 * removes only the rows that the result marks as converted. bookOf flattens the whole book into
 * sorted text lines, so two runs can be compared regardless of the order in which objects were
 * stored.
 */
#include "Folders.h"
#include "LegacyFixture.h"
#include "SerialQueue.h"
#include "ModelTestSupport.h"
#include "NMAmount.h"
#include "NMLegacyConversion.h"
#include "NMLegacyStore.h"
#include "NMNummoModel.h"
#include "NMUserDefaults.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

using namespace modeltest;

namespace {

// Computes a row's identity the way the conversion does, by filling a throwaway NMAccountRecord
// with the md5, row id and day id and asking bookIdentity. Tests can then look up records for rows
// that have no md5.
QString identityOf(const legacyfixture::Expected &e)
{
    NMAccountRecord row;
    row.md5 = e.md5;
    row.recordId = quint64(e.rowId);
    row.dayAccountId = quint64(e.dayId);
    return NMLegacyConversion::bookIdentity(row);
}

// Everything the book holds, as sorted lines (category identities left out: they are fresh).
struct Book {
    QStringList records, categories, days;
    // Equal only when all three sorted lists match line for line, so any added, lost or changed
    // record, category or day makes two books differ.
    friend bool operator==(const Book &a, const Book &b)
    {
        return a.records == b.records && a.categories == b.categories && a.days == b.days;
    }
};

// The photo enters each record line as the hex MD5 of its stored bytes, so attachment content is
// compared without keeping the bytes. A record without a photo hashes an empty array, which gives
// every such record the same value. Category fields are written as "-" when there is no category
// model.
Book bookOf(nm::db::Database &db)
{
    Book book;
    for (const auto &r : db.objects<NMSingleRecordModel>().all()) {
        const QByteArray photo = r.firstImageAsset ? r.firstImageAsset->storedData() : QByteArray();
        book.records << QStringList{r.md5, r.dayStr, r.number, QString::number(r.positive), r.categoryTitle,
                                    r.categoryModel ? r.categoryModel->title : QStringLiteral("-"),
                                    r.categoryModel ? QString::number(r.categoryModel->way) : QStringLiteral("-"),
                                    r.remark, r.expression, QString::number(r.createdTime.toMSecsSinceEpoch()),
                                    QString::number(r.deleted),
                                    QString::fromLatin1(QCryptographicHash::hash(photo, QCryptographicHash::Md5).toHex())}
                            .join(QLatin1Char('|'));
    }
    for (const auto &c : db.objects<NMCategoryModel>().all())
        book.categories << QStringList{c.title, QString::number(c.way), c.subCategoryString, c.iconName,
                                       c.colorString, QString::number(c.deleted)}
                               .join(QLatin1Char('|'));
    for (const auto &d : db.objects<NMNummoModel>().all())
        book.days << QStringList{d.dayStr, d.accountName, QString::number(d.createdTime.toMSecsSinceEpoch()),
                                 QString::number(d.deleted)}
                         .join(QLatin1Char('|'));
    // Sorting makes the comparison independent of the order in which the queries return objects.
    book.records.sort();
    book.categories.sort();
    book.days.sort();
    return book;
}

class LegacyUpgradeTest : public ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        // Every test starts with the fixture rows on disk, and the tests index into expected by
        // position, so the fixture's row order matters.
        expected = legacyfixture::writeStandardFixture(nm::Folders::documents());
        ASSERT_FALSE(expected.empty());
        // Titles with the nm_tag_ prefix get a fixed color and all others get an empty string. The
        // first test checks this color on the converted shopping category.
        options.colorForTitle = [](const QString &title) {
            return title.startsWith(QLatin1String("nm_tag_")) ? QStringLiteral("#00AA00") : QString();
        };
    }
    void TearDown() override
    {
        // The old store is closed before the base teardown, so no handle to its file outlives the
        // test.
        NMLegacyStore::close();
        ModelTest::TearDown();
    }
    // Points the profile's data folder at a fresh sub-folder and reopens the book there.
    void moveToFreshDataFolder(const QString &name)
    {
        // Every open handle to the current data folder is closed, and the default configuration is
        // reset, before the environment variable changes. Without this, configureDefault could
        // keep using the previous book.
        NMLegacyStore::close();
        nmtest::closeWorkerDatabases();
        nm::db::Database::closeThreadDatabases();
        nm::db::Configuration::resetDefault();
        const QString data = nmtest::testRoot() + QLatin1Char('/') + name;
        QDir().mkpath(data);
        // The data folder comes from XDG_DATA_HOME here, so pointing it at the new sub-folder is
        // what moves the book.
        qputenv("XDG_DATA_HOME", data.toUtf8());
        nm::db::DbError error;
        ASSERT_TRUE(NMDatabase::configureDefault(&error)) << error.message.toStdString();
        db = nm::db::Database::defaultDatabase();
        ASSERT_NE(db, nullptr);
    }

    // The rows the standard fixture wrote, in the order that the tests' fixed indices rely on.
    std::vector<legacyfixture::Expected> expected;
    // Passed to each convert call in a test. Tests add convertedElsewhere entries or reset it
    // before converting.
    NMLegacyConversion::Options options;
};

} // namespace

TEST_F(LegacyUpgradeTest, EveryOldRecordArrivesWithNothingLost)
{
    const NMLegacyConversionResult result = NMLegacyConversion::convert(options);
    ASSERT_TRUE(result.succeeded) << result.error.toStdString();
    EXPECT_EQ(result.recordsConverted, int(expected.size()));
    // The standard fixture holds amounts that cannot be read, and two are expected. Their rows are
    // still converted, since recordsConverted equals the full row count.
    EXPECT_EQ(result.unreadableAmounts, 2);
    EXPECT_EQ(result.rowsLeft, 0);
    EXPECT_EQ(db->objects<NMSingleRecordModel>().count(), int(expected.size()));

    QSet<QString> identities;
    for (const auto &e : expected) {
        const QString id = identityOf(e);
        SCOPED_TRACE(id.toStdString() + " " + e.number.toStdString());
        identities.insert(id);
        // A row that has an md5 keeps it as its identity. Only rows without one get an identity
        // derived from the row and day ids.
        if (!e.md5.isEmpty()) {
            EXPECT_EQ(id, e.md5);
        }
        const auto r = db->object<NMSingleRecordModel>(id);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->dayStr, e.dayStr);
        EXPECT_EQ(r->accountName, QStringLiteral("DEFAULT"));
        EXPECT_EQ(r->number, e.number);
        EXPECT_EQ(r->positive, e.positive);
        EXPECT_EQ(r->createdTime, e.createdTime);
        EXPECT_EQ(r->remark, e.remark);
        EXPECT_EQ(r->expression, e.expression);
        EXPECT_EQ(r->categoryTitle, e.categoryTitle);
        ASSERT_TRUE(r->categoryModel);
        EXPECT_EQ(r->categoryModel->title, e.categoryKey);
        // Positive rows must land in a category with way 2, and all other rows in one with way 1.
        EXPECT_EQ(r->categoryModel->way, e.positive ? 2 : 1);
        EXPECT_FALSE(r->deleted);
        if (e.photo.isEmpty()) {
            EXPECT_FALSE(r->firstImageAsset);
        } else {
            ASSERT_TRUE(r->firstImageAsset);
            // The attachment's file name is the record identity plus a fixed suffix.
            EXPECT_EQ(r->firstImageAsset->uniqueFileName, id + QStringLiteral("WrenlogImageOne"));
            EXPECT_EQ(r->firstImageAsset->storedData(), e.photo);
        }
        const auto day = db->object<NMNummoModel>(e.dayStr);
        ASSERT_TRUE(day);
        EXPECT_FALSE(day->deleted);
    }
    // The two rows without md5 on one day both survive, under distinct identities.
    EXPECT_EQ(identities.size(), int(expected.size()));
    // The day without records arrives too, with its own moment.
    const auto empty = db->object<NMNummoModel>(QStringLiteral("20240310"));
    ASSERT_TRUE(empty);
    // The empty day's creation time is checked on its own, since no record on it could supply one.
    EXPECT_EQ(empty->createdTime, QDateTime(QDate(2024, 3, 10), QTime(9, 0)));
    const auto category = db->query<NMCategoryModel>("title == %@ AND way == %ld", QStringLiteral("nm_tag_shopping"),
                                                     NMCategoryModel::kWayCost)
                              .first();
    ASSERT_TRUE(category);
    EXPECT_EQ(category->colorString, QStringLiteral("#00AA00"));
    EXPECT_EQ(category->iconName, QStringLiteral("shopping"));
    EXPECT_EQ(category->subCategoryString, QStringLiteral("Shoes"));
}

// Deletion after conversion removes every converted record and day row from the old store. A
// deletion entry is left only for rows marked synchronized, plus the fixture's own deleted names.
TEST_F(LegacyUpgradeTest, OnlySynchronisedRowsLeaveADeletion)
{
    const NMLegacyConversionResult result = NMLegacyConversion::convert(options);
    ASSERT_TRUE(result.succeeded) << result.error.toStdString();
    ASSERT_TRUE(NMLegacyConversion::deleteConvertedRows(result));

    EXPECT_TRUE(NMLegacyStore::records().empty());
    EXPECT_TRUE(NMLegacyStore::days().empty());
    EXPECT_FALSE(NMLegacyConversion::isLocalHasOldDate());
    QStringList names;
    for (const auto &row : NMLegacyStore::deletedRecords())
        names << row.recordName;
    QStringList wanted = legacyfixture::standardDeletedNames();
    for (const auto &e : expected)
        if (e.synchronized)
            wanted << (e.md5.isEmpty() ? QStringLiteral("bg_nummobookCellModel-%1").arg(e.dayId) : e.md5);
    names.sort();
    wanted.sort();
    EXPECT_EQ(names, wanted);

    // A failed conversion deletes nothing.
    NMLegacyConversionResult failed = result;
    failed.succeeded = false;
    // deleteConvertedRows refuses a result that is not marked succeeded and returns false.
    EXPECT_FALSE(NMLegacyConversion::deleteConvertedRows(failed));
}

// The photo files in the documents folder: a converted row's goes with the row once its
// picture is in the book, as does the file of a row whose record the book holds or lost; a
// file that is no picture, one a row left in the old store names, and every other file stay.
TEST_F(LegacyUpgradeTest, EachDeletedRowTakesItsPhotoFileAndNothingElse)
{
    const QString docs = nm::Folders::documents();
    auto photoName = [](const QString &md5) { return md5 + QStringLiteral("_image.jpg"); };
    // Five fixture rows, chosen by index, play the cases in the table below. withPhoto and
    // elsewhere must carry a fixture photo.
    const auto &withPhoto = expected[0], &elsewhere = expected[9], &garbled = expected[4], &held = expected[5],
               &shared = expected[6];
    ASSERT_FALSE(withPhoto.photo.isEmpty());
    ASSERT_FALSE(elsewhere.photo.isEmpty());
    // Gives the garbled row a photo file that does not hold picture bytes, so the conversion
    // counts it as an unreadable photo.
    ASSERT_TRUE(legacyfixture::writeOldPhoto(docs, garbled.md5, "not a picture"));
    ASSERT_TRUE(legacyfixture::writeOldPhoto(docs, held.md5, legacyfixture::jpegBytes(6)));
    ASSERT_TRUE(legacyfixture::writeOldPhoto(docs, shared.md5, legacyfixture::jpegBytes(7)));
    // A row no day can take (no day row, no moment) stays in the old store; it names the same
    // photo file as a converted row.
    NMLegacyStore::close();
    {
        // The writer lives only inside these braces, so it is gone before the store is closed
        // again and reopened by the conversion.
        legacyfixture::OldStoreWriter w(NMLegacyStore::filePath());
        legacyfixture::OldRecord left;
        left.dayId = 999;
        left.md5 = shared.md5;
        left.number = QStringLiteral("1.00");
        // A returned id of zero would mean the row was not added.
        ASSERT_NE(w.addRecord(left), 0);
    }
    NMLegacyStore::close();
    // Files no converted row names, and names that only look like a photo's.
    const QStringList strangers{photoName(QStringLiteral("0123456789ABCDEF0123456789ABCDEF")),
                                photoName(withPhoto.md5) + QStringLiteral(".bak"),
                                QStringLiteral("x") + photoName(withPhoto.md5),
                                withPhoto.md5 + QStringLiteral("_IMAGE.jpg"), withPhoto.md5};
    for (const QString &name : strangers) {
        QFile file(docs + QLatin1Char('/') + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(legacyfixture::jpegBytes(3));
    }
    NMSingleRecordModel mine = record(category(QStringLiteral("nm_tag_car"), 1), QStringLiteral("99.00"), false,
                                      held.dayStr);
    // The book already holds a record under held's identity before conversion, so the conversion
    // keeps that record rather than converting the row.
    mine.md5 = held.md5;
    ASSERT_TRUE(mine.saveOrUpdate());
    // Marking elsewhere as converted on another device makes the conversion drop it instead of
    // creating a record.
    options.convertedElsewhere = {elsewhere.md5};

    const NMLegacyConversionResult result = NMLegacyConversion::convert(options);
    ASSERT_TRUE(result.succeeded) << result.error.toStdString();
    // Kept 1 is held, gone 1 is elsewhere, left 1 is the row with day id 999, and the one
    // unreadable photo is garbled's.
    EXPECT_EQ(result.recordsKept, 1);
    EXPECT_EQ(result.recordsGone, 1);
    EXPECT_EQ(result.rowsLeft, 1);
    EXPECT_EQ(result.unreadablePhotos, 1);
    ASSERT_TRUE(NMLegacyConversion::deleteConvertedRows(result));
    // The row written with day id 999 must still be in the old store after the deletion.
    ASSERT_EQ(NMLegacyStore::records().size(), 1u);

    struct Photo {
        const legacyfixture::Expected *row;
        bool fileStays;
        QByteArray inBook; // the record's attachment; empty: none
    };
    // garbled's file stays because it is no picture. shared's file stays because the row left in
    // the old store names it, yet the converted record still gets a copy. held's file goes
    // although the kept record has no attachment.
    const Photo photos[] = {
        {&withPhoto, false, withPhoto.photo},
        {&elsewhere, false, {}},
        {&garbled, true, {}},
        {&held, false, {}},
        {&shared, true, legacyfixture::jpegBytes(7)},
    };
    for (const Photo &p : photos) {
        SCOPED_TRACE(p.row->md5.toStdString());
        EXPECT_EQ(QFileInfo::exists(docs + QLatin1Char('/') + photoName(p.row->md5)), p.fileStays);
        const auto r = db->object<NMSingleRecordModel>(p.row->md5);
        // elsewhere has no record in the book, so only its file can be checked.
        if (p.row == &elsewhere) {
            EXPECT_FALSE(r);
            continue;
        }
        ASSERT_TRUE(r);
        EXPECT_EQ(r->firstImageAsset ? r->firstImageAsset->storedData() : QByteArray(), p.inBook);
    }
    for (const QString &name : strangers)
        EXPECT_TRUE(QFileInfo::exists(docs + QLatin1Char('/') + name)) << name.toStdString();
}

// A category with the same title and way exists before the conversion. The conversion must attach
// the tagged rows to it rather than create a second one.
TEST_F(LegacyUpgradeTest, TagsGrowInOrderWithoutRepeatsOnTheExistingCategory)
{
    NMCategoryModel food = category(QStringLiteral("nm_tag_food"), NMCategoryModel::kWayCost);
    ASSERT_TRUE(food.saveOrUpdate());
    ASSERT_TRUE(NMLegacyConversion::convert(options).succeeded);

    const auto foods = db->query<NMCategoryModel>("title == %@ AND way == %ld AND deleted == false",
                                                  QStringLiteral("nm_tag_food"), NMCategoryModel::kWayCost)
                           .all();
    ASSERT_EQ(foods.size(), 1u);
    EXPECT_EQ(foods.front().primaryID, food.primaryID);
    // The sub-categories of every converted food row are merged into one comma-joined string, with
    // each name appearing once.
    EXPECT_EQ(foods.front().subCategoryString, QStringLiteral("Green Tea,Tea"));
    for (const auto &e : expected)
        if (e.categoryKey == QLatin1String("nm_tag_food")) {
            const auto r = db->object<NMSingleRecordModel>(identityOf(e));
            ASSERT_TRUE(r);
            EXPECT_EQ(r->categoryTitle, e.categoryTitle);
            // Each converted food row points at the category saved before the conversion, by
            // primary id.
            EXPECT_EQ(r->categoryModel->primaryID, food.primaryID);
        }
}

TEST_F(LegacyUpgradeTest, WhatTheBookHoldsAlreadyStaysAsItIs)
{
    // A live record with a converted md5, a deleted one and a deleted day.
    const auto &first = expected.front();
    NMSingleRecordModel mine = record(category(QStringLiteral("nm_tag_car"), 1), QStringLiteral("99.00"), false,
                                      QStringLiteral("20240305"));
    mine.md5 = first.md5;
    ASSERT_TRUE(mine.saveOrUpdate());
    NMSingleRecordModel gone = record(category(QStringLiteral("nm_tag_car"), 1), QStringLiteral("1.00"), false,
                                      QStringLiteral("20240306"));
    gone.md5 = expected[4].md5;
    gone.deleted = true;
    ASSERT_TRUE(gone.saveOrUpdate());
    NMNummoModel day;
    day.dayStr = QStringLiteral("20240401");
    day.accountName = QStringLiteral("DEFAULT");
    day.createdTime = QDateTime(QDate(2024, 4, 1), QTime(1, 0));
    day.deleted = true;
    ASSERT_TRUE(day.saveOrUpdate());

    const NMLegacyConversionResult result = NMLegacyConversion::convert(options);
    ASSERT_TRUE(result.succeeded);
    // Kept 2 is mine, under the first row's md5, and gone, under row 4's md5. Neither record is
    // overwritten, and gone stays deleted.
    EXPECT_EQ(result.recordsKept, 2);
    EXPECT_EQ(db->object<NMSingleRecordModel>(first.md5)->number, QStringLiteral("99.00"));
    EXPECT_TRUE(db->object<NMSingleRecordModel>(gone.md5)->deleted);
    EXPECT_TRUE(db->object<NMNummoModel>(day.dayStr)->deleted);
    // The existing deleted day keeps both its deleted flag and its own creation time.
    EXPECT_EQ(db->object<NMNummoModel>(day.dayStr)->createdTime, day.createdTime);

    // Kept rows count as converted: they leave the old store with the others.
    ASSERT_TRUE(NMLegacyConversion::deleteConvertedRows(result));
    // Kept rows leave the old store together with the converted ones.
    EXPECT_TRUE(NMLegacyStore::records().empty());
}

TEST_F(LegacyUpgradeTest, ASecondRunAfterEditsAndDeletionsChangesNothing)
{
    ASSERT_TRUE(NMLegacyConversion::convert(options).succeeded);
    // The user edits one record, deletes another and a day, before the old rows are gone; the
    // deleted record is purged as the sync engine's clean-up purges it.
    auto edited = db->object<NMSingleRecordModel>(expected[1].md5);
    ASSERT_TRUE(edited);
    edited->remark = QStringLiteral("edited");
    edited->number = QStringLiteral("1.00");
    ASSERT_TRUE(edited->saveOrUpdate());
    auto removed = db->object<NMSingleRecordModel>(expected[5].md5);
    removed->deleted = true;
    ASSERT_TRUE(removed->saveOrUpdate());
    auto day = db->object<NMNummoModel>(QStringLiteral("20240402"));
    day->deleted = true;
    ASSERT_TRUE(day->saveOrUpdate());
    // Runs the clean-up of each synced class, which purges records marked deleted. The check that
    // follows confirms that row 5's record is really gone.
    for (const auto &object : NMSyncable::forSyncedClasses())
        ASSERT_TRUE(object->cleanUp());
    ASSERT_FALSE(db->object<NMSingleRecordModel>(expected[5].md5));
    const Book before = bookOf(*db);

    // Run again over the old rows, and again after they were deleted and written back (an old
    // store restored, or downloaded again).
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        const NMLegacyConversionResult again = NMLegacyConversion::convert(options);
        ASSERT_TRUE(again.succeeded);
        EXPECT_EQ(again.recordsConverted, 0);
        // Row 5 was purged, so it counts as gone and every other row counts as kept. None is
        // converted again, and the edits survive.
        EXPECT_EQ(again.recordsKept, int(expected.size()) - 1);
        EXPECT_EQ(again.recordsGone, 1);
        EXPECT_TRUE(bookOf(*db) == before);
        ASSERT_TRUE(NMLegacyConversion::deleteConvertedRows(again));
        EXPECT_TRUE(NMLegacyStore::records().empty());
        // The same file again: rows without md5 keep their row ids, hence their identities.
        NMLegacyStore::close();
        // Removing the file and writing the fixture again gives the next run the same rows, with
        // the same row ids.
        ASSERT_TRUE(QFile::remove(NMLegacyStore::filePath()));
        ASSERT_FALSE(legacyfixture::writeStandardFixture(nm::Folders::documents()).empty());
        NMLegacyStore::close();
    }
}

TEST_F(LegacyUpgradeTest, RecordsConvertedOnAnotherDeviceNeverComeBackFromTheOldStoreHere)
{
    // Another device converted the same old data; what it did arrives here through sync while
    // this device's old store still holds the rows.
    NMCategoryModel car = category(QStringLiteral("nm_tag_car"), NMCategoryModel::kWayCost);
    ASSERT_TRUE(car.saveOrUpdate());
    auto records = NMSyncable::forClass<NMSingleRecordModel>();
    auto arrives = [&](const legacyfixture::Expected &e) {
        NMSingleRecordModel theirs = record(car, QStringLiteral("77.00"), false, e.dayStr);
        theirs.md5 = identityOf(e);
        // Adds the other device's record straight into the synced class, with amount 77.00, as if
        // it had come through sync.
        ASSERT_TRUE(records->add(theirs.record()));
    };
    auto removed = [&](const legacyfixture::Expected &e) {
        // Removes a record by its identity in the record class's zone, as a deletion from another
        // device would.
        ASSERT_TRUE(records->remove(nm::CKRecordID(identityOf(e), NMBaseModel::zoneIDForClass(NMSingleRecordModel::schema()))));
    };
    struct Case {
        size_t index;
        bool arrives, removed;
        bool listed; // in the cloud's list of converted identities
        const char *outcome; // "gone", "theirs", "converted"
    };
    const Case cases[] = {
        {0, true, true, false, "gone"},    // arrived, then removed there
        {4, false, true, false, "gone"},   // removed there before it ever arrived here
        {5, true, false, false, "theirs"}, // arrived and still in the book
        {7, false, false, true, "gone"},   // listed, and never arrived (deleted there, or on its way)
        {8, true, false, true, "theirs"},  // listed and in the book
        {1, false, false, false, "converted"},
    };
    // The cases are applied in order, so a record that arrives and is then removed ends up gone.
    for (const Case &c : cases) {
        if (c.arrives)
            arrives(expected[c.index]);
        if (c.removed)
            removed(expected[c.index]);
        if (c.listed)
            options.convertedElsewhere.insert(identityOf(expected[c.index]));
    }

    const NMLegacyConversionResult result = NMLegacyConversion::convert(options);
    ASSERT_TRUE(result.succeeded) << result.error.toStdString();
    // Cases 0, 4 and 7 are gone, and cases 5 and 8 are kept. The rows outside the table, together
    // with case 1, make up the remaining size minus 5 conversions.
    EXPECT_EQ(result.recordsGone, 3);
    EXPECT_EQ(result.recordsKept, 2);
    EXPECT_EQ(result.recordsConverted, int(expected.size()) - 5);
    // Each is remembered, so a later conversion without the cloud's list converts none again.
    QSet<QString> remembered;
    // Fills the set with the identities the conversion has recorded. The loop then requires every
    // fixture row to be among them.
    ASSERT_TRUE(NMLegacyConversion::convertedIdentities(&remembered));
    for (const auto &e : expected)
        EXPECT_TRUE(remembered.contains(identityOf(e))) << e.number.toStdString();
    options.convertedElsewhere.clear();
    // Without the cloud's list, the remembered identities alone must keep cases 0, 4 and 7 gone
    // and convert nothing again.
    const NMLegacyConversionResult again = NMLegacyConversion::convert(options);
    ASSERT_TRUE(again.succeeded);
    EXPECT_EQ(again.recordsConverted, 0);
    EXPECT_EQ(again.recordsGone, 3);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.index);
        const auto r = db->object<NMSingleRecordModel>(identityOf(expected[c.index]));
        if (QLatin1String(c.outcome) == QLatin1String("gone")) {
            EXPECT_FALSE(r);
        } else {
            ASSERT_TRUE(r);
            // Records kept from the other device keep its 77.00. The converted row keeps its own
            // amount from the fixture.
            EXPECT_EQ(r->number, QLatin1String(c.outcome) == QLatin1String("theirs") ? QStringLiteral("77.00")
                                                                                   : expected[c.index].number);
        }
    }
}

TEST_F(LegacyUpgradeTest, AConversionKilledAfterSomeDaysResumesToTheSameEnd)
{
    // Clearing the options removes the color callback, so this book matches what the helper
    // process produces with default options.
    options = {}; // as the helper process converts
    ASSERT_TRUE(NMLegacyConversion::convert(options).succeeded);
    const Book uninterrupted = bookOf(*db);

    moveToFreshDataFolder(QStringLiteral("second"));
    ASSERT_FALSE(legacyfixture::writeStandardFixture(nm::Folders::documents()).empty());
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With this variable set to 2, the helper is expected to end by crashing after two days. A
    // normal exit fails the check that follows.
    env.insert(QStringLiteral("NM_KILL_AFTER_DAYS"), QStringLiteral("2"));
    child.setProcessEnvironment(env);
    child.start(QStringLiteral(NM_LEGACY_UPGRADER), {});
    ASSERT_TRUE(child.waitForFinished(60000));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAllStandardError().toStdString();

    // Two days arrived, the old store is whole.
    EXPECT_EQ(db->objects<NMNummoModel>().count(), 2);
    EXPECT_EQ(NMLegacyStore::records().size(), expected.size());

    const NMLegacyConversionResult resumed = NMLegacyConversion::convert(options);
    ASSERT_TRUE(resumed.succeeded) << resumed.error.toStdString();
    ASSERT_TRUE(NMLegacyConversion::deleteConvertedRows(resumed));
    const Book resumedBook = bookOf(*db);
    // The resumed book must equal, list by list, the book from the uninterrupted run in the first
    // data folder.
    EXPECT_EQ(resumedBook.records, uninterrupted.records);
    EXPECT_EQ(resumedBook.categories, uninterrupted.categories);
    EXPECT_EQ(resumedBook.days, uninterrupted.days);
    EXPECT_EQ(db->objects<NMSingleRecordModel>().count(), int(expected.size()));
    EXPECT_TRUE(NMLegacyStore::records().empty());
    EXPECT_FALSE(NMLegacyConversion::isLocalHasOldDate());

    // Run to its end in a process of its own, the conversion finds nothing more to do.
    child.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    child.start(QStringLiteral(NM_LEGACY_UPGRADER), {});
    ASSERT_TRUE(child.waitForFinished(60000));
    EXPECT_EQ(child.exitCode(), 0);
    // The helper's run finds nothing left to change, and the book still equals the uninterrupted
    // one.
    EXPECT_TRUE(bookOf(*db) == uninterrupted);
}

TEST_F(LegacyUpgradeTest, TheHandedOverConversionAnswersOnTheMainThread)
{
    bool done = false;
    // The callback checks that it runs on the main thread, and it sets done once the result has
    // been checked.
    NMLegacyConversion::convertAsync(options, [&](const NMLegacyConversionResult &result) {
        EXPECT_TRUE(nm::isMainThread());
        EXPECT_TRUE(result.succeeded);
        EXPECT_EQ(result.recordsConverted, int(expected.size()));
        done = true;
    });
    // Waits for up to 30 seconds until the callback has set done.
    EXPECT_TRUE(nmtest::waitUntil([&] { return done; }, 30000));
}

TEST_F(LegacyUpgradeTest, TheOfferFlagsAreStoredAsBooleans)
{
    // A fresh profile has neither flag set. Cancelling sets only the cancelled flag, and
    // completing sets the up-to-date flag.
    EXPECT_FALSE(NMLegacyConversion::isAlreadyUpToDate());
    EXPECT_FALSE(NMLegacyConversion::isAlreadyCancelled());
    NMLegacyConversion::cancelUpdate();
    EXPECT_TRUE(NMLegacyConversion::isAlreadyCancelled());
    EXPECT_FALSE(NMLegacyConversion::isAlreadyUpToDate());
    NMLegacyConversion::completionUpdate();
    EXPECT_TRUE(NMLegacyConversion::isAlreadyUpToDate());
    // The up-to-date key must read back as a boolean value.
    EXPECT_EQ(NMUserDefaults::nm_objectForKey(QStringLiteral("nq_kIsAlreadyUpToDateKey")).typeId(), QMetaType::Bool);
}

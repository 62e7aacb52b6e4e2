/*
 * Tests the old record store NMLegacyStore and its conversion into the current book. The areas
 * are: a missing file means no old data, and queries do not create it; rows keep every column of
 * the old layout; queued saves, updates and queries stay in order; synchronised rows are deleted
 * by name together with days left empty; dates outside four-digit years are read as none; old
 * cloud-format records are read according to their table version; photos follow a record's image;
 * records are linked to one day row each; and cloud records round-trip. Rows are either saved
 * through the store or written straight into the file with legacyfixture::OldStoreWriter.
 */
#include "Folders.h"
#include "LegacyFixture.h"
#include "SerialQueue.h"
#include "ModelTestSupport.h"
#include "NMAccountRecord.h"
#include "NMDayAccount.h"
#include "NMLegacyConversion.h"
#include "NMLegacyStore.h"

#include <QFile>
#include <QFileInfo>

using namespace modeltest;

namespace {

class LegacyStoreTest : public ModelTest {
protected:
    // Closes the old store before the base teardown so the next test opens its file afresh.
    void TearDown() override
    {
        NMLegacyStore::close();
        ModelTest::TearDown();
    }
    static QString docs() { return nm::Folders::documents(); }
    // The photo path of a record is documents/<md5>_image.jpg.
    static QString photoOf(const QString &md5) { return docs() + QLatin1Char('/') + md5 + QStringLiteral("_image.jpg"); }
};

} // namespace

TEST_F(LegacyStoreTest, MissingFileMeansNoOldDataAndNoCheckCreatesIt)
{
    EXPECT_FALSE(NMLegacyConversion::isLocalHasOldDate());
    bool ok = false;
    EXPECT_TRUE(NMLegacyStore::days({}, {}, &ok).empty());
    EXPECT_TRUE(ok);
    EXPECT_TRUE(NMLegacyStore::records(QStringLiteral("WHERE syncStatus = ?"), {"synchronized"}).empty());
    EXPECT_TRUE(NMLegacyStore::deleteSynchronizedRecordsIn({}));
    NMLegacyStore::removeWhere(QString::fromLatin1(NMLegacyStore::kRecordTable), {}, {});
    NMLegacyStore::flush();
    EXPECT_FALSE(QFileInfo::exists(NMLegacyStore::filePath()));

    // A conversion of nothing succeeds and leaves nothing behind.
    const NMLegacyConversionResult result = NMLegacyConversion::convert();
    EXPECT_TRUE(result.succeeded) << result.error.toStdString();
    EXPECT_EQ(result.recordsConverted, 0);
    EXPECT_FALSE(QFileInfo::exists(NMLegacyStore::filePath()));
}

TEST_F(LegacyStoreTest, RowsKeepEveryColumnOfTheOldLayout)
{
    NMDayAccount day;
    day.day = QStringLiteral("20240305");
    // The 250 ms part of the date must survive the round trip (compared again below).
    day.date = QDateTime(QDate(2024, 3, 5), QTime(8, 0, 0, 250));
    ASSERT_TRUE(NMLegacyStore::save(day));
    ASSERT_NE(day.dayAccountId, 0u);
    EXPECT_TRUE(NMLegacyConversion::isLocalHasOldDate());

    NMAccountRecord row;
    // A new record starts as not synchronised, and md5 stays null until set.
    EXPECT_EQ(row.syncStatus, QStringLiteral("notSynchronized"));
    row.createdTime = QDateTime(QDate(2024, 3, 5), QTime(9, 30));
    row.number = QStringLiteral("12.50");
    row.remark = QStringLiteral("lunch");
    row.titleTag = QStringLiteral("nm_tag_food");
    row.customTitleTag = QStringLiteral("Noodles");
    row.tagIconName = QStringLiteral("food");
    row.expression = QStringLiteral("10+2.5");
    row.positive = true;
    row.dayAccountId = day.dayAccountId;
    ASSERT_TRUE(NMLegacyStore::save(row));
    // The record name joins the record type and the id of its day row, e.g. day 7 gives
    // bg_nummobookCellModel-7.
    EXPECT_EQ(row.recordName(), QStringLiteral("bg_nummobookCellModel-%1").arg(day.dayAccountId));

    const auto rows = NMLegacyStore::records(QStringLiteral("WHERE dayAccountId = ?"), {qint64(day.dayAccountId)});
    ASSERT_EQ(rows.size(), 1u);
    const NMAccountRecord &read = rows.front();
    EXPECT_EQ(read.recordId, row.recordId);
    EXPECT_EQ(read.createdTime, row.createdTime);
    EXPECT_TRUE(read.md5.isNull());
    EXPECT_EQ(read.number, row.number);
    EXPECT_EQ(read.remark, row.remark);
    EXPECT_EQ(read.customTitleTag, row.customTitleTag);
    EXPECT_EQ(read.tagIconName, row.tagIconName);
    EXPECT_EQ(read.expression, row.expression);
    EXPECT_TRUE(read.positive);
    EXPECT_EQ(read.syncStatus, row.syncStatus);
    const auto days = NMLegacyStore::days(QStringLiteral("WHERE day = ?"), {day.day});
    ASSERT_EQ(days.size(), 1u);
    EXPECT_EQ(days.front().date, day.date);

    // A queued save with its key, then a waiting update and query, see it in order.
    row.remark = QStringLiteral("dinner");
    ASSERT_TRUE(NMLegacyStore::save(row));
    // The second save may still be queued. The update and the md5 query must see it first, so the
    // query finds remark "dinner".
    ASSERT_TRUE(NMLegacyStore::updateRecord(row.recordId, {{QStringLiteral("md5"), QStringLiteral("ABC")}}));
    const auto byMd5 = NMLegacyStore::records(QStringLiteral("WHERE md5 = ?"), {QStringLiteral("ABC")});
    ASSERT_EQ(byMd5.size(), 1u);
    EXPECT_EQ(byMd5.front().remark, QStringLiteral("dinner"));

    // Column names are checked, the update set never moves a row to another day.
    EXPECT_FALSE(NMLegacyStore::updateRecord(row.recordId, {{QStringLiteral("md5 = 'x', number"), 1}}));
    EXPECT_FALSE(row.updateSet().contains(QStringLiteral("dayAccountId")));
    // A default record's update set writes number as "0".
    EXPECT_EQ(NMAccountRecord().updateSet().value(QStringLiteral("number")).toString(), QStringLiteral("0"));

    // The asynchronous query answers on the main thread.
    bool answered = false;
    // The callback must run on the main thread. waitUntil pumps events until it has.
    NMLegacyStore::daysAsync({}, {}, [&](std::vector<NMDayAccount> all) {
        EXPECT_TRUE(nm::isMainThread());
        EXPECT_EQ(all.size(), 1u);
        answered = true;
    });
    EXPECT_TRUE(nmtest::waitUntil([&] { return answered; }));

    ASSERT_TRUE(NMLegacyStore::remove(byMd5.front()));
    EXPECT_TRUE(NMLegacyStore::records().empty());
}

TEST_F(LegacyStoreTest, SynchronisedRowsOnTheListAreDeletedWithTheirEmptyDays)
{
    legacyfixture::OldStoreWriter w(NMLegacyStore::filePath());
    const qint64 d1 = w.addDay(QStringLiteral("20240101"), {});
    const qint64 d2 = w.addDay(QStringLiteral("20240102"), {});
    // Adds a row to the given day with the given name and sync status, written straight into the
    // old file.
    auto add = [&](qint64 day, const char *md5, const char *sync) {
        legacyfixture::OldRecord r;
        r.dayId = day;
        r.md5 = QString::fromLatin1(md5);
        r.syncStatus = QString::fromLatin1(sync);
        w.addRecord(r);
    };
    add(d1, "KEEP", "synchronized");
    add(d1, "GONE", "synchronized");
    add(d2, "GONE2", "synchronized");
    add(d2, "LOCAL", "notSynchronized");
    add(d2, "it's (x) OR 1=1", "synchronized"); // a name is only ever a bound value
    ASSERT_TRUE(w.ok());

    // Only synchronised rows of the names go; a row never synchronised stays.
    ASSERT_TRUE(NMLegacyStore::deleteSynchronizedRecordsIn(
        {QStringLiteral("GONE"), QStringLiteral("LOCAL"), QStringLiteral("OTHER")}));
    QStringList left;
    for (const auto &r : NMLegacyStore::records())
        left << r.md5;
    left.sort();
    EXPECT_EQ(left, (QStringList{"GONE2", "KEEP", "LOCAL", "it's (x) OR 1=1"}));
    EXPECT_EQ(NMLegacyStore::days().size(), 2u);

    // An empty name list deletes nothing: all four rows stay.
    ASSERT_TRUE(NMLegacyStore::deleteSynchronizedRecordsIn({}));
    EXPECT_EQ(NMLegacyStore::records().size(), 4u);
    // This leaves only LOCAL. Day 20240101 now has no rows and is removed; 20240102 stays for
    // LOCAL.
    ASSERT_TRUE(NMLegacyStore::deleteSynchronizedRecordsIn(
        {QStringLiteral("KEEP"), QStringLiteral("it's (x) OR 1=1"), QStringLiteral("GONE2")}));
    ASSERT_EQ(NMLegacyStore::records().size(), 1u);
    const auto days = NMLegacyStore::days();
    ASSERT_EQ(days.size(), 1u); // the day left without records went too
    EXPECT_EQ(days.front().day, QStringLiteral("20240102"));
}

TEST_F(LegacyStoreTest, AMomentOutsideFourDigitYearsIsNoDate)
{
    // Day keys have four-digit years: a row of another moment has no date, so it is placed on
    // its day row's day or left in the old store.
    const struct {
        QDate date;
        bool valid;
    } cases[] = {{QDate(2024, 3, 5), true}, {QDate(9999, 12, 30), true}, {QDate(1, 1, 2), true},
                 {QDate(20000, 1, 1), false}, {QDate(-5, 6, 1), false}};
    legacyfixture::OldStoreWriter w(NMLegacyStore::filePath());
    for (const auto &c : cases) {
        legacyfixture::OldRecord r;
        r.md5 = QStringLiteral("Y%1").arg(c.date.year());
        r.createdTime = QDateTime(c.date, QTime(12, 0));
        w.addRecord(r);
    }
    ASSERT_TRUE(w.ok());
    for (const auto &c : cases) {
        const auto rows = NMLegacyStore::records(QStringLiteral("WHERE md5 = ?"), {QStringLiteral("Y%1").arg(c.date.year())});
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows.front().createdTime.isValid(), c.valid) << c.date.year();
    }
}

TEST_F(LegacyStoreTest, ARowOfANegativeIdIsConvertedAndDeletedLikeAnyOther)
{
    NMAccountRecord row;
    // The id is the 64-bit pattern of -3, and it must read back unchanged.
    row.recordId = quint64(qint64(-3)); // SQLite's ids are signed
    row.md5 = QStringLiteral("NEGATIVE");
    row.number = QStringLiteral("4.50");
    row.createdTime = QDateTime(QDate(2024, 3, 5), QTime(9, 30));
    ASSERT_TRUE(NMLegacyStore::save(row));
    NMLegacyStore::flush();
    const auto read = NMLegacyStore::records();
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read.front().recordId, row.recordId);

    const NMLegacyConversionResult result = NMLegacyConversion::convert();
    ASSERT_TRUE(result.succeeded) << result.error.toStdString();
    EXPECT_EQ(result.recordsConverted, 1);
    // Converted rows are deleted by their ids, the negative one included.
    ASSERT_TRUE(NMLegacyConversion::deleteConvertedRows(result));
    EXPECT_TRUE(NMLegacyStore::records().empty());
}

TEST_F(LegacyStoreTest, OldFormatRecordsAreReadByTheirTableVersion)
{
    struct Case {
        const char *version;
        const char *title;
        const char *number;
        const char *titleTag, *customTitleTag, *tagIconName, *readNumber;
        bool positive;
    };
    // Traced from the table: an empty, "3" or unparseable version is read as the oldest layout.
    // There the title becomes the custom tag under nm_tag_general with icon general, and a leading
    // minus is dropped and sets positive (-12.50 → 12.50, true). "4" and "4.0" keep the title as
    // the tag and still drop the minus. "5" and "6" keep the number and its sign with positive
    // false. A title that is already nm_tag_food stays the tag, with icon food.
    const Case cases[] = {
        {"", "Coffee", "-12.50", "nm_tag_general", "Coffee", "general", "12.50", true},
        {"3", "Coffee", "-12.50", "nm_tag_general", "Coffee", "general", "12.50", true},
        {"4", "Coffee", "-12.50", "Coffee", nullptr, nullptr, "12.50", true},
        {"4.0", "Coffee", "-12.50", "Coffee", nullptr, nullptr, "12.50", true},
        {"abc", "Coffee", "-12.50", "nm_tag_general", "Coffee", "general", "12.50", true},
        {"6", "Coffee", "-12.50", "Coffee", nullptr, nullptr, "-12.50", false},
        {"5", "Coffee", "-12.50", "Coffee", nullptr, nullptr, "-12.50", false},
        {"", "nm_tag_food", "8.00", "nm_tag_food", nullptr, "food", "8.00", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string("version ") + c.version + " " + c.title);
        NMAccountRecord row;
        row.reversalFromRecord(legacyfixture::oldFormatRecord(QStringLiteral("NAME1"), QString::fromLatin1(c.version),
                                                              QString::fromLatin1(c.title),
                                                              QString::fromLatin1(c.number)));
        // Every case reads the fixture's name, the synchronised status, and its fixed time, remark
        // and expression.
        EXPECT_EQ(row.md5, QStringLiteral("NAME1"));
        EXPECT_EQ(row.syncStatus, QStringLiteral("synchronized"));
        EXPECT_EQ(row.titleTag, QString::fromLatin1(c.titleTag));
        EXPECT_EQ(row.customTitleTag, QString::fromLatin1(c.customTitleTag));
        EXPECT_EQ(row.tagIconName, QString::fromLatin1(c.tagIconName));
        EXPECT_EQ(row.number, QString::fromLatin1(c.readNumber));
        EXPECT_EQ(row.positive, c.positive);
        EXPECT_EQ(row.createdTime, QDateTime(QDate(2020, 3, 5), QTime(23, 59)));
        EXPECT_EQ(row.remark, QStringLiteral("note"));
        EXPECT_EQ(row.expression, QStringLiteral("10+2.5"));
    }

    // An empty cloud record changes nothing on the row, not even its sync status.
    NMAccountRecord untouched;
    untouched.number = QStringLiteral("1");
    untouched.reversalFromRecord(nm::CKRecord());
    EXPECT_EQ(untouched.number, QStringLiteral("1"));
    EXPECT_EQ(untouched.syncStatus, QStringLiteral("notSynchronized"));
}

TEST_F(LegacyStoreTest, ThePhotoFollowsTheRecordsImage)
{
    const QByteArray bytes = legacyfixture::jpegBytes(3);
    ASSERT_TRUE(legacyfixture::writeOldPhoto(docs(), QStringLiteral("incoming"), bytes));
    NMAccountRecord row;
    // The record's image path points at the incoming photo, so the row gains that photo with the
    // same byte size.
    row.reversalFromRecord(legacyfixture::oldFormatRecord(QStringLiteral("PHOTO1"), QStringLiteral("5"),
                                                          QStringLiteral("nm_tag_food"), QStringLiteral("1"),
                                                          docs() + QStringLiteral("/incoming_image.jpg")));
    ASSERT_TRUE(row.hasImage());
    EXPECT_EQ(row.imageSize(), bytes.size());
    EXPECT_FALSE(row.getImage().isNull());

    // Reading the record again without an image removes the photo stored under its name.
    row.reversalFromRecord(legacyfixture::oldFormatRecord(QStringLiteral("PHOTO1"), QStringLiteral("5"),
                                                          QStringLiteral("nm_tag_food"), QStringLiteral("1")));
    EXPECT_FALSE(QFileInfo::exists(photoOf(QStringLiteral("PHOTO1"))));
    EXPECT_FALSE(row.hasImage());
    EXPECT_EQ(row.imageSize(), 0);
    EXPECT_TRUE(row.getImage().isNull());

    // A name that is not a safe identity never reaches a path.
    const QByteArray keep("keep");
    ASSERT_TRUE(legacyfixture::writeOldPhoto(docs(), QStringLiteral("victim"), keep));
    NMAccountRecord crafted;
    crafted.reversalFromRecord(legacyfixture::oldFormatRecord(QStringLiteral("../Nummo/victim"), QStringLiteral("5"),
                                                              QStringLiteral("nm_tag_food"), QStringLiteral("1")));
    EXPECT_TRUE(crafted.imagePath().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(photoOf(QStringLiteral("victim"))));
}

TEST_F(LegacyStoreTest, LinkingToADayMakesOneDayRowAndThenReusesIt)
{
    const QDateTime evening(QDate(2020, 3, 5), QTime(23, 59));
    // Day keys are yyyyMMdd; an invalid moment gives a null key, and a null key gives no date.
    EXPECT_EQ(NMDayAccount::dayStrWithDate(evening), QStringLiteral("20200305"));
    EXPECT_TRUE(NMDayAccount::dayStrWithDate(QDateTime()).isNull());
    EXPECT_FALSE(NMDayAccount::dateWithDayStr(QString()).isValid());

    NMAccountRecord first;
    first.createdTime = evening;
    first.md5 = QStringLiteral("FIRST");
    ASSERT_TRUE(NMLegacyStore::save(first));
    NMAccountRecord second = first;
    second.recordId = 0;
    second.md5 = QStringLiteral("SECOND");
    second.createdTime = evening.addSecs(-3600);
    ASSERT_TRUE(NMLegacyStore::save(second));

    // Both records share one day row; the row's date is the first record's time, 23:59, and the
    // second record reuses the row.
    ASSERT_TRUE(first.fixedICloudAccoundIDErrorWithNewSet(first.updateSet()));
    ASSERT_TRUE(second.fixedICloudAccoundIDErrorWithNewSet(second.updateSet()));
    const auto days = NMLegacyStore::days(QStringLiteral("WHERE day = ?"), {QStringLiteral("20200305")});
    ASSERT_EQ(days.size(), 1u);
    EXPECT_EQ(days.front().date, evening);
    EXPECT_EQ(NMLegacyStore::records(QStringLiteral("WHERE dayAccountId = ?"), {qint64(days.front().dayAccountId)}).size(),
              2u);

    NMAccountRecord timeless;
    timeless.md5 = QStringLiteral("NOTIME");
    ASSERT_TRUE(NMLegacyStore::save(timeless));
    // A record with no time cannot be linked, and no day row is added for it.
    EXPECT_FALSE(timeless.fixedICloudAccoundIDErrorWithNewSet({}));
    EXPECT_EQ(NMLegacyStore::days().size(), 1u);
}

TEST_F(LegacyStoreTest, OldFormatRecordsCarryTheRowAndReadBackTheSame)
{
    NMAccountRecord row;
    row.md5 = QStringLiteral("ROUND1");
    row.createdTime = QDateTime(QDate(2021, 7, 1), QTime(12, 0));
    row.number = QStringLiteral("4.20");
    row.remark = QStringLiteral("r");
    row.titleTag = QStringLiteral("Coffee"); // kept as it is by the current format
    row.customTitleTag = QStringLiteral("");
    row.tagIconName = QStringLiteral("drinks");
    row.expression = QStringLiteral("4.2");
    row.positive = true;
    const nm::CKRecordID dayID(QStringLiteral("20210701"), nm::CKRecordZoneID::defaultZone());
    const nm::CKRecordID userID(QStringLiteral("_user"), nm::CKRecordZoneID::defaultZone());
    const nm::CKRecord record = row.transformToRecordWithParentRecordID(dayID, userID);
    EXPECT_EQ(record.recordType(), QStringLiteral("bg_nummobookCellModel"));
    EXPECT_EQ(record.recordID().zoneID(), nm::CKRecordZoneID::defaultZone());
    // Records are written as table version 5, which per the version cases keeps the tag and the
    // number as they are.
    EXPECT_EQ(record.objectForKey("tableVersion").toString(), QStringLiteral("5"));
    EXPECT_EQ(record.objectForKey("belongDay").toReference().recordID(), dayID);
    EXPECT_EQ(record.objectForKey("user").toReference().recordID(), userID);
    EXPECT_FALSE(record.hasValue("image"));
    // With empty parent ids the record carries no user reference.
    EXPECT_FALSE(row.transformToRecordWithParentRecordID(nm::CKRecordID(), nm::CKRecordID()).hasValue("user"));

    NMAccountRecord back;
    back.reversalFromRecord(record);
    for (const auto &[a, b] : std::initializer_list<std::pair<QString, QString>>{{back.md5, row.md5}, {back.number, row.number}, {back.titleTag, row.titleTag},
                        {back.customTitleTag, row.customTitleTag}, {back.tagIconName, row.tagIconName},
                        {back.expression, row.expression}, {back.remark, row.remark}})
        EXPECT_EQ(a, b);
    EXPECT_EQ(back.createdTime, row.createdTime);
    EXPECT_TRUE(back.positive);

    NMDayAccount day;
    day.day = QStringLiteral("20210701");
    const nm::CKRecord dayRecord = day.transformToRecordWithParentRecordID(userID);
    EXPECT_EQ(dayRecord.recordType(), QStringLiteral("bg_nummobookModel"));
    EXPECT_EQ(dayRecord.recordID().recordName(), QStringLiteral("20210701"));
    EXPECT_EQ(dayRecord.objectForKey("day").toString(), QStringLiteral("20210701"));

    // Fresh identities made together differ, and the stored row takes its new one.
    ASSERT_TRUE(NMLegacyStore::save(row));
    // Each call makes a new 32-character name and stores it on the row. other shares the row's id,
    // so the stored row ends with b, the later name.
    const QString a = row.backupTransformToRecordWithParentRecordID(dayID, userID).recordID().recordName();
    NMAccountRecord other = row;
    const QString b = other.backupTransformToRecordWithParentRecordID(dayID, userID).recordID().recordName();
    EXPECT_NE(a, b);
    EXPECT_EQ(a.size(), 32);
    EXPECT_EQ(NMLegacyStore::records(QStringLiteral("WHERE md5 = ?"), {b}).size(), 1u);
}

// The book and the settings on file systems that fill: the write that finds no room fails and
// is reported, the book stays whole with every earlier record, nothing stray is left beside
// it, and once space returns the next write succeeds without a restart.

#include "ModelTestSupport.h"
#include "Folders.h"
#include "NMAmount.h"
#include "NMNummoModel.h"
#include "NMRecordStore.h"
#include "NMUserDefaults.h"
#include "NotificationCenter.h"
#include "SmallDisk.h"
#include "UserDefaults.h"

#include <QDir>
#include <memory>

namespace {

const QDateTime kDay(QDate(2024, 3, 5), QTime(8, 30));

} // namespace

class BookOnFullDiskTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        disk = std::make_unique<nmtest::SmallDisk>(nm::Folders::documents(), 768 * 1024);
        NM_REQUIRE_SMALL_DISK(*disk);
        nm::db::DbError error;
        ASSERT_TRUE(NMDatabase::configureDefault(&error)) << error.message.toStdString();
        db = nm::db::Database::defaultDatabase();
        ASSERT_NE(db, nullptr);
        token = nm::NotificationCenter::defaultCenter().addObserver(
            nullptr, QString::fromLatin1(NMDatabase::kErrorNotification), [this](const nm::Notification &) { ++reported; });
    }
    void TearDown() override
    {
        nm::NotificationCenter::defaultCenter().removeObserver(token);
        store.reset();
        nm::db::Database::closeThreadDatabases();
        nm::db::Configuration::resetDefault();
        disk.reset();
    }

    NMSingleRecordModel newRecord(int cents)
    {
        NMSingleRecordModel r = modeltest::record(std::nullopt, NMAmount::plainText(cents), false);
        r.createdTime = kDay.addSecs(cents);
        // A long remark so that the disk fills after a few dozen records.
        r.remark = QString(3000, QLatin1Char('r'));
        return r;
    }

    std::unique_ptr<nmtest::SmallDisk> disk;
    nm::db::Database *db = nullptr;
    NMRecordStore store;
    nm::NotificationCenter::Token token = 0;
    int reported = 0;
};

TEST_F(BookOnFullDiskTest, AFailedWriteIsReportedAndTheBookStaysWholeAndWritableOnceSpaceReturns)
{
    ASSERT_TRUE(store.actionToggleDate(kDay));
    std::map<QString, QString> stored; // md5 -> amount text
    qint64 storedCents = 0;
    for (int i = 1; i <= 5; ++i) {
        NMSingleRecordModel r = newRecord(i * 100);
        ASSERT_TRUE(store.actionAddRecord(r));
        stored[r.md5] = r.number;
        storedCents += i * 100;
    }

    ASSERT_TRUE(disk->fill());
    // Pages freed inside the files may still take a few records; a write that needs a new page
    // must then fail.
    bool failed = false;
    for (int i = 6; i < 2000 && !failed; ++i) {
        NMSingleRecordModel r = newRecord(i * 100);
        if (store.actionAddRecord(r)) {
            stored[r.md5] = r.number;
            storedCents += i * 100;
        } else {
            failed = true;
            EXPECT_TRUE(store.lastError()) << "a failed add keeps its error";
            EXPECT_FALSE(db->object<NMSingleRecordModel>(r.md5)) << "the refused record is not in the book";
        }
    }
    ASSERT_TRUE(failed) << "the full disk never refused a write";
    QCoreApplication::processEvents();
    EXPECT_GE(reported, 1) << "the user hears of the failed write";

    // The totals stay those of the stored records.
    ASSERT_TRUE(store.dayAccountOfCurrentDate());
    EXPECT_EQ(store.dayAccountOfCurrentDate()->outCents, storedCents);

    const QString path = NMDatabase::defaultConfiguration().path;
    EXPECT_EQ(nmtest::integrityOf(path), QStringLiteral("ok"));
    for (const auto &[md5, number] : stored) {
        auto r = db->object<NMSingleRecordModel>(md5);
        ASSERT_TRUE(r) << md5.toStdString();
        EXPECT_EQ(r->number, number);
    }
    // Only the book and its SQLite companions (and the filler) are on the disk.
    for (const QString &name : disk->files())
        EXPECT_TRUE(name.startsWith(QLatin1String("default.sqlite"))) << name.toStdString();

    // Space returns: the same connection writes again, without a restart.
    disk->release();
    NMSingleRecordModel after = newRecord(7);
    ASSERT_TRUE(store.actionAddRecord(after)) << store.lastError().message.toStdString();
    EXPECT_EQ(store.dayAccountOfCurrentDate()->outCents, storedCents + 7);
    EXPECT_TRUE(db->object<NMSingleRecordModel>(after.md5));
    EXPECT_EQ(db->objects<NMSingleRecordModel>().count(), int(stored.size()) + 1);
    nm::db::Database::closeThreadDatabases();
    EXPECT_EQ(nmtest::integrityOf(path), QStringLiteral("ok"));
}

// A setting the disk refuses is reported as a setting that could not be saved (never as the
// book's error), with a log line naming the settings file, and goes to the file with the next
// write once space returns.
TEST(SettingsOnAFullDisk, ARefusedSettingIsReportedAndWrittenLater)
{
    nm::UserDefaults::resetShared();
    nmtest::SmallDisk disk(nm::Folders::config(), 64 * 1024);
    NM_REQUIRE_SMALL_DISK(disk);
    int reported = 0, bookErrors = 0;
    const auto token = nm::NotificationCenter::defaultCenter().addObserver(
        nullptr, QString::fromLatin1(NMUserDefaults::kSettingsNotSavedNotification),
        [&](const nm::Notification &) { ++reported; });
    const auto bookToken = nm::NotificationCenter::defaultCenter().addObserver(
        nullptr, QString::fromLatin1(NMDatabase::kErrorNotification), [&](const nm::Notification &) { ++bookErrors; });
    nmtest::LogCapture log;
    EXPECT_TRUE(NMUserDefaults::nm_saveObject(QStringLiteral("first"), QStringLiteral("nm_fulldisk_a")));
    ASSERT_TRUE(disk.fill());
    EXPECT_FALSE(NMUserDefaults::nm_saveObject(QString(3000, QLatin1Char('s')), QStringLiteral("nm_fulldisk_b")));
    EXPECT_EQ(reported, 1);
    EXPECT_EQ(bookErrors, 0);
    EXPECT_EQ(log.linesWith({"nm_fulldisk_b", nm::UserDefaults::standardUserDefaults().filePath()}).size(), 1);
    // Read back meanwhile as set.
    EXPECT_EQ(NMUserDefaults::nm_objectForKey(QStringLiteral("nm_fulldisk_b")).toString().size(), 3000);

    disk.release();
    EXPECT_TRUE(NMUserDefaults::nm_saveObject(QStringLiteral("later"), QStringLiteral("nm_fulldisk_c")));
    EXPECT_EQ(reported, 1);
    nm::UserDefaults::resetShared(); // read again from the file
    EXPECT_EQ(NMUserDefaults::nm_objectForKey(QStringLiteral("nm_fulldisk_a")).toString(), QStringLiteral("first"));
    EXPECT_EQ(NMUserDefaults::nm_objectForKey(QStringLiteral("nm_fulldisk_b")).toString().size(), 3000);
    EXPECT_EQ(NMUserDefaults::nm_objectForKey(QStringLiteral("nm_fulldisk_c")).toString(), QStringLiteral("later"));
    nm::NotificationCenter::defaultCenter().removeObserver(token);
    nm::NotificationCenter::defaultCenter().removeObserver(bookToken);
    nm::UserDefaults::resetShared();
}

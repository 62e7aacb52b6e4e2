// Old-format records between the folder-store cloud and the old store ("NummoDB.db" written with
// plain SQL): the download into the old store, what an empty or failed download leaves, and the
// cloud deletions struck off the old store's list batch by batch.

#include "CKContainer.h"
#include "CKModifyRecordsOperation.h"
#include "CKReference.h"
#include "Folders.h"
#include "LegacyFixture.h"
#include "NMCloud.h"
#include "NMICloudUtil.h"
#include "NMLegacyStore.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QSet>
#include <QTemporaryDir>
#include <future>
#include <gtest/gtest.h>

using namespace nm;
using legacyfixture::OldRecord;
using legacyfixture::OldStoreWriter;

namespace {

// A name shaped like the old md5 identities.
QString hexName(const QString &label)
{
    // Hashes the label with MD5 and returns 32 lowercase hex characters; the same label always
    // gives the same name, so tests can rebuild a name from its label.
    return QString::fromLatin1(QCryptographicHash::hash(label.toUtf8(), QCryptographicHash::Md5).toHex());
}

// Noon in local time, since no time spec is given.
QDateTime noonOf(int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(12, 0)); }

// Like the cloud fixture, but SetUp also creates the documents folder, fetches the user record ID
// and sets it as the account, so every test starts with a known user.
class LegacySyncTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir().mkpath(Folders::documents()));
        faults = std::make_shared<CKFaults>();
        CKContainer::Options options;
        options.cloudURL = dir.path() + QStringLiteral("/cloud");
        options.user = QStringLiteral("test");
        options.dataFolder = dir.path() + QStringLiteral("/data");
        options.faults = faults;
        container = std::make_shared<CKContainer>(std::move(options));
        cloud = std::make_unique<NMCloud>(container);

        bool done = false;
        cloud->silentlyFetchUserRecordIDOnComplete([&](const CKRecordID &recordID, const NMCloudResult &) {
            user = recordID;
            done = true;
        });
        ASSERT_TRUE(nmtest::waitUntil([&] { return done; }, 60000));
        ASSERT_FALSE(user.isEmpty());
        cloud->setAccountRecordID(user);
    }
    void TearDown() override
    {
        cloud.reset();
        container->abandonOperations();
        // Closes the old store so the next test, or the next loop case, can delete or rewrite its
        // file.
        NMLegacyStore::close();
    }

    CKRecord cloudRecord(const QString &name, const QDateTime &createdTime, const QString &imagePath = {})
    {
        // The fixture builds the old-format record; the user reference and creation time set below
        // tie it to this account and decide its day.
        CKRecord r = legacyfixture::oldFormatRecord(name, QStringLiteral("5"), QStringLiteral("nm_tag_food"),
                                                    QStringLiteral("12.50"), imagePath);
        r.setObject(QStringLiteral("user"), CKReference(user));
        r.setObject(QStringLiteral("createdTime"), createdTime);
        return r;
    }

    // Runs op on the container's queue and waits for it.
    void runModify(std::vector<CKRecord> save, std::function<void()> onCloudThread = {})
    {
        auto op = std::make_shared<CKModifyRecordsOperation>(std::move(save), std::vector<CKRecordID>());
        // The promise is held by a shared pointer because, with onCloudThread set, this function
        // returns before the completion runs, and a local promise would then be gone.
        auto promise = std::make_shared<std::promise<CKResult>>();
        auto future = promise->get_future();
        op->modifyRecordsCompletionBlock = [promise, onCloudThread](const std::vector<CKRecord> &,
                                                                    const std::vector<CKRecordID> &,
                                                                    const CKResult &error) {
            if (onCloudThread)
                onCloudThread();
            promise->set_value(error);
        };
        container->privateDatabase().addOperation(op);
        // The operation sits behind whatever already runs on the queue, so during a download its
        // callback runs between pages.
        if (onCloudThread)
            return; // queued behind what already runs
        ASSERT_EQ(future.wait_for(std::chrono::seconds(60)), std::future_status::ready);
        // A non-null result means the save failed.
        EXPECT_FALSE(future.get());
    }

    void saveToCloud(const std::vector<CKRecord> &records)
    {
        // Uploads in slices of 400, e.g. 2000 records become five requests, each waited for in
        // turn.
        for (size_t start = 0; start < records.size(); start += 400)
            runModify(std::vector<CKRecord>(records.begin() + qsizetype(start),
                                            records.begin() + qsizetype(std::min(records.size(), start + 400))));
    }

    // What one local synchronisation reports: progress counts, calls of the save-to-local handler,
    // completions and the final error.
    struct Sync {
        std::vector<int> progress;
        int savesToLocal = 0;
        int completions = 0;
        NMCloudResult error;
    };
    // Starts the download; then, before waiting, runs afterStart.
    void synchronize(Sync &s, const std::function<void()> &afterStart = {})
    {
        NMICloudUtil::synchronizeLocalRecordsFromCloudWithProgressHandler(
            [&](int count) { s.progress.push_back(count); }, [&] { ++s.savesToLocal; },
            [&](const NMCloudResult &error) {
                s.error = error;
                ++s.completions;
            },
            *cloud);
        if (afterStart)
            afterStart();
        ASSERT_TRUE(nmtest::waitUntil([&] { return s.completions > 0; }, 120000));
        QCoreApplication::processEvents();
        EXPECT_EQ(s.completions, 1);
    }

    static QMap<QString, NMAccountRecord> recordsByMd5()
    {
        QMap<QString, NMAccountRecord> rows;
        for (const NMAccountRecord &r : NMLegacyStore::records())
            rows.insert(r.md5, r);
        return rows;
    }
    static QMap<QString, quint64> dayIds()
    {
        QMap<QString, quint64> days;
        for (const NMDayAccount &d : NMLegacyStore::days())
            days.insert(d.day, d.dayAccountId);
        return days;
    }
    // Sorted, so comparisons do not depend on the order in which the store returns rows.
    static QStringList listedNames()
    {
        QStringList names;
        for (const NMAccountDeletedRecord &row : NMLegacyStore::deletedRecords())
            names << row.recordName;
        names.sort();
        return names;
    }

    // Declared first, so it is destroyed after the cloud and container that use it.
    QTemporaryDir dir;
    std::shared_ptr<CKFaults> faults;
    std::shared_ptr<CKContainer> container;
    std::unique_ptr<NMCloud> cloud;
    CKRecordID user;
};

} // namespace

TEST_F(LegacySyncTest, AWholeDownloadFillsTheOldStoreAndRemovesOnlyRowsDeletedHere)
{
    const QString kept = hexName("kept"), gone = hexName("gone"), listed = hexName("listed"),
                  local = hexName("local"), new1 = hexName("new1"), new2 = hexName("new2");
    // Kept to show that the download updates the existing row instead of inserting a new one.
    quint64 keptRowId = 0;
    {
        // The writer lives only in this block, so it is destroyed before the synchronisation opens
        // the store.
        OldStoreWriter w(NMLegacyStore::filePath());
        ASSERT_TRUE(w.ok());
        const qint64 jan = w.addDay(QStringLiteral("20200105"), noonOf(2020, 1, 5));
        const qint64 old = w.addDay(QStringLiteral("20190101"), noonOf(2019, 1, 1));
        const qint64 feb = w.addDay(QStringLiteral("20190202"), noonOf(2019, 2, 2));
        auto row = [](qint64 day, const QString &md5, const char *status) {
            OldRecord r;
            r.dayId = day;
            r.createdTime = noonOf(2020, 1, 5);
            r.md5 = md5;
            r.number = QStringLiteral("1.00");
            r.remark = QStringLiteral("before");
            r.titleTag = QStringLiteral("nm_tag_food");
            r.syncStatus = QString::fromLatin1(status);
            return r;
        };
        // kept and listed are synchronised rows of 5 Jan 2020, gone is a synchronised row on
        // another day, local was never synchronised, and listed is also waiting on the
        // deleted-name list.
        keptRowId = quint64(w.addRecord(row(jan, kept, "synchronized")));
        ASSERT_NE(w.addRecord(row(jan, listed, "synchronized")), 0);
        ASSERT_NE(w.addRecord(row(old, gone, "synchronized")), 0);
        ASSERT_NE(w.addRecord(row(feb, local, "notSynchronized")), 0);
        ASSERT_TRUE(w.addDeletedName(listed));
    }
    const QString photoSource = dir.path() + QStringLiteral("/photo.jpg");
    const QByteArray photo = legacyfixture::jpegBytes(3);
    {
        QFile f(photoSource);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(photo) == photo.size() && f.flush());
    }
    // The cloud holds kept, listed, new1 with a photo, and new2 one minute later on the same day;
    // gone and local exist only in the old store.
    saveToCloud({cloudRecord(kept, noonOf(2020, 1, 5)), cloudRecord(listed, noonOf(2020, 1, 5)),
                 cloudRecord(new1, noonOf(2020, 3, 5), photoSource), cloudRecord(new2, noonOf(2020, 3, 5).addSecs(60))});

    Sync s;
    synchronize(s);
    EXPECT_FALSE(s.error) << s.error->localizedDescription.toStdString();
    EXPECT_EQ(s.savesToLocal, 1);
    // One progress report per cloud record, and the store is written once for the whole download.
    EXPECT_EQ(s.progress, (std::vector<int>{1, 2, 3, 4}));

    // A synchronised row the cloud lacks stays (its absence proves no deletion elsewhere); the
    // row deleted here and waiting for its deletion in the cloud goes.
    const auto rows = recordsByMd5();
    // listed is removed because it was deleted here; gone stays although the cloud lacks it.
    EXPECT_EQ(QSet<QString>(rows.keyBegin(), rows.keyEnd()), (QSet<QString>{kept, gone, local, new1, new2}));
    EXPECT_EQ(NMLegacyStore::records().size(), 5u); // the known md5 updated its row, no second one
    EXPECT_EQ(rows[gone].remark, QStringLiteral("before"));
    EXPECT_EQ(rows[kept].recordId, keptRowId);
    // The cloud copy's remark replaced the local "before".
    EXPECT_EQ(rows[kept].remark, QStringLiteral("note"));
    EXPECT_EQ(rows[local].syncStatus, QStringLiteral("notSynchronized"));
    for (const QString &name : {new1, new2})
        EXPECT_TRUE(rows[name].isSynchronized());

    // One new day row for both new records; every day still holding a record stays.
    const auto days = dayIds();
    // new1 and new2 share a single new 20200305 day row.
    EXPECT_EQ(days.keys(), (QList<QString>{"20190101", "20190202", "20200105", "20200305"}));
    EXPECT_EQ(rows[gone].dayAccountId, days["20190101"]);
    EXPECT_EQ(rows[new1].dayAccountId, days["20200305"]);
    EXPECT_EQ(rows[new2].dayAccountId, days["20200305"]);
    EXPECT_EQ(rows[kept].dayAccountId, days["20200105"]);

    // The downloaded photo is stored at the path derived from new1's md5.
    QFile stored(NMAccountRecord::imagePathForMd5(new1));
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_FALSE(stored.readAll().isEmpty());
    EXPECT_FALSE(rows[new2].hasImage());
    // The listed name waits for its cloud deletion.
    EXPECT_EQ(listedNames(), QStringList{listed});
}

// Neither an empty cloud nor a download that fails midway may delete local rows, synchronised or
// not. An empty cloud is reported with code 8 after one save to the store, a network failure with
// code 3 and no save.
TEST_F(LegacySyncTest, AnEmptyOrFailedDownloadDeletesNoLocalRow)
{
    struct Case {
        const char *name;
        int cloudRecords;
        bool failMidway;
        int code;
        int savesToLocal;
    };
    const Case cases[] = {
        {"empty cloud", 0, false, 8, 1},
        {"second page fails", 2000, true, 3, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a freshly written old store.
        NMLegacyStore::close();
        QFile::remove(NMLegacyStore::filePath());
        {
            OldStoreWriter w(NMLegacyStore::filePath());
            ASSERT_TRUE(w.ok());
            const qint64 day = w.addDay(QStringLiteral("20200105"), noonOf(2020, 1, 5));
            // This day row holds no record; it survives the download and is removed only by
            // cleanNoneRecordsDayAccount.
            ASSERT_NE(w.addDay(QStringLiteral("20180101"), noonOf(2018, 1, 1)), 0); // holds no record
            for (const char *status : {"synchronized", "notSynchronized"}) {
                OldRecord r;
                r.dayId = day;
                r.createdTime = noonOf(2020, 1, 5);
                r.md5 = hexName(QString::fromLatin1(status));
                r.number = QStringLiteral("2.00");
                r.syncStatus = QString::fromLatin1(status);
                ASSERT_NE(w.addRecord(r), 0);
            }
        }
        std::vector<CKRecord> records;
        for (int i = 0; i < c.cloudRecords; ++i)
            records.push_back(cloudRecord(hexName(QStringLiteral("cloud%1").arg(i)), noonOf(2021, 6, 1)));
        // 2000 records give the failing case several pages, so the fault can land between them.
        saveToCloud(records);

        Sync s;
        synchronize(s, [&] {
            if (!c.failMidway)
                return;
            // Queued behind the first page: every later page fails.
            runModify({}, [this] { faults->addError({QStringLiteral("query"), {}, {}, CKErrorNetworkFailure, -1, false}); });
        });
        // Cleared right after the wait, so the next case's uploads and download run without the
        // failing rule.
        faults->clear();
        ASSERT_TRUE(s.error);
        EXPECT_EQ(s.error->code, c.code);
        EXPECT_EQ(s.savesToLocal, c.savesToLocal);
        if (c.failMidway) {
            EXPECT_FALSE(s.progress.empty());
            // Fewer progress reports than cloud records shows the download stopped partway.
            EXPECT_LT(s.progress.size(), size_t(c.cloudRecords));
        }
        EXPECT_EQ(NMLegacyStore::records().size(), 2u);
        EXPECT_EQ(dayIds().keys(), (QList<QString>{"20180101", "20200105"}));

        // Only day rows without records go.
        EXPECT_TRUE(NMICloudUtil::cleanNoneRecordsDayAccount());
        EXPECT_EQ(dayIds().keys(), QList<QString>{"20200105"});
        EXPECT_EQ(NMLegacyStore::records().size(), 2u);
    }
}

// 900 listed names, each also in the cloud, go out in three batches; the fault on nameOf(500)
// fails the second batch, so names 400–799 stay listed while the rest are struck off.
TEST_F(LegacySyncTest, CloudDeletionsStrikeTheirNamesBatchByBatchAndAFailedBatchKeepsItsNames)
{
    auto nameOf = [](int i) { return QStringLiteral("20200105123000r%1").arg(i, 4, 10, QLatin1Char('0')); };
    std::vector<CKRecord> records;
    {
        OldStoreWriter w(NMLegacyStore::filePath());
        // begin and commit put the 900 inserts in one transaction.
        ASSERT_TRUE(w.ok() && w.begin());
        for (int i = 0; i < 900; ++i) {
            ASSERT_TRUE(w.addDeletedName(nameOf(i)));
            records.push_back(cloudRecord(nameOf(i), noonOf(2020, 1, 5)));
        }
        ASSERT_TRUE(w.commit());
    }
    saveToCloud(records);
    faults->addError({QStringLiteral("modifyRecords"), {}, nameOf(500), CKErrorServiceUnavailable, 1, true});

    std::vector<CKRecordID> ids;
    bool listed = false;
    // Collects every listed name as a record ID, in the store's order starting from nameOf(0).
    NMICloudUtil::getNeedDeletedRecordsWithCompletionHandler([&](std::vector<CKRecordID> found) {
        ids = std::move(found);
        listed = true;
    });
    ASSERT_TRUE(nmtest::waitUntil([&] { return listed; }, 60000));
    ASSERT_EQ(ids.size(), 900u);
    EXPECT_EQ(ids.front().recordName(), nameOf(0));

    std::vector<qsizetype> batches;
    int stillListed = 0;
    std::vector<double> totals;
    int completions = 0;
    NMCloudResult result;
    NMICloudUtil::synchronizeDeletedRecordsToCloudWithRecords(
        ids, [&](double total) { totals.push_back(total); },
        [&](const NMCloudResult &error) {
            result = error;
            ++completions;
        },
        [&](const QStringList &names) {
            batches.push_back(names.size());
            const QStringList left = listedNames();
            for (const QString &name : names)
                stillListed += left.contains(name) ? 1 : 0;
        },
        *cloud);
    ASSERT_TRUE(nmtest::waitUntil([&] { return completions > 0; }, 120000));
    QCoreApplication::processEvents();
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(result);
    // The failed batch adds nothing to the running total: 400, still 400, then 500.
    EXPECT_EQ(totals, (std::vector<double>{400, 400, 500}));
    // Each confirmed batch has left the list by the time it is reported.
    EXPECT_EQ(batches, (std::vector<qsizetype>{400, 100}));
    EXPECT_EQ(stillListed, 0);
    QStringList failedBatch;
    for (int i = 400; i < 800; ++i)
        failedBatch << nameOf(i);
    // Exactly the failed batch's 400 names remain listed.
    EXPECT_EQ(listedNames(), failedBatch);
}

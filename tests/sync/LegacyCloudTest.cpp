// The wrapper of old-format cloud records against the folder store, through the real operations
// and the event loop: paged downloads, batched deletions, failures, the account checks and the
// converted errors with their crash reports.

#include "CKContainer.h"
#include "CKModifyRecordsOperation.h"
#include "CKReference.h"
#include "CrashReporter.h"
#include "Glossmer.h"
#include "NMCloud.h"
#include "NMICloudUtil.h"
#include "ServiceStore.h"
#include "TestSupport.h"
#include "NMSyncState.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <future>
#include <iterator>
#include <gtest/gtest.h>
#include <mutex>

using namespace nm;

namespace {

QString text(const char *key) { return Glossmer::sharedInstance().localizedStringForKey(QString::fromLatin1(key)); }

// Fixture that gives each test a fresh temporary folder holding both the cloud folder and the data
// folder, a fault injector shared with the container, and an NMCloud over that container.
class LegacyCloudTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every path below is built from the temporary folder, so nothing may run if it could not
        // be created.
        ASSERT_TRUE(dir.isValid());
        // Clears reports left by earlier tests, so report counts and the report log reflect only
        // this test; TearDown clears them again.
        CrashReporter::resetForTesting();
        faults = std::make_shared<CKFaults>();
        CKContainer::Options options;
        options.cloudURL = dir.path() + QStringLiteral("/cloud");
        options.user = QStringLiteral("test");
        options.dataFolder = dir.path() + QStringLiteral("/data");
        options.faults = faults;
        // The options are moved into the container and not read afterwards.
        container = std::make_shared<CKContainer>(std::move(options));
        cloud = std::make_unique<NMCloud>(container);
    }
    void TearDown() override
    {
        // The wrapper is destroyed before the container's outstanding operations are abandoned;
        // the container itself is released with the fixture.
        cloud.reset();
        container->abandonOperations();
        CrashReporter::resetForTesting();
    }

    // Asks the wrapper for the signed-in user's record ID and waits up to 60 000 ms for the
    // answer; on a timeout the returned ID stays empty, which callers catch with isEmpty.
    CKRecordID userRecordID()
    {
        CKRecordID id;
        bool done = false;
        cloud->silentlyFetchUserRecordIDOnComplete([&](const CKRecordID &recordID, const NMCloudResult &error) {
            EXPECT_FALSE(error);
            id = recordID;
            done = true;
        });
        EXPECT_TRUE(nmtest::waitUntil([&] { return done; }, 60000));
        return id;
    }

    // An old-format record as earlier versions wrote it.
    static CKRecord oldRecord(const QString &name, const CKRecordID &user, const QString &remark = QStringLiteral("lunch"))
    {
        // The record name doubles as the record ID, so saving the same name twice overwrites one
        // record rather than adding a second.
        CKRecord r(NMICloudUtil::legacyRecordType(), CKRecordID(name));
        // The user reference is what ties the record to the account: the test below saves one that
        // points at another user, and the download leaves it out.
        r.setObject(QStringLiteral("user"), CKReference(user));
        r.setObject(QStringLiteral("belongDay"), CKReference(CKRecordID(QStringLiteral("20200105"))));
        r.setObject(QStringLiteral("createdTime"), QDateTime(QDate(2020, 1, 5), QTime(12, 30), Qt::UTC));
        r.setObject(QStringLiteral("number"), QStringLiteral("12.50"));
        r.setObject(QStringLiteral("remark"), remark);
        r.setObject(QStringLiteral("titleTag"), QStringLiteral("nm_tag_food"));
        r.setObject(QStringLiteral("customTitleTag"), QString());
        r.setObject(QStringLiteral("tagIconName"), QStringLiteral("food"));
        r.setObject(QStringLiteral("expression"), QStringLiteral("10+2.5"));
        r.setObject(QStringLiteral("positive"), 0);
        r.setObject(QStringLiteral("tableVersion"), QStringLiteral("5"));
        return r;
    }

    // Zero-pads to four digits, e.g. nameOf(7) gives "20200105123000r0007", so the names of up to
    // 10 000 records sort in numeric order.
    static QString nameOf(int i) { return QStringLiteral("20200105123000r%1").arg(i, 4, 10, QLatin1Char('0')); }

    // Writes records in requests of 400; returns their IDs.
    std::vector<CKRecordID> writeOldRecords(int count, const CKRecordID &user, int from = 0)
    {
        std::vector<CKRecordID> ids;
        // Saves at most 400 records per request; for count 1000 the batches cover 0–399, 400–799
        // and 800–999. The from offset shifts the names, so a second call can add records without
        // overwriting the first ones.
        for (int start = 0; start < count; start += 400) {
            std::vector<CKRecord> batch;
            for (int i = start; i < std::min(count, start + 400); ++i) {
                batch.push_back(oldRecord(nameOf(from + i), user));
                ids.push_back(batch.back().recordID());
            }
            // A failed save only marks the test as failed; the IDs of that batch are still
            // returned.
            EXPECT_FALSE(save(std::move(batch)));
        }
        return ids;
    }

    // Unlike the other helpers, this blocks the calling thread on a future for up to 60 s instead
    // of pumping events, so it depends on the completion block running without the main event
    // loop.
    CKResult save(std::vector<CKRecord> records)
    {
        auto op = std::make_shared<CKModifyRecordsOperation>(std::move(records), std::vector<CKRecordID>());
        std::promise<CKResult> promise;
        auto future = promise.get_future();
        op->modifyRecordsCompletionBlock = [&promise](const std::vector<CKRecord> &, const std::vector<CKRecordID> &,
                                                      const CKResult &error) { promise.set_value(error); };
        container->privateDatabase().addOperation(op);
        EXPECT_EQ(future.wait_for(std::chrono::seconds(60)), std::future_status::ready);
        return future.get();
    }

    struct Download {
        std::mutex mutex;
        std::vector<int> progress;
        // Whether the wrapper still held a query cursor when the first record of the second page
        // was counted.
        bool cursorAfterFirstPage = false;
        std::vector<CKRecord> records;
        NMCloudResult error;
        int completions = 0;
    };

    void download(Download &d, const std::function<void(int)> &onProgress = {})
    {
        cloud->fetchAllRecordsWithRecordType(
            NMICloudUtil::legacyRecordType(),
            [&](int count) {
                std::lock_guard lock(d.mutex);
                d.progress.push_back(count);
                // With 400-record pages, count 401 is the first progress of the second page, so
                // this shows whether the cursor from the first page is kept while later pages are
                // fetched.
                if (count == 401)
                    d.cursorAfterFirstPage = cloud->fQueryCursor().has_value();
                if (onProgress)
                    onProgress(count);
            },
            [&](const std::vector<CKRecord> &records, const NMCloudResult &error) {
                // Completions must be delivered on the application's main thread, whatever thread
                // ran the query.
                EXPECT_TRUE(QThread::currentThread() == qApp->thread());
                d.records = records;
                d.error = error;
                ++d.completions;
            });
        // A failed ASSERT here only leaves this helper; the caller's following EXPECTs still run.
        ASSERT_TRUE(nmtest::waitUntil([&] { return d.completions > 0; }, 120000));
        // Gives a late, duplicate completion the chance to arrive, so the callers' checks that
        // completions equals 1 really rule out a second call.
        QCoreApplication::processEvents(); // nothing else may arrive
    }

    // Expected progress when every record is counted one by one, e.g. oneTo(3) gives {1, 2, 3}.
    static std::vector<int> oneTo(int n)
    {
        std::vector<int> v(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            v[size_t(i)] = i + 1;
        return v;
    }

    // Reads the report log as one JSON object per line. A missing log yields an empty list, and
    // empty lines, such as the one after the final newline, are skipped.
    static QList<QJsonObject> crashReports()
    {
        QList<QJsonObject> reports;
        QFile log(ServiceStore::path(QStringLiteral("crash-reports.log")));
        if (log.open(QIODevice::ReadOnly))
            for (const QByteArray &line : log.readAll().split('\n'))
                if (!line.isEmpty())
                    reports.append(QJsonDocument::fromJson(line).object());
        return reports;
    }

    // Members are destroyed in reverse order (cloud, container, faults, then dir), so the
    // temporary folder outlives everything that writes into it.
    QTemporaryDir dir;
    std::shared_ptr<CKFaults> faults;
    std::shared_ptr<CKContainer> container;
    std::unique_ptr<NMCloud> cloud;
};

} // namespace

// A 1000-record download must report progress 1 to 1000, finish once, and leave no cursor or
// buffered records in the wrapper.
TEST_F(LegacyCloudTest, AThousandRecordsComeInPagesWithProgressOneToAThousandAndOneCompletion)
{
    const CKRecordID user = userRecordID();
    ASSERT_FALSE(user.isEmpty());
    writeOldRecords(1000, user);
    // Not the user's, or not of the old type: never part of the download.
    ASSERT_FALSE(save({oldRecord(QStringLiteral("other-user"), CKRecordID(QStringLiteral("_someoneelse"))),
                       CKRecord(QStringLiteral("bg_nummobookModel"), CKRecordID(QStringLiteral("20200105")))}));

    Download d;
    download(d);
    EXPECT_EQ(d.completions, 1);
    EXPECT_FALSE(d.error);
    EXPECT_EQ(d.progress, oneTo(1000));
    // Only true if the download needed a second page while the cursor was still held.
    EXPECT_TRUE(d.cursorAfterFirstPage);
    QSet<QString> names;
    for (const CKRecord &r : d.records)
        names.insert(r.recordID().recordName());
    EXPECT_EQ(names.size(), 1000);
    EXPECT_TRUE(names.contains(nameOf(0)) && names.contains(nameOf(999)));
    // After completion the wrapper keeps neither the cursor nor the records it collected.
    EXPECT_FALSE(cloud->fQueryCursor());
    EXPECT_TRUE(cloud->fRecords().empty());
}

TEST_F(LegacyCloudTest, AFailedPageDropsCursorAndRecordsCompletesOnceAndTheNextDownloadStartsAfresh)
{
    // The crash reporter has to be running for the converted error to be written to the log
    // checked at the end.
    ASSERT_TRUE(CrashReporter::startWithAppId(QStringLiteral("0a1b2c3d4e")));
    const CKRecordID user = userRecordID();
    cloud->setAccountRecordID(user);
    writeOldRecords(1000, user);

    Download failed;
    download(failed, [&](int count) {
        // Progress 400 is the last record of the first page, so the injected network failure hits
        // the query for the second page.
        if (count == 400) // the second page fails
            container->faults().addError({QStringLiteral("query"), {}, {}, CKErrorNetworkFailure, 1, false});
    });
    EXPECT_EQ(failed.completions, 1);
    ASSERT_TRUE(failed.error);
    EXPECT_EQ(failed.error->domain, QString::fromLatin1(kNMCloudMessengerErrorDomain));
    // Network failures convert to messenger code 3, as in the table of the conversion test.
    EXPECT_EQ(failed.error->code, 3);
    EXPECT_EQ(failed.error->localizedDescription, text("NMCloudMessengerErrorNetwork"));
    // The 400 records already fetched are dropped rather than handed over as a partial result.
    EXPECT_TRUE(failed.records.empty());
    EXPECT_EQ(failed.progress, oneTo(400));
    EXPECT_FALSE(cloud->fQueryCursor());
    EXPECT_TRUE(cloud->fRecords().empty());

    // A new download does not resume from a saved cursor: its progress starts again at 1 and it
    // returns all 1000 records.
    Download again;
    download(again);
    EXPECT_EQ(again.completions, 1);
    EXPECT_FALSE(again.error);
    EXPECT_EQ(again.progress, oneTo(1000));
    EXPECT_EQ(again.records.size(), 1000u);

    // One report, of the cloud's error, without anything of the records.
    const QList<QJsonObject> reports = crashReports();
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0].value("category").toInt(), 3);
    EXPECT_EQ(reports[0].value("name").toString(), "nmicloud-simpleCloudMessengerErrorForError");
    EXPECT_EQ(reports[0].value("code").toInt(), int(CKErrorNetworkFailure));
    EXPECT_EQ(reports[0].value("domain").toString(), QString::fromLatin1(kCKErrorDomain));
    QFile log(ServiceStore::path(QStringLiteral("crash-reports.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray bytes = log.readAll();
    // The raw log bytes must contain none of the record contents: name prefix, remark, amount, tag
    // or the user name.
    for (const char *content : {"20200105123000r", "lunch", "12.50", "nm_tag_food", "_test"})
        EXPECT_FALSE(bytes.contains(content)) << content;
}

// Two full downloads requested back to back: the second waits for the first instead of sharing or
// disturbing its cursor, so each returns all 500 records.
TEST_F(LegacyCloudTest, RequestsWaitingForADownloadRunAfterIt)
{
    cloud->setAccountRecordID(userRecordID());
    writeOldRecords(500, cloud->accountRecordID());
    std::vector<size_t> sizes;
    for (int i = 0; i < 2; ++i)
        cloud->fetchAllRecordsWithRecordType(NMICloudUtil::legacyRecordType(), {},
                                             [&](const std::vector<CKRecord> &records, const NMCloudResult &error) {
                                                 EXPECT_FALSE(error);
                                                 sizes.push_back(records.size());
                                             });
    ASSERT_TRUE(nmtest::waitUntil([&] { return sizes.size() == 2; }, 120000));
    EXPECT_EQ(sizes, (std::vector<size_t>{500, 500}));
}

// 900 deletions go out in batches of 400, 400 and 100: the progress handler gets the running
// totals 400, 800 and 900, the batch handler gets the size of each batch, and the completion comes
// once, after the last total.
TEST_F(LegacyCloudTest, NineHundredDeletionsReportFourHundredEightHundredNineHundredAndCompleteOnce)
{
    const CKRecordID user = userRecordID();
    const std::vector<CKRecordID> ids = writeOldRecords(900, user);

    std::vector<double> totals;
    std::vector<qsizetype> batches;
    int completions = 0;
    NMCloudResult result;
    NMICloudUtil::synchronizeDeletedRecordsToCloudWithRecords(
        ids, [&](double total) { totals.push_back(total); },
        [&](const NMCloudResult &error) {
            // Checked inside the completion, which proves that the completion follows the last
            // progress report.
            EXPECT_EQ(totals.size(), 3u); // after the last batch
            result = error;
            ++completions;
        },
        [&](const QStringList &names) { batches.push_back(names.size()); }, *cloud);
    ASSERT_TRUE(nmtest::waitUntil([&] { return completions > 0; }, 120000));
    // Gives a duplicate completion the chance to arrive before counting completions.
    QCoreApplication::processEvents();
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(result);
    EXPECT_EQ(totals, (std::vector<double>{400, 800, 900}));
    EXPECT_EQ(batches, (std::vector<qsizetype>{400, 400, 100}));

    // Nothing of the user's is left: the download finds no record.
    int done = 0;
    NMCloudResult empty;
    // After every record is deleted, an empty download is reported as an error, code 8 (unknown
    // item), rather than as a success with no records.
    NMICloudUtil::fetchLegacyRecordsWithProgressHandler({}, [&](const std::vector<CKRecord> &records, const NMCloudResult &error) {
        EXPECT_TRUE(records.empty());
        empty = error;
        ++done;
    }, *cloud);
    ASSERT_TRUE(nmtest::waitUntil([&] { return done > 0; }, 60000));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->code, 8);
    EXPECT_EQ(empty->localizedDescription, text("NMCloudMessengerErrorUnknownItem"));
}

// The fault matches the record nameOf(500), which lies in the second batch (records 400–799).
TEST_F(LegacyCloudTest, AFailedBatchDoesNotStopTheLaterOnesAndTheCompletionCarriesItsError)
{
    const std::vector<CKRecordID> ids = writeOldRecords(900, userRecordID());
    faults->addError({QStringLiteral("modifyRecords"), {}, nameOf(500), CKErrorServiceUnavailable, 1, true});

    std::vector<double> totals;
    int completions = 0;
    NMCloudResult result;
    NMICloudUtil::synchronizeDeletedRecordsToCloudWithRecords(
        ids, [&](double total) { totals.push_back(total); },
        [&](const NMCloudResult &error) {
            result = error;
            ++completions;
        },
        {}, *cloud);
    // Every batch answers, the failed one included; the completion comes with the last.
    ASSERT_TRUE(nmtest::waitUntil([&] { return totals.size() == 3 && completions > 0; }, 120000));
    QCoreApplication::processEvents();
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(totals, (std::vector<double>{400, 400, 500}));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->domain, QString::fromLatin1(kNMCloudMessengerErrorDomain));

    // The failed batch's records are still there, the others are gone.
    cloud->setAccountRecordID(userRecordID());
    Download left;
    download(left);
    EXPECT_EQ(left.records.size(), 400u);
}

// With an empty identifier, each of the six requests is answered with messenger code 1 and the
// not-running text, even though an account record ID was set.
TEST_F(LegacyCloudTest, WithoutIdentifierEveryRequestIsAnsweredWithTheAccountError)
{
    cloud->setAccountRecordID(CKRecordID(QStringLiteral("_test")));
    faults->setEmptyIdentifier(true);
    std::vector<NMCloudResult> answers;
    int status = -1, permission = -1;
    cloud->silentlyVerifyiCloudAccountStatusOnComplete([&](int s, int p, const NMCloudResult &error) {
        status = s;
        permission = p;
        answers.push_back(error);
    });
    cloud->silentlyFetchUserRecordIDOnComplete([&](const CKRecordID &id, const NMCloudResult &error) {
        EXPECT_TRUE(id.isEmpty());
        answers.push_back(error);
    });
    cloud->silentlyFetchUserInfoOnComplete([&](const CKRecordID &, const std::optional<CKUserIdentity> &, const NMCloudResult &error) {
        answers.push_back(error);
    });
    auto records = [&](const std::vector<CKRecord> &, const NMCloudResult &error) { answers.push_back(error); };
    cloud->fetchFirstRecordsWithRecordType(NMICloudUtil::legacyRecordType(), records);
    cloud->fetchAllRecordsWithRecordType(NMICloudUtil::legacyRecordType(), {}, records);
    cloud->delelteRecords({CKRecordID(QStringLiteral("a"))}, {}, [&](const NMCloudResult &error) { answers.push_back(error); });
    // No answer arrives synchronously; all six are delivered later through the event loop.
    EXPECT_TRUE(answers.empty()); // answered on the main thread, later
    ASSERT_TRUE(nmtest::waitUntil([&] { return answers.size() == 6; }, 60000));
    for (const NMCloudResult &error : answers) {
        ASSERT_TRUE(error);
        EXPECT_EQ(error->domain, QString::fromLatin1(kNMCloudMessengerErrorDomain));
        EXPECT_EQ(error->code, 1);
        EXPECT_EQ(error->localizedDescription, NMSyncState::notRunningText());
    }
    // The account check also reports no account and a permission status that could not be
    // determined.
    EXPECT_EQ(status, int(CKAccountStatus::NoAccount));
    EXPECT_EQ(permission, int(CKApplicationPermissionStatus::CouldNotComplete));
}

TEST_F(LegacyCloudTest, AccountCheckAndUserInfo)
{
    ASSERT_TRUE(CrashReporter::startWithAppId(QStringLiteral("0a1b2c3d4e")));
    struct Answer {
        int status = -1, permission = -1;
        NMCloudResult error;
        bool done = false;
    };
    // Runs one account check and returns its answer by value; the callback writes into the local
    // Answer, which lives until the wait is over.
    auto check = [&] {
        Answer a;
        cloud->silentlyVerifyiCloudAccountStatusOnComplete([&](int s, int p, const NMCloudResult &error) {
            a = {s, p, error, true};
        });
        EXPECT_TRUE(nmtest::waitUntil([&] { return a.done; }, 60000));
        return a;
    };

    // Before the check no permission is known: the record ID comes with the code-2 error.
    bool infoDone = false;
    // Before the account check the user info comes back with the record ID but no identity, and
    // with a code-2 error whose text is empty.
    cloud->silentlyFetchUserInfoOnComplete([&](const CKRecordID &id, const std::optional<CKUserIdentity> &identity,
                                               const NMCloudResult &error) {
        EXPECT_FALSE(id.isEmpty());
        EXPECT_FALSE(identity);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code, 2);
        EXPECT_TRUE(error->localizedDescription.isEmpty());
        infoDone = true;
    });
    ASSERT_TRUE(nmtest::waitUntil([&] { return infoDone; }, 60000));

    // Once the account is available and permission granted, the check reports no error.
    Answer available = check();
    EXPECT_EQ(available.status, int(CKAccountStatus::Available));
    EXPECT_EQ(available.permission, int(CKApplicationPermissionStatus::Granted));
    EXPECT_FALSE(available.error);

    infoDone = false;
    // After a successful check the identity arrives, matches the record ID, and is kept on the
    // wrapper as accountRecordID and accountInfo.
    cloud->silentlyFetchUserInfoOnComplete([&](const CKRecordID &id, const std::optional<CKUserIdentity> &identity,
                                               const NMCloudResult &error) {
        EXPECT_FALSE(error);
        ASSERT_TRUE(identity);
        EXPECT_EQ(identity->userRecordID, id);
        infoDone = true;
    });
    ASSERT_TRUE(nmtest::waitUntil([&] { return infoDone; }, 60000));
    EXPECT_FALSE(cloud->accountRecordID().isEmpty());
    EXPECT_TRUE(cloud->accountInfo().has_value());

    // Switching the account status to none turns the next check into a code-1 error with the
    // not-running text, and adds no crash report.
    faults->setAccountStatus(int(CKAccountStatus::NoAccount));
    Answer none = check();
    EXPECT_EQ(none.status, int(CKAccountStatus::NoAccount));
    EXPECT_EQ(none.permission, int(CKApplicationPermissionStatus::CouldNotComplete));
    ASSERT_TRUE(none.error);
    EXPECT_EQ(none.error->code, 1);
    EXPECT_EQ(none.error->localizedDescription, NMSyncState::notRunningText());
    EXPECT_EQ(CrashReporter::reportCount(), 0); // a missing account is no cloud failure
}

// Without an account record ID the first-records request fails at once, with account-domain code
// 1; once the ID is set, it returns a single record out of the three written.
TEST_F(LegacyCloudTest, FirstRecordsNeedTheUserRecordIDAndBringOne)
{
    bool answered = false;
    cloud->fetchFirstRecordsWithRecordType(NMICloudUtil::legacyRecordType(),
                                           [&](const std::vector<CKRecord> &records, const NMCloudResult &error) {
                                               EXPECT_TRUE(records.empty());
                                               ASSERT_TRUE(error);
                                               EXPECT_EQ(error->domain, QString::fromLatin1(kNMCloudAccountErrorDomain));
                                               EXPECT_EQ(error->code, 1);
                                               EXPECT_EQ(error->localizedDescription, text("userid_not_found"));
                                               answered = true;
                                           });
    // The answer came before any event was processed, so this error is given synchronously.
    EXPECT_TRUE(answered); // at once, before anything is sent

    cloud->setAccountRecordID(userRecordID());
    writeOldRecords(3, cloud->accountRecordID());
    std::vector<CKRecord> first;
    answered = false;
    cloud->fetchFirstRecordsWithRecordType(NMICloudUtil::legacyRecordType(),
                                           [&](const std::vector<CKRecord> &records, const NMCloudResult &error) {
                                               EXPECT_FALSE(error);
                                               first = records;
                                               answered = true;
                                           });
    ASSERT_TRUE(nmtest::waitUntil([&] { return answered; }, 60000));
    ASSERT_EQ(first.size(), 1u);
    // The record keeps the remark the helper gave it by default.
    EXPECT_EQ(first[0].objectForKey(QStringLiteral("remark")).toString(), QStringLiteral("lunch"));
}

// Converts each CloudKit code to a messenger code and text. Codes without a mapping of their own,
// such as ZoneBusy, get code 0 and the standard CloudKit description, while a rate limit gets code
// 5 with the generic unexpected text.
TEST_F(LegacyCloudTest, CloudErrorsConvertToMessengerCodesAndTexts)
{
    ASSERT_TRUE(CrashReporter::startWithAppId(QStringLiteral("0a1b2c3d4e")));
    const QString unexpected = text("NMCloudMessengerErrorUnexpected");
    struct Case {
        int ckCode;
        int code;
        QString text;
    } cases[] = {
        {CKErrorNetworkUnavailable, 3, text("NMCloudMessengerErrorNetwork")},
        {CKErrorNetworkFailure, 3, text("NMCloudMessengerErrorNetwork")},
        {CKErrorServiceUnavailable, 4, text("NMCloudMessengerErrorServiceUnavailable")},
        {CKErrorRequestRateLimited, 5, unexpected},
        {CKErrorNotAuthenticated, 1, NMSyncState::notRunningText()},
        {CKErrorPermissionFailure, 2, text("NMCloudMessengerErrorMissingDiscoveryPermissions")},
        {CKErrorUnknownItem, 8, text("NMCloudMessengerErrorUnknownItem")},
        {CKErrorOperationCancelled, 6, text("NMCloudMessengerErrorCancelled")},
        {CKErrorZoneBusy, 0, CKError::standardDescription(CKErrorZoneBusy)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ckCode);
        // Guards against a table entry whose expected text came out empty.
        EXPECT_NE(c.text, QString()); // every key has a text of its own
        const NMCloudError e = NMCloud::simpleCloudMessengerErrorForError(CKError(c.ckCode));
        EXPECT_EQ(e.domain, QString::fromLatin1(kNMCloudMessengerErrorDomain));
        EXPECT_EQ(e.code, c.code);
        EXPECT_EQ(e.localizedDescription, c.text);
        // Each converted error keeps the original CloudKit code and domain as its underlying
        // error.
        ASSERT_TRUE(e.underlyingError);
        EXPECT_EQ(e.underlyingError->code, c.ckCode);
        EXPECT_EQ(e.underlyingError->domain, QString::fromLatin1(kCKErrorDomain));
    }
    // Each key must resolve to something other than the key itself.
    for (const char *key : {"NMCloudMessengerErrorMissingDiscoveryPermissions", "NMCloudMessengerErrorServiceUnavailable",
                            "NMCloudMessengerErrorUnexpected", "NMCloudMessengerErrorCancelled",
                            "NMCloudMessengerErrorUnknownItem", "userid_not_found", "unknow error"})
        EXPECT_NE(text(key), QString::fromLatin1(key)) << key;

    // A partial failure keeps its own text up to the first ":"; the rest never reaches the report.
    const NMCloudError partial = NMCloud::simpleCloudMessengerErrorForError(
        CKError(CKErrorPartialFailure, QStringLiteral("Some items failed: 20200105123000r0001 remark lunch")));
    // A partial failure gets code 0 and keeps its own message only up to the first colon, "Some
    // items failed", so the record name and remark after it are dropped.
    EXPECT_EQ(partial.code, 0);
    EXPECT_EQ(partial.localizedDescription, QStringLiteral("Some items failed"));
    // Another domain takes its own text; an error without text and no error take "unknow error".
    const NMCloudError other = NMCloud::simpleCloudMessengerErrorForError(
        NMCloudResult(NMCloudError(QStringLiteral("other"), 3, QStringLiteral("Plain"))));
    EXPECT_EQ(other.code, 0);
    EXPECT_EQ(other.localizedDescription, QStringLiteral("Plain"));
    // A message that starts with a colon leaves nothing before it, so the generic "unknow error"
    // text is used.
    const NMCloudError blank = NMCloud::simpleCloudMessengerErrorForError(
        NMCloudResult(NMCloudError(QStringLiteral("other"), 3, QStringLiteral(": after"))));
    EXPECT_EQ(blank.localizedDescription, text("unknow error"));
    // Even with no error at all, the result carries an underlying error, with an empty domain.
    const NMCloudError none = NMCloud::simpleCloudMessengerErrorForError(NMCloudResult());
    EXPECT_EQ(none.code, 0);
    EXPECT_EQ(none.localizedDescription, text("unknow error"));
    ASSERT_TRUE(none.underlyingError);
    EXPECT_TRUE(none.underlyingError->domain.isEmpty());

    const QList<QJsonObject> reports = crashReports();
    // Nine table conversions plus three of the four conversions after the table produce reports;
    // one of those four adds none.
    EXPECT_EQ(reports.size(), int(std::size(cases)) + 3);
    for (const QJsonObject &r : reports) {
        // Every report carries the same fixed reason string.
        EXPECT_EQ(r.value("reason").toString(), QStringLiteral("闪退"));
        // The report messages leak nothing from the partial-failure text after its colon.
        EXPECT_FALSE(r.value("message").toString().contains("lunch"));
        EXPECT_FALSE(r.value("message").toString().contains("20200105123000r"));
    }
}

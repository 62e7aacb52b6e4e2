/*
 * Moves old-format records between the cloud and the old local store. A download of the legacy
 * record type first makes sure the cloud knows its account, and reports a clean but empty result
 * as the unknown-item error with code 8. Synchronising from the cloud writes the downloaded
 * records into the old store, then drops the local rows whose deletion in the cloud is still
 * waiting. Pushing deletions sends the waiting names to the cloud and strikes each confirmed batch
 * off the local list. Table work runs one block at a time on one shared serial queue, and most
 * results reach the caller on the main thread; the download's own completion runs wherever the
 * cloud calls it.
 */
#include "NMICloudUtil.h"

#include "Glossmer.h"
#include "NMCacheManager.h"
#include "NMLegacyStore.h"
#include "SharedQueues.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>
#include <QThread>
#include <memory>

using namespace nm;

namespace {

// Runs block on the main thread: queued from another thread, inline on it.
void onMain(std::function<void()> block)
{
    // Without an application object there is no event loop to queue to, so the block runs at once
    // on the calling thread.
    auto *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread())
        block();
    else
        QMetaObject::invokeMethod(app, std::move(block), Qt::QueuedConnection);
}

// Local table work of the old-format records, one block at a time.
SerialQueue &localQueue() { return sharedQueue(QStringLiteral("com.nummo.legacy.sync")); }

NMCloudError localWriteError()
{
    // Code 0 with its stock message stands for any failed read or write of the old store in the
    // download path.
    return NMCloudError(QString::fromLatin1(kNMCloudMessengerErrorDomain), 0,
                        NMCloud::simpleCloudMessengerErrorStringForErrorCode(0));
}

// Writes the downloaded records into the old store; false at the first failed read or write
// (nothing is deleted then). listedNames: the names waiting for their deletion in the cloud.
bool writeDownloadedRecords(const std::vector<CKRecord> &records, QStringList &listedNames)
{
    bool ok = true;
    QSet<QString> listed;
    // Reading the waiting deletions first keeps a record that was deleted here, but is still in
    // the cloud, from being written back by its own download.
    for (const NMAccountDeletedRecord &row : NMLegacyStore::deletedRecords({}, {}, &ok))
        listed.insert(row.recordName);
    if (!ok)
        return false;
    listedNames = QStringList(listed.cbegin(), listed.cend());

    // Caches the day rows found or created in this call. Example: for two records created on the
    // same day, the first finds or saves the day row and stores its id here, and the second reads
    // that id without a query. A value of 0 marks a day not yet met.
    QHash<QString, quint64> daysMet; // day key -> day row id
    for (const CKRecord &cloudRecord : records) {
        const QString name = cloudRecord.recordID().recordName();
        if (listed.contains(name))
            continue; // deleted here, waiting for its deletion in the cloud
        NMAccountRecord record;
        record.reversalFromRecord(cloudRecord);
        if (record.md5.isEmpty())
            continue;

        const std::vector<NMAccountRecord> existing =
            NMLegacyStore::records(QStringLiteral("WHERE md5 = ?"), {record.md5}, &ok);
        if (!ok)
            return false;
        // A row with the same md5 is taken as the same record, so the stored row is updated with
        // the downloaded values instead of being inserted twice. A failed update aborts the whole
        // write.
        if (!existing.empty()) {
            NMAccountRecord row = existing.front();
            if (!row.fixedICloudAccoundIDErrorWithNewSet(record.updateSet()))
                return false;
            continue;
        }

        // Records whose creation time yields no day key are skipped, because each new row is filed
        // under a day row.
        const QString dayStr = NMDayAccount::dayStrWithDate(record.createdTime);
        if (dayStr.isEmpty())
            continue;
        quint64 dayId = daysMet.value(dayStr);
        if (dayId == 0) {
            const std::vector<NMDayAccount> days = NMLegacyStore::days(QStringLiteral("WHERE day = ?"), {dayStr}, &ok);
            if (!ok)
                return false;
            if (!days.empty()) {
                dayId = days.front().dayAccountId;
            } else {
                NMDayAccount day;
                day.day = dayStr;
                day.date = record.createdTime;
                if (!NMLegacyStore::save(day))
                    return false;
                dayId = day.dayAccountId;
            }
            daysMet.insert(dayStr, dayId);
        }
        record.dayAccountId = dayId;
        if (!NMLegacyStore::save(record))
            return false;
    }
    return true;
}

} // namespace

QString NMICloudUtil::legacyRecordType() { return QStringLiteral("bg_nummobookCellModel"); }

CKRecordID NMICloudUtil::recordIDWithRecordName(const QString &recordName) { return CKRecordID(recordName); }

NMCloudError NMICloudUtil::noRecordsError()
{
    return NMCloudError(QString::fromLatin1(kNMCloudMessengerErrorDomain), 8,
                        Glossmer::sharedInstance().localizedStringForKey(QStringLiteral("NMCloudMessengerErrorUnknownItem")));
}

void NMICloudUtil::fetchLegacyRecordsWithProgressHandler(DownloadProgress progressHandler,
                                                         DownloadCompletion completionHandler, NMCloud &cloud)
{
    // cloud is captured by reference, so it must outlive both the download and the account lookup
    // that may come before it.
    auto download = [&cloud, progressHandler, completionHandler] {
        cloud.fetchAllRecordsWithRecordType(
            legacyRecordType(),
            [progressHandler](int count) {
                // Progress counts are moved to the main thread; the completion below is not moved.
                if (progressHandler)
                    onMain([progressHandler, count] { progressHandler(count); });
            },
            [completionHandler](const std::vector<CKRecord> &records, const NMCloudResult &error) {
                if (!completionHandler)
                    return;
                // An error wins over any records that came with it. An empty download without an
                // error becomes noRecordsError, so callers handle a single failure path.
                if (error)
                    completionHandler({}, error);
                else if (records.empty())
                    completionHandler({}, noRecordsError());
                else
                    completionHandler(records, std::nullopt);
            });
    };
    // When the account is already known the download starts at once; otherwise the account is
    // first looked up silently.
    if (!cloud.accountRecordID().isEmpty()) {
        download();
        return;
    }
    cloud.silentlyFetchUserRecordIDOnComplete(
        [download, completionHandler](const CKRecordID &recordID, const NMCloudResult &error) {
            if (recordID.isEmpty()) {
                // With no account, the call ends with the lookup's error, or with a not-found
                // error when the lookup gave none, and no download starts.
                if (completionHandler)
                    completionHandler({}, error ? error : NMCloudResult(NMCloud::userRecordIDNotFoundError()));
                return;
            }
            download();
        });
}

void NMICloudUtil::synchronizeDeletedRecordsToCloudWithRecords(const std::vector<CKRecordID> &recordIDs,
                                                               DeleteProgress progressHandler,
                                                               DeleteCompletion completionHandler,
                                                               BatchDeleted batchDeleted, NMCloud &cloud)
{
    // Shared by every batch callback, so progress reports the running sum. Example: batches
    // counting 400 and then 200 report 400, then 600.
    auto total = std::make_shared<double>(0);
    cloud.delelteRecords(
        recordIDs,
        [total, progressHandler, batchDeleted](const std::vector<CKRecordID> &deleted, double count) {
            *total += count;
            if (progressHandler)
                progressHandler(*total);
            if (deleted.empty())
                return;
            QStringList names;
            QVariantList arguments;
            names.reserve(qsizetype(deleted.size()));
            for (const CKRecordID &id : deleted) {
                names.append(id.recordName());
                arguments.append(id.recordName());
            }
            // The strike runs on the serial queue, which orders it with the other old-store work.
            // batchDeleted then hears of the names on the main thread.
            localQueue().async([names, arguments, batchDeleted] {
                // "where recordName = ? or recordName = ? ... recordName = ?"
                QString clause = QStringLiteral("where");
                // Example: with three names this builds "where recordName = ? or recordName = ? or
                // recordName = ?", which binds the three names in arguments.
                for (qsizetype i = 0; i < names.size(); ++i)
                    clause += i + 1 < names.size() ? QStringLiteral(" recordName = ? or") : QStringLiteral(" recordName = ?");
                if (!NMLegacyStore::removeRows(QString::fromLatin1(NMLegacyStore::kDeletedTable), clause, arguments))
                    qWarning("Old-format records: deleted names could not be struck off their list");
                if (batchDeleted)
                    runOnMainThread([batchDeleted, names] { batchDeleted(names); });
            });
        },
        [completionHandler](const NMCloudResult &error) {
            // After the strikes of every batch.
            localQueue().async([completionHandler, error] {
                // Because the completion is first queued on the serial queue, it runs behind every
                // strike that was queued before it.
                runOnMainThread([completionHandler, error] {
                    if (completionHandler)
                        completionHandler(error);
                });
            });
        });
}

void NMICloudUtil::synchronizeLocalRecordsFromCloudWithProgressHandler(SyncProgress progressHandler,
                                                                      SaveToLocal saveToLocalHandler,
                                                                      SyncCompletion completionHandler,
                                                                      NMCloud &cloud)
{
    auto complete = [completionHandler](const NMCloudResult &error) {
        if (completionHandler)
            completionHandler(error);
    };
    fetchLegacyRecordsWithProgressHandler(
        std::move(progressHandler),
        [saveToLocalHandler, complete](const std::vector<CKRecord> &records, const NMCloudResult &error) {
            // Code 8 is the empty-download error and is not a failure here. Any other error
            // returns before saveToLocalHandler runs.
            if (error && error->code != 8) {
                complete(error); // failed or cut short: the old store stays as it is
                return;
            }
            // Runs once a usable or empty download has arrived, before any row is written.
            if (saveToLocalHandler)
                saveToLocalHandler();
            if (records.empty()) {
                // The clouds of this app never held old-format records, so an empty download
                // says nothing about the synchronised rows: they all stay.
                complete(error ? error : NMCloudResult(noRecordsError()));
                return;
            }
            localQueue().async([records, complete] {
                NMCacheManager::sharedInstance().clean();
                // Rows the cloud lacks stay: its absence proves no deletion elsewhere (another
                // device's upgrade deletes the old records it converted). Only rows deleted here
                // and waiting for their deletion in the cloud go.
                QStringList listedNames;
                bool ok = writeDownloadedRecords(records, listedNames);
                // The waiting deletions are applied only after every downloaded record was
                // written. Any failure, in either the write or the deletion, turns the result into
                // the local write error.
                if (ok && !NMLegacyStore::deleteSynchronizedRecordsIn(listedNames))
                    ok = false;
                const NMCloudResult result = ok ? NMCloudResult() : NMCloudResult(localWriteError());
                if (!ok)
                    qWarning("Old-format records: the download could not be written to the old store");
                runOnMainThread([complete, result] { complete(result); });
            });
        },
        cloud);
}

void NMICloudUtil::getNeedDeletedRecordsWithCompletionHandler(
    std::function<void(std::vector<CKRecordID>)> completionHandler)
{
    // The waiting list is read on the serial queue, and the ids are handed over on the main
    // thread.
    localQueue().async([completionHandler = std::move(completionHandler)] {
        std::vector<CKRecordID> ids;
        for (const NMAccountDeletedRecord &row : NMLegacyStore::deletedRecords())
            ids.push_back(recordIDWithRecordName(row.recordName));
        runOnMainThread([completionHandler, ids = std::move(ids)] {
            if (completionHandler)
                completionHandler(ids);
        });
    });
}

// Removes the day rows that no old record points to. It runs on the calling thread, not on the
// serial queue, and returns what removeRows reports.
bool NMICloudUtil::cleanNoneRecordsDayAccount()
{
    return NMLegacyStore::removeRows(QString::fromLatin1(NMLegacyStore::kDayTable),
                                     QStringLiteral("WHERE NOT EXISTS (SELECT 1 FROM bg_nummobookCellModel r "
                                                    "WHERE r.dayAccountId = bg_nummobookModel.dayAccountId)"),
                                     {});
}

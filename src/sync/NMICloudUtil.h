#pragma once
// The old-format records between the old store (NMLegacyStore) and the cloud (NMCloud):
// downloading all of the user's records into the old store, listing the names still to be
// deleted in the cloud and deleting them there in batches while striking them off that list.
// Local work runs on a serial queue of its own; every callback runs on the main thread.

#include "NMCloud.h"

#include <QStringList>
#include <functional>
#include <vector>

class NMICloudUtil {
public:
    // Type of an old-format record in the default zone.
    static QString legacyRecordType(); // "bg_nummobookCellModel"
    // The cloud identity of an old-format record name (default zone).
    static nm::CKRecordID recordIDWithRecordName(const QString &recordName);

    using DownloadProgress = std::function<void(int)>; // records downloaded so far
    using DownloadCompletion = std::function<void(const std::vector<nm::CKRecord> &, const NMCloudResult &)>;
    // Every old-format record of the user (the user record ID is fetched first when not known).
    // A download that finds none answers with no record and the code-8 error of the messenger
    // domain ("NMCloudMessengerErrorUnknownItem"); a failed one with no record and its error.
    static void fetchLegacyRecordsWithProgressHandler(DownloadProgress progressHandler,
                                                      DownloadCompletion completionHandler,
                                                      NMCloud &cloud = NMCloud::sharedCloud());

    using DeleteProgress = std::function<void(double)>;               // deleted so far
    using BatchDeleted = std::function<void(const QStringList &)>;    // names the cloud confirmed
    using DeleteCompletion = std::function<void(const NMCloudResult &)>;
    // Deletes the records in batches of 400. After each batch: progressHandler with the running
    // total, and the names it deleted (none for a failed batch) leave the old store's deletion
    // list, after which batchDeleted gets them. The completion runs once, after the last batch
    // and after the last strike, with the first error.
    static void synchronizeDeletedRecordsToCloudWithRecords(const std::vector<nm::CKRecordID> &recordIDs,
                                                            DeleteProgress progressHandler,
                                                            DeleteCompletion completionHandler,
                                                            BatchDeleted batchDeleted = {},
                                                            NMCloud &cloud = NMCloud::sharedCloud());

    using SyncProgress = std::function<void(int)>; // records downloaded so far
    using SaveToLocal = std::function<void()>;     // the download is complete, writing begins
    using SyncCompletion = std::function<void(const NMCloudResult &)>;
    // Downloads every old-format record of the user into the old store: names listed for
    // deletion are left out, a known md5 updates its row, a new one gets the row of its day
    // (made when missing). Only after a whole, non-empty download that was written without
    // failure are the synchronised rows listed for deletion (and days left empty) deleted;
    // rows the cloud lacks stay. A failed download changes nothing; an empty one deletes
    // nothing and completes with the code-8 error; a failed local write completes with a
    // code-0 error and deletes nothing.
    static void synchronizeLocalRecordsFromCloudWithProgressHandler(SyncProgress progressHandler,
                                                                   SaveToLocal saveToLocalHandler,
                                                                   SyncCompletion completionHandler,
                                                                   NMCloud &cloud = NMCloud::sharedCloud());

    // The record IDs of the names in "bg_nummobookDeletedCellModel" (empty when none).
    static void getNeedDeletedRecordsWithCompletionHandler(
        std::function<void(std::vector<nm::CKRecordID>)> completionHandler);

    // Deletes every day row no record points to; waits. False when the statement failed.
    static bool cleanNoneRecordsDayAccount();

    // The code-8 error of a download that found nothing.
    static NMCloudError noRecordsError();
};

#pragma once
// The cloud side of the old-format records: downloading all of the user's records and deleting
// them by name in batches, through NMCloud. Every callback runs on the main thread. The legacy
// tables are not touched here: the caller writes what was downloaded and strikes deleted names
// off its list with the batch callback.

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
    // Deletes the records in batches of 400. After each batch: batchDeleted with the names it
    // deleted (none for a failed batch), then progressHandler with the running total. The
    // completion runs once, after the last batch, with the first error.
    static void synchronizeDeletedRecordsToCloudWithRecords(const std::vector<nm::CKRecordID> &recordIDs,
                                                            DeleteProgress progressHandler,
                                                            DeleteCompletion completionHandler,
                                                            BatchDeleted batchDeleted = {},
                                                            NMCloud &cloud = NMCloud::sharedCloud());

    // The code-8 error of a download that found nothing.
    static NMCloudError noRecordsError();
};

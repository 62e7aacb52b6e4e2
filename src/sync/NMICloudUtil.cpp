#include "NMICloudUtil.h"

#include "Glossmer.h"

#include <QCoreApplication>
#include <QThread>
#include <memory>

using namespace nm;

namespace {

// Runs block on the main thread: queued from another thread, inline on it.
void onMain(std::function<void()> block)
{
    auto *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread())
        block();
    else
        QMetaObject::invokeMethod(app, std::move(block), Qt::QueuedConnection);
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
    auto download = [&cloud, progressHandler, completionHandler] {
        cloud.fetchAllRecordsWithRecordType(
            legacyRecordType(),
            [progressHandler](int count) {
                if (progressHandler)
                    onMain([progressHandler, count] { progressHandler(count); });
            },
            [completionHandler](const std::vector<CKRecord> &records, const NMCloudResult &error) {
                if (!completionHandler)
                    return;
                if (error)
                    completionHandler({}, error);
                else if (records.empty())
                    completionHandler({}, noRecordsError());
                else
                    completionHandler(records, std::nullopt);
            });
    };
    if (!cloud.accountRecordID().isEmpty()) {
        download();
        return;
    }
    cloud.silentlyFetchUserRecordIDOnComplete(
        [download, completionHandler](const CKRecordID &recordID, const NMCloudResult &error) {
            if (recordID.isEmpty()) {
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
    auto total = std::make_shared<double>(0);
    cloud.delelteRecords(
        recordIDs,
        [total, progressHandler, batchDeleted](const std::vector<CKRecordID> &deleted, double count) {
            if (batchDeleted && !deleted.empty()) {
                QStringList names;
                names.reserve(qsizetype(deleted.size()));
                for (const CKRecordID &id : deleted)
                    names.append(id.recordName());
                batchDeleted(names);
            }
            *total += count;
            if (progressHandler)
                progressHandler(*total);
        },
        [completionHandler](const NMCloudResult &error) {
            if (completionHandler)
                completionHandler(error);
        });
}

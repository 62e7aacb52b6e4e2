/*
 * Keeps one mark record per converted identity in the private database and reads these marks back.
 * Both requests first make sure the wrapper knows the user record ID. mark then writes the marks
 * in batches of the wrapper's batch size, each batch starting only after the one before it
 * succeeded, and it stops at the first error. fetch downloads every mark with the wrapper's paged
 * download and keeps an identity only when the mark's record name is the prefix plus that
 * identity.
 */
#include "NMConvertedIdentities.h"

#include "CKModifyRecordsOperation.h"
#include "CKReference.h"
#include "NMCreamAsset.h"
#include "SerialQueue.h"

#include <memory>

using namespace nm;

namespace {

const QString kMarkUserField = QStringLiteral("user");
const QString kMarkIdentityField = QStringLiteral("md5");
const QString kMarkNamePrefix = QStringLiteral("NMUpgradedRecord.");

// Runs next once the user record ID is known; with an error when it cannot be fetched.
void withMarkUser(NMCloud &cloud, std::function<void(const NMCloudResult &)> next)
{
    // A known ID is used as is; otherwise it is fetched, and an empty ID that comes without an
    // error becomes the not-found error.
    if (!cloud.accountRecordID().isEmpty()) {
        // Runs next at once, on the caller's thread.
        next(std::nullopt);
        return;
    }
    cloud.silentlyFetchUserRecordIDOnComplete([next = std::move(next)](const CKRecordID &id, const NMCloudResult &error) {
        next(id.isEmpty() ? (error ? error : NMCloudResult(NMCloud::userRecordIDNotFoundError())) : NMCloudResult());
    });
}

// The state of one mark request, shared by its batches; next is the index of the first identity
// not yet sent.
struct MarkRun {
    std::shared_ptr<CKContainer> container;
    CKRecordID user;
    QStringList identities;
    qsizetype next = 0;
    NMConvertedIdentities::MarkCompletion completion;
};

void markBatch(const std::shared_ptr<MarkRun> &run)
{
    // All identities have been sent, or none were given; in either case the completion gets no
    // error.
    if (run->next >= run->identities.size()) {
        if (run->completion)
            run->completion(std::nullopt);
        return;
    }
    std::vector<CKRecord> records;
    // With 900 identities the batches cover 0–399, 400–799 and 800–899.
    const qsizetype end = std::min(run->identities.size(), run->next + NMCloud::kDeleteBatchSize);
    for (qsizetype i = run->next; i < end; ++i) {
        const QString &identity = run->identities.at(i);
        // The record name is the prefix plus the identity, so the same identity always maps to the
        // same record ID.
        CKRecord record(NMConvertedIdentities::recordType(), NMConvertedIdentities::recordIDForIdentity(identity));
        record.setObject(kMarkUserField, CKReference(run->user));
        record.setObject(kMarkIdentityField, identity);
        records.push_back(std::move(record));
    }
    // Advanced before the request, so the next call continues after this batch.
    run->next = end;
    auto op = std::make_shared<CKModifyRecordsOperation>(std::move(records), std::vector<CKRecordID>());
    op->modifyRecordsCompletionBlock = [run](const std::vector<CKRecord> &, const std::vector<CKRecordID> &,
                                             const CKResult &error) {
        const NMCloudResult converted =
            error ? NMCloudResult(NMCloud::simpleCloudMessengerErrorForError(*error)) : NMCloudResult();
        // The next batch is sent from the main thread; the first error ends the run and later
        // batches are never sent.
        runOnMainThread([run, converted] {
            if (!converted) {
                markBatch(run);
                return;
            }
            if (run->completion)
                run->completion(converted);
        });
    };
    run->container->privateDatabase().addOperation(op);
}

} // namespace

QString NMConvertedIdentities::recordType() { return QStringLiteral("NMUpgradedRecord"); }

CKRecordID NMConvertedIdentities::recordIDForIdentity(const QString &identity)
{
    return CKRecordID(kMarkNamePrefix + identity);
}

void NMConvertedIdentities::fetch(FetchCompletion completion, NMCloud &cloud)
{
    // cloud is captured by reference and must outlive the request.
    withMarkUser(cloud, [&cloud, completion = std::move(completion)](const NMCloudResult &error) {
        if (error) {
            if (completion)
                completion({}, error);
            return;
        }
        cloud.fetchAllRecordsWithRecordType(
            recordType(), nullptr, [completion](const std::vector<CKRecord> &records, const NMCloudResult &error) {
                QSet<QString> identities;
                for (const CKRecord &record : records) {
                    const QString identity = record.objectForKey(kMarkIdentityField).toString();
                    // A mark is skipped when its identity is not a safe record name or when its
                    // record name differs from the prefix plus the identity.
                    if (NMCreamAsset::isSafeRecordName(identity)
                        && record.recordID().recordName() == kMarkNamePrefix + identity)
                        identities.insert(identity);
                }
                if (completion)
                    completion(error ? QSet<QString>() : identities, error);
            });
    });
}

void NMConvertedIdentities::mark(const QStringList &identities, MarkCompletion completion, NMCloud &cloud)
{
    auto container = cloud.container();
    // Without a usable container, the completion runs on the main thread with the account error,
    // before any user check.
    if (!container) {
        runOnMainThread([completion] {
            if (completion)
                completion(NMCloud::accountUnavailableError());
        });
        return;
    }
    withMarkUser(cloud, [&cloud, container, identities, completion = std::move(completion)](const NMCloudResult &error) {
        if (error) {
            if (completion)
                completion(error);
            return;
        }
        auto run = std::make_shared<MarkRun>();
        run->container = container;
        // The user ID is read only after the check has passed.
        run->user = cloud.accountRecordID();
        run->identities = identities;
        run->completion = completion;
        markBatch(run);
    });
}

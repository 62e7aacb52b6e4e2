/*
 * Wraps a cloud container for account checks, user lookups, record queries and batched deletions.
 * Results go to the main thread through postToMain, except for the inline failure when no user
 * record ID is known. State lives in a mutex-guarded Impl behind a shared_ptr that callbacks
 * capture, so it outlives the wrapper. The record queries need accountRecordID, which comes from
 * silentlyFetchUserRecordIDOnComplete or setAccountRecordID. Only one full download runs at a
 * time: runPage follows cursors and gathers records, and finishDownload clears that state and
 * starts the next queued request.
 */
#include "NMCloud.h"

#include "CKModifyRecordsOperation.h"
#include "CKQueryOperation.h"
#include "CrashReporter.h"
#include "Glossmer.h"
#include "NMSyncState.h"

#include <QCoreApplication>
#include <deque>
#include <mutex>

using namespace nm;

namespace {

const QString kUserField = QStringLiteral("user");

// Runs block on the main thread after the current one returns (inline without application).
void postToMain(std::function<void()> block)
{
    if (auto *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, std::move(block), Qt::QueuedConnection);
    else
        block();
}

// A function-local static slot guarded by gSharedMutex; sharedCloud fills it lazily and
// resetShared empties it.
std::shared_ptr<NMCloud> &sharedSlot()
{
    static std::shared_ptr<NMCloud> shared;
    return shared;
}
std::mutex gSharedMutex;

} // namespace

struct NMCloud::Impl {
    struct Download {
        QString recordType;
        CKRecordID user;
        ProgressHandler progress;
        RecordsCompletion completion;
    };

    // Set by the constructor; when empty, every lookup uses the default container instead.
    std::shared_ptr<CKContainer> fixed;

    mutable std::mutex mutex;
    int accountStatus = int(CKAccountStatus::CouldNotDetermine);
    int permissionStatus = int(CKApplicationPermissionStatus::InitialState);
    CKRecordID accountRecordID;
    std::optional<CKUserIdentity> accountInfo;
    // queryCursor and records belong to the one running download; downloading stays true until the
    // queue drains, and pending is served first in, first out.
    std::optional<CKQueryCursor> queryCursor;
    std::vector<CKRecord> records;
    bool downloading = false;
    std::deque<Download> pending;

    std::shared_ptr<CKContainer> usableContainer() const
    {
        // A container with an empty identifier counts as unusable, and callers answer with
        // accountUnavailableError.
        auto c = fixed ? fixed : CKContainer::defaultContainer();
        if (!c || c->containerIdentifier().isEmpty())
            return nullptr;
        return c;
    }
};

namespace {

void runPage(const std::shared_ptr<NMCloud::Impl> &d, const std::weak_ptr<CKContainer> &weakContainer,
             const NMCloud::Impl::Download &download);

// Starts the next waiting download, if any, or marks the wrapper idle.
void finishDownload(const std::shared_ptr<NMCloud::Impl> &d)
{
    // The next download is taken out under the lock but started after it is released, because
    // runPage and its callbacks lock the same non-recursive mutex.
    std::optional<NMCloud::Impl::Download> next;
    {
        std::lock_guard lock(d->mutex);
        d->queryCursor.reset();
        d->records.clear();
        if (d->pending.empty()) {
            d->downloading = false;
        } else {
            next = std::move(d->pending.front());
            d->pending.pop_front();
        }
    }
    if (!next)
        return;
    auto container = d->usableContainer();
    // Without a container the queued request fails and the next one is tried, so each waiting
    // download fails in turn until the queue empties and downloading turns false.
    if (!container) {
        auto completion = next->completion;
        postToMain([completion] {
            if (completion)
                completion({}, NMCloud::accountUnavailableError());
        });
        finishDownload(d);
        return;
    }
    runPage(d, container, *next);
}

void runPage(const std::shared_ptr<NMCloud::Impl> &d, const std::weak_ptr<CKContainer> &weakContainer,
             const NMCloud::Impl::Download &download)
{
    // Only a weak reference crosses pages, so the query chain does not keep the container alive;
    // if it is gone, the download ends with the converted cancellation error.
    auto container = weakContainer.lock();
    if (!container) {
        const NMCloudError error = NMCloud::simpleCloudMessengerErrorForError(CKError(CKErrorOperationCancelled));
        auto completion = download.completion;
        postToMain([completion, error] {
            if (completion)
                completion({}, error);
        });
        finishDownload(d);
        return;
    }
    std::optional<CKQueryCursor> cursor;
    {
        std::lock_guard lock(d->mutex);
        // A stored cursor means this is a continuation page; without one, a fresh query asks for
        // records whose user field is the download's user.
        cursor = d->queryCursor;
    }
    auto op = cursor ? std::make_shared<CKQueryOperation>(*cursor)
                     : std::make_shared<CKQueryOperation>(CKQuery(download.recordType, kUserField, download.user));
    op->resultsLimit = CKQueryOperation::kMaximumResults;
    // Progress gets the running total across all pages, not the page's count, and it is called
    // directly on the operation's thread rather than posted.
    op->recordFetchedBlock = [d, progress = download.progress](const CKRecord &record) {
        int count = 0;
        {
            std::lock_guard lock(d->mutex);
            d->records.push_back(record);
            count = int(d->records.size());
        }
        if (progress)
            progress(count);
    };
    op->queryCompletionBlock = [d, weakContainer, download](const std::optional<CKQueryCursor> &next,
                                                           const CKResult &error) {
        // On an error the records gathered so far are dropped by finishDownload, and the
        // completion receives an empty list.
        if (error) {
            const NMCloudError converted = NMCloud::simpleCloudMessengerErrorForError(*error);
            auto completion = download.completion;
            postToMain([completion, converted] {
                if (completion)
                    completion({}, converted);
            });
            finishDownload(d);
            return;
        }
        if (next) {
            {
                std::lock_guard lock(d->mutex);
                // The cursor is stored before the next page starts, so fQueryCursor shows it and
                // the records keep accumulating in d->records.
                d->queryCursor = next;
            }
            runPage(d, weakContainer, download);
            return;
        }
        std::vector<CKRecord> records;
        {
            std::lock_guard lock(d->mutex);
            d->queryCursor.reset();
            // Swapping moves the gathered records out under the lock and leaves d->records empty
            // for the next download.
            records.swap(d->records);
        }
        auto completion = download.completion;
        postToMain([completion, records = std::move(records)] {
            if (completion)
                completion(records, std::nullopt);
        });
        finishDownload(d);
    };
    container->privateDatabase().addOperation(op);
}

} // namespace

NMCloud &NMCloud::sharedCloud()
{
    std::lock_guard lock(gSharedMutex);
    auto &slot = sharedSlot();
    if (!slot)
        slot = std::make_shared<NMCloud>();
    return *slot;
}

void NMCloud::resetShared()
{
    // old is declared before the lock, so it is destroyed after the lock is released; the previous
    // instance's destructor thus runs outside gSharedMutex.
    std::shared_ptr<NMCloud> old;
    std::lock_guard lock(gSharedMutex);
    old.swap(sharedSlot());
}

NMCloud::NMCloud(std::shared_ptr<CKContainer> container) : d(std::make_shared<Impl>())
{
    d->fixed = std::move(container);
}

NMCloud::~NMCloud() = default;

std::shared_ptr<CKContainer> NMCloud::container() const { return d->usableContainer(); }

void NMCloud::silentlyVerifyiCloudAccountStatusOnComplete(AccountCompletion completion)
{
    auto container = d->usableContainer();
    if (!container) {
        {
            std::lock_guard lock(d->mutex);
            // Both statuses are stored before the answer is posted, so the getters match what the
            // completion reports.
            d->accountStatus = int(CKAccountStatus::NoAccount);
            d->permissionStatus = int(CKApplicationPermissionStatus::CouldNotComplete);
        }
        postToMain([completion] {
            if (completion)
                completion(int(CKAccountStatus::NoAccount), int(CKApplicationPermissionStatus::CouldNotComplete),
                           accountUnavailableError());
        });
        return;
    }
    std::weak_ptr<CKContainer> weak = container;
    auto d = this->d;
    container->accountStatus([d, weak, completion](CKAccountStatus status, const CKResult &error) {
        const int accountStatus = int(status);
        const int couldNotComplete = int(CKApplicationPermissionStatus::CouldNotComplete);
        {
            std::lock_guard lock(d->mutex);
            // The account status is stored whatever the outcome; the permission status is stored
            // later, in answer, on every path.
            d->accountStatus = accountStatus;
        }
        auto answer = [d, completion, accountStatus](int permission, const NMCloudResult &result) {
            {
                std::lock_guard lock(d->mutex);
                d->permissionStatus = permission;
            }
            postToMain([completion, accountStatus, permission, result] {
                if (completion)
                    completion(accountStatus, permission, result);
            });
        };
        if (error) {
            answer(couldNotComplete, simpleCloudMessengerErrorForError(*error));
            return;
        }
        if (status != CKAccountStatus::Available) {
            answer(couldNotComplete, accountUnavailableError()); // not a cloud failure: not reported
            return;
        }
        auto container = weak.lock();
        if (!container) {
            answer(couldNotComplete, std::nullopt);
            return;
        }
        // This request's own error is ignored, and whatever permission it returns is stored and
        // reported without an error.
        container->statusForApplicationPermission([answer](CKApplicationPermissionStatus permission, const CKResult &) {
            answer(int(permission), std::nullopt);
        });
    });
}

void NMCloud::silentlyFetchUserRecordIDOnComplete(UserRecordIDCompletion completion)
{
    auto container = d->usableContainer();
    if (!container) {
        postToMain([completion] {
            if (completion)
                completion(CKRecordID(), accountUnavailableError());
        });
        return;
    }
    auto d = this->d;
    container->fetchUserRecordID([d, completion](const CKRecordID &recordID, const CKResult &error) {
        NMCloudResult converted;
        if (error) {
            converted = simpleCloudMessengerErrorForError(*error);
        } else {
            std::lock_guard lock(d->mutex);
            d->accountRecordID = recordID;
        }
        // On failure the completion gets an empty ID, and the stored accountRecordID keeps its
        // previous value.
        const CKRecordID id = error ? CKRecordID() : recordID;
        postToMain([completion, id, converted] {
            if (completion)
                completion(id, converted);
        });
    });
}

void NMCloud::silentlyFetchUserInfoOnComplete(UserInfoCompletion completion)
{
    auto d = this->d;
    silentlyFetchUserRecordIDOnComplete([d, completion](const CKRecordID &recordID, const NMCloudResult &error) {
        if (error) {
            if (completion)
                completion(CKRecordID(), std::nullopt, error);
            return;
        }
        int permission = 0;
        {
            std::lock_guard lock(d->mutex);
            // This is the permission recorded by the last
            // silentlyVerifyiCloudAccountStatusOnComplete. Before any check it is still
            // InitialState, so this path reports error code 2.
            permission = d->permissionStatus;
        }
        auto container = d->usableContainer();
        if (permission != int(CKApplicationPermissionStatus::Granted) || !container) {
            if (completion)
                completion(recordID, std::nullopt, NMCloudError(QString::fromLatin1(kNMCloudMessengerErrorDomain), 2));
            return;
        }
        container->discoverUserIdentity(
            recordID, [d, recordID, completion](const std::optional<CKUserIdentity> &identity, const CKResult &error) {
                NMCloudResult converted;
                if (error) {
                    converted = simpleCloudMessengerErrorForError(*error);
                } else if (identity) {
                    std::lock_guard lock(d->mutex);
                    d->accountInfo = identity;
                }
                postToMain([completion, recordID, identity, converted] {
                    if (completion)
                        completion(recordID, identity, converted);
                });
            });
    });
}

void NMCloud::fetchFirstRecordsWithRecordType(const QString &recordType, RecordsCompletion completion)
{
    auto container = d->usableContainer();
    if (!container) {
        postToMain([completion] {
            if (completion)
                completion({}, accountUnavailableError());
        });
        return;
    }
    const CKRecordID user = accountRecordID();
    if (user.isEmpty()) {
        // Unlike the other early failures, this completion runs inline on the caller's thread.
        if (completion)
            completion({}, userRecordIDNotFoundError());
        return;
    }
    auto gathered = std::make_shared<std::vector<CKRecord>>();
    auto op = std::make_shared<CKQueryOperation>(CKQuery(recordType, kUserField, user));
    // Only one record is asked for and the returned cursor is ignored. The completion receives
    // what was gathered even when an error is also reported.
    op->resultsLimit = 1;
    op->recordFetchedBlock = [gathered](const CKRecord &record) { gathered->push_back(record); };
    op->queryCompletionBlock = [gathered, completion](const std::optional<CKQueryCursor> &, const CKResult &error) {
        NMCloudResult converted;
        if (error)
            converted = simpleCloudMessengerErrorForError(*error);
        postToMain([gathered, completion, converted] {
            if (completion)
                completion(*gathered, converted);
        });
    };
    container->privateDatabase().addOperation(op);
}

void NMCloud::fetchAllRecordsWithRecordType(const QString &recordType, ProgressHandler progressHandler,
                                            RecordsCompletion completionHandler)
{
    auto container = d->usableContainer();
    if (!container) {
        postToMain([completionHandler] {
            if (completionHandler)
                completionHandler({}, accountUnavailableError());
        });
        return;
    }
    const CKRecordID user = accountRecordID();
    if (user.isEmpty()) {
        if (completionHandler)
            completionHandler({}, userRecordIDNotFoundError());
        return;
    }
    Impl::Download download{recordType, user, std::move(progressHandler), std::move(completionHandler)};
    {
        std::lock_guard lock(d->mutex);
        // While another download runs, the request is queued with today's user ID; finishDownload
        // looks up the container again when it starts the request.
        if (d->downloading) {
            d->pending.push_back(std::move(download));
            return;
        }
        d->downloading = true;
        d->queryCursor.reset();
        d->records.clear();
    }
    runPage(d, container, download);
}

void NMCloud::delelteRecords(const std::vector<CKRecordID> &recordIDs, DeleteProgressHandler progressHandler,
                             DeleteCompletion completionHandler)
{
    auto container = d->usableContainer();
    // An empty ID list completes with an empty result, which means success; a missing container
    // reports accountUnavailableError.
    if (!container || recordIDs.empty()) {
        const NMCloudResult result = container ? NMCloudResult() : NMCloudResult(accountUnavailableError());
        postToMain([completionHandler, result] {
            if (completionHandler)
                completionHandler(result);
        });
        return;
    }
    // Touched on the main thread only: the batches answer there one after another.
    auto firstError = std::make_shared<NMCloudResult>();
    const size_t count = recordIDs.size();
    std::vector<std::shared_ptr<CKOperation>> operations;
    // If the batch size were 400, then 1000 IDs would form [0,400), [400,800) and [800,1000), and
    // only the third batch would be marked last.
    for (size_t start = 0; start < count; start += kDeleteBatchSize) {
        const size_t end = std::min(count, start + size_t(kDeleteBatchSize));
        const bool last = end == count;
        auto op = std::make_shared<CKModifyRecordsOperation>(
            std::vector<CKRecord>(), std::vector<CKRecordID>(recordIDs.begin() + start, recordIDs.begin() + end));
        op->modifyRecordsCompletionBlock = [firstError, last, progressHandler, completionHandler](
                                               const std::vector<CKRecord> &, const std::vector<CKRecordID> &deleted,
                                               const CKResult &error) {
            NMCloudResult converted;
            if (error)
                converted = simpleCloudMessengerErrorForError(*error);
            postToMain([=] {
                // Only the first error is kept; errors from later batches are still shown to
                // progressHandler's caller only through the final result if they come first.
                if (converted && !*firstError)
                    *firstError = converted;
                if (progressHandler)
                    progressHandler(deleted, double(deleted.size()));
                // The final completion is tied to the last batch's answer. Each batch is made
                // dependent on the one before it, and firstError holds what the earlier batches
                // reported by then.
                if (last && completionHandler)
                    completionHandler(*firstError);
            });
        };
        if (!operations.empty())
            op->addDependency(operations.back());
        operations.push_back(op);
    }
    // Operations are enqueued only after the whole dependency chain is built.
    for (const auto &op : operations)
        container->privateDatabase().addOperation(op);
}

NMCloudError NMCloud::simpleCloudMessengerErrorForError(const nm::CKError &error)
{
    return simpleCloudMessengerErrorForError(NMCloudResult(NMCloudError::fromCKError(error)));
}

NMCloudError NMCloud::simpleCloudMessengerErrorForError(const NMCloudResult &error)
{
    int code = 0;
    QString text;
    // Only errors in the CloudKit domain are mapped to a code; any other domain keeps code 0 and
    // its own description.
    if (error && error->domain == QLatin1String(kCKErrorDomain))
        code = simpleCloudMessengerErrorCodeForCKErrorCode(error->code);
    if (code != 0) {
        text = simpleCloudMessengerErrorStringForErrorCode(code);
    } else if (error) {
        text = error->localizedDescription;
        // The description is cut at its first colon, e.g. "Network lost: retry" becomes "Network
        // lost".
        const qsizetype colon = text.indexOf(QLatin1Char(':'));
        if (colon >= 0)
            text.truncate(colon);
    }
    if (text.isEmpty())
        text = Glossmer::sharedInstance().localizedStringForKey(QStringLiteral("unknow error"));

    // Every non-empty error is sent to the crash reporter as a category-3 custom exception
    // carrying its code, domain and the final text.
    if (error) {
        CrashReporter::CustomException report;
        report.category = 3;
        report.name = QStringLiteral("nmicloud-simpleCloudMessengerErrorForError");
        report.reason = QStringLiteral("闪退");
        report.errorCode = error->code;
        report.errorDomain = error->domain;
        report.errorMessage = text;
        CrashReporter::reportException(report);
    }

    NMCloudError converted(QString::fromLatin1(kNMCloudMessengerErrorDomain), code, text);
    // The underlying error is the input, or a default-constructed error when there was none.
    converted.underlyingError = std::make_shared<const NMCloudError>(error ? *error : NMCloudError());
    return converted;
}

int NMCloud::simpleCloudMessengerErrorCodeForCKErrorCode(int code)
{
    // Codes not listed give 0, which makes the caller fall back to the error's own description.
    switch (code) {
    case CKErrorNetworkUnavailable:
    case CKErrorNetworkFailure: return 3;
    case CKErrorServiceUnavailable: return 4;
    case CKErrorRequestRateLimited: return 5;
    case CKErrorNotAuthenticated: return 1;
    case CKErrorPermissionFailure: return 2;
    case CKErrorUnknownItem: return 8;
    case CKErrorOperationCancelled: return 6;
    default: return 0;
    }
}

QString NMCloud::simpleCloudMessengerErrorStringForErrorCode(int code)
{
    QString key;
    switch (code) {
    // Code 1 shares the sync-state text of accountUnavailableError; code 5 has no case of its own
    // and gets the unexpected-error text.
    case 1: return NMSyncState::notRunningText();
    case 2: key = QStringLiteral("NMCloudMessengerErrorMissingDiscoveryPermissions"); break;
    case 3: key = QStringLiteral("NMCloudMessengerErrorNetwork"); break;
    case 4: key = QStringLiteral("NMCloudMessengerErrorServiceUnavailable"); break;
    case 6: key = QStringLiteral("NMCloudMessengerErrorCancelled"); break;
    case 8: key = QStringLiteral("NMCloudMessengerErrorUnknownItem"); break;
    default: key = QStringLiteral("NMCloudMessengerErrorUnexpected"); break;
    }
    return Glossmer::sharedInstance().localizedStringForKey(key);
}

NMCloudError NMCloud::accountUnavailableError()
{
    return NMCloudError(QString::fromLatin1(kNMCloudMessengerErrorDomain), 1,
                        NMSyncState::notRunningText());
}

NMCloudError NMCloud::userRecordIDNotFoundError()
{
    return NMCloudError(QString::fromLatin1(kNMCloudAccountErrorDomain), 1,
                        Glossmer::sharedInstance().localizedStringForKey(QStringLiteral("userid_not_found")));
}

int NMCloud::accountStatus() const
{
    std::lock_guard lock(d->mutex);
    return d->accountStatus;
}

int NMCloud::permissionStatus() const
{
    std::lock_guard lock(d->mutex);
    return d->permissionStatus;
}

CKRecordID NMCloud::accountRecordID() const
{
    std::lock_guard lock(d->mutex);
    return d->accountRecordID;
}

void NMCloud::setAccountRecordID(const CKRecordID &recordID)
{
    std::lock_guard lock(d->mutex);
    d->accountRecordID = recordID;
}

std::optional<CKUserIdentity> NMCloud::accountInfo() const
{
    std::lock_guard lock(d->mutex);
    return d->accountInfo;
}

std::optional<CKQueryCursor> NMCloud::fQueryCursor() const
{
    // fQueryCursor and fRecords return copies, taken under the lock, of the running download's
    // cursor and gathered records; both are empty when no download runs.
    std::lock_guard lock(d->mutex);
    return d->queryCursor;
}

std::vector<CKRecord> NMCloud::fRecords() const
{
    std::lock_guard lock(d->mutex);
    return d->records;
}

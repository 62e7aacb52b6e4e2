#pragma once
// The small cloud wrapper of the old record-by-record storage: the account check, the user's
// record ID, queries and deletions of old-format records in the default zone of the private
// database, and the conversion of cloud errors into app errors with a localised text (each one
// also goes to the crash reporter, without record contents).
//
// Every request is answered: completions run on the main thread, except the early answer
// without a known user record ID (on the caller's thread) and the per-record progress of a
// paged download (on the cloud layer's thread). With no usable container (none, or one
// without identifier) every request is answered with the code-1 account error.

#include "CKContainer.h"
#include "CKQuery.h"
#include "CKRecord.h"
#include "NMCloudError.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class NMCloud {
public:
    // (account status, permission status, error); statuses as CKAccountStatus and
    // CKApplicationPermissionStatus number them.
    using AccountCompletion = std::function<void(int, int, const NMCloudResult &)>;
    // (user record ID, empty on failure; error)
    using UserRecordIDCompletion = std::function<void(const nm::CKRecordID &, const NMCloudResult &)>;
    // (user record ID, identity when discovered, error)
    using UserInfoCompletion =
        std::function<void(const nm::CKRecordID &, const std::optional<nm::CKUserIdentity> &, const NMCloudResult &)>;
    using RecordsCompletion = std::function<void(const std::vector<nm::CKRecord> &, const NMCloudResult &)>;
    // The number of records gathered so far.
    using ProgressHandler = std::function<void(int)>;
    // (record IDs deleted by one batch, their number)
    using DeleteProgressHandler = std::function<void(const std::vector<nm::CKRecordID> &, double)>;
    using DeleteCompletion = std::function<void(const NMCloudResult &)>;

    static constexpr int kDeleteBatchSize = 400;

    // The app's wrapper, on the app's default container as it is at each request.
    static NMCloud &sharedCloud();
    // Drops the shared wrapper's state (tests).
    static void resetShared();

    // A wrapper on a given container (null: the app's default container at each request).
    explicit NMCloud(std::shared_ptr<nm::CKContainer> container = nullptr);
    ~NMCloud();
    NMCloud(const NMCloud &) = delete;
    NMCloud &operator=(const NMCloud &) = delete;

    void silentlyVerifyiCloudAccountStatusOnComplete(AccountCompletion completion);
    void silentlyFetchUserInfoOnComplete(UserInfoCompletion completion);
    void silentlyFetchUserRecordIDOnComplete(UserRecordIDCompletion completion);
    // At most one record of the type for the user.
    void fetchFirstRecordsWithRecordType(const QString &recordType, RecordsCompletion completion);
    // Every record of the type for the user, in pages; one download at a time (a request made
    // while one runs starts after it). A failed page drops the cursor and what was gathered:
    // the completion gets no record and the error, and the next download starts afresh.
    void fetchAllRecordsWithRecordType(const QString &recordType, ProgressHandler progressHandler,
                                       RecordsCompletion completionHandler);
    // Deletes in batches of 400 that run one after another (each depends on the one before);
    // the progress runs after every batch, the completion once, after the last, with the first
    // error. An empty list completes at once with no error.
    void delelteRecords(const std::vector<nm::CKRecordID> &recordIDs, DeleteProgressHandler progressHandler,
                        DeleteCompletion completionHandler);

    // Error conversion; each converted error is reported to the crash reporter.
    static NMCloudError simpleCloudMessengerErrorForError(const NMCloudResult &error);
    static NMCloudError simpleCloudMessengerErrorForError(const nm::CKError &error);
    static int simpleCloudMessengerErrorCodeForCKErrorCode(int code);
    static QString simpleCloudMessengerErrorStringForErrorCode(int code);
    // The code-1 error of a missing account, and the error of an unknown user record ID.
    static NMCloudError accountUnavailableError();
    static NMCloudError userRecordIDNotFoundError();

    // The container requests go to; null when it cannot be used (no identifier).
    std::shared_ptr<nm::CKContainer> container() const;

    int accountStatus() const;
    int permissionStatus() const;
    nm::CKRecordID accountRecordID() const; // empty until fetched
    void setAccountRecordID(const nm::CKRecordID &recordID);
    std::optional<nm::CKUserIdentity> accountInfo() const;
    // The download in progress: the cursor of its next page and the records gathered so far.
    std::optional<nm::CKQueryCursor> fQueryCursor() const;
    std::vector<nm::CKRecord> fRecords() const;

    struct Impl;

private:
    std::shared_ptr<Impl> d;
};

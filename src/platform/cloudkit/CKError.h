#pragma once
// An error of the cloud layer: a code of the cloud error table, a text, and for a partial
// failure the error of each item. Operations hand back std::optional<CKError>: none = success.

#include "CKRecordID.h"

#include <QString>
#include <optional>
#include <vector>

namespace nm {

inline constexpr const char *kCKErrorDomain = "CKErrorDomain";

enum CKErrorCode : int {
    CKErrorInternalError = 1,
    CKErrorPartialFailure = 2,
    CKErrorNetworkUnavailable = 3,
    CKErrorNetworkFailure = 4,
    CKErrorServiceUnavailable = 6,
    CKErrorRequestRateLimited = 7,
    CKErrorNotAuthenticated = 9,
    CKErrorPermissionFailure = 10,
    CKErrorUnknownItem = 11,
    CKErrorInvalidArguments = 12,
    CKErrorServerRecordChanged = 14,
    CKErrorAssetFileNotFound = 16,
    CKErrorIncompatibleVersion = 18,
    CKErrorOperationCancelled = 20,
    CKErrorChangeTokenExpired = 21,
    CKErrorBatchRequestFailed = 22,
    CKErrorZoneBusy = 23,
    CKErrorQuotaExceeded = 25,
    CKErrorZoneNotFound = 26,
    CKErrorLimitExceeded = 27,
    CKErrorUserDeletedZone = 28,
    // Not of the phone platform: the PostgreSQL server lacks the administrator's setup (no
    // Nummo schema, an older one, no such database, or this login is not one of its users).
    // The text names what to do; trying again does not help until the administrator acted.
    CKErrorServerSetupNeeded = 1000,
};

class CKError {
public:
    // The error of one item of a partial failure: a record, or a zone when the record is empty.
    struct Item {
        CKRecordZoneID zoneID;
        CKRecordID recordID;
        int code = 0;
    };

    CKError() = default;
    CKError(int code, const QString &description = {});

    int code() const { return code_; }
    QString domain() const { return domain_; }
    void setDomain(const QString &domain) { domain_ = domain; }
    // The text for people; a standard text of the code when none was given.
    QString localizedDescription() const;
    // Seconds the server asks to wait before trying again (busy, rate limited); 0 when none.
    double retryAfterSeconds() const { return retryAfter_; }
    void setRetryAfterSeconds(double seconds) { retryAfter_ = seconds; }

    const std::vector<Item> &partialErrors() const { return items_; }
    void addPartialError(const Item &item) { items_.push_back(item); }
    // The code of the item for recordID (0 when it has none).
    int codeForRecord(const CKRecordID &recordID) const;

    static QString standardDescription(int code);

private:
    int code_ = 0;
    QString domain_ = QString::fromLatin1(kCKErrorDomain);
    QString description_;
    double retryAfter_ = 0;
    std::vector<Item> items_;
};

using CKResult = std::optional<CKError>;

} // namespace nm

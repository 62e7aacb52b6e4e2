/*
 * Builds cloud-layer errors and gives each code a standard text for when no description was given.
 * Busy, rate-limited and unavailable errors get a default wait before the next try. A partial
 * failure's items are looked up by record.
 */
#include "CKError.h"

namespace nm {

CKError::CKError(int code, const QString &description) : code_(code), description_(description)
{
    // Codes 23, 7 and 6 start with a 10 s wait. Every other code starts at 0 until
    // setRetryAfterSeconds changes it.
    if (code == CKErrorZoneBusy || code == CKErrorRequestRateLimited || code == CKErrorServiceUnavailable)
        retryAfter_ = 10.0;
}

QString CKError::localizedDescription() const
{
    // An empty description falls back to the code's standard text, so CKError(11) reads "The item
    // does not exist.".
    return description_.isEmpty() ? standardDescription(code_) : description_;
}

int CKError::codeForRecord(const CKRecordID &recordID) const
{
    // Items are scanned in the order they were added, and the first one with an equal record wins,
    // so a duplicate record keeps its earlier code.
    for (const Item &item : items_)
        if (item.recordID == recordID)
            return item.code;
    return 0;
}

QString CKError::standardDescription(int code)
{
    // A code with no case here falls to the default, which prints the number: code 14 (server
    // record changed) reads "Cloud error 14.".
    switch (code) {
    case CKErrorInternalError: return QStringLiteral("Internal error of the cloud store.");
    case CKErrorPartialFailure: return QStringLiteral("Some items failed.");
    case CKErrorNetworkUnavailable: return QStringLiteral("The cloud cannot be reached.");
    case CKErrorNetworkFailure: return QStringLiteral("The connection to the cloud was lost.");
    case CKErrorServiceUnavailable: return QStringLiteral("The cloud service is unavailable.");
    case CKErrorRequestRateLimited: return QStringLiteral("Too many requests; try again later.");
    case CKErrorNotAuthenticated: return QStringLiteral("The cloud refused the login.");
    case CKErrorPermissionFailure: return QStringLiteral("The cloud did not allow this request.");
    case CKErrorUnknownItem: return QStringLiteral("The item does not exist.");
    case CKErrorInvalidArguments: return QStringLiteral("The request is not valid.");
    case CKErrorAssetFileNotFound: return QStringLiteral("An attached file is missing.");
    case CKErrorIncompatibleVersion: return QStringLiteral("The cloud store is of a newer version.");
    case CKErrorOperationCancelled: return QStringLiteral("The request was cancelled.");
    case CKErrorChangeTokenExpired: return QStringLiteral("The change token has expired.");
    case CKErrorBatchRequestFailed: return QStringLiteral("The batch was rejected.");
    case CKErrorZoneBusy: return QStringLiteral("The cloud store is busy.");
    case CKErrorQuotaExceeded: return QStringLiteral("The cloud store is full.");
    case CKErrorZoneNotFound: return QStringLiteral("The zone does not exist.");
    case CKErrorLimitExceeded: return QStringLiteral("The request is too large.");
    case CKErrorUserDeletedZone: return QStringLiteral("The zone was deleted.");
    case CKErrorServerSetupNeeded:
        return QStringLiteral("The cloud server is not set up for Nummo: its administrator must run "
                              "scripts/cloud-setup-postgres.");
    default: return QStringLiteral("Cloud error %1.").arg(code);
    }
}

} // namespace nm

#pragma once
// What a cloud failure means for the sync engine: a result class, a reason and a message, by
// the error's code alone (any domain). Also the one delayed retry every caller uses; it runs
// on the GUI thread through a scheduler that tests can replace.

#include "CKError.h"

#include <QString>
#include <QVariant>
#include <functional>

enum class NMICloudResultType : int { Success = 0, Retry = 1, Chunk = 2, Recoverable = 3, Fail = 4 };
enum class NMICloudErrorReason : int {
    ChangeTokenExpired = 0,
    Network = 1,
    QuotaExceeded = 2,
    PartialFailure = 3,
    ServerRecordChanged = 4,
    ShareRelated = 5,
    Unknown = 7,
};

class NMICloudErrorHandler {
public:
    using Result = std::function<void(NMICloudResultType, NMICloudErrorReason, const QString &)>;
    // (delay in milliseconds, block): runs block on the GUI thread after the delay.
    using Scheduler = std::function<void(int, std::function<void()>)>;

    static NMICloudErrorHandler &sharedInstance();

    // error: an invalid QVariant (no error), a QVariant holding an nm::CKError, or anything else
    // (not an error). result runs at once, on the calling thread.
    void resultTypeWithError(const QVariant &error, const Result &result) const;
    void resultTypeWithError(const nm::CKResult &error, const Result &result) const;
    QString returnErrorMessageForCode(int code) const;
    // Schedules block on the GUI thread after delay seconds; every call schedules one run.
    void retryOperationIfPossible(double delay, std::function<void()> block) const;

    void setScheduler(Scheduler scheduler);

private:
    NMICloudErrorHandler() = default;
    Scheduler scheduler_;
};

/*
 * Maps a cloud error to what the sync engine does next. resultTypeWithError unwraps the error,
 * takes its code and picks a result class and a reason from a fixed table, with the message from
 * returnErrorMessageForCode. The shared instance also schedules delayed retries, through an
 * injected scheduler or, by default, a single-shot timer started from the application's event
 * loop.
 */
#include "NMICloudErrorHandler.h"

#include "Glossmer.h"
#include "NMSyncState.h"

#include <QCoreApplication>
#include <QTimer>

NMICloudErrorHandler &NMICloudErrorHandler::sharedInstance()
{
    // A function-local static, made on first use; the private constructor leaves this as the only
    // instance.
    static NMICloudErrorHandler handler;
    return handler;
}

void NMICloudErrorHandler::resultTypeWithError(const nm::CKResult &error, const Result &result) const
{
    // No error becomes an invalid QVariant (success), and an error is wrapped, so both overloads
    // share one mapping.
    resultTypeWithError(error ? QVariant::fromValue(*error) : QVariant(), result);
}

void NMICloudErrorHandler::resultTypeWithError(const QVariant &error, const Result &result) const
{
    // With no callback there is nothing to report, so no work is done.
    if (!result)
        return;
    if (!error.isValid()) {
        result(NMICloudResultType::Success, NMICloudErrorReason::Unknown, QString());
        return;
    }
    // A valid value of any other type is reported as Fail with an unknown reason and an empty
    // message.
    if (error.metaType() != QMetaType::fromType<nm::CKError>()) {
        result(NMICloudResultType::Fail, NMICloudErrorReason::Unknown, QString());
        return;
    }
    const int code = error.value<nm::CKError>().code();
    const QString message = returnErrorMessageForCode(code);
    // Codes are grouped. For example, 6, 7 and 23 give Retry with the Network reason, 27 gives
    // Chunk and 25 gives Fail with QuotaExceeded. Any code not listed, such as 1, gives Fail with
    // an unknown reason but keeps its message.
    switch (code) {
    case 2: result(NMICloudResultType::Recoverable, NMICloudErrorReason::PartialFailure, message); return;
    case 3:
    case 4: result(NMICloudResultType::Recoverable, NMICloudErrorReason::Network, message); return;
    case 6:
    case 7:
    case 23: result(NMICloudResultType::Retry, NMICloudErrorReason::Network, message); return;
    case 14: result(NMICloudResultType::Recoverable, NMICloudErrorReason::ServerRecordChanged, message); return;
    case 21: result(NMICloudResultType::Recoverable, NMICloudErrorReason::ChangeTokenExpired, message); return;
    case 25: result(NMICloudResultType::Fail, NMICloudErrorReason::QuotaExceeded, message); return;
    case 27: result(NMICloudResultType::Chunk, NMICloudErrorReason::Unknown, message); return;
    case 29:
    case 30:
    case 31:
    case 33: result(NMICloudResultType::Fail, NMICloudErrorReason::ShareRelated, message); return;
    default: result(NMICloudResultType::Fail, NMICloudErrorReason::Unknown, message); return;
    }
}

QString NMICloudErrorHandler::returnErrorMessageForCode(int code) const
{
    // Codes 3 and 4 share the localized network message and 9 uses the sync state's text; the
    // others are fixed English strings. Unknown codes, including 13, get "Unhandled Error.".
    switch (code) {
    case 1: return QStringLiteral("Internal Error: a nonrecoverable error was encountered by CloudKit.");
    case 2: return QStringLiteral("Partial Failure: some items failed, but the operation succeeded overall.");
    case 3:
    case 4: return Glossmer::sharedInstance().localizedStringForKey(QStringLiteral("NMCloudMessengerErrorNetwork"));
    case 5: return QStringLiteral("Bad Container: the specified container is unknown or unauthorized.");
    case 6: return QStringLiteral("Service Unavailable: Please try again.");
    case 7: return QStringLiteral("Request Rate Limited: transfers to and from the server are being rate limited at this time.");
    case 8: return QStringLiteral("Missing Entitlement: the app is missing a required entitlement.");
    case 9: return NMSyncState::notRunningText();
    case 10:
        return QStringLiteral("Permission Failure: to use this app, you must enable iCloud syncing. Go to device Settings, "
                              "sign in to iCloud, then in the app settings, be sure the iCloud feature is enabled.");
    case 11: return QStringLiteral("Unknown Item:  the specified record does not exist.");
    case 12: return QStringLiteral("Invalid Arguments: the specified request contains bad information.");
    case 14: return QStringLiteral("Server Record Changed: the record was rejected because the version on the server is different.");
    case 15: return QStringLiteral("Server Rejected Request");
    case 16: return QStringLiteral("Asset File Not Found: the specified asset file is not found.");
    case 17: return QStringLiteral("Asset File Modified: the content of the specified asset file was modified while being saved.");
    case 18: return QStringLiteral("Incompatible Version: your app version is older than the oldest version allowed.");
    case 19: return QStringLiteral("Constraint Violation: the server rejected the request because of a conflict with a unique field.");
    case 20: return QStringLiteral("Operation Cancelled: the operation was explicitly canceled.");
    case 21: return QStringLiteral("Change Token Expired: the previous server change token is too old.");
    case 22: return QStringLiteral("Batch Request Failed: the entire batch was rejected.");
    case 23: return QStringLiteral("Zone Busy: the server is too busy to handle the zone operation.");
    case 24: return QStringLiteral("Bad Database: the operation could not be completed on the given database.");
    case 25: return QStringLiteral("Quota Exceeded: saving would exceed your current iCloud storage quota.");
    case 26: return QStringLiteral("Zone Not Found: the specified record zone does not exist on the server.");
    case 27: return QStringLiteral("Limit Exceeded: the request to the server is too large.");
    case 28: return QStringLiteral("User Deleted Zone: the user has deleted this zone from the settings UI.");
    case 29:
        return QStringLiteral("Too Many Participants: a share cannot be saved because too many participants are attached to the share.");
    case 30:
        return QStringLiteral("Already Shared: a record or share cannot be saved because doing so would cause the same hierarchy "
                              "of records to exist in multiple shares.");
    case 31: return QStringLiteral("Reference Violation: the target of a record's parent or share reference was not found.");
    case 32: return QStringLiteral("Managed Account Restricted: the request was rejected due to a managed-account restriction.");
    case 33: return QStringLiteral("Participant May Need Verification: you are not a member of the share.");
    case 34: return QStringLiteral("Server Response Lost");
    default: return QStringLiteral("Unhandled Error.");
    }
}

// An empty scheduler brings back the default timer path.
void NMICloudErrorHandler::setScheduler(Scheduler scheduler) { scheduler_ = std::move(scheduler); }

void NMICloudErrorHandler::retryOperationIfPossible(double delay, std::function<void()> block) const
{
    // Seconds become whole milliseconds, truncated: 1.5 gives 1500 and 0.0004 gives 0.
    const int ms = int(delay * 1000.0);
    // An injected scheduler takes priority and gets the block as is.
    if (scheduler_) {
        scheduler_(ms, std::move(block));
        return;
    }
    QObject *app = QCoreApplication::instance();
    // Without an application object there is no event loop, so the block is dropped.
    if (!app)
        return;
    // The timer is started from a queued call on the application object, so it is made on the GUI
    // thread even when a worker calls. The delay counts from when that queued call runs.
    QMetaObject::invokeMethod(
        app,
        [ms, block = std::move(block)] {
            QTimer::singleShot(ms, QCoreApplication::instance(), [block] {
                if (block)
                    block();
            });
        },
        Qt::QueuedConnection);
}

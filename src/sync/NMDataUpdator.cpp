/*
 * Drives the one-time upgrade from the old store. The silent check after a sync pass decides
 * whether to show the prompt, and the prompt's "sync" button opens the upgrade screen, which then
 * calls the step methods in order. Each step chains cloud calls through completion lambdas and
 * answers on the main thread. Book reads and row deletions run on the
 * "com.nummo.legacy.conversion" shared queue and hop back with runOnMainThread. The listing of
 * converted identities is tracked by a flag saved in user defaults and a counter of runs under
 * way, so a failed listing can be retried later without two runs overlapping.
 */
#include "NMDataUpdator.h"

#include "ColorExtensions.h"
#include "Glossmer.h"
#include "NMAlertController.h"
#include "NMCacheManager.h"
#include "NMCategoryHelper.h"
#include "NMCloud.h"
#include "NMConvertedIdentities.h"
#include "NMICloudUpToDateController.h"
#include "NMICloudUtil.h"
#include "NMUserDefaults.h"
#include "SharedQueues.h"
#include "ViewControllerExtensions.h"

#include <QApplication>
#include <QPointer>
#include <memory>

namespace nm {

namespace {
// A function-local static keeps one prompt pointer per process; the QPointer turns null once the
// popup object is destroyed.
QPointer<PopupController> &shownPrompt()
{
    static QPointer<PopupController> prompt;
    return prompt;
}

bool promptShowing()
{
    const QPointer<PopupController> &prompt = shownPrompt();
    // A prompt that is dismissing or dismissed counts as gone, so a new prompt may be shown while
    // the old one animates out.
    return prompt && prompt->state() != PopupController::State::Dismissing
           && prompt->state() != PopupController::State::Dismissed;
}

// Listings of converted identities under way (main thread only).
int gMarkingRuns = 0;

// The error handed on when the book's converted identities could not be read: the messenger domain
// with code 0 and that code's simple message.
NMCloudError bookUnreadableError()
{
    return NMCloudError(QString::fromLatin1(kNMCloudMessengerErrorDomain), 0, NMCloud::simpleCloudMessengerErrorStringForErrorCode(0));
}

// The identities remembered as converted into this book, read off the GUI thread; the answer
// comes on the main thread (read false when the book cannot be read).
void readConvertedIdentities(std::function<void(const QSet<QString> &identities, bool read)> then)
{
    // The completion is moved into the worker lambda and copied into the main-thread lambda, so it
    // is called on the main thread and not on the worker.
    sharedQueue(QStringLiteral("com.nummo.legacy.conversion")).async([then = std::move(then)] {
        // The set is on the heap and shared with the main-thread lambda, so it lives until that
        // lambda has handed it to then.
        auto converted = std::make_shared<QSet<QString>>();
        const bool read = NMLegacyConversion::convertedIdentities(converted.get());
        runOnMainThread([then, converted, read] { then(*converted, read); });
    });
}

void setMarksOwed(bool owed)
{
    // Kept in user defaults, so a listing that is owed survives a restart of the app.
    NMUserDefaults::nm_saveObject(owed, QString::fromLatin1(NMDataUpdator::kMarksOwedKey));
}
} // namespace

void NMDataUpdator::slientCheckHasOldDataInICloud()
{
    // The owed listing is tried before the done and declined checks, because a finished conversion
    // may still owe its listing.
    markConvertedIdentitiesIfOwed();
    if (isAlreadyUpToDate() || isAlreadyCancelled())
        return;
    // Old rows here are offered when they can be converted now: with no cloud at all, or with
    // one that answers (it must say what other devices converted first).
    if (isLocalHasOldDate()) {
        // The flags are read again inside offer because the account check answers later, and the
        // user may have upgraded or declined in between.
        auto offer = [] {
            if (!isAlreadyUpToDate() && !isAlreadyCancelled() && isLocalHasOldDate())
                presentICloudUpdatorIfNeeded();
        };
        detectICloudAccountStateWithCompletion([offer](const NMCloudResult &error) {
            // With an account error, the prompt is offered only when there is no account at all.
            // Any other error offers nothing, because the cloud could not say what other devices
            // converted.
            if (error) {
                if (isCloudOff())
                    offer();
                return;
            }
            // A usable account still needs the user record ID. An empty ID means nothing is
            // offered, and the error from this call is not looked at.
            NMCloud::sharedCloud().silentlyFetchUserRecordIDOnComplete(
                [offer](const CKRecordID &user, const NMCloudResult &) {
                    if (!user.isEmpty())
                        offer();
                });
        });
        return;
    }
    // With no old rows here, the prompt is shown only when the cloud holds an old-format record of
    // the user.
    checkOldDataInCloudWithCompletion([](bool found, const NMCloudResult &) {
        if (found)
            presentICloudUpdatorIfNeeded();
    });
}

void NMDataUpdator::checkOldDataInCloudWithCompletion(std::function<void(bool, const NMCloudResult &)> completion)
{
    // A null completion is replaced by a no-op, so the chain below can call it without checks.
    if (!completion)
        completion = [](bool, const NMCloudResult &) {};
    // The shared_ptr lets the three nested lambdas share one function object instead of copying it
    // at each level.
    auto done = std::make_shared<std::function<void(bool, const NMCloudResult &)>>(std::move(completion));
    detectICloudAccountStateWithCompletion([done](const NMCloudResult &error) {
        if (error) {
            (*done)(false, error);
            return;
        }
        NMCloud::sharedCloud().silentlyFetchUserInfoOnComplete(
            [done](const CKRecordID &, const std::optional<CKUserIdentity> &, const NMCloudResult &error) {
                if (error) {
                    (*done)(false, error);
                    return;
                }
                // found is true when any record came back. The error is passed on only when none
                // came back, so an answer that has records counts as found with no error.
                NMCloud::sharedCloud().fetchFirstRecordsWithRecordType(
                    NMICloudUtil::legacyRecordType(),
                    [done](const std::vector<CKRecord> &records, const NMCloudResult &error) {
                        (*done)(!records.empty(), records.empty() ? error : NMCloudResult());
                    });
            });
    });
}

void NMDataUpdator::presentICloudUpdatorIfNeeded()
{
    // Nothing is shown while a prompt is up or while the upgrade screen is the current one, so
    // repeated sync passes do not stack prompts.
    if (promptShowing() || qobject_cast<NMICloudUpToDateController *>(currentViewController()))
        return;
    ViewController *from = currentViewController();
    if (!from)
        return;
    // The returned popup is remembered so that promptShowing and promptController can find it.
    shownPrompt() = NMAlertController::showAlert(
        NMLocalizedString(QStringLiteral("icloud_db_update_check_title")),
        NMLocalizedString(QStringLiteral("icloud_db_update_check_message")),
        {NMLocalizedString(QStringLiteral("sync")), NMLocalizedString(QStringLiteral("cancel"))}, from,
        [](int index) {
            // Any index other than 0 (the "sync" button) declines for good through cancelUpdate.
            if (index != 0) {
                cancelUpdate();
                return;
            }
            // The screen opens once the closing prompt is gone.
            PopupController *prompt = shownPrompt();
            // If the prompt is already gone or fully dismissed, its didDismiss signal will not
            // come, so the screen starts at once.
            if (!prompt || prompt->state() == PopupController::State::Dismissed) {
                NMICloudUpToDateController::startWithCompletioin([] {});
                return;
            }
            // The single-shot connection starts the screen once, after the prompt has closed; qApp
            // is the context object, so the connection is not tied to the prompt's lifetime.
            QObject::connect(prompt, &PopupController::didDismiss, qApp,
                             [] { NMICloudUpToDateController::startWithCompletioin([] {}); },
                             Qt::SingleShotConnection);
        });
}

PopupController *NMDataUpdator::promptController() { return promptShowing() ? shownPrompt().data() : nullptr; }

// These five methods forward unchanged to NMLegacyConversion.
bool NMDataUpdator::isAlreadyUpToDate() { return NMLegacyConversion::isAlreadyUpToDate(); }
bool NMDataUpdator::isAlreadyCancelled() { return NMLegacyConversion::isAlreadyCancelled(); }
bool NMDataUpdator::isLocalHasOldDate() { return NMLegacyConversion::isLocalHasOldDate(); }
void NMDataUpdator::completionUpdate() { NMLegacyConversion::completionUpdate(); }
void NMDataUpdator::cancelUpdate() { NMLegacyConversion::cancelUpdate(); }

void NMDataUpdator::detectICloudAccountStateWithCompletion(std::function<void(const NMCloudResult &)> completion)
{
    // Only the error is passed on and the two status integers are dropped. A null completion is
    // allowed.
    NMCloud::sharedCloud().silentlyVerifyiCloudAccountStatusOnComplete(
        [completion = std::move(completion)](int, int, const NMCloudResult &error) {
            if (completion)
                completion(error);
        });
}

void NMDataUpdator::fetchUserOldDataFromICloudWithCompletion(std::function<void(const NMCloudResult &)> completion)
{
    // The user info is fetched first and its error ends the step. Otherwise the old-format records
    // are downloaded with no progress handlers, and the result goes straight to completion.
    NMCloud::sharedCloud().silentlyFetchUserInfoOnComplete(
        [completion = std::move(completion)](const CKRecordID &, const std::optional<CKUserIdentity> &,
                                              const NMCloudResult &error) {
            if (error) {
                if (completion)
                    completion(error);
                return;
            }
            NMICloudUtil::synchronizeLocalRecordsFromCloudWithProgressHandler(nullptr, nullptr, completion);
        });
}

bool NMDataUpdator::downloadSucceeded(const NMCloudResult &result)
{
    // Success is no error, or code 8 in the messenger domain, which the header describes as an
    // empty cloud. Any other error is a failed download.
    return !result || (result->domain == QLatin1String(kNMCloudMessengerErrorDomain) && result->code == 8);
}

bool NMDataUpdator::isCloudOff()
{
    // This asks the cloud nothing: it reads the status kept from the most recent account check.
    return NMCloud::sharedCloud().accountStatus() == int(CKAccountStatus::NoAccount);
}

void NMDataUpdator::fetchConvertedElsewhereWithCompletion(
    std::function<void(const QSet<QString> &, const NMCloudResult &)> completion)
{
    NMConvertedIdentities::fetch(std::move(completion));
}

void NMDataUpdator::convertOldDateUpdateToNewWithCompletion(
    std::function<void(const NMLegacyConversionResult &)> completion, QSet<QString> convertedElsewhere)
{
    // The cache is emptied and the category list is built before the conversion starts on its
    // worker.
    NMCacheManager::sharedInstance().clean();
    NMCategoryHelper::userCategoryListForCosting();
    // Owed before the first commit, so that a conversion cut short is listed too.
    setMarksOwed(true);
    NMLegacyConversion::Options options;
    // Title colours come from the tag colour lookup. The identities other devices converted go
    // into the options, so the conversion leaves them out.
    options.colorForTitle = [](const QString &title) { return nm_colorStringWithTagKey(title); };
    options.convertedElsewhere = std::move(convertedElsewhere);
    NMLegacyConversion::convertAsync(std::move(options), std::move(completion));
}

bool NMDataUpdator::areMarksOwed()
{
    return NMUserDefaults::nm_objectForKey(QString::fromLatin1(kMarksOwedKey)).toBool();
}

void NMDataUpdator::markConvertedIdentitiesWithCompletion(std::function<void(const NMCloudResult &)> completion)
{
    // The counter goes up before any async call, so markConvertedIdentitiesIfOwed sees it above
    // zero and starts no second run.
    ++gMarkingRuns;
    // finish is the only way out. It lowers the counter, sets the owed flag again on any error so
    // a later silent check retries, and then calls the caller's completion, which may be null.
    auto finish = [completion = std::move(completion)](const NMCloudResult &error) {
        --gMarkingRuns;
        if (error)
            setMarksOwed(true);
        if (completion)
            completion(error);
    };
    NMConvertedIdentities::fetch([finish](const QSet<QString> &listed, const NMCloudResult &error) {
        if (error) {
            finish(error);
            return;
        }
        // Only identities this book converted that the cloud does not list yet are sent. For
        // example, converted {a, b, c} and listed {b} give missing {a, c}, so a rerun after a
        // partial failure resends only the gap.
        readConvertedIdentities([finish, listed](const QSet<QString> &converted, bool read) {
            if (!read) {
                finish(bookUnreadableError());
                return;
            }
            QStringList missing;
            for (const QString &identity : converted)
                if (!listed.contains(identity))
                    missing << identity;
            // Sorting gives the batches a fixed order from run to run.
            missing.sort();
            NMConvertedIdentities::mark(missing, [finish](const NMCloudResult &error) {
                // The flag is cleared only when every batch succeeded; on an error, finish sets it
                // again.
                if (!error)
                    setMarksOwed(false);
                finish(error);
            });
        });
    });
}

void NMDataUpdator::convertedAndListedAmong(const QSet<QString> &names,
                                           std::function<void(const QSet<QString> &, const NMCloudResult &)> completion)
{
    // The book is read first, so the cloud is asked nothing when none of names was converted here.
    readConvertedIdentities([names, completion](const QSet<QString> &converted, bool read) {
        if (!read) {
            completion({}, bookUnreadableError());
            return;
        }
        // For example, names {a, x} and converted {a, b} give here {a}. If the cloud then lists
        // {a, c}, the answer is {a}.
        const QSet<QString> here = converted & names;
        if (here.isEmpty()) {
            completion({}, std::nullopt);
            return;
        }
        NMConvertedIdentities::fetch([here, completion](const QSet<QString> &listed, const NMCloudResult &error) {
            // On an error the set is empty, so the caller never acts on a partial answer.
            completion(error ? QSet<QString>() : here & listed, error);
        });
    });
}

void NMDataUpdator::markConvertedIdentitiesIfOwed()
{
    // Returns at once when nothing is owed or a listing is running. Both are checked again after
    // the account check, because either may change while it runs.
    if (!areMarksOwed() || gMarkingRuns > 0)
        return;
    detectICloudAccountStateWithCompletion([](const NMCloudResult &error) {
        if (!error && areMarksOwed() && gMarkingRuns == 0)
            markConvertedIdentitiesWithCompletion(nullptr);
    });
}

void NMDataUpdator::deleteOldDateAndSyncToICloudWithCompletion(
    const NMLegacyConversionResult &conversion, bool withCloud,
    std::function<void(bool rowsDeleted, const NMCloudResult &cloudError)> completion)
{
    // The rows and their photo files go off the GUI thread.
    sharedQueue(QStringLiteral("com.nummo.legacy.conversion")).async([conversion, withCloud, completion] {
        // deleteConvertedRows is called only after a conversion that succeeded; otherwise deleted
        // is false and nothing is touched.
        const bool deleted = conversion.succeeded && NMLegacyConversion::deleteConvertedRows(conversion);
        runOnMainThread([deleted, withCloud, completion] {
            // Without deleted rows, or without the cloud, the cloud is left alone and no cloud
            // error is reported.
            if (!deleted || !withCloud) {
                if (completion)
                    completion(deleted, std::nullopt);
                return;
            }
            // The cloud names listed when the rows were deleted are fetched. An empty list means
            // there is nothing to delete in the cloud, which counts as success.
            NMICloudUtil::getNeedDeletedRecordsWithCompletionHandler([completion](std::vector<CKRecordID> recordIDs) {
                if (recordIDs.empty()) {
                    if (completion)
                        completion(true, std::nullopt);
                    return;
                }
                // rowsDeleted stays true even when the cloud deletion fails; that failure comes
                // only as cloudError.
                NMICloudUtil::synchronizeDeletedRecordsToCloudWithRecords(
                    recordIDs, nullptr, [completion](const NMCloudResult &error) {
                        if (completion)
                            completion(true, error);
                    });
            });
        });
    });
}

} // namespace nm

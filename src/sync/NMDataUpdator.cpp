#include "NMDataUpdator.h"

#include "ColorExtensions.h"
#include "Glossmer.h"
#include "NMAlertController.h"
#include "NMCacheManager.h"
#include "NMCategoryHelper.h"
#include "NMCloud.h"
#include "NMICloudUpToDateController.h"
#include "NMICloudUtil.h"
#include "ViewControllerExtensions.h"

#include <QApplication>
#include <QPointer>
#include <memory>

namespace nm {

namespace {
QPointer<PopupController> &shownPrompt()
{
    static QPointer<PopupController> prompt;
    return prompt;
}

bool promptShowing()
{
    const QPointer<PopupController> &prompt = shownPrompt();
    return prompt && prompt->state() != PopupController::State::Dismissing
           && prompt->state() != PopupController::State::Dismissed;
}
} // namespace

void NMDataUpdator::slientCheckHasOldDataInICloud()
{
    if (isAlreadyUpToDate() || isAlreadyCancelled())
        return;
    // Old rows here are offered without asking the cloud: they need no account to convert.
    if (isLocalHasOldDate()) {
        presentICloudUpdatorIfNeeded();
        return;
    }
    checkOldDataInCloudWithCompletion([](bool found, const NMCloudResult &) {
        if (found)
            presentICloudUpdatorIfNeeded();
    });
}

void NMDataUpdator::checkOldDataInCloudWithCompletion(std::function<void(bool, const NMCloudResult &)> completion)
{
    if (!completion)
        completion = [](bool, const NMCloudResult &) {};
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
    if (promptShowing() || qobject_cast<NMICloudUpToDateController *>(currentViewController()))
        return;
    ViewController *from = currentViewController();
    if (!from)
        return;
    shownPrompt() = NMAlertController::showAlert(
        NMLocalizedString(QStringLiteral("icloud_db_update_check_title")),
        NMLocalizedString(QStringLiteral("icloud_db_update_check_message")),
        {NMLocalizedString(QStringLiteral("sync")), NMLocalizedString(QStringLiteral("cancel"))}, from,
        [](int index) {
            if (index != 0) {
                cancelUpdate();
                return;
            }
            // The screen opens once the closing prompt is gone.
            PopupController *prompt = shownPrompt();
            if (!prompt || prompt->state() == PopupController::State::Dismissed) {
                NMICloudUpToDateController::startWithCompletioin([] {});
                return;
            }
            QObject::connect(prompt, &PopupController::didDismiss, qApp,
                             [] { NMICloudUpToDateController::startWithCompletioin([] {}); },
                             Qt::SingleShotConnection);
        });
}

PopupController *NMDataUpdator::promptController() { return promptShowing() ? shownPrompt().data() : nullptr; }

bool NMDataUpdator::isAlreadyUpToDate() { return NMLegacyConversion::isAlreadyUpToDate(); }
bool NMDataUpdator::isAlreadyCancelled() { return NMLegacyConversion::isAlreadyCancelled(); }
bool NMDataUpdator::isLocalHasOldDate() { return NMLegacyConversion::isLocalHasOldDate(); }
void NMDataUpdator::completionUpdate() { NMLegacyConversion::completionUpdate(); }
void NMDataUpdator::cancelUpdate() { NMLegacyConversion::cancelUpdate(); }

void NMDataUpdator::detectICloudAccountStateWithCompletion(std::function<void(const NMCloudResult &)> completion)
{
    NMCloud::sharedCloud().silentlyVerifyiCloudAccountStatusOnComplete(
        [completion = std::move(completion)](int, int, const NMCloudResult &error) {
            if (completion)
                completion(error);
        });
}

void NMDataUpdator::fetchUserOldDataFromICloudWithCompletion(std::function<void(const NMCloudResult &)> completion)
{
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
    return !result || (result->domain == QLatin1String(kNMCloudMessengerErrorDomain) && result->code == 8);
}

void NMDataUpdator::convertOldDateUpdateToNewWithCompletion(
    std::function<void(const NMLegacyConversionResult &)> completion)
{
    NMCacheManager::sharedInstance().clean();
    NMCategoryHelper::userCategoryListForCosting();
    NMLegacyConversion::Options options;
    options.colorForTitle = [](const QString &title) { return nm_colorStringWithTagKey(title); };
    NMLegacyConversion::convertAsync(std::move(options), std::move(completion));
}

void NMDataUpdator::deleteOldDateAndSyncToICloudWithCompletion(
    const NMLegacyConversionResult &conversion, bool withCloud,
    std::function<void(bool rowsDeleted, const NMCloudResult &cloudError)> completion)
{
    const bool deleted = conversion.succeeded && NMLegacyConversion::deleteConvertedRows(conversion);
    if (!deleted || !withCloud) {
        if (completion)
            completion(deleted, std::nullopt);
        return;
    }
    NMICloudUtil::getNeedDeletedRecordsWithCompletionHandler(
        [completion = std::move(completion)](std::vector<CKRecordID> recordIDs) {
            if (recordIDs.empty()) {
                if (completion)
                    completion(true, std::nullopt);
                return;
            }
            NMICloudUtil::synchronizeDeletedRecordsToCloudWithRecords(
                recordIDs, nullptr, [completion](const NMCloudResult &error) {
                    if (completion)
                        completion(true, error);
                });
        });
}

} // namespace nm

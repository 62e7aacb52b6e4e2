#pragma once
// The one-time upgrade of books kept by earlier versions: the offer (a silent check after each
// sync pass and a prompt) and the steps the upgrade screen runs one after another: the account
// check, the download of old-format records into the old store, the conversion into the book
// and the deletion of the old data here and in the cloud. Everything is called and answers on
// the main thread; the conversion runs on a worker while the window stays live.
//
// The upgrade counts as done only when the download (an empty cloud counts), the conversion
// and the deletion of the old rows all succeeded; the screen then calls completionUpdate().

#include "NMCloudError.h"
#include "NMLegacyConversion.h"

#include <functional>

namespace nm {

class PopupController;

class NMDataUpdator {
public:
    // After a sync pass: unless done or declined, shows the prompt when old rows exist here,
    // or when the account works and the cloud holds an old-format record of the user.
    static void slientCheckHasOldDataInICloud();
    // The prompt: "sync" opens the upgrade screen, "cancel" declines for good. Nothing when
    // the screen the user sees is an upgrade screen or the prompt already shows.
    static void presentICloudUpdatorIfNeeded();
    // The prompt while it is on screen; null otherwise.
    static PopupController *promptController();

    static bool isAlreadyUpToDate();
    static bool isAlreadyCancelled();
    static bool isLocalHasOldDate();
    static void completionUpdate(); // done
    static void cancelUpdate();     // declined

    // Whether the cloud holds an old-format record of the user (the account checked first):
    // found, else the error that stopped the look (none when the cloud holds none).
    static void checkOldDataInCloudWithCompletion(std::function<void(bool found, const NMCloudResult &error)> completion);

    // Step 1: the account state; no error when the account can be used.
    static void detectICloudAccountStateWithCompletion(std::function<void(const NMCloudResult &)> completion);
    // Step 2: every old-format record of the user into the old store. An empty cloud answers
    // with the code-8 error, which downloadSucceeded() counts as success.
    static void fetchUserOldDataFromICloudWithCompletion(std::function<void(const NMCloudResult &)> completion);
    static bool downloadSucceeded(const NMCloudResult &result);
    // Step 3: the cache emptied and the built-in categories made, then the conversion on a
    // worker; the completion gets its result.
    static void convertOldDateUpdateToNewWithCompletion(std::function<void(const NMLegacyConversionResult &)> completion);
    // Step 4: after a conversion that succeeded, its old rows are deleted (synchronised ones
    // listed for the cloud); with withCloud the listed names are then deleted in the cloud.
    // rowsDeleted is false (and nothing was deleted) when the conversion failed or the write
    // did; a failed cloud deletion leaves its names listed for a later run.
    static void deleteOldDateAndSyncToICloudWithCompletion(
        const NMLegacyConversionResult &conversion, bool withCloud,
        std::function<void(bool rowsDeleted, const NMCloudResult &cloudError)> completion);
};

} // namespace nm

#pragma once
// The one-time upgrade of books kept by earlier versions: the offer (a silent check after each
// sync pass and a prompt) and the steps the upgrade screen runs one after another: the account
// check, the download of old-format records into the old store, the conversion into the book
// and the deletion of the old data here and in the cloud. Everything is called and answers on
// the main thread; the conversion runs on a worker while the window stays live.
//
// The upgrade counts as done only when the download (an empty cloud counts), the conversion
// and the deletion of the old rows all succeeded; the screen then calls completionUpdate().
//
// Where a cloud exists nothing is converted before the cloud has said which identities other
// devices converted (NMConvertedIdentities), and after the conversion this book's converted
// identities are listed there; until that listing succeeded it is owed, and the silent check
// after a sync pass pays it (also after a conversion made with sync off). A book converted with
// sync off sends nothing another device converted and the cloud has deleted since
// (convertedAndListedAmong, asked by the sync before it lists a zone whole).

#include "NMCloudError.h"
#include "NMLegacyConversion.h"

#include <QSet>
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
    // Whether the last account check found no cloud at all (sync off): the old data are then
    // converted here alone. Any other account error stops the upgrade before it converts.
    static bool isCloudOff();
    // Step 2b, with a usable cloud: the identities other devices converted. With an error the
    // cloud cannot say, and nothing may be converted.
    static void fetchConvertedElsewhereWithCompletion(
        std::function<void(const QSet<QString> &identities, const NMCloudResult &error)> completion);
    // Step 3: the cache emptied and the built-in categories made, then the conversion on a
    // worker (none of convertedElsewhere converted); the completion gets its result. The
    // listing of converted identities is owed from here on.
    static void convertOldDateUpdateToNewWithCompletion(std::function<void(const NMLegacyConversionResult &)> completion,
                                                        QSet<QString> convertedElsewhere = {});
    // Step 3b: every identity this book remembers as converted that the cloud does not list is
    // listed there; success ends what is owed. The completion gets the error, if any.
    static void markConvertedIdentitiesWithCompletion(std::function<void(const NMCloudResult &)> completion);
    // After a sync pass: the listing when it is owed and the cloud answers.
    static void markConvertedIdentitiesIfOwed();
    // Of names waiting to go out, those this book converted from its old store that the cloud
    // lists as converted by some device: one of them the cloud deleted was deleted on another
    // device, and sending it would bring it back. Empty, without asking the cloud, when none of
    // names was converted here. Answers on the main thread; with an error the cloud or the book
    // could not say.
    static void convertedAndListedAmong(const QSet<QString> &names,
                                        std::function<void(const QSet<QString> &identities, const NMCloudResult &error)> completion);
    static constexpr const char *kMarksOwedKey = "nm_upgradeMarksOwed";
    static bool areMarksOwed();
    // Step 4: after a conversion that succeeded, its old rows and their photo files are deleted
    // off the GUI thread (synchronised rows listed for the cloud); with withCloud the listed
    // names are then deleted in the cloud.
    // rowsDeleted is false (and nothing was deleted) when the conversion failed or the write
    // did; a failed cloud deletion leaves its names listed for a later run.
    static void deleteOldDateAndSyncToICloudWithCompletion(
        const NMLegacyConversionResult &conversion, bool withCloud,
        std::function<void(bool rowsDeleted, const NMCloudResult &cloudError)> completion);
};

} // namespace nm

/*
 * Handles the photo library's permission step and the alert shown when the pictures folder cannot
 * be reached. requestAuthorization sends an authorised status straight to the handler. Any other
 * settled status goes to the handler and then to the alert. An undetermined status asks the
 * library first, and its answer is brought back to the main thread before taking the same path.
 * showNoAuthorizedAlert waits in 0.05 s steps while the target screen is moving or hidden, and
 * gives up waiting after kMaxWaits steps. The alert's "setting" button calls openPicturesFolder,
 * which uses the settable urlOpener or falls back to QDesktopServices.
 */
#include "NMPhotoTools.h"

#include "AnimationManager.h"
#include "ColorExtensions.h"
#include "DeviceProfile.h"
#include "Glossmer.h"
#include "Label.h"
#include "NMAlertCell.h"
#include "NMAlertController.h"
#include "NMToast.h"
#include "PopupController.h"
#include "PopupExtensions.h"
#include "FolderPhotoLibrary.h"
#include "PhotoLibrary.h"
#include "PhotoTypes.h"
#include "SerialQueue.h"
#include "ThemeManager.h"
#include "ViewControllerExtensions.h"
#include "WindowHost.h"

#include <QDesktopServices>
#include <QMetaObject>
#include <QPointer>

using namespace nm;

namespace {
// A function-local static, so setUrlOpener and openPicturesFolder share one opener; it stays empty
// until a caller sets one.
NMPhotoTools::UrlOpener &urlOpener()
{
    static NMPhotoTools::UrlOpener opener;
    return opener;
}
// Checks, 0.05 s apart, for the screen to be in place before the alert shows anyway.
constexpr int kMaxWaits = 40;
} // namespace

QString NMPhotoTools::failureText(bool wasInCloud, const QVariantMap &info)
{
    // Either source marks a download: with wasInCloud false but the info flag true, the text is
    // still "pp_download_failed".
    const bool download = wasInCloud || info.value(QLatin1String(kPhotoImageResultIsInCloudKey)).toBool();
    return NMLocalizedString(download ? QStringLiteral("pp_download_failed") : QStringLiteral("pp_photo_unreadable"));
}

void NMPhotoTools::requestAuthorization(ViewController *controller, std::function<void(int status)> handler,
                                        std::function<void()> alertClosed)
{
    // Held as a QPointer so a screen deleted before the asynchronous answer arrives becomes null,
    // and showNoAuthorizedAlert then falls back to the current controller.
    QPointer<ViewController> target(controller);
    auto answer = [target, handler, alertClosed](int status) {
        if (handler)
            handler(status);
        if (status != int(PhotoAuthorizationStatus::Authorized))
            showNoAuthorizedAlert(target, alertClosed);
    };
    const int status = int(PhotoLibrary::shared()->authorizationStatus());
    // A settled status is answered synchronously; an authorised one reaches only the handler and
    // never the alert.
    if (status != int(PhotoAuthorizationStatus::NotDetermined)) {
        if (status == int(PhotoAuthorizationStatus::Authorized)) {
            if (handler)
                handler(status);
            return;
        }
        answer(status);
        return;
    }
    // The library answers on another thread.
    PhotoLibrary::shared()->requestAuthorization([answer](PhotoAuthorizationStatus status) {
        // The handler always runs before the alert is considered.
        runOnMainThread([answer, status] { answer(int(status)); });
    });
}

void NMPhotoTools::setUrlOpener(UrlOpener opener)
{
    urlOpener() = std::move(opener);
}

bool NMPhotoTools::openPicturesFolder()
{
    // The library's own folder when it has one.
    const auto folder = std::dynamic_pointer_cast<FolderPhotoLibrary>(PhotoLibrary::shared());
    // The cast is null when the shared library is not folder-based; the default root path is used
    // then.
    const QUrl url = QUrl::fromLocalFile(folder ? folder->rootPath() : FolderPhotoLibrary::defaultRootPath());
    const bool opened = urlOpener() ? urlOpener()(url) : QDesktopServices::openUrl(url);
    if (!opened)
        NMToast::toastErrorInfo(NMLocalizedString(QStringLiteral("pp_unable_access_album")));
    return opened;
}

PopupController *NMPhotoTools::showNoAuthorizedAlert(ViewController *controller, std::function<void()> closed)
{
    if (!controller)
        controller = currentViewController();
    // closed still runs, so a caller waiting for the alert to go is not left hanging.
    if (!controller) {
        if (closed)
            closed();
        return nullptr;
    }
    // A screen being presented (the picker asks while it loads) would cover the card: it
    // shows once the screen is in place.
    WindowHost *host = controller->windowHost();
    // One static counter for all calls, reset once an alert shows: 40 waits of 0.05 s cap the
    // delay at about 2 s, after which the alert shows even mid-transition.
    static int waits = 0;
    if (host && (host->isTransitioning() || !controller->view()->isVisible()) && waits < kMaxWaits) {
        ++waits;
        QPointer<ViewController> target(controller);
        // The retry goes ahead only if the screen still exists.
        AnimationManager::shared().after(controller, 0.05, [target, closed] {
            if (target)
                showNoAuthorizedAlert(target, closed);
        });
        return nullptr;
    }
    waits = 0;
    PopupController *popup = NMAlertController::showAlert(NMLocalizedString(QStringLiteral("pp_unable_access_album")),
                                        NMLocalizedString(QStringLiteral("pp_setting_privacy")),
                                        {NMLocalizedString(QStringLiteral("cancel")), NMLocalizedString(QStringLiteral("setting"))},
                                        controller, [](int index) {
                                            // Index 1 is the second button, "setting"; "cancel"
                                            // (0) only closes.
                                            if (index == 1)
                                                openPicturesFolder();
                                        });
    // closed is tied to didDismiss with the popup as context, so the connection goes with the
    // popup; if showAlert returned null, closed runs at once.
    if (closed) {
        if (popup)
            QObject::connect(popup, &PopupController::didDismiss, popup, closed);
        else
            closed();
    }
    return popup;
}

/*
 * Carries a photo request from the options popup to the camera or the album picker, and then back
 * to the caller's callback. presentOptionsInViewController shows two items, and the index chosen
 * picks the source for presentPicker once the popup has gone. presentPicker stores the screen and
 * callback in target_ and callBackBlock_ and marks the shared loader as presented. The camera
 * answers through handlers that forward to the imagePickerController methods, and the album picker
 * answers through the loader's completion block into albumDidPickPhoto. An album photo without a
 * preview picture is read afterwards and tracked in pending_ by serial and owner screen, and
 * takePending lets only the first of success, failure or the owner's destruction act on it.
 */
#include "NMPhotoPickerManager.h"

#include "Camera.h"
#include "ColorExtensions.h"
#include "DeviceProfile.h"
#include "Glossmer.h"
#include "NMAlertController.h"
#include "NMPhotoManager.h"
#include "NMPhotoOptions.h"
#include "NMPhotoPickerNavController.h"
#include "NMPhotoTools.h"
#include "NMToast.h"
#include "PhotoTypes.h"
#include "PopupController.h"
#include "PopupExtensions.h"

#include <QApplication>

using namespace nm;

namespace {
constexpr double kOptionsHeight = 138;
}

NMPhotoPickerManager &NMPhotoPickerManager::shareInstance()
{
    // Lives with the application object: no static owns it past the event loop.
    static QPointer<NMPhotoPickerManager> shared;
    // Once qApp has deleted the instance the guarded pointer reads null, so a later call builds a
    // fresh one rather than returning a dangling reference.
    if (!shared)
        shared = new NMPhotoPickerManager(qApp);
    return *shared;
}

NMPhotoPickerManager::NMPhotoPickerManager(QObject *parent) : QObject(parent) {}

PopupController *NMPhotoPickerManager::presentOptionsInViewController(ViewController *controller, const QImage &,
                                                                      CallBack callBack)
{
    // A null controller gets no popup, and the caller receives nullptr.
    if (!controller)
        return nullptr;
    auto *alert = new NMAlertController(QString());
    // Guarded because the screen may go away between showing the popup and the user's choice.
    QPointer<ViewController> target(controller);
    alert->setupWithItems({NMLocalizedString(QStringLiteral("take_a_photo")),
                           NMLocalizedString(QStringLiteral("choose_a_photo"))},
                          [this, target, callBack](PopupController *popup, int index) {
                              // Index 0 ("take_a_photo") maps to Camera; any other index maps to
                              // Album.
                              if (!popup)
                                  return;
                              QPointer<NMPhotoPickerManager> self(this);
                              // The picker comes once the popup has gone.
                              popup->dismissWithCompletion([self, target, callBack, index] {
                                  // Both the manager and the screen must still exist when the
                                  // dismissal finishes, or nothing is presented.
                                  if (self && target)
                                      self->presentPicker(index == 0 ? Camera : Album, target, callBack);
                              });
                          });
    PopupController *popup = nm_popupController(controller, alert, kOptionsHeight);
    alert->setPopupController(popup);
    QPointer<PopupController> weakPopup(popup);
    // The cancel handler holds only a weak pointer, so it does nothing if the popup is already
    // gone.
    alert->setCancelHandler([weakPopup] {
        if (weakPopup)
            weakPopup->dismiss();
    });
    return popup;
}

void NMPhotoPickerManager::presentPicker(int source, ViewController *target, CallBack callBack)
{
    // Stored before either road is taken; the answer methods read these later, so a second call
    // replaces the first showing's screen and callback.
    target_ = target;
    callBackBlock_ = std::move(callBack);
    NMPhotoManager &loader = NMPhotoManager::sharedManager();
    // Set before the source is checked; each road that does not present anything clears it again.
    loader.setIsPresented(true);
    // The album road needs a target; Album with a null target falls through, fails the camera test
    // as well and ends in the "camera_isnot_available" toast.
    if (source == Album && target) {
        QPointer<NMPhotoPickerManager> self(this);
        // Replaces any earlier completion block on the shared loader, so only this manager's
        // latest showing receives album picks.
        loader.setGetPhotoCompletedBlock([self](const PhotoModel::Ptr &model) {
            if (self)
                self->albumDidPickPhoto(model);
        });
        // The picker gets no manager; its screens use the shared loader.
        auto *picker = new NMPhotoPickerNavController(nullptr);
        target->presentViewController(picker, true);
        return;
    }
    const std::shared_ptr<nm::Camera> camera = nm::Camera::shared();
    // The camera road needs a target, a shared camera object and a camera that reports itself
    // available.
    if (source == Camera && target && camera && camera->isAvailable()) {
        QPointer<NMPhotoPickerManager> self(this);
        nm::Camera::Handlers handlers;
        handlers.didFinishPicking = [self](const QVariantMap &info) {
            if (self)
                self->imagePickerControllerDidFinishPickingMediaWithInfo(info);
        };
        handlers.didCancel = [self] {
            if (self)
                self->imagePickerControllerDidCancel();
        };
        handlers.didFail = [self](const QString &) {
            if (self)
                self->imagePickerControllerDidFail();
        };
        camera->present(target->view()->window(), std::move(handlers));
        return;
    }
    // Reached for an unknown source, a null target, or a camera that is missing or unavailable.
    NMToast::toastErrorInfo(NMLocalizedString(QStringLiteral("camera_isnot_available")));
    loader.setIsPresented(false);
}

void NMPhotoPickerManager::imagePickerControllerDidFinishPickingMediaWithInfo(const QVariantMap &info)
{
    // The camera's own map goes on as it is; it replaces a photo still being read.
    NMPhotoManager::sharedManager().setIsPresented(false);
    // A camera photo supersedes any album read still pending for the same screen; the callback
    // gets the flag false.
    dropPendingOf(target_);
    if (callBackBlock_)
        callBackBlock_(info, false);
}

void NMPhotoPickerManager::imagePickerControllerDidCancel()
{
    // Cancelling only clears the presented flag; the callback is not called.
    NMPhotoManager::sharedManager().setIsPresented(false);
}

void NMPhotoPickerManager::imagePickerControllerDidFail()
{
    // A failed camera shows the same toast as an unavailable one.
    NMToast::toastErrorInfo(NMLocalizedString(QStringLiteral("camera_isnot_available")));
    NMPhotoManager::sharedManager().setIsPresented(false);
}

QSize NMPhotoPickerManager::screenImageSize(const PhotoModel::Ptr &model) const
{
    // The asset's pixel size is used only for its aspect ratio; the screen size and scale
    // determine the result.
    const QSizeF aspect(model->asset().pixelWidth, model->asset().pixelHeight);
    // Uses the target view's scale when that view is loaded, and otherwise the application's
    // scale.
    const qreal ratio = target_ && target_->isViewLoaded() ? target_->view()->devicePixelRatioF() : qApp->devicePixelRatio();
    return PhotoModel::screenImageSize(aspect, DeviceProfile::current().windowSize(), ratio);
}

void NMPhotoPickerManager::dropPendingOf(const ViewController *owner)
{
    // With a null owner nothing is dropped, including entries whose owner has already been
    // destroyed.
    if (!owner)
        return;
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (it->owner == owner) {
            // The request is cancelled before its entry is erased, so the cancel callback finds
            // the serial gone and stays silent.
            PhotoModel::cancelRequest(it->requestID);
            it = pending_.erase(it);
        } else {
            ++it;
        }
    }
}

bool NMPhotoPickerManager::takePending(quint64 serial)
{
    // Removes the first entry with this serial; success, failure and the owner's destruction each
    // call this, and only the first caller gets true.
    for (auto it = pending_.begin(); it != pending_.end(); ++it) {
        if (it->serial == serial) {
            pending_.erase(it);
            return true;
        }
    }
    return false;
}

void NMPhotoPickerManager::albumDidPickPhoto(const PhotoModel::Ptr &model)
{
    // Cleared before the null check, so even an empty pick ends the presented state.
    NMPhotoManager::sharedManager().setIsPresented(false);
    if (!model)
        return;
    // The pick belongs to the screen the picker was shown on, with that showing's callback;
    // it replaces what that screen was still waiting for.
    const CallBack callBack = callBackBlock_;
    // Both are copied now, so a later presentPicker with another screen or callback cannot receive
    // this photo.
    ViewController *owner = target_;
    dropPendingOf(owner);
    // A preview that already holds its picture is handed on at once, and nothing is added to
    // pending_.
    if (!model->previewPhoto().isNull()) {
        if (callBack)
            callBack({{kNMPhotoOriginalImageKey, model->previewPhoto()}}, false);
        return;
    }
    // Confirmed before the preview had its picture: the same screen-sized picture, read scaled,
    // announced first so that the screen can show it is coming.
    if (callBack)
        callBack({{kNMPhotoPendingKey, true}}, false);
    // Serials start at 1 and are never reused, so a late callback cannot claim a newer read.
    const quint64 serial = nextSerial_++;
    QPointer<NMPhotoPickerManager> self(this);
    // Read once at pick time and passed to failureText for the toast.
    const bool wasInCloud = model->isICloud();
    auto failed = [self, serial, callBack, wasInCloud](const QVariantMap &info) {
        // Does nothing when the manager is gone or another path has already claimed the serial.
        if (!self || !self->takePending(serial))
            return;
        NMToast::toastErrorInfo(NMPhotoTools::failureText(wasInCloud, info));
        if (callBack)
            callBack({}, false);
    };
    const PhotoImageRequestID requestID = model->requestPreviewImage(
        screenImageSize(model), nullptr, nullptr,
        [self, serial, callBack, failed](const QImage &image, const PhotoModel::Ptr &, const QVariantMap &info) {
            // A request that yields nothing tells the user.
            if (image.isNull()) {
                // Failure goes through failed, which makes its own claim on the serial.
                failed(info);
                return;
            }
            if (!self || !self->takePending(serial))
                return;
            if (callBack)
                callBack({{kNMPhotoOriginalImageKey, image}}, false);
        },
        [failed](const QVariantMap &info, const PhotoModel::Ptr &) {
            // Reads cancelled by dropPendingOf or by the owner's destruction report the cancelled
            // key and stay silent; any other failure toasts.
            if (!info.value(QString::fromLatin1(kPhotoImageCancelledKey)).toBool())
                failed(info);
        });
    // The entry holds the owner as a guarded pointer, together with the request ID that
    // dropPendingOf and the destroyed handler cancel.
    pending_.append({serial, owner, requestID});
    if (owner)
        connect(owner, &QObject::destroyed, this, [this, serial] {
            // The request is matched by serial and cancelled before takePending forgets it.
            for (const PendingPhoto &p : std::as_const(pending_))
                if (p.serial == serial)
                    PhotoModel::cancelRequest(p.requestID);
            takePending(serial);
        });
}

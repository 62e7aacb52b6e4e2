#pragma once
// The one way a record gets its photo: the options popup ("take_a_photo", "choose_a_photo"),
// then the camera or the album picker. Either road calls the callback with a map holding the
// image under "UIImagePickerControllerOriginalImage" and the flag NO; cancelling calls nothing.
// The album road gives the screen-sized picture the preview showed (or the editor made), never
// the full-size photo. A source that is not available shows "camera_isnot_available". Main
// thread only.
//
// A photo confirmed before the preview had its picture is read afterwards: its callback first
// gets a map with kNMPhotoPendingKey, then the picture (or, when it cannot be read, a map
// without one, after the error toast). That read belongs to the screen the picker was shown
// on and to the callback of that showing: the screen picking again, or going away, drops it,
// and it is never handed to a later showing's callback.

#include "PhotoModel.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <functional>

namespace nm {
class PopupController;
class ViewController;
}

class NMPhotoPickerManager : public QObject {
    Q_OBJECT
public:
    using CallBack = std::function<void(const QVariantMap &info, bool flag)>;
    enum Source { Camera = 0, Album = 1 };

    static NMPhotoPickerManager &shareInstance();

    // The options popup over controller; currentImage is not used.
    nm::PopupController *presentOptionsInViewController(nm::ViewController *controller, const QImage &currentImage,
                                                        CallBack callBack);
    // Presents the camera (0) or the album picker (1) on target.
    void presentPicker(int source, nm::ViewController *target, CallBack callBack);

    // The camera's answers.
    void imagePickerControllerDidFinishPickingMediaWithInfo(const QVariantMap &info);
    void imagePickerControllerDidCancel();
    void imagePickerControllerDidFail();
    // The album picker's confirmed photo.
    void albumDidPickPhoto(const nm::PhotoModel::Ptr &model);

    // Photos still being read, for tests.
    int pendingCount() const { return int(pending_.size()); }

    CallBack callBackBlock() const { return callBackBlock_; }
    void setCallBackBlock(CallBack callBack) { callBackBlock_ = std::move(callBack); }
    nm::ViewController *target() const { return target_; }

private:
    explicit NMPhotoPickerManager(QObject *parent = nullptr);
    // The size the preview asks a photo at, on the target's screen.
    QSize screenImageSize(const nm::PhotoModel::Ptr &model) const;

    // Drops the photos still being read for owner (none when owner is null).
    void dropPendingOf(const nm::ViewController *owner);
    // Forgets a pending read; false when it was dropped already.
    bool takePending(quint64 serial);

    struct PendingPhoto {
        quint64 serial = 0;
        QPointer<nm::ViewController> owner;
        nm::PhotoImageRequestID requestID = nm::kPhotoInvalidImageRequestID;
    };
    QList<PendingPhoto> pending_;
    quint64 nextSerial_ = 1;
    QPointer<nm::ViewController> target_;
    CallBack callBackBlock_;
};

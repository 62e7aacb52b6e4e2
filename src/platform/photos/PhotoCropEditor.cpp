/*
 * Controls the crop screen. It shows the model's preview or thumbnail at once and asks the model
 * for a screen-sized picture to replace it. On confirm, it requests the photo at the size
 * readSizeForCrop computes, then cuts and turns it on a QtConcurrent thread, stores the result as
 * the model's preview and dismisses. processing_ blocks cancel, Escape and a second confirm while
 * that chain runs. Each model request's id is kept so the destructor can cancel it.
 */
#include "PhotoCropEditor.h"

#include "PhotoCropGeometry.h"
#include "PhotoCropView.h"

#include <QFutureWatcher>
#include <QPointer>
#include <QtConcurrent>
#include <QtMath>

namespace nm {

PhotoCropEditor::PhotoCropEditor(PhotoModel::Ptr model, QObject *parent)
    : ViewController(parent), model_(std::move(model))
{
}

// Cancels whichever model requests may still be outstanding.
PhotoCropEditor::~PhotoCropEditor()
{
    PhotoModel::cancelRequest(displayRequestID_);
    PhotoModel::cancelRequest(fullRequestID_);
}

PhotoCropView *PhotoCropEditor::cropView()
{
    return static_cast<PhotoCropView *>(view());
}

void PhotoCropEditor::loadView()
{
    setView(new PhotoCropView);
}

void PhotoCropEditor::viewDidLoad()
{
    PhotoCropView *v = cropView();
    v->setCancelHandler([this] { cancel(); });
    v->setConfirmHandler([this] { confirm(); });
    if (!model_)
        return;
    // What the model holds shows at once; a picture of the screen's size follows.
    QImage shown = model_->previewPhoto();
    if (shown.isNull())
        shown = model_->thumbPhoto();
    v->setImage(shown);
    const qreal dpr = v->devicePixelRatioF();
    // Falls back to 375 by 667 points while the view has no size yet; e.g. at a pixel ratio of 2
    // that asks for 750 by 1334 pixels.
    const QSize wanted = (QSizeF(v->size().isEmpty() ? QSize(375, 667) : v->size()) * dpr).toSize();
    // QPointer guards the callbacks, which may arrive after the editor has been destroyed.
    QPointer<PhotoCropEditor> self(this);
    displayRequestID_ = model_->requestPreviewImage(
        wanted, {}, {},
        [self](const QImage &image, const PhotoModel::Ptr &, const QVariantMap &) {
            if (!self)
                return;
            self->displayRequestID_ = kPhotoInvalidImageRequestID;
            self->cropView()->setImage(image);
        },
        [self](const QVariantMap &, const PhotoModel::Ptr &) {
            if (self)
                self->displayRequestID_ = kPhotoInvalidImageRequestID;
        });
}

// Escape is always consumed, but it does nothing while a crop is being processed.
bool PhotoCropEditor::escapePressed()
{
    if (processing_)
        return true;
    cancel();
    return true;
}

void PhotoCropEditor::cancel()
{
    if (processing_)
        return;
    if (willDismissHandler_)
        willDismissHandler_();
    dismissViewController(true);
}

// Example with no turn and a crop 0.5 wide on a photo 4000 pixels wide: the cut is 2000 wide. If
// screenImageSize wants 1000 pixels for it, the photo is read 1000 / 0.5 = 2000 wide, so the cut
// keeps 1000.
QSize PhotoCropEditor::readSizeForCrop()
{
    PhotoCropView *v = cropView();
    const bool sideways = v->turns() % 2 != 0;
    // The crop on the unturned photo, whose shape the picture on screen gives.
    const QRectF source = nm_turnNormalizedRect(v->normalizedCrop(), 4 - v->turns() % 4);
    const QSizeF photo = v->image().isNull() ? QSizeF() : QSizeF(v->image().size());
    QSizeF cut(source.width() * photo.width(), source.height() * photo.height());
    if (sideways)
        cut.transpose();
    const QSizeF page = v->size().isEmpty() ? QSizeF(375, 667) : QSizeF(v->size());
    QSizeF wanted = PhotoModel::screenImageSize(cut, page, v->devicePixelRatioF());
    if (sideways)
        wanted.transpose();
    // The whole photo at the scale that gives the cut part those pixels.
    const qreal w = wanted.width() / qMax(source.width(), 0.01);
    const qreal h = wanted.height() / qMax(source.height(), 0.01);
    return {qMax(1, qCeil(w)), qMax(1, qCeil(h))};
}

void PhotoCropEditor::confirm()
{
    if (processing_ || !model_)
        return;
    processing_ = true;
    // Busy disables the view's buttons and stops any drag until finish or fail clears it.
    cropView()->setBusy(true);
    QPointer<PhotoCropEditor> self(this);
    fullRequestID_ = model_->requestPreviewImage(
        readSizeForCrop(), {}, {},
        [self](const QImage &image, const PhotoModel::Ptr &, const QVariantMap &) {
            if (!self)
                return;
            self->fullRequestID_ = kPhotoInvalidImageRequestID;
            self->cropImage(image);
        },
        [self](const QVariantMap &info, const PhotoModel::Ptr &) {
            if (!self)
                return;
            self->fullRequestID_ = kPhotoInvalidImageRequestID;
            self->fail(info);
        });
}

// The turn count and crop are copied now, so edits in the view after confirm do not change this
// cut. The watcher belongs to the editor, so finished is handled on the GUI thread.
void PhotoCropEditor::cropImage(const QImage &photo)
{
    const int turns = cropView()->turns();
    const QRectF crop = cropView()->normalizedCrop();
    auto *watcher = new QFutureWatcher<QImage>(this);
    connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher] {
        watcher->deleteLater();
        finish(watcher->result());
    });
    watcher->setFuture(QtConcurrent::run([photo, turns, crop] { return nm_croppedTurnedImage(photo, turns, crop); }));
}

void PhotoCropEditor::fail(const QVariantMap &info)
{
    // The editor stays with nothing changed; the owner tells the user.
    processing_ = false;
    cropView()->setBusy(false);
    // A cancelled request ends quietly; only real errors reach the failure handler.
    if (failureHandler_ && !info.value(QLatin1String(kPhotoImageCancelledKey)).toBool())
        failureHandler_(info, model_);
}

void PhotoCropEditor::finish(const QImage &edited)
{
    if (edited.isNull()) {
        fail({{QLatin1String(kPhotoImageErrorKey), QStringLiteral("empty crop")}});
        return;
    }
    processing_ = false;
    cropView()->setBusy(false);
    model_->setPreviewPhoto(edited);
    if (willDismissHandler_)
        willDismissHandler_();
    // The handler and model are copied so that the completion does not reach through this editor.
    auto handler = didGetPhotoHandler_;
    const PhotoModel::Ptr model = model_;
    // With nothing presenting the editor there is nothing to dismiss, so the handler is called
    // right away.
    if (!presentingViewController()) {
        if (handler)
            handler(model);
        return;
    }
    dismissViewController(false, [handler, model] {
        if (handler)
            handler(model);
    });
}

} // namespace nm

#include "PhotoCropEditor.h"

#include "PhotoCropGeometry.h"
#include "PhotoCropView.h"

#include <QFutureWatcher>
#include <QPointer>
#include <QtConcurrent>

namespace nm {

PhotoCropEditor::PhotoCropEditor(PhotoModel::Ptr model, QObject *parent)
    : ViewController(parent), model_(std::move(model))
{
}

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
    const QSize wanted = (QSizeF(v->size().isEmpty() ? QSize(375, 667) : v->size()) * dpr).toSize();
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

void PhotoCropEditor::confirm()
{
    if (processing_ || !model_)
        return;
    processing_ = true;
    cropView()->setBusy(true);
    QPointer<PhotoCropEditor> self(this);
    fullRequestID_ = model_->requestPreviewImage(
        kPhotoImageManagerMaximumSize, {}, {},
        [self](const QImage &image, const PhotoModel::Ptr &, const QVariantMap &) {
            if (!self)
                return;
            self->fullRequestID_ = kPhotoInvalidImageRequestID;
            self->cropFullImage(image);
        },
        [self](const QVariantMap &, const PhotoModel::Ptr &) {
            if (!self)
                return;
            // The photo could not be read: the editor stays, nothing changed.
            self->fullRequestID_ = kPhotoInvalidImageRequestID;
            self->processing_ = false;
            self->cropView()->setBusy(false);
        });
}

void PhotoCropEditor::cropFullImage(const QImage &full)
{
    const int turns = cropView()->turns();
    const QRectF crop = cropView()->normalizedCrop();
    auto *watcher = new QFutureWatcher<QImage>(this);
    connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher] {
        watcher->deleteLater();
        finish(watcher->result());
    });
    watcher->setFuture(QtConcurrent::run([full, turns, crop] { return nm_croppedTurnedImage(full, turns, crop); }));
}

void PhotoCropEditor::finish(const QImage &edited)
{
    processing_ = false;
    cropView()->setBusy(false);
    if (edited.isNull())
        return;
    model_->setPreviewPhoto(edited);
    if (willDismissHandler_)
        willDismissHandler_();
    auto handler = didGetPhotoHandler_;
    const PhotoModel::Ptr model = model_;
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

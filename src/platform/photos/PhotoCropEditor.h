#pragma once
// The crop-and-rotate editor: a screen showing a photo model's photo under a crop frame. On
// confirm the photo is read scaled, so that the part cut out is a screen-sized image (the full
// photo when it is smaller), then cut and turned off the GUI thread, and becomes the model's
// preview image; the editor then closes itself without animation and calls back with the same
// model. A photo that cannot be read leaves the editor open and goes to the failure callback.
// Cancel (or Escape) closes it and leaves the model untouched. The will-dismiss callback runs
// on both, before the editor goes away.

#include "PhotoModel.h"
#include "ViewController.h"

#include <functional>

namespace nm {

class PhotoCropView;

class PhotoCropEditor : public ViewController {
    Q_OBJECT
public:
    explicit PhotoCropEditor(PhotoModel::Ptr model, QObject *parent = nullptr);
    ~PhotoCropEditor() override;

    PhotoModel::Ptr photoModel() const { return model_; }
    PhotoCropView *cropView();

    void setWillDismissHandler(std::function<void()> handler) { willDismissHandler_ = std::move(handler); }
    void setDidGetPhotoHandler(std::function<void(const PhotoModel::Ptr &model)> handler)
    {
        didGetPhotoHandler_ = std::move(handler);
    }

    // The request's info (cancelled or the error) of a photo that could not be read on confirm.
    void setFailureHandler(std::function<void(const QVariantMap &info, const PhotoModel::Ptr &model)> handler)
    {
        failureHandler_ = std::move(handler);
    }

    void cancel();
    // Reads the photo and applies the crop; nothing while one runs.
    void confirm();
    // The size (pixels, aspect fit) the photo is read at for the crop on screen now.
    QSize readSizeForCrop();
    bool isProcessing() const { return processing_; }

    bool escapePressed() override;

protected:
    void loadView() override;
    void viewDidLoad() override;

private:
    void cropImage(const QImage &photo);
    void finish(const QImage &edited);
    void fail(const QVariantMap &info);

    PhotoModel::Ptr model_;
    PhotoImageRequestID displayRequestID_ = kPhotoInvalidImageRequestID;
    PhotoImageRequestID fullRequestID_ = kPhotoInvalidImageRequestID;
    bool processing_ = false;
    std::function<void()> willDismissHandler_;
    std::function<void(const PhotoModel::Ptr &)> didGetPhotoHandler_;
    std::function<void(const QVariantMap &, const PhotoModel::Ptr &)> failureHandler_;
};

} // namespace nm

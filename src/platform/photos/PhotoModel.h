#pragma once
// The photo picker's model of one photo: its asset, the images loaded for it, its cloud state
// and the requests that load them through the current library. A GUI-thread object held by
// shared pointer; every request's callbacks run on the GUI thread and receive the model.

#include "PhotoLibrary.h"

#include <QImage>
#include <QSize>
#include <functional>
#include <memory>

namespace nm {

class PhotoModel : public std::enable_shared_from_this<PhotoModel> {
public:
    enum class MediaType { Photo = 0, Video = 1, CameraPhoto = 2, CameraVideo = 3 };
    enum class MediaSubType { Plain = 0, Gif = 1, LivePhoto = 2 };

    using Ptr = std::shared_ptr<PhotoModel>;
    using ImageHandler = std::function<void(const QImage &image, const Ptr &model)>;
    using SuccessHandler = std::function<void(const QImage &image, const Ptr &model, const QVariantMap &info)>;
    using DataSuccessHandler = std::function<void(const QByteArray &data, const Ptr &model, const QVariantMap &info)>;
    using StartHandler = std::function<void(PhotoImageRequestID requestID, const Ptr &model)>;
    using ProgressHandler = std::function<void(double progress, const Ptr &model)>;
    using FailureHandler = std::function<void(const QVariantMap &info, const Ptr &model)>;

    static Ptr photoModelWithAsset(const PhotoAsset &asset);

    const PhotoAsset &asset() const { return asset_; }
    void setAsset(const PhotoAsset &asset) { asset_ = asset; }
    QImage thumbPhoto() const { return thumbPhoto_; }
    void setThumbPhoto(const QImage &image) { thumbPhoto_ = image; }
    QImage previewPhoto() const { return previewPhoto_; }
    void setPreviewPhoto(const QImage &image) { previewPhoto_ = image; }
    // The photo's data is not on this machine.
    bool isICloud() const { return isICloud_; }
    void setIsICloud(bool value) { isICloud_ = value; }
    // A download of the photo is running; kept by the requests below.
    bool iCloudDownloading() const { return iCloudDownloading_; }
    void setICloudDownloading(bool value) { iCloudDownloading_ = value; }
    double iCloudProgress() const { return iCloudProgress_; }
    void setICloudProgress(double value) { iCloudProgress_ = value; }
    // The running download's request ID, kPhotoInvalidImageRequestID when none.
    PhotoImageRequestID iCloudRequestID() const { return iCloudRequestID_; }
    // The index recorded when the photo was tapped.
    qint64 index() const { return index_; }
    void setIndex(qint64 index) { index_ = index; }
    MediaType type() const { return type_; }
    void setType(MediaType type) { type_ = type; }
    MediaSubType subType() const { return subType_; }
    void setSubType(MediaSubType subType) { subType_ = subType; }

    // The clarity factor of thumbnails: 1.2 for a 320-point app window, 1.8 for 375, else 2.4.
    static qreal clarityScale();
    // The default thumbnail size in pixels: a quarter of the window width (less the gaps)
    // times the clarity factor.
    static QSize defaultThumbnailSize();

    // The screen-sized image of a photo of aspect (its pixel size; empty when unknown) on a
    // page of that size at that device pixel ratio: the photo laid out at full page width at
    // the deepest zoom, held to the pixels of 3 × the page. The preview asks its photo at this
    // size, and a photo picked for a record is that image.
    static QSize screenImageSize(QSizeF aspect, QSizeF page, qreal devicePixelRatio);

    // The default thumbnail (aspect fill, fast). Failed and cancelled results are dropped.
    PhotoImageRequestID requestThumbImage(ImageHandler completion);
    // A thumbnail of that size in pixels.
    PhotoImageRequestID requestThumbImage(QSize size, ImageHandler completion);
    // The preview image at size (pixels) or kPhotoImageManagerMaximumSize, high quality, aspect
    // fit, downloading the photo when it is not on the machine: start (when a download starts),
    // progress, success (non-null image) and failure (info says cancelled or the error); any
    // handler may be empty. The model's preview image is not changed.
    PhotoImageRequestID requestPreviewImage(QSize size, StartHandler start, ProgressHandler progress,
                                            SuccessHandler success, FailureHandler failure);
    // The photo's data with the download allowed (the cloud download of the grid); the
    // downloading flag, progress and iCloudRequestID follow it.
    PhotoImageRequestID requestImageData(StartHandler start, ProgressHandler progress,
                                         DataSuccessHandler success, FailureHandler failure);

    // A thumbnail of a bare asset at size (pixels), aspect fill, fast; failed and cancelled
    // results are dropped.
    static PhotoImageRequestID requestThumbnailImage(const PhotoAsset &asset, QSize size,
                                                     std::function<void(const QImage &image)> completion);
    // Cancels a request of the current library.
    static void cancelRequest(PhotoImageRequestID requestID);

    // The image upright. Decoded images are upright already, so this returns it unchanged.
    static QImage normalizedImage(const QImage &image) { return image; }

private:
    explicit PhotoModel(const PhotoAsset &asset) : asset_(asset) {}

    PhotoAsset asset_;
    QImage thumbPhoto_;
    QImage previewPhoto_;
    bool isICloud_ = false;
    bool iCloudDownloading_ = false;
    double iCloudProgress_ = 0;
    PhotoImageRequestID iCloudRequestID_ = kPhotoInvalidImageRequestID;
    qint64 index_ = 0;
    MediaType type_ = MediaType::Photo;
    MediaSubType subType_ = MediaSubType::Plain;
};

} // namespace nm

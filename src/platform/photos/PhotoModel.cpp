/*
 * Builds the requests a photo model makes through the current library, and the pixel sizes they
 * ask for. Thumbnails go through the static requestThumbnailImage, which drops null and cancelled
 * results. The model's own wrapper adds a weak reference, so a released model gets nothing.
 * Preview and data requests hold the model strongly in their callbacks, so it lives until the
 * library answers. A shared request-ID cell lets the start handler report an ID that is only known
 * after the call returns. Of these requests, only requestImageData writes the model's cloud
 * fields.
 */
#include "PhotoModel.h"

#include "DeviceProfile.h"
#include "PhotoZoomState.h"

#include <QtMath>

namespace nm {

PhotoModel::Ptr PhotoModel::photoModelWithAsset(const PhotoAsset &asset)
{
    return Ptr(new PhotoModel(asset));
}

qreal PhotoModel::clarityScale()
{
    const int width = DeviceProfile::current().windowSize().width();
    if (width <= 320)
        return 1.2;
    if (width <= 375)
        return 1.8;
    return 2.4;
}

QSize PhotoModel::defaultThumbnailSize()
{
    // For a 375-point window: (375 − 5) / 4 = 92.5 points, times 1.8 is 166.5, rounded up to 167
    // pixels square. qMax keeps a zero or tiny width at least 1 pixel.
    const qreal side = (DeviceProfile::current().windowSize().width() - 5) / 4.0 * clarityScale();
    const int pixels = qMax(1, qCeil(side));
    return {pixels, pixels};
}

QSize PhotoModel::screenImageSize(QSizeF aspect, QSizeF page, qreal devicePixelRatio)
{
    // A zero or negative device pixel ratio counts as 1.
    const qreal factor = PhotoZoomState::kMaximumScale * (devicePixelRatio > 0 ? devicePixelRatio : 1.0);
    // The deepest zoom of the photo fitted to the page's width, from its exact shape (the
    // layout's whole points would cut a pixel off the other side) ...
    QSizeF target = (aspect.isEmpty() || page.isEmpty()
                         ? page
                         : QSizeF(page.width(), page.width() * aspect.height() / aspect.width())) * factor;
    // ... held to the pixels of 3 × the page (a photo taller than the page stays within them).
    const qreal most = page.width() * page.height() * factor * factor;
    const qreal area = target.width() * target.height();
    // With an unknown aspect the target is the page times factor, so it already equals the limit.
    // A 1000×4000 photo on a 375×667 page aims at 375f × 1500f; that area is 1500/667 ≈ 2.25 times
    // the limit, so both sides shrink by √(667/1500) ≈ 0.667 to about 250f × 1000f, keeping the
    // shape.
    if (area > most)
        target *= qSqrt(most / area);
    // Rounded to the nearest pixel: a box cut short by one would shrink the other side too.
    return {qMax(1, qRound(target.width())), qMax(1, qRound(target.height()))};
}

PhotoImageRequestID PhotoModel::requestThumbImage(ImageHandler completion)
{
    return requestThumbImage(defaultThumbnailSize(), std::move(completion));
}

PhotoImageRequestID PhotoModel::requestThumbImage(QSize size, ImageHandler completion)
{
    // Weak capture: a pending thumbnail does not keep the model alive, and a model released before
    // the answer gets no callback.
    std::weak_ptr<PhotoModel> weak = weak_from_this();
    return requestThumbnailImage(asset_, size, [weak, completion = std::move(completion)](const QImage &image) {
        const Ptr self = weak.lock();
        if (self && completion)
            completion(image, self);
    });
}

PhotoImageRequestID PhotoModel::requestPreviewImage(QSize size, StartHandler start, ProgressHandler progress,
                                                    SuccessHandler success, FailureHandler failure)
{
    const Ptr self = shared_from_this();
    // The ID is only known once requestImageForAsset returns, so it is shared through a heap cell
    // that the progress handler reads later.
    auto requestID = std::make_shared<PhotoImageRequestID>(kPhotoInvalidImageRequestID);
    PhotoImageRequestOptions options;
    options.deliveryMode = PhotoImageRequestDeliveryMode::HighQualityFormat;
    options.resizeMode = PhotoImageRequestResizeMode::Fast;
    options.networkAccessAllowed = true;
    options.progressHandler = [self, requestID, start, progress](double fraction) {
        // A fraction at or below zero marks a download starting; every fraction, that first one
        // included, is then passed to progress.
        if (fraction <= 0 && start)
            start(*requestID, self);
        if (progress)
            progress(fraction, self);
    };
    *requestID = PhotoLibrary::shared()->requestImageForAsset(
        asset_, size, PhotoImageContentMode::AspectFit, options,
        [self, success = std::move(success), failure = std::move(failure)](const QImage &image,
                                                                           const QVariantMap &info) {
            if (!image.isNull()) {
                if (success)
                    success(image, self, info);
            } else if (failure) {
                failure(info, self);
            }
        });
    return *requestID;
}

PhotoImageRequestID PhotoModel::requestImageData(StartHandler start, ProgressHandler progress,
                                                 DataSuccessHandler success, FailureHandler failure)
{
    const Ptr self = shared_from_this();
    auto requestID = std::make_shared<PhotoImageRequestID>(kPhotoInvalidImageRequestID);
    PhotoImageRequestOptions options;
    options.deliveryMode = PhotoImageRequestDeliveryMode::HighQualityFormat;
    options.networkAccessAllowed = true;
    options.progressHandler = [self, requestID, start, progress](double fraction) {
        // Each progress report marks the model as downloading and records the fraction, so a grid
        // cell can read the state from the model.
        self->iCloudDownloading_ = true;
        self->iCloudProgress_ = fraction;
        if (fraction <= 0 && start)
            start(*requestID, self);
        if (progress)
            progress(fraction, self);
    };
    *requestID = PhotoLibrary::shared()->requestImageDataForAsset(
        asset_, options,
        [self, requestID, success = std::move(success), failure = std::move(failure)](const QByteArray &data,
                                                                                      const QVariantMap &info) {
            // The stored ID is cleared only while it is still this request's, so a late answer to
            // an older request does not wipe a newer one's ID.
            if (self->iCloudRequestID_ == *requestID)
                self->iCloudRequestID_ = kPhotoInvalidImageRequestID;
            self->iCloudDownloading_ = false;
            if (!data.isEmpty()) {
                self->iCloudProgress_ = 1;
                if (success)
                    success(data, self, info);
            } else {
                self->iCloudProgress_ = 0;
                if (failure)
                    failure(info, self);
            }
        });
    // Set after the call returns; handlers are queued, so the result handler above cannot run
    // first and find the ID unset.
    iCloudRequestID_ = *requestID;
    return *requestID;
}

PhotoImageRequestID PhotoModel::requestThumbnailImage(const PhotoAsset &asset, QSize size,
                                                      std::function<void(const QImage &)> completion)
{
    PhotoImageRequestOptions options;
    options.deliveryMode = PhotoImageRequestDeliveryMode::Opportunistic;
    options.resizeMode = PhotoImageRequestResizeMode::Fast;
    return PhotoLibrary::shared()->requestImageForAsset(
        asset, size, PhotoImageContentMode::AspectFill, options,
        [completion = std::move(completion)](const QImage &image, const QVariantMap &info) {
            // Null and cancelled results are dropped here, so completion only ever receives a real
            // image.
            if (image.isNull() || info.value(QLatin1String(kPhotoImageCancelledKey)).toBool())
                return;
            if (completion)
                completion(image);
        });
}

void PhotoModel::cancelRequest(PhotoImageRequestID requestID)
{
    // Zero is treated as no request, like kPhotoInvalidImageRequestID, so it never reaches the
    // library.
    if (requestID == kPhotoInvalidImageRequestID || requestID == 0)
        return;
    PhotoLibrary::shared()->cancelImageRequest(requestID);
}

} // namespace nm

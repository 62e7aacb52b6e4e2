#pragma once
// The user's photo library: authorisation, albums, their assets and image requests. One library
// is current in the process: the folder library by default; tests install a fake.
//
// Threads: the fetches and authorizationStatus() may be called on any thread. Image requests and
// cancels are made on the GUI thread, and their handlers run on the GUI thread, always queued
// (never inside the call that made the request).

#include "PhotoTypes.h"

#include <QByteArray>
#include <QImage>
#include <functional>
#include <memory>

namespace nm {

class PhotoLibrary {
public:
    using ImageResultHandler = std::function<void(const QImage &image, const QVariantMap &info)>;
    // data is empty on failure (the info then says why: cancelled or an error).
    using ImageDataResultHandler = std::function<void(const QByteArray &data, const QVariantMap &info)>;

    virtual ~PhotoLibrary() = default;

    // The current library (made on first use: the folder library). Any thread.
    static std::shared_ptr<PhotoLibrary> shared();
    // Replaces the current library (tests); nullptr goes back to a new folder library on next use.
    // The library replaced is stopped.
    static void setShared(std::shared_ptr<PhotoLibrary> library);
    // Stops the current library's workers and drops it; called when the app quits.
    static void shutdownShared();

    virtual PhotoAuthorizationStatus authorizationStatus() const = 0;
    // Asks for access when not yet decided; handler gets the status on a thread of the
    // library (not the GUI thread).
    virtual void requestAuthorization(std::function<void(PhotoAuthorizationStatus)> handler) = 0;

    // The collections of a type (and subtype, or Any), in the library's own order.
    virtual QList<PhotoAssetCollection> fetchAssetCollections(PhotoAssetCollectionType type,
                                                              qint64 subtype = PhotoAssetCollectionSubtype::Any) = 0;
    // A collection's assets that match the options, in their order.
    virtual PhotoFetchResult fetchAssetsInAssetCollection(const PhotoAssetCollection &collection,
                                                          const PhotoFetchOptions &options) = 0;

    // An image of the asset, scaled down to targetSize (pixels) by contentMode, or the full-size
    // image for kPhotoImageManagerMaximumSize; a library may hold either to a most of pixels,
    // reading a larger picture scaled. A broken or unreadable file gives a null image (the info
    // carries kPhotoImageErrorKey). An asset not on the machine gives a null image with
    // kPhotoImageResultIsInCloudKey unless options allow the download.
    virtual PhotoImageRequestID requestImageForAsset(const PhotoAsset &asset, QSize targetSize,
                                                     PhotoImageContentMode contentMode,
                                                     const PhotoImageRequestOptions &options,
                                                     ImageResultHandler resultHandler) = 0;
    // The asset's full data (the encoded file).
    virtual PhotoImageRequestID requestImageDataForAsset(const PhotoAsset &asset,
                                                         const PhotoImageRequestOptions &options,
                                                         ImageDataResultHandler resultHandler) = 0;
    // Cancels a request: it delivers nothing more, except a running download, whose handler is
    // called once (queued) with a null result and kPhotoImageCancelledKey. Unknown IDs are ignored.
    virtual void cancelImageRequest(PhotoImageRequestID requestID) = 0;

    // Stops the library's workers (waits for running decodes); requests after it deliver nothing.
    virtual void stop() = 0;
};

} // namespace nm

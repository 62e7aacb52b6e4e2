#pragma once
// An in-memory library for tests: collections and assets as the test adds them (images, videos,
// empty albums, any subtype), a settable authorisation status, images drawn from a colour, and
// downloads of cloud assets that run only as far as the test drives them.

#include "PhotoLibrary.h"

#include <QList>

namespace nm {

class FakePhotoLibrary : public PhotoLibrary {
public:
    FakePhotoLibrary();
    ~FakePhotoLibrary() override;

    // Adds a collection (estimatedAssetCount as given; kPhotoNotFound for "unknown").
    void addCollection(const PhotoAssetCollection &collection);
    // Adds an asset to a collection; image = what its requests return (a null image fails them).
    void addAsset(const QString &collectionIdentifier, const PhotoAsset &asset, const QImage &image = {});
    // Shortcuts: a collection, and an image or video asset made at a date.
    static PhotoAssetCollection makeCollection(const QString &identifier, const QString &title,
                                               PhotoAssetCollectionType type, qint64 subtype,
                                               qint64 estimatedCount = kPhotoNotFound);
    static PhotoAsset makeAsset(const QString &identifier, PhotoAssetMediaType type, const QDateTime &created,
                                bool cloudPlaceholder = false);
    void setAuthorizationStatus(PhotoAuthorizationStatus status);
    // The status that requestAuthorization() decides when it is asked while not determined.
    void setAuthorizationAnswer(PhotoAuthorizationStatus status);

    // How often each fetch ran (tests of caching).
    int collectionFetchCount() const;
    int assetFetchCount() const;

    // Downloads of cloud assets (network allowed) wait here until the test drives them; each
    // call runs the handlers of that request on the GUI thread at once.
    QList<PhotoImageRequestID> pendingDownloads() const;
    void driveDownloadProgress(PhotoImageRequestID requestID, double progress);
    void finishDownload(PhotoImageRequestID requestID);   // the asset is then on the machine
    void failDownload(PhotoImageRequestID requestID, const QString &error = QStringLiteral("network"));
    // Reads of an asset's picture wait until the test lets them go (a picture that takes long
    // to read); thumbnails included. releaseReads() answers every held read at once, on the GUI
    // thread, in the order asked, and reads are no longer held.
    void holdReads(const QString &assetIdentifier);
    QList<PhotoImageRequestID> heldReads() const;
    void releaseReads();
    // Requests cancelled so far (by the library's cancel).
    QList<PhotoImageRequestID> cancelledRequests() const;

    PhotoAuthorizationStatus authorizationStatus() const override;
    void requestAuthorization(std::function<void(PhotoAuthorizationStatus)> handler) override;
    QList<PhotoAssetCollection> fetchAssetCollections(PhotoAssetCollectionType type, qint64 subtype) override;
    PhotoFetchResult fetchAssetsInAssetCollection(const PhotoAssetCollection &collection,
                                                  const PhotoFetchOptions &options) override;
    PhotoImageRequestID requestImageForAsset(const PhotoAsset &asset, QSize targetSize,
                                             PhotoImageContentMode contentMode,
                                             const PhotoImageRequestOptions &options,
                                             ImageResultHandler resultHandler) override;
    PhotoImageRequestID requestImageDataForAsset(const PhotoAsset &asset, const PhotoImageRequestOptions &options,
                                                 ImageDataResultHandler resultHandler) override;
    void cancelImageRequest(PhotoImageRequestID requestID) override;
    void stop() override;

private:
    struct Impl;
    std::shared_ptr<Impl> d_;
};

} // namespace nm

#pragma once
// The library of a pictures folder: NUMMO_PICTURES_DIR, else the user's pictures folder. Every
// picture under it (hidden entries and symlink loops skipped) is an image asset; "All photos"
// (the user-library smart album) holds them all and each folder that directly holds pictures is
// a user album named by its path under the root. Images are decoded scaled on the library's
// own workers (a picture of very many pixels, which takes seconds even so, on a worker of its
// own, so that no other picture waits behind it) and thumbnails are kept in memory and in the
// app's cache folder.

#include "PhotoLibrary.h"

#include <functional>

namespace nm {

class FolderPhotoLibrary : public PhotoLibrary {
public:
    // rootPath empty: NUMMO_PICTURES_DIR or the standard pictures location.
    // cachePath empty: "photos" under the app's cache location.
    explicit FolderPhotoLibrary(const QString &rootPath = {}, const QString &cachePath = {});
    ~FolderPhotoLibrary() override;

    static QString defaultRootPath();
    QString rootPath() const;
    QString cachePath() const;

    // Replaces the check that the root can be listed (tests that run with every permission).
    void setReadableCheckForTesting(std::function<bool(const QString &path)> check);
    // Forgets the scanned folder so the next fetch walks it again.
    void invalidate();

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

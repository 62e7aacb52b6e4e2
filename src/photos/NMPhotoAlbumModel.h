#pragma once
// One album of the photo loader's list: its name, position, the image assets it holds (oldest
// first), its cover and the collection and options it was fetched with.

#include "PhotoTypes.h"

#include <QString>
#include <memory>

namespace nm {

class NMPhotoAlbumModel {
public:
    using Ptr = std::shared_ptr<NMPhotoAlbumModel>;

    QString albumName() const { return albumName_; }
    void setAlbumName(const QString &name) { albumName_ = name; }
    qint64 albumID() const { return albumID_; }
    void setAlbumID(qint64 albumID) { albumID_ = albumID; }
    qint64 count() const { return count_; }
    void setCount(qint64 count) { count_ = count; }
    // The cover: empty until the album row takes the newest asset of result().
    PhotoAsset asset() const { return asset_; }
    void setAsset(const PhotoAsset &asset) { asset_ = asset; }
    PhotoFetchResult result() const { return result_; }
    void setResult(const PhotoFetchResult &result) { result_ = result; }
    // Null for the placeholder album.
    PhotoAssetCollection collection() const { return collection_; }
    void setCollection(const PhotoAssetCollection &collection) { collection_ = collection; }
    PhotoFetchOptions option() const { return option_; }
    void setOption(const PhotoFetchOptions &option) { option_ = option; }

    // Fetches the collection's assets with option() into result() and sets count().
    void syncFetchResult();

private:
    QString albumName_;
    qint64 albumID_ = 0;
    qint64 count_ = 0;
    PhotoAsset asset_;
    PhotoFetchResult result_;
    PhotoAssetCollection collection_;
    PhotoFetchOptions option_;
};

} // namespace nm

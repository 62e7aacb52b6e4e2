#pragma once
// The shared loader of the photo library for the in-app pickers: the albums that hold still
// images (the whole library first) and the photos of one album, newest first. It caches the album
// list, builds both lists on its serial queue, and carries the picking service's state: whether a
// picker is on screen and the callback that receives the confirmed photo.
//
// Threads: the two builds run synchronously on the calling thread, which should be
// loadAssetsQueue(); their callbacks run there. The clean-up and removals are queued onto
// loadAssetsQueue(). isPresented and getPhotoCompletedBlock belong to the GUI thread.

#include "NMPhotoAlbumModel.h"
#include "PhotoModel.h"
#include "SerialQueue.h"

#include <QList>
#include <functional>
#include <memory>

namespace nm {

class NMPhotoManager {
public:
    using AlbumList = QList<NMPhotoAlbumModel::Ptr>;
    using PhotoList = QList<PhotoModel::Ptr>;
    using SelectionHandler = std::function<void(const NMPhotoAlbumModel::Ptr &firstAlbum)>;
    using AlbumsCompletion = std::function<void(const AlbumList &albums)>;
    // photos, an always empty second list, the album.
    using PhotosCompletion = std::function<void(const PhotoList &photos, const PhotoList &selected,
                                                const NMPhotoAlbumModel::Ptr &album)>;
    using PhotoCompletedBlock = std::function<void(const PhotoModel::Ptr &photo)>;

    static constexpr const char *kLoadAssetsQueueLabel = "com.nummo.photopicker.LoadAssetsQueue";

    static NMPhotoManager &sharedManager();
    // Drops the shared loader (tests); the next sharedManager() makes a new one.
    static void resetSharedManager();

    // The shared queue "com.nummo.photopicker.LoadAssetsQueue".
    SerialQueue &loadAssetsQueue() const;

    // The album list (cached after the first build). filter and needSelect have no effect.
    // During a build of the album list, returns without calling back.
    void getAllAlbumModel(bool filter, bool needSelect, SelectionHandler selection, AlbumsCompletion completion);
    // The photos of an album, newest first. During a build of a photo list, returns without
    // calling back.
    void getPhotoListWithAlbumModel(const NMPhotoAlbumModel::Ptr &album, PhotosCompletion completion);

    // Background clean-up: unless a picker is presented, empties both caches.
    void cleanCacheIfNeeded();
    void removeAllTempList();
    void removeAllAlbums();

    bool isPresented() const { return isPresented_; }
    void setIsPresented(bool presented) { isPresented_ = presented; }
    PhotoCompletedBlock getPhotoCompletedBlock() const { return getPhotoCompletedBlock_; }
    void setGetPhotoCompletedBlock(PhotoCompletedBlock block) { getPhotoCompletedBlock_ = std::move(block); }

    // Copies of the caches; call on loadAssetsQueue() (tests).
    AlbumList albums() const { return albums_; }
    PhotoList photos() const { return photos_; }

private:
    NMPhotoManager() = default;

    AlbumList albums_;
    PhotoList photos_;
    bool buildingAlbums_ = false;
    bool buildingPhotos_ = false;
    bool isPresented_ = false;
    PhotoCompletedBlock getPhotoCompletedBlock_;
};

} // namespace nm

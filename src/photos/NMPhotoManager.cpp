/*
 * Loads the photo library's albums and their photos for the pickers, through one shared manager
 * that is created on first use. getAllAlbumModel fetches smart albums and then user albums, and
 * drops the null, empty and skipped ones. It moves the user library to the front, numbers the
 * albums and caches them in albums_, so later calls answer from that cache.
 * getPhotoListWithAlbumModel turns one album's fetch result into photo models in reverse order and
 * stores them in photos_. The building flags make a call during a build return silently, and the
 * clean-up methods queue their clears on the load-assets queue.
 */
#include "NMPhotoManager.h"

#include "Glossmer.h"
#include "NMIconImages.h"
#include "PhotoLibrary.h"
#include "PhotoPickerImages.h"
#include "SharedQueues.h"

#include <algorithm>

namespace nm {
namespace {

// A function-local static returned by reference, so sharedManager and resetSharedManager read and
// write the same slot.
NMPhotoManager *&sharedSlot()
{
    static NMPhotoManager *manager = nullptr;
    return manager;
}

bool isSkippedSubtype(qint64 subtype)
{
    using namespace PhotoAssetCollectionSubtype;
    return subtype == SmartAlbumTimelapses || subtype == SmartAlbumAllHidden || subtype == SmartAlbumDepthEffect
        || subtype == SmartAlbumLongExposures || subtype == SmartAlbumRecentlyDeleted;
}

} // namespace

NMPhotoManager &NMPhotoManager::sharedManager()
{
    auto *&manager = sharedSlot();
    if (!manager) {
        manager = new NMPhotoManager;
        manager->loadAssetsQueue(); // made together with the loader
        // The picker's images fall back to the app's own.
        PhotoPickerImages::setAppImageLookup([](const QString &name, QSizeF size) {
            return NMIconImages::image(name, size, QColor(0xb4, 0xb4, 0xb4));
        });
    }
    return *manager;
}

// Deletes the manager and nulls the slot in one step, so the next sharedManager() builds a fresh
// manager and installs the image lookup again.
void NMPhotoManager::resetSharedManager()
{
    delete std::exchange(sharedSlot(), nullptr);
}

SerialQueue &NMPhotoManager::loadAssetsQueue() const
{
    return sharedQueue(QString::fromLatin1(kLoadAssetsQueueLabel));
}

void NMPhotoManager::getAllAlbumModel(bool filter, bool needSelect, SelectionHandler selection,
                                      AlbumsCompletion completion)
{
    Q_UNUSED(filter);
    Q_UNUSED(needSelect);
    // A nested call made while a build is running (for example from a callback) returns without
    // any callback.
    if (buildingAlbums_)
        return;
    // On a cache hit the same list is handed back without fetching, so library changes stay unseen
    // until something empties albums_.
    if (!albums_.isEmpty()) {
        if (selection)
            selection(albums_.first());
        if (completion)
            completion(albums_);
        return;
    }
    buildingAlbums_ = true;

    PhotoFetchOptions options;
    options.sortDescriptors = {{QStringLiteral("creationDate"), true}};
    options.mediaType = PhotoAssetMediaType::Image;

    const auto library = PhotoLibrary::shared();
    QList<PhotoAssetCollection> collections =
        library->fetchAssetCollections(PhotoAssetCollectionType::SmartAlbum, PhotoAssetCollectionSubtype::Any);
    collections += library->fetchAssetCollections(PhotoAssetCollectionType::Album, PhotoAssetCollectionSubtype::Any);

    AlbumList albums;
    for (const PhotoAssetCollection &collection : collections) {
        // A zero estimate is skipped without fetching; a collection that passes this check but
        // yields no image after syncFetchResult is dropped below.
        if (collection.isNull() || collection.estimatedAssetCount == 0
            || isSkippedSubtype(collection.assetCollectionSubtype))
            continue;
        auto album = std::make_shared<NMPhotoAlbumModel>();
        album->setAlbumName(collection.localizedTitle);
        album->setCollection(collection);
        album->setOption(options);
        album->syncFetchResult();
        if (album->result().count() < 1)
            continue;
        if (collection.assetCollectionSubtype == PhotoAssetCollectionSubtype::SmartAlbumUserLibrary)
            albums.prepend(album);
        else
            albums.append(album);
    }
    // When access is authorized but no album was found, one named album with no collection is
    // offered; without authorization the list stays empty and selection is not called.
    if (albums.isEmpty() && library->authorizationStatus() == PhotoAuthorizationStatus::Authorized) {
        auto album = std::make_shared<NMPhotoAlbumModel>();
        album->setAlbumName(Glossmer::sharedInstance().localizedStringForKey(QStringLiteral("pp_all_photos")));
        albums.append(album);
    }
    if (!albums.isEmpty() && selection)
        selection(albums.first());
    // IDs follow the final order, so the prepended user library gets ID 0.
    for (qsizetype i = 0; i < albums.size(); ++i)
        albums[i]->setAlbumID(i);
    albums_ = albums;
    if (completion)
        completion(albums);
    // Cleared only after completion returns, so a call made from inside completion is dropped.
    buildingAlbums_ = false;
}

void NMPhotoManager::getPhotoListWithAlbumModel(const NMPhotoAlbumModel::Ptr &album, PhotosCompletion completion)
{
    if (buildingPhotos_)
        return;
    buildingPhotos_ = true;
    // Emptied first, so photos() shows an empty list until this build stores its result.
    photos_.clear();
    PhotoList photos;
    // A null album still delivers an empty list.
    if (album) {
        const PhotoFetchResult result = album->result();
        photos.reserve(result.count());
        for (const PhotoAsset &asset : result.assets()) {
            auto model = PhotoModel::photoModelWithAsset(asset);
            model->setIsICloud(asset.valueForKey(QStringLiteral("isCloudPlaceholder")).toBool());
            model->setType(PhotoModel::MediaType::Photo);
            model->setSubType(PhotoModel::MediaSubType::Plain);
            photos.append(model);
        }
    }
    // Reverses the creationDate order set in the fetch options.
    std::reverse(photos.begin(), photos.end());
    photos_ = photos;
    if (completion)
        completion(photos, PhotoList{}, album);
    buildingPhotos_ = false;
}

void NMPhotoManager::cleanCacheIfNeeded()
{
    if (isPresented_)
        return;
    // Runs on the load queue, after any work already queued there; isPresented_ is read on the
    // calling thread.
    loadAssetsQueue().async([this] {
        photos_.clear();
        albums_.clear();
    });
}

void NMPhotoManager::removeAllTempList()
{
    loadAssetsQueue().async([this] { photos_.clear(); });
}

void NMPhotoManager::removeAllAlbums()
{
    loadAssetsQueue().async([this] { albums_.clear(); });
}

} // namespace nm

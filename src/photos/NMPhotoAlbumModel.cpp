/*
 * Refetches the album's assets from the shared library with its options; a null collection gives
 * an empty result and zero count.
 */
#include "NMPhotoAlbumModel.h"

#include "PhotoLibrary.h"

namespace nm {

void NMPhotoAlbumModel::syncFetchResult()
{
    if (collection_.isNull()) {
        result_ = {};
        count_ = 0;
        return;
    }
    result_ = PhotoLibrary::shared()->fetchAssetsInAssetCollection(collection_, option_);
    count_ = result_.count();
}

} // namespace nm

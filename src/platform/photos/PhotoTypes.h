#pragma once
// The values of the photo library: assets, collections, fetch options and results, request
// identifiers and the keys of a request's info map. All are plain values that cross threads.

#include <QDateTime>
#include <QList>
#include <QSize>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <limits>
#include <optional>

namespace nm {

enum class PhotoAssetMediaType { Unknown = 0, Image = 1, Video = 2, Audio = 3 };

enum class PhotoAssetCollectionType { Album = 1, SmartAlbum = 2 };

// Collection subtypes, numbered as the app's album rules expect them.
namespace PhotoAssetCollectionSubtype {
inline constexpr qint64 AlbumRegular = 2;
inline constexpr qint64 SmartAlbumGeneric = 200;
inline constexpr qint64 SmartAlbumPanoramas = 201;
inline constexpr qint64 SmartAlbumVideos = 202;
inline constexpr qint64 SmartAlbumFavorites = 203;
inline constexpr qint64 SmartAlbumTimelapses = 204;
inline constexpr qint64 SmartAlbumAllHidden = 205;
inline constexpr qint64 SmartAlbumRecentlyAdded = 206;
inline constexpr qint64 SmartAlbumBursts = 207;
inline constexpr qint64 SmartAlbumSlomoVideos = 208;
inline constexpr qint64 SmartAlbumUserLibrary = 209;
inline constexpr qint64 SmartAlbumSelfPortraits = 210;
inline constexpr qint64 SmartAlbumScreenshots = 211;
inline constexpr qint64 SmartAlbumDepthEffect = 212;
inline constexpr qint64 SmartAlbumLivePhotos = 213;
inline constexpr qint64 SmartAlbumAnimated = 214;
inline constexpr qint64 SmartAlbumLongExposures = 215;
inline constexpr qint64 SmartAlbumRecentlyDeleted = 1000000201; // no named constant on the phone
inline constexpr qint64 Any = std::numeric_limits<qint64>::max();
} // namespace PhotoAssetCollectionSubtype

// An estimated count the library does not know.
inline constexpr qint64 kPhotoNotFound = std::numeric_limits<qint64>::max();

// One asset of the library. Empty localIdentifier = no asset.
struct PhotoAsset {
    QString localIdentifier;
    PhotoAssetMediaType mediaType = PhotoAssetMediaType::Unknown;
    QDateTime creationDate;
    QDateTime modificationDate;
    int pixelWidth = 0;
    int pixelHeight = 0;
    // The asset's full data is not on this machine (it must be downloaded first).
    bool isCloudPlaceholder = false;
    // The file of the folder library; empty for assets of other libraries.
    QString filePath;

    bool isNull() const { return localIdentifier.isEmpty(); }
    // Key-value reading of the asset's properties ("isCloudPlaceholder", "mediaType",
    // "creationDate", "localIdentifier", "pixelWidth", "pixelHeight"); invalid for others.
    QVariant valueForKey(const QString &key) const;

    friend bool operator==(const PhotoAsset &a, const PhotoAsset &b) { return a.localIdentifier == b.localIdentifier; }
};

// An album: a smart album of the library or a user album.
struct PhotoAssetCollection {
    QString localIdentifier;
    PhotoAssetCollectionType assetCollectionType = PhotoAssetCollectionType::Album;
    qint64 assetCollectionSubtype = PhotoAssetCollectionSubtype::AlbumRegular;
    QString localizedTitle;
    qint64 estimatedAssetCount = kPhotoNotFound;

    bool isNull() const { return localIdentifier.isEmpty(); }
    friend bool operator==(const PhotoAssetCollection &a, const PhotoAssetCollection &b)
    {
        return a.localIdentifier == b.localIdentifier;
    }
};

struct PhotoSortDescriptor {
    QString key; // "creationDate" or "modificationDate"
    bool ascending = true;
};

// Fetch options: sort descriptors and a media-type predicate ("mediaType == 1" is
// mediaType = Image). No options: every asset, in the library's own order.
struct PhotoFetchOptions {
    QList<PhotoSortDescriptor> sortDescriptors;
    std::optional<PhotoAssetMediaType> mediaType;

    bool matches(const PhotoAsset &asset) const { return !mediaType || asset.mediaType == *mediaType; }
};

// The assets of one fetch, in the fetched order; an implicitly shared snapshot.
class PhotoFetchResult {
public:
    PhotoFetchResult() = default;
    explicit PhotoFetchResult(QList<PhotoAsset> assets) : assets_(std::move(assets)) {}

    qint64 count() const { return assets_.size(); }
    bool isEmpty() const { return assets_.isEmpty(); }
    const PhotoAsset &objectAtIndex(qint64 index) const { return assets_.at(index); }
    PhotoAsset firstObject() const { return assets_.isEmpty() ? PhotoAsset{} : assets_.first(); }
    PhotoAsset lastObject() const { return assets_.isEmpty() ? PhotoAsset{} : assets_.last(); }
    const QList<PhotoAsset> &assets() const { return assets_; }

private:
    QList<PhotoAsset> assets_;
};

enum class PhotoAuthorizationStatus { NotDetermined = 0, Restricted = 1, Denied = 2, Authorized = 3 };

// Image request identifiers: positive; never 0 or -1, so callers may use either as "none".
using PhotoImageRequestID = qint32;
inline constexpr PhotoImageRequestID kPhotoInvalidImageRequestID = -1;

// The target size that asks for the full-size image.
inline constexpr QSize kPhotoImageManagerMaximumSize{-1, -1};
inline bool isPhotoMaximumSize(QSize size) { return size.width() < 0 || size.height() < 0; }

enum class PhotoImageContentMode { AspectFit = 0, AspectFill = 1 };
enum class PhotoImageRequestDeliveryMode { Opportunistic = 0, HighQualityFormat = 1, FastFormat = 2 };
enum class PhotoImageRequestResizeMode { None = 0, Fast = 1, Exact = 2 };

// Keys of a request's info map.
inline constexpr const char *kPhotoImageCancelledKey = "PHImageCancelledKey";       // bool
inline constexpr const char *kPhotoImageErrorKey = "PHImageErrorKey";               // QString
inline constexpr const char *kPhotoImageResultIsInCloudKey = "PHImageResultIsInCloudKey"; // bool
inline constexpr const char *kPhotoImageResultIsDegradedKey = "PHImageResultIsDegradedKey"; // bool
inline constexpr const char *kPhotoImageResultRequestIDKey = "PHImageResultRequestIDKey";   // int

struct PhotoImageRequestOptions {
    PhotoImageRequestDeliveryMode deliveryMode = PhotoImageRequestDeliveryMode::Opportunistic;
    PhotoImageRequestResizeMode resizeMode = PhotoImageRequestResizeMode::Fast;
    // May the library download an asset whose data is not on this machine?
    bool networkAccessAllowed = false;
    // GUI thread. A download calls it with 0 when it starts, then with fractions up to 1.
    std::function<void(double progress)> progressHandler;
};

} // namespace nm

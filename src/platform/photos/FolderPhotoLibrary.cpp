/*
 * Presents a folder tree as a photo library. A recursive walk lists every readable, non-hidden
 * file that an image reader accepts, and groups the pictures by the folder that directly holds
 * them into albums. The result is kept as an immutable Scan, shared by pointer under a mutex. A
 * new album listing walks again but reuses each folder's listing while its modification time is
 * unchanged. Image and data requests run on thread pools, with very large pictures on a
 * single-worker pool, and results return to the GUI thread through queued calls that look their
 * Request up by id in the running table.
 */
#include "FolderPhotoLibrary.h"

#include "ExifDate.h"
#include "PhotoThumbnailCache.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QMutex>
#include <QSet>
#include <QStandardPaths>
#include <QThread>
#include <QThreadPool>
#include <atomic>

namespace nm {
namespace {

// Deepest nesting the walk follows; the root is depth 0, so folders down to 64 levels beneath it
// are still listed.
constexpr int kMaxFolderDepth = 64;
// Identifier of the one smart album, which fetchAssetsInAssetCollection maps to every scanned
// picture rather than to one folder's.
const QString kAllPhotosIdentifier = QStringLiteral("smart-album/all-photos");
// Album identifiers are this prefix plus the folder's path relative to the root, e.g. folder a/b
// gives album/a/b; the root's own album gets album/. because relativeFilePath returns "." for it.
const QString kAlbumPrefix = QStringLiteral("album/");

// What one folder held when it was last listed; reused while its modification time stays.
struct FolderEntry {
    QDateTime modified;
    QList<PhotoAsset> photos; // by name
    QStringList subfolders;   // absolute paths, by name
};

// One complete result of walking the root; once published it is only read, and a later walk builds
// a new Scan that may copy unchanged FolderEntry values out of it.
struct Scan {
    // Denied when the root is not a listable folder; a missing root keeps Authorized with
    // everything empty.
    PhotoAuthorizationStatus status = PhotoAuthorizationStatus::Authorized;
    QHash<QString, FolderEntry> folders; // by absolute path
    QList<PhotoAsset> all;               // walk order
    QList<PhotoAssetCollection> albums;  // user albums, walk order
    // Pictures of each user album keyed by the album's localIdentifier; the same lists,
    // concatenated in walk order, make up all.
    QHash<QString, QList<PhotoAsset>> albumAssets;
};

// State shared by the GUI thread and the worker doing one request, which is why cancelled is
// atomic. Which handler is set depends on the request method that made it.
struct Request {
    PhotoImageRequestID id = 0;
    std::atomic<bool> cancelled{false};
    PhotoLibrary::ImageResultHandler imageHandler;
    PhotoLibrary::ImageDataResultHandler dataHandler;
};

// Dot-names count as hidden on every platform, in addition to whatever the file system itself
// reports.
bool isHidden(const QFileInfo &info)
{
    return info.fileName().startsWith(QLatin1Char('.')) || info.isHidden();
}

// Returns a null asset when the file is not an image. The reader decides the format from the
// file's content, not its suffix, so a picture with a wrong suffix is still found.
PhotoAsset probePhoto(const QFileInfo &info, const QString &root)
{
    QImageReader reader(info.filePath());
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead()) // reads the header only
        return {};
    PhotoAsset asset;
    // Identifier is the path relative to the root, e.g. root /p and file /p/trip/a.jpg give
    // trip/a.jpg.
    asset.localIdentifier = QDir(root).relativeFilePath(info.filePath());
    asset.filePath = info.filePath();
    asset.mediaType = PhotoAssetMediaType::Image;
    asset.modificationDate = info.lastModified();
    // The size as shown (a photo turned by its orientation tag is turned here too).
    QSize size = reader.size();
    if (size.isValid()) {
        // Qt's Rotate270 includes the Rotate90 bit, so width and height swap for both 90 and 270
        // degree orientations, while a 180 degree turn keeps the size.
        if (reader.transformation() & QImageIOHandler::TransformationRotate90)
            size.transpose();
        asset.pixelWidth = size.width();
        asset.pixelHeight = size.height();
    }
    // Only JPEG files are searched for an EXIF capture date; other formats, or a JPEG without one,
    // fall back to the file's modification time below.
    if (reader.format() == "jpeg")
        asset.creationDate = exifOriginalDate(info.filePath());
    if (!asset.creationDate.isValid())
        asset.creationDate = asset.modificationDate;
    return asset;
}

} // namespace

// Held by shared_ptr so worker lambdas can keep a weak_ptr and do nothing once the library has
// been destroyed.
struct FolderPhotoLibrary::Impl {
    QString root;
    QString cacheRoot;
    mutable QMutex checkMutex; // guards readable, which a status read must not wait for a walk to use
    // Decides whether the root may be listed; both rescan and authorizationStatus go through
    // rootReadable to call it.
    std::function<bool(const QString &)> readable;

    bool rootReadable() const
    {
        QMutexLocker lock(&checkMutex);
        return readable(root);
    }

    QMutex scanMutex; // the scan is made and read on the loader's thread, any thread in general
    // Null until the first fetch walks the root, and again after invalidate. It is replaced whole,
    // never changed in place, so a caller holding an older pointer keeps a consistent view.
    std::shared_ptr<const Scan> scan;

    // Shared with the workers; outlives the library while a decode finishes.
    std::shared_ptr<PhotoThumbnailCache> thumbnails;
    // A separate shared flag, so queued workers can still check it after the Impl itself is gone.
    std::shared_ptr<std::atomic<bool>> stopped = std::make_shared<std::atomic<bool>>(false);
    std::unique_ptr<QThreadPool> pool;
    // One worker for the pictures that take seconds to read, so none of the others waits
    // behind them.
    std::unique_ptr<QThreadPool> largePool;

    // GUI thread only.
    PhotoImageRequestID nextID = 1;
    // Requests not yet delivered or cancelled, keyed by id. A queued result is delivered only if
    // its id is still here.
    QHash<PhotoImageRequestID, std::shared_ptr<Request>> running;

    std::shared_ptr<const Scan> currentScan();
    std::shared_ptr<const Scan> rescan(const std::shared_ptr<const Scan> &previous) const;
    void walk(const QString &folder, int depth, QSet<QString> &visited, const Scan *previous, Scan &scan) const;
    void deliver(const std::shared_ptr<Request> &request, const QImage &image, const QByteArray &data,
                 const QVariantMap &info);
    PhotoImageRequestID start(std::shared_ptr<Request> request, std::function<void(Request &)> work);
};

// Walks from scratch only when no scan exists; otherwise returns the cached one without touching
// the disk.
std::shared_ptr<const Scan> FolderPhotoLibrary::Impl::currentScan()
{
    QMutexLocker lock(&scanMutex);
    if (!scan)
        scan = rescan(nullptr);
    return scan;
}

// Builds a fresh Scan rather than changing previous; previous is passed only so that unchanged
// folders can be reused.
std::shared_ptr<const Scan> FolderPhotoLibrary::Impl::rescan(const std::shared_ptr<const Scan> &previous) const
{
    auto next = std::make_shared<Scan>();
    const QFileInfo rootInfo(root);
    if (!rootInfo.exists())
        return next; // nothing to show, but nothing refused either
    // A file where the folder should be, or a folder the readable check refuses, reports Denied
    // with nothing scanned.
    if (!rootInfo.isDir() || !rootReadable()) {
        next->status = PhotoAuthorizationStatus::Denied;
        return next;
    }
    QSet<QString> visited;
    walk(rootInfo.absoluteFilePath(), 0, visited, previous.get(), *next);
    return next;
}

// Depth-first, with entries in name order, so all and albums list a parent's pictures before those
// of its subfolders. visited holds canonical paths, so a folder reached through two symlinks is
// listed once, under the first path reached.
void FolderPhotoLibrary::Impl::walk(const QString &folder, int depth, QSet<QString> &visited, const Scan *previous,
                                    Scan &scan) const
{
    const QFileInfo folderInfo(folder);
    const QString canonical = folderInfo.canonicalFilePath();
    // canonicalFilePath is empty for a path that no longer exists, such as a folder removed since
    // its parent was listed.
    if (canonical.isEmpty() || visited.contains(canonical) || depth > kMaxFolderDepth)
        return; // a symlink loop, or gone
    visited.insert(canonical);

    FolderEntry entry;
    const QDateTime modified = folderInfo.lastModified();
    // The previous scan is keyed by the path as walked, not the canonical one, so a folder is
    // reused only when it is reached by the same path.
    const auto old = previous ? previous->folders.constFind(folder) : QHash<QString, FolderEntry>::const_iterator();
    // A folder is reused only when its modification time equals the recorded one. Its subfolders
    // are still walked below, each checked against its own entry.
    if (previous && old != previous->folders.cend() && old->modified == modified) {
        entry = *old;
    } else {
        entry.modified = modified;
        // QDir::Readable drops entries the process cannot read, and QDir::Name keeps album and
        // photo order the same from one walk to the next.
        const QFileInfoList infos = QDir(folder).entryInfoList(
            QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot | QDir::Readable, QDir::Name);
        for (const QFileInfo &info : infos) {
            if (isHidden(info))
                continue;
            if (info.isDir()) {
                entry.subfolders.append(info.absoluteFilePath());
            } else if (info.isFile()) {
                // Each candidate file is opened to read its header, which is the costly work a
                // reused entry avoids.
                PhotoAsset asset = probePhoto(info, root);
                if (!asset.isNull())
                    entry.photos.append(asset);
            }
        }
    }
    // Folders without pictures are recorded too, so the next walk can reuse their subfolder lists.
    scan.folders.insert(folder, entry);
    // Only folders that directly hold pictures become albums; a folder holding only subfolders
    // does not.
    if (!entry.photos.isEmpty()) {
        const QString relative = QDir(root).relativeFilePath(folder);
        PhotoAssetCollection album;
        album.localIdentifier = kAlbumPrefix + relative;
        album.assetCollectionType = PhotoAssetCollectionType::Album;
        album.assetCollectionSubtype = PhotoAssetCollectionSubtype::AlbumRegular;
        // The root's own album is titled with the root folder's name instead of ".".
        album.localizedTitle = relative == QLatin1String(".") ? QFileInfo(root).fileName() : relative;
        album.estimatedAssetCount = entry.photos.size();
        scan.albums.append(album);
        scan.albumAssets.insert(album.localIdentifier, entry.photos);
        scan.all += entry.photos;
    }
    // Recursing after the album is appended gives pre-order, e.g. root, then a, then a/b, then b.
    for (const QString &subfolder : entry.subfolders)
        walk(subfolder, depth + 1, visited, previous, scan);
}

// Runs on the GUI thread from a queued call. A request cancelled, or a library stopped, after the
// worker finished gets no callback; otherwise the request leaves the running table before its
// handler runs.
void FolderPhotoLibrary::Impl::deliver(const std::shared_ptr<Request> &request, const QImage &image,
                                       const QByteArray &data, const QVariantMap &info)
{
    if (request->cancelled || *stopped)
        return;
    running.remove(request->id);
    if (request->imageHandler)
        request->imageHandler(image, info);
    else if (request->dataHandler)
        request->dataHandler(data, info);
}

// Empty paths select the defaults. The main pool gets between 2 and 4 threads (e.g. 8 ideal
// threads give 4 and 1 gives 2), and the large pool gets exactly one.
FolderPhotoLibrary::FolderPhotoLibrary(const QString &rootPath, const QString &cachePath)
    : d_(std::make_shared<Impl>())
{
    d_->root = rootPath.isEmpty() ? defaultRootPath() : rootPath;
    d_->cacheRoot = cachePath.isEmpty()
        ? QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/photos")
        : cachePath;
    // Listing a folder needs execute permission as well as read permission, so both are required.
    d_->readable = [](const QString &path) {
        const QFileInfo info(path);
        return info.isReadable() && info.isExecutable();
    };
    d_->thumbnails = std::make_shared<PhotoThumbnailCache>(d_->cacheRoot);
    d_->pool = std::make_unique<QThreadPool>();
    d_->pool->setMaxThreadCount(qBound(2, QThread::idealThreadCount(), 4));
    d_->pool->setObjectName(QStringLiteral("com.nummo.photolibrary.decode"));
    d_->largePool = std::make_unique<QThreadPool>();
    d_->largePool->setMaxThreadCount(1);
    d_->largePool->setObjectName(QStringLiteral("com.nummo.photolibrary.decode.large"));
}

// stop waits for both pools, so no worker is still running when the pools are destroyed along with
// Impl.
FolderPhotoLibrary::~FolderPhotoLibrary()
{
    stop();
}

// A non-empty environment variable takes precedence over the standard pictures location.
QString FolderPhotoLibrary::defaultRootPath()
{
    const QString env = qEnvironmentVariable("NUMMO_PICTURES_DIR");
    if (!env.isEmpty())
        return env;
    return QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
}

QString FolderPhotoLibrary::rootPath() const
{
    return d_->root;
}

QString FolderPhotoLibrary::cachePath() const
{
    return d_->cacheRoot;
}

// The cached scan is invalidated because a scan made under the old check may carry the wrong
// status.
void FolderPhotoLibrary::setReadableCheckForTesting(std::function<bool(const QString &)> check)
{
    {
        QMutexLocker lock(&d_->checkMutex);
        d_->readable = std::move(check);
    }
    invalidate();
}

// The next fetch walks the whole tree with nothing to reuse, since currentScan passes no previous
// scan.
void FolderPhotoLibrary::invalidate()
{
    QMutexLocker lock(&d_->scanMutex);
    d_->scan.reset();
}

// Checked on disk at each call, independently of the cached scan. It gives the same answer rescan
// would, with a missing root counted as Authorized.
PhotoAuthorizationStatus FolderPhotoLibrary::authorizationStatus() const
{
    const QFileInfo rootInfo(d_->root);
    if (!rootInfo.exists())
        return PhotoAuthorizationStatus::Authorized;
    return rootInfo.isDir() && d_->rootReadable() ? PhotoAuthorizationStatus::Authorized
                                                      : PhotoAuthorizationStatus::Denied;
}

void FolderPhotoLibrary::requestAuthorization(std::function<void(PhotoAuthorizationStatus)> handler)
{
    // Nothing to ask: the folder's permissions decide. The answer comes from a worker.
    const PhotoAuthorizationStatus status = authorizationStatus();
    // The status is read before the stop check; after stop, or without a handler, no answer is
    // sent at all.
    if (*d_->stopped || !handler)
        return;
    // The handler runs on a pool thread, not on the caller's thread.
    d_->pool->start([handler = std::move(handler), status] { handler(status); });
}

// Only the smart-album query rescans. A user-album query reuses the cached scan, or walks once if
// none exists.
QList<PhotoAssetCollection> FolderPhotoLibrary::fetchAssetCollections(PhotoAssetCollectionType type, qint64 subtype)
{
    std::shared_ptr<const Scan> scan;
    if (type == PhotoAssetCollectionType::SmartAlbum) {
        // Each album list starts here: look again at the folders that changed since.
        QMutexLocker lock(&d_->scanMutex);
        // Passing the old scan lets rescan reuse unchanged folders, and the new scan is published
        // under the same lock.
        d_->scan = d_->rescan(d_->scan);
        scan = d_->scan;
    } else {
        scan = d_->currentScan();
    }
    QList<PhotoAssetCollection> found;
    // An unauthorized scan yields no collections of either type.
    if (scan->status != PhotoAuthorizationStatus::Authorized)
        return found;
    if (type == PhotoAssetCollectionType::SmartAlbum) {
        // Any, or the user-library subtype, returns the single All Photos album; any other smart
        // subtype returns nothing.
        if (subtype == PhotoAssetCollectionSubtype::Any || subtype == PhotoAssetCollectionSubtype::SmartAlbumUserLibrary) {
            PhotoAssetCollection all;
            all.localIdentifier = kAllPhotosIdentifier;
            all.assetCollectionType = PhotoAssetCollectionType::SmartAlbum;
            all.assetCollectionSubtype = PhotoAssetCollectionSubtype::SmartAlbumUserLibrary;
            all.localizedTitle = QCoreApplication::translate("FolderPhotoLibrary", "All Photos");
            all.estimatedAssetCount = scan->all.size();
            found.append(all);
        }
    } else if (subtype == PhotoAssetCollectionSubtype::Any || subtype == PhotoAssetCollectionSubtype::AlbumRegular) {
        // User albums come back in walk order, with counts taken when the scan was made.
        found = scan->albums;
    }
    return found;
}

// Uses the cached scan, so files added since the last album listing are not seen; an unknown
// identifier gives an empty result.
PhotoFetchResult FolderPhotoLibrary::fetchAssetsInAssetCollection(const PhotoAssetCollection &collection,
                                                                  const PhotoFetchOptions &options)
{
    const auto scan = d_->currentScan();
    const QList<PhotoAsset> &source = collection.localIdentifier == kAllPhotosIdentifier
        ? scan->all
        : *[&]() -> const QList<PhotoAsset> * {
              // A static empty list gives the reference something to bind to when the identifier
              // is unknown.
              static const QList<PhotoAsset> none;
              const auto it = scan->albumAssets.constFind(collection.localIdentifier);
              return it == scan->albumAssets.cend() ? &none : &*it;
          }();
    QList<PhotoAsset> found;
    found.reserve(source.size());
    for (const PhotoAsset &asset : source) {
        if (options.matches(asset))
            found.append(asset);
    }
    // Sorting by the last descriptor first, with a stable sort, makes earlier descriptors win. For
    // example, with [creation descending, modification ascending] it sorts by modification, then
    // by creation, so modification order remains among equal creation dates.
    for (auto it = options.sortDescriptors.crbegin(); it != options.sortDescriptors.crend(); ++it) {
        // Any key other than modificationDate sorts by creation date.
        const bool byModification = it->key == QLatin1String("modificationDate");
        const bool ascending = it->ascending;
        std::stable_sort(found.begin(), found.end(), [=](const PhotoAsset &a, const PhotoAsset &b) {
            const QDateTime &da = byModification ? a.modificationDate : a.creationDate;
            const QDateTime &db = byModification ? b.modificationDate : b.creationDate;
            return ascending ? da < db : db < da;
        });
    }
    return PhotoFetchResult(found);
}

// Ids count up from 1, and the counter restarts at 1 when it goes past the largest value, so 0 and
// negative ids are not handed out.
PhotoImageRequestID FolderPhotoLibrary::Impl::start(std::shared_ptr<Request> request,
                                                   std::function<void(Request &)> work)
{
    request->id = nextID++;
    if (nextID <= 0)
        nextID = 1;
    // When stopped, the caller still gets a fresh id, but nothing is queued and its handler is
    // never called.
    if (*stopped || !pool)
        return request->id;
    running.insert(request->id, request);
    pool->start([request, work = std::move(work)] {
        // A request cancelled while it waited in the queue is skipped without doing any work.
        if (!request->cancelled)
            work(*request);
    });
    return request->id;
}

// Decodes through the thumbnail cache on a worker, then posts the image to the GUI thread, where
// deliver calls the handler only if the id is still in running.
PhotoImageRequestID FolderPhotoLibrary::requestImageForAsset(const PhotoAsset &asset, QSize targetSize,
                                                             PhotoImageContentMode contentMode,
                                                             const PhotoImageRequestOptions &options,
                                                             ImageResultHandler resultHandler)
{
    Q_UNUSED(options); // every file is on the machine: nothing to download
    auto request = std::make_shared<Request>();
    request->imageHandler = std::move(resultHandler);
    // Only a weak reference to Impl goes into the lambdas, so a pending result does not keep the
    // library alive. The cache and the stop flag are held strongly because workers use them
    // directly.
    std::weak_ptr<Impl> weak = d_;
    auto thumbnails = d_->thumbnails;
    auto stopped = d_->stopped;
    auto decode = [weak, thumbnails, stopped, asset, targetSize, contentMode](Request &running) {
        // The request's cancelled flag is passed to the cache, which can see a cancellation made
        // while the decode runs.
        const QImage image = thumbnails->image(asset.filePath, targetSize, contentMode, running.cancelled);
        if (running.cancelled || *stopped)
            return;
        QVariantMap info{{QLatin1String(kPhotoImageResultRequestIDKey), running.id}};
        // A null image is still delivered, with an error entry in the info map.
        if (image.isNull())
            info.insert(QLatin1String(kPhotoImageErrorKey), QStringLiteral("unreadable image"));
        const PhotoImageRequestID id = running.id;
        // Queued onto qApp so that the lookup in running and the handler both run on the GUI
        // thread.
        QMetaObject::invokeMethod(
            qApp, [weak, id, image, info] {
                if (auto d = weak.lock()) {
                    if (auto request = d->running.value(id))
                        d->deliver(request, image, {}, info);
                }
            },
            Qt::QueuedConnection);
    };
    // stop() waits for this pool before it empties the large one, so the hand-over below
    // never lands in a pool already stopped.
    QThreadPool *large = d_->largePool.get();
    // This first stage runs on the main pool. A cache miss for a large picture moves the decode to
    // the single-worker pool and frees this worker; anything cached, and any smaller picture,
    // decodes right here.
    return d_->start(request, [request, decode, large, thumbnails, stopped, asset, targetSize,
                               contentMode](Request &running) {
        if (!thumbnails->contains(asset.filePath, targetSize, contentMode)
            && PhotoThumbnailCache::isLargePicture(asset.filePath)) {
            // No hand-over once stopped, since stop may already be draining the large pool.
            if (!*stopped)
                large->start([request, decode] {
                    if (!request->cancelled)
                        decode(*request);
                });
            return;
        }
        decode(running);
    });
}

// Reads the whole file on a worker and posts the bytes back like an image request. An empty path,
// an unopenable file or an empty file all give empty data with an error entry.
PhotoImageRequestID FolderPhotoLibrary::requestImageDataForAsset(const PhotoAsset &asset,
                                                                 const PhotoImageRequestOptions &options,
                                                                 ImageDataResultHandler resultHandler)
{
    Q_UNUSED(options);
    auto request = std::make_shared<Request>();
    request->dataHandler = std::move(resultHandler);
    std::weak_ptr<Impl> weak = d_;
    auto stopped = d_->stopped;
    return d_->start(request, [weak, stopped, asset](Request &running) {
        QByteArray data;
        QFile file(asset.filePath);
        if (!asset.filePath.isEmpty() && file.open(QIODevice::ReadOnly))
            data = file.readAll();
        if (running.cancelled || *stopped)
            return;
        QVariantMap info{{QLatin1String(kPhotoImageResultRequestIDKey), running.id}};
        if (data.isEmpty())
            info.insert(QLatin1String(kPhotoImageErrorKey), QStringLiteral("unreadable file"));
        const PhotoImageRequestID id = running.id;
        QMetaObject::invokeMethod(
            qApp, [weak, id, data, info] {
                if (auto d = weak.lock()) {
                    if (auto request = d->running.value(id))
                        d->deliver(request, {}, data, info);
                }
            },
            Qt::QueuedConnection);
    });
}

// Removing the id makes any result already queued find nothing, and setting cancelled skips work
// still waiting in a pool. Unknown ids are ignored.
void FolderPhotoLibrary::cancelImageRequest(PhotoImageRequestID requestID)
{
    if (auto request = d_->running.take(requestID))
        request->cancelled = true;
}

// Marks the library stopped, cancels and forgets every pending request, then empties and waits for
// both pools. After it returns, no handler is called and new requests queue nothing.
void FolderPhotoLibrary::stop()
{
    *d_->stopped = true;
    for (const auto &request : std::as_const(d_->running))
        request->cancelled = true;
    d_->running.clear();
    // The workers first: one may still hand a large picture over.
    for (QThreadPool *pool : {d_->pool.get(), d_->largePool.get()}) {
        if (pool) {
            // clear drops tasks not yet started, and waitForDone blocks until running ones finish,
            // so this can block for as long as the slowest decode in progress.
            pool->clear();
            pool->waitForDone();
        }
    }
}

} // namespace nm

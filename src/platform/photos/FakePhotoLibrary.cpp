/*
 * Serves the PhotoLibrary interface from data the test adds. The contents sit under a mutex
 * because fetches may run on any thread, while request bookkeeping (downloads, queued, held,
 * cancelled) is touched only on the GUI thread. A request takes one of three routes. A cloud asset
 * with network allowed becomes a pending download that the test drives. An asset whose reads are
 * held is parked until releaseReads(). Anything else is answered on the next event-loop turn.
 * Queued calls hold a weak pointer to Impl, so nothing runs once the library is destroyed, and
 * stop() drops all requests not yet answered.
 */
#include "FakePhotoLibrary.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QHash>
#include <QMap>
#include <QMutex>
#include <QSet>
#include <thread>
#include <utility>

namespace nm {

struct FakePhotoLibrary::Impl {
    mutable QMutex mutex; // guards the library's contents, which fetches read on any thread
    QList<PhotoAssetCollection> collections;
    QHash<QString, QList<PhotoAsset>> assets; // by collection
    QHash<QString, QImage> images;            // by asset
    // A cloud placeholder counts as local once finishDownload() adds its identifier here.
    QSet<QString> downloaded;                 // cloud assets now on the machine
    // status is what authorizationStatus() reports. answer replaces it only when
    // requestAuthorization() finds it NotDetermined.
    PhotoAuthorizationStatus status = PhotoAuthorizationStatus::Authorized;
    PhotoAuthorizationStatus answer = PhotoAuthorizationStatus::Authorized;
    int collectionFetches = 0;
    int assetFetches = 0;

    // GUI thread only.
    struct Download {
        PhotoAsset asset;
        bool wantsData = false;
        QSize targetSize;
        PhotoImageContentMode contentMode = PhotoImageContentMode::AspectFit;
        std::function<void(double)> progress;
        ImageResultHandler imageHandler;
        ImageDataResultHandler dataHandler;
    };
    // Starts at 1 and advances on every request, including ones refused after stop().
    PhotoImageRequestID nextID = 1;
    QHash<PhotoImageRequestID, Download> downloads;
    QSet<PhotoImageRequestID> queued; // answered on the next event-loop turn unless cancelled
    QSet<QString> heldAssets;
    // Ordered by ID, so releaseReads() answers in the order the reads were asked.
    QMap<PhotoImageRequestID, Download> held; // reads the test lets go
    QList<PhotoImageRequestID> cancelled;
    // Set by stop(), after which no request is answered.
    bool stopped = false;

    bool isLocal(const PhotoAsset &asset) const
    {
        QMutexLocker lock(&mutex);
        // A non-placeholder asset is always local.
        return !asset.isCloudPlaceholder || downloaded.contains(asset.localIdentifier);
    }
    QImage imageOf(const PhotoAsset &asset) const
    {
        QMutexLocker lock(&mutex);
        return images.value(asset.localIdentifier);
    }
    // Waits for the test to drive it; its start shows as progress 0 on the next turn.
    static void startDownload(const std::shared_ptr<Impl> &d, PhotoImageRequestID id, Download download)
    {
        // Checked before the move, which empties download.
        const bool reports = bool(download.progress);
        d->downloads.insert(id, std::move(download));
        if (!reports)
            return;
        std::weak_ptr<Impl> weak = d;
        QMetaObject::invokeMethod(
            qApp, [weak, id] {
                auto self = weak.lock();
                // The download may already have been finished, failed or cancelled by this turn,
                // hence the contains check.
                if (self && self->downloads.contains(id) && self->downloads[id].progress)
                    self->downloads[id].progress(0);
            },
            Qt::QueuedConnection);
    }
};

namespace {

// Returns the image unchanged when it is null or the target is the maximum size or empty. For a
// 40x30 image and a 20x20 target, AspectFit gives 20x15 and AspectFill gives 26x20. An 80x80
// target fits to 80x60, which is not smaller, so the original comes back.
QImage scaled(const QImage &image, QSize target, PhotoImageContentMode mode)
{
    if (image.isNull() || isPhotoMaximumSize(target) || target.isEmpty())
        return image;
    const QSize size = image.size().scaled(
        target, mode == PhotoImageContentMode::AspectFill ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
    // As the folder library: scaled down, never up.
    if (size.width() >= image.width() && size.height() >= image.height())
        return image;
    return image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// A null image yields empty bytes, which the callers answer with a "no image" error.
QByteArray encoded(const QImage &image)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    if (!image.isNull())
        image.save(&buffer, "PNG");
    return data;
}

QVariantMap errorInfo(PhotoImageRequestID id, const QString &error)
{
    // The error info still carries the request ID.
    return {{QLatin1String(kPhotoImageErrorKey), error}, {QLatin1String(kPhotoImageResultRequestIDKey), id}};
}

} // namespace

// Held by shared_ptr so that queued calls can keep weak pointers to it.
FakePhotoLibrary::FakePhotoLibrary() : d_(std::make_shared<Impl>()) {}

FakePhotoLibrary::~FakePhotoLibrary() = default;

void FakePhotoLibrary::addCollection(const PhotoAssetCollection &collection)
{
    QMutexLocker lock(&d_->mutex);
    d_->collections.append(collection);
}

void FakePhotoLibrary::addAsset(const QString &collectionIdentifier, const PhotoAsset &asset, const QImage &image)
{
    QMutexLocker lock(&d_->mutex);
    // operator[] creates the list for a collection not added yet. A null image is not stored, so
    // its requests find none and fail.
    d_->assets[collectionIdentifier].append(asset);
    if (!image.isNull())
        d_->images.insert(asset.localIdentifier, image);
}

PhotoAssetCollection FakePhotoLibrary::makeCollection(const QString &identifier, const QString &title,
                                                      PhotoAssetCollectionType type, qint64 subtype,
                                                      qint64 estimatedCount)
{
    PhotoAssetCollection collection;
    collection.localIdentifier = identifier;
    collection.localizedTitle = title;
    collection.assetCollectionType = type;
    collection.assetCollectionSubtype = subtype;
    collection.estimatedAssetCount = estimatedCount;
    return collection;
}

PhotoAsset FakePhotoLibrary::makeAsset(const QString &identifier, PhotoAssetMediaType type, const QDateTime &created,
                                       bool cloudPlaceholder)
{
    PhotoAsset asset;
    asset.localIdentifier = identifier;
    asset.mediaType = type;
    asset.creationDate = created;
    asset.modificationDate = created;
    // Every asset made this way reports 40x30, whatever image is added with it.
    asset.pixelWidth = 40;
    asset.pixelHeight = 30;
    asset.isCloudPlaceholder = cloudPlaceholder;
    return asset;
}

void FakePhotoLibrary::setAuthorizationStatus(PhotoAuthorizationStatus status)
{
    QMutexLocker lock(&d_->mutex);
    d_->status = status;
}

void FakePhotoLibrary::setAuthorizationAnswer(PhotoAuthorizationStatus status)
{
    QMutexLocker lock(&d_->mutex);
    d_->answer = status;
}

int FakePhotoLibrary::collectionFetchCount() const
{
    QMutexLocker lock(&d_->mutex);
    return d_->collectionFetches;
}

int FakePhotoLibrary::assetFetchCount() const
{
    QMutexLocker lock(&d_->mutex);
    return d_->assetFetches;
}

PhotoAuthorizationStatus FakePhotoLibrary::authorizationStatus() const
{
    QMutexLocker lock(&d_->mutex);
    return d_->status;
}

void FakePhotoLibrary::requestAuthorization(std::function<void(PhotoAuthorizationStatus)> handler)
{
    PhotoAuthorizationStatus status;
    {
        QMutexLocker lock(&d_->mutex);
        // Only NotDetermined is replaced, so a status once decided stays.
        if (d_->status == PhotoAuthorizationStatus::NotDetermined)
            d_->status = d_->answer;
        status = d_->status;
    }
    // The answer comes from another thread, as a system prompt's would.
    std::thread([handler = std::move(handler), status] {
        if (handler)
            handler(status);
    }).detach();
}

QList<PhotoAssetCollection> FakePhotoLibrary::fetchAssetCollections(PhotoAssetCollectionType type, qint64 subtype)
{
    QMutexLocker lock(&d_->mutex);
    ++d_->collectionFetches;
    QList<PhotoAssetCollection> found;
    for (const PhotoAssetCollection &collection : d_->collections) {
        // Subtype Any matches every subtype of the type.
        if (collection.assetCollectionType == type
            && (subtype == PhotoAssetCollectionSubtype::Any || collection.assetCollectionSubtype == subtype))
            found.append(collection);
    }
    return found;
}

PhotoFetchResult FakePhotoLibrary::fetchAssetsInAssetCollection(const PhotoAssetCollection &collection,
                                                                const PhotoFetchOptions &options)
{
    QMutexLocker lock(&d_->mutex);
    ++d_->assetFetches;
    QList<PhotoAsset> found;
    for (const PhotoAsset &asset : d_->assets.value(collection.localIdentifier)) {
        if (options.matches(asset))
            found.append(asset);
    }
    // Descriptors are applied from last to first with a stable sort, so the first is the main key.
    // For [date descending, id ascending], ids are sorted first and then dates, leaving equal
    // dates in id order.
    for (auto it = options.sortDescriptors.crbegin(); it != options.sortDescriptors.crend(); ++it) {
        const PhotoSortDescriptor sort = *it;
        std::stable_sort(found.begin(), found.end(), [&sort](const PhotoAsset &a, const PhotoAsset &b) {
            const QVariant va = a.valueForKey(sort.key), vb = b.valueForKey(sort.key);
            const auto order = QVariant::compare(va, vb);
            return sort.ascending ? order < 0 : order > 0;
        });
    }
    return PhotoFetchResult(found);
}

PhotoImageRequestID FakePhotoLibrary::requestImageForAsset(const PhotoAsset &asset, QSize targetSize,
                                                           PhotoImageContentMode contentMode,
                                                           const PhotoImageRequestOptions &options,
                                                           ImageResultHandler resultHandler)
{
    const PhotoImageRequestID id = d_->nextID++;
    // The ID is used up but never answered.
    if (d_->stopped)
        return id;
    if (!d_->isLocal(asset) && options.networkAccessAllowed) {
        Impl::startDownload(d_, id, {asset, false, targetSize, contentMode, options.progressHandler, std::move(resultHandler), {}});
        return id;
    }
    // Held only when local. A cloud asset without network falls through to the queue and is
    // answered as in the cloud.
    if (d_->heldAssets.contains(asset.localIdentifier) && d_->isLocal(asset)) {
        d_->held.insert(id, {asset, false, targetSize, contentMode, {}, std::move(resultHandler), {}});
        return id;
    }
    d_->queued.insert(id);
    std::weak_ptr<Impl> weak = d_;
    QMetaObject::invokeMethod(
        qApp, [weak, id, asset, targetSize, contentMode, handler = std::move(resultHandler)] {
            auto d = weak.lock();
            // A failed remove means cancel or stop took the ID out of queued first.
            if (!d || !d->queued.remove(id) || d->stopped)
                return;
            QVariantMap info{{QLatin1String(kPhotoImageResultRequestIDKey), id}};
            if (!d->isLocal(asset)) {
                info.insert(QLatin1String(kPhotoImageResultIsInCloudKey), true);
                handler(QImage(), info);
                return;
            }
            const QImage image = scaled(d->imageOf(asset), targetSize, contentMode);
            // The error info replaces info but keeps the request ID.
            if (image.isNull())
                info = errorInfo(id, QStringLiteral("no image"));
            handler(image, info);
        },
        Qt::QueuedConnection);
    return id;
}

PhotoImageRequestID FakePhotoLibrary::requestImageDataForAsset(const PhotoAsset &asset,
                                                               const PhotoImageRequestOptions &options,
                                                               ImageDataResultHandler resultHandler)
{
    const PhotoImageRequestID id = d_->nextID++;
    if (d_->stopped)
        return id;
    if (!d_->isLocal(asset) && options.networkAccessAllowed) {
        Impl::startDownload(d_, id, {asset, true, {}, PhotoImageContentMode::AspectFit, options.progressHandler, {},
                                     std::move(resultHandler)});
        return id;
    }
    // Data requests are never held, and go straight to the queue.
    d_->queued.insert(id);
    std::weak_ptr<Impl> weak = d_;
    QMetaObject::invokeMethod(
        qApp, [weak, id, asset, handler = std::move(resultHandler)] {
            auto d = weak.lock();
            if (!d || !d->queued.remove(id) || d->stopped)
                return;
            QVariantMap info{{QLatin1String(kPhotoImageResultRequestIDKey), id}};
            if (!d->isLocal(asset)) {
                info.insert(QLatin1String(kPhotoImageResultIsInCloudKey), true);
                handler(QByteArray(), info);
                return;
            }
            const QByteArray data = encoded(d->imageOf(asset));
            handler(data, data.isEmpty() ? errorInfo(id, QStringLiteral("no image")) : info);
        },
        Qt::QueuedConnection);
    return id;
}

QList<PhotoImageRequestID> FakePhotoLibrary::pendingDownloads() const
{
    // Sorted, so IDs come in the order the downloads were asked.
    QList<PhotoImageRequestID> ids = d_->downloads.keys();
    std::sort(ids.begin(), ids.end());
    return ids;
}

void FakePhotoLibrary::driveDownloadProgress(PhotoImageRequestID requestID, double progress)
{
    auto it = d_->downloads.find(requestID);
    // An unknown ID or a download without a progress handler does nothing.
    if (it != d_->downloads.end() && it->progress)
        it->progress(progress);
}

void FakePhotoLibrary::finishDownload(PhotoImageRequestID requestID)
{
    if (!d_->downloads.contains(requestID))
        return;
    // Taken out before the handlers run, so a handler that cancels this ID finds nothing to
    // cancel.
    Impl::Download download = d_->downloads.take(requestID);
    {
        QMutexLocker lock(&d_->mutex);
        // Locked because isLocal() may read this set on any thread. Later requests for the asset
        // answer locally.
        d_->downloaded.insert(download.asset.localIdentifier);
    }
    // Progress 1 comes before the result.
    if (download.progress)
        download.progress(1);
    const QImage image = d_->imageOf(download.asset);
    const QVariantMap info{{QLatin1String(kPhotoImageResultRequestIDKey), requestID}};
    if (download.wantsData) {
        const QByteArray data = encoded(image);
        download.dataHandler(data, data.isEmpty() ? errorInfo(requestID, QStringLiteral("no image")) : info);
    } else {
        const QImage result = scaled(image, download.targetSize, download.contentMode);
        download.imageHandler(result, result.isNull() ? errorInfo(requestID, QStringLiteral("no image")) : info);
    }
}

void FakePhotoLibrary::failDownload(PhotoImageRequestID requestID, const QString &error)
{
    if (!d_->downloads.contains(requestID))
        return;
    // A failed download reports no final progress.
    Impl::Download download = d_->downloads.take(requestID);
    if (download.wantsData)
        download.dataHandler(QByteArray(), errorInfo(requestID, error));
    else
        download.imageHandler(QImage(), errorInfo(requestID, error));
}

void FakePhotoLibrary::holdReads(const QString &assetIdentifier)
{
    // Affects only reads requested after this call.
    d_->heldAssets.insert(assetIdentifier);
}

QList<PhotoImageRequestID> FakePhotoLibrary::heldReads() const
{
    return d_->held.keys();
}

void FakePhotoLibrary::releaseReads()
{
    d_->heldAssets.clear();
    // The held map is emptied before any handler runs, and heldAssets is already clear, so a
    // handler that reads again is answered normally and not held again.
    const QMap<PhotoImageRequestID, Impl::Download> reads = std::exchange(d_->held, {});
    for (auto it = reads.cbegin(); it != reads.cend(); ++it) {
        const QImage image = scaled(d_->imageOf(it->asset), it->targetSize, it->contentMode);
        it->imageHandler(image, image.isNull() ? errorInfo(it.key(), QStringLiteral("no image"))
                                               : QVariantMap{{QLatin1String(kPhotoImageResultRequestIDKey), it.key()}});
    }
}

QList<PhotoImageRequestID> FakePhotoLibrary::cancelledRequests() const
{
    return d_->cancelled;
}

void FakePhotoLibrary::cancelImageRequest(PhotoImageRequestID requestID)
{
    const QVariantMap info{{QLatin1String(kPhotoImageCancelledKey), true},
                           {QLatin1String(kPhotoImageResultRequestIDKey), requestID}};
    // Queued or held requests have not been answered, so cancelling only records them and no
    // handler will run.
    if (d_->queued.remove(requestID) || d_->held.remove(requestID)) {
        d_->cancelled.append(requestID);
        return; // not answered yet: it never will be
    }
    // A finished, failed or unknown ID is neither recorded nor answered.
    if (!d_->downloads.contains(requestID))
        return;
    d_->cancelled.append(requestID);
    Impl::Download download = d_->downloads.take(requestID);
    // A cancelled download answers once, queued, with the cancelled mark.
    QMetaObject::invokeMethod(
        qApp, [download, info] {
            if (download.wantsData)
                download.dataHandler(QByteArray(), info);
            else
                download.imageHandler(QImage(), info);
        },
        Qt::QueuedConnection);
}

void FakePhotoLibrary::stop()
{
    // Calls already queued see the flag or find their ID gone from queued. Pending downloads and
    // held reads are dropped without an answer.
    d_->stopped = true;
    d_->queued.clear();
    d_->held.clear();
    d_->downloads.clear();
}

} // namespace nm

#pragma once
// Decoding of the folder library's pictures, and its thumbnails kept in memory (bounded) and as
// files in a cache folder, keyed by the picture's path, modification time and the size asked.
// Every picture is read scaled: never to more than kMaximumDecodedPixels, whatever size is
// asked, so no picture is too large to read. Thread-safe: the library's workers share one.

#include "PhotoTypes.h"

#include <QCache>
#include <QImage>
#include <QMutex>
#include <QString>
#include <atomic>
#include <functional>

namespace nm {

class PhotoThumbnailCache {
public:
    explicit PhotoThumbnailCache(const QString &folder, qint64 memoryBytes = 64LL * 1024 * 1024);

    // The picture at path scaled down to target (pixels) by mode, or at full size for the
    // maximum size; either held to kMaximumDecodedPixels. Null when the file cannot be decoded.
    QImage image(const QString &path, QSize target, PhotoImageContentMode mode, const std::atomic<bool> &cancelled);
    // Whether image() would answer from memory or the cache folder, without decoding.
    bool contains(const QString &path, QSize target, PhotoImageContentMode mode);

    // Decodes without any cache: scaled reading, orientation applied.
    static QImage decode(const QString &path, QSize target, PhotoImageContentMode mode);
    // The most pixels a decode yields (a larger picture is read scaled down to it).
    static constexpr qint64 kMaximumDecodedPixels = 4096LL * 4096;
    // Pictures of more pixels than this take seconds to read even scaled (a PNG is inflated
    // whole), so the library reads them apart from the others.
    static constexpr qint64 kLargePicturePixels = 8192LL * 8192;
    // Whether the picture at path is that large (reads its header only).
    static bool isLargePicture(const QString &path);
    // Tests: called after every decode with the image made, on the thread that made it.
    static void setDecodeObserver(std::function<void(const QImage &decoded)> observer);
    // Thumbnails larger than this on either side are not cached.
    static constexpr int kLargestCachedSide = 1024;

    void clearMemory();
    QString folder() const { return folder_; }

private:
    static bool isCached(QSize target);
    QString keyFor(const QString &path, QSize target, PhotoImageContentMode mode) const;
    QString fileFor(const QString &key) const;
    bool write(const QString &file, const QImage &image) const;

    QString folder_;
    QMutex mutex_;
    QCache<QString, QImage> memory_;
};

} // namespace nm

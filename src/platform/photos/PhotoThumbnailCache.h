#pragma once
// Decoding of the folder library's pictures, and its thumbnails kept in memory (bounded) and as
// files in a cache folder, keyed by the picture's path, modification time and the size asked.
// Thread-safe: the library's workers share one.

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

    // The picture at path scaled to target (pixels) by mode, or at full size for the maximum
    // size; null when the file cannot be decoded within the reader's allocation limit.
    QImage image(const QString &path, QSize target, PhotoImageContentMode mode, const std::atomic<bool> &cancelled);

    // Decodes without any cache: scaled reading, orientation applied.
    static QImage decode(const QString &path, QSize target, PhotoImageContentMode mode);
    // Tests: called after every decode with the image made, on the thread that made it.
    static void setDecodeObserver(std::function<void(const QImage &decoded)> observer);
    // Thumbnails larger than this on either side are not cached.
    static constexpr int kLargestCachedSide = 1024;

    void clearMemory();
    QString folder() const { return folder_; }

private:
    QString keyFor(const QString &path, QSize target, PhotoImageContentMode mode) const;
    QString fileFor(const QString &key) const;
    bool write(const QString &file, const QImage &image) const;

    QString folder_;
    QMutex mutex_;
    QCache<QString, QImage> memory_;
};

} // namespace nm

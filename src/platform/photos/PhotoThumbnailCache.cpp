/*
 * Decodes library pictures scaled at read time and keeps small thumbnails at two levels. image()
 * looks in the memory QCache, then in a cache-folder file named by the SHA-1 of a key of path,
 * modification time, file size, target and mode, and only then decodes and stores the result at
 * both. decode() derives one read scale from the target and the pixel budget; 1-bit and palette
 * pictures are instead read whole and turned into full colour here.
 */
#include "PhotoThumbnailCache.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QSaveFile>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <vector>

namespace nm {
namespace {

// Also held while the observer runs, so observer calls from several workers never overlap.
QMutex observerMutex;
std::function<void(const QImage &)> &decodeObserver()
{
    static auto *observer = new std::function<void(const QImage &)>;
    return *observer;
}

bool isIndexed(QImage::Format format)
{
    return format == QImage::Format_Mono || format == QImage::Format_MonoLSB || format == QImage::Format_Indexed8;
}

// A 1-bit or palette picture in full colour at size (its whole size when size is not valid).
// A scaled read would keep its few colours and make noise of every shade between them, so the
// picture is reduced here: blocks of k × k pixels averaged straight from the colour table (no
// full-size copy in 32 bits), then scaled smoothly the rest of the way.
QImage inFullColour(const QImage &indexed, QSize size)
{
    const QImage::Format format =
        indexed.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    if (!size.isValid() || size == indexed.size())
        return indexed.convertToFormat(format);
    // k is the largest whole reduction leaving at least the target on both sides: 1000 × 800 for
    // 300 × 300 gives min(3, 2) = 2.
    const int k = std::max(1, std::min(indexed.width() / size.width(), indexed.height() / size.height()));
    QImage reduced;
    if (k == 1) {
        reduced = indexed.convertToFormat(format);
    } else {
        const int w = indexed.width() / k, h = indexed.height() / k;
        reduced = QImage(w, h, format);
        if (reduced.isNull())
            return {};
        QList<QRgb> table = indexed.colorTable();
        // Premultiplied first so a transparent pixel's colour adds nothing to its block's average.
        for (QRgb &c : table)
            c = qPremultiply(c);
        const QImage::Format source = indexed.format();
        auto colourAt = [&](const uchar *line, int x) {
            // Mono keeps the leftmost pixel in a byte's highest bit, MonoLSB in its lowest; an
            // index past the table reads as transparent black.
            const int i = source == QImage::Format_Mono    ? (line[x >> 3] >> (7 - (x & 7))) & 1
                        : source == QImage::Format_MonoLSB ? (line[x >> 3] >> (x & 7)) & 1
                                                           : line[x];
            return i < table.size() ? table[i] : QRgb(0);
        };
        const quint64 n = quint64(k) * k;
        std::vector<quint64> sums(size_t(w) * 4);
        for (int y = 0; y < h; ++y) {
            std::fill(sums.begin(), sums.end(), 0);
            for (int sy = y * k; sy < (y + 1) * k; ++sy) {
                const uchar *line = indexed.constScanLine(sy);
                for (int x = 0; x < w * k; ++x) {
                    const QRgb c = colourAt(line, x);
                    quint64 *sum = &sums[size_t(x / k) * 4];
                    sum[0] += qRed(c);
                    sum[1] += qGreen(c);
                    sum[2] += qBlue(c);
                    sum[3] += qAlpha(c);
                }
            }
            auto *out = reinterpret_cast<QRgb *>(reduced.scanLine(y));
            for (int x = 0; x < w; ++x) {
                const quint64 *sum = &sums[size_t(x) * 4];
                // Each channel is its block sum over k²: two white and two black opaque pixels
                // give grey 127.
                out[x] = qRgba(int(sum[0] / n), int(sum[1] / n), int(sum[2] / n), int(sum[3] / n));
            }
        }
    }
    // Unless the picture was smaller than size on a side, the reduced image is at least size on
    // both sides, so this only shrinks.
    return reduced.size() == size ? reduced : reduced.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace

void PhotoThumbnailCache::setDecodeObserver(std::function<void(const QImage &decoded)> observer)
{
    QMutexLocker lock(&observerMutex);
    decodeObserver() = std::move(observer);
}

PhotoThumbnailCache::PhotoThumbnailCache(const QString &folder, qint64 memoryBytes)
    : folder_(folder)
{
    memory_.setMaxCost(qMax<qint64>(1, memoryBytes / 1024));
}

QImage PhotoThumbnailCache::decode(const QString &path, QSize target, PhotoImageContentMode mode)
{
    if (path.isEmpty())
        return {};
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true); // the reader's allocation limit stays as it is
    const QSize stored = reader.size();
    if (!stored.isValid() || stored.isEmpty())
        return {};
    // Sizes are worked out on the picture as shown after a 90° turn, and the scaled size is
    // swapped back for the reader.
    const bool transposed = reader.transformation() & QImageIOHandler::TransformationRotate90;
    const QSize shown = transposed ? stored.transposed() : stored;
    qreal factor = 1;
    // Fill takes the larger ratio to cover the target, fit the smaller to lie inside it: shown
    // 4000 × 3000 for 400 × 400 gives 0.1 to fit, 0.133 to fill.
    if (!isPhotoMaximumSize(target) && !target.isEmpty()) {
        const qreal sx = qreal(target.width()) / shown.width();
        const qreal sy = qreal(target.height()) / shown.height();
        factor = mode == PhotoImageContentMode::AspectFill ? qMax(sx, sy) : qMin(sx, sy);
    }
    // However large the size asked, the reader never holds more than the budget.
    const qreal most = std::sqrt(qreal(kMaximumDecodedPixels) / (qreal(shown.width()) * shown.height()));
    QSize scaled;
    // The budget wins when it is below 1 and below the asked factor, rounded down so it is never
    // passed; a factor of 1 or more leaves scaled invalid, so nothing is enlarged.
    if (most < 1 && most < factor)
        scaled = QSize(qMax(1, qFloor(shown.width() * most)), qMax(1, qFloor(shown.height() * most)));
    else if (factor < 1)
        scaled = QSize(qMax(1, qRound(shown.width() * factor)), qMax(1, qRound(shown.height() * factor)));
    const bool indexed = isIndexed(reader.imageFormat());
    // Indexed pictures are read whole and reduced by inFullColour instead, to scaled or, when that
    // is invalid, at full size.
    if (scaled.isValid() && !indexed)
        reader.setScaledSize(transposed ? scaled.transposed() : scaled);
    QImage image;
    if (!reader.read(&image))
        return {};
    if (isIndexed(image.format())) {
        image = inFullColour(image, scaled);
        if (image.isNull())
            return {};
    }
    QMutexLocker lock(&observerMutex);
    if (decodeObserver())
        decodeObserver()(image);
    return image;
}

bool PhotoThumbnailCache::isLargePicture(const QString &path)
{
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    const QSize size = reader.size();
    return size.isValid() && qint64(size.width()) * size.height() > kLargePicturePixels;
}

bool PhotoThumbnailCache::isCached(QSize target)
{
    // Full-size requests and sides over 1024 bypass both levels and decode every time.
    return !isPhotoMaximumSize(target) && !target.isEmpty() && target.width() <= kLargestCachedSide
        && target.height() <= kLargestCachedSide;
}

QString PhotoThumbnailCache::keyFor(const QString &path, QSize target, PhotoImageContentMode mode) const
{
    // An edited file changes time or size and so gets a new key; its old entries are no longer
    // found.
    const QFileInfo info(path);
    // "2": thumbnails of 1-bit and palette pictures made before they were read in full colour
    // are not used.
    return QStringLiteral("2|%1|%2|%3|%4x%5|%6")
        .arg(info.absoluteFilePath())
        .arg(info.lastModified().toMSecsSinceEpoch())
        .arg(info.size())
        .arg(target.width())
        .arg(target.height())
        .arg(int(mode));
}

QString PhotoThumbnailCache::fileFor(const QString &key) const
{
    const QByteArray hash = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex();
    return folder_ + QLatin1Char('/') + QString::fromLatin1(hash.left(2)) + QLatin1Char('/')
        + QString::fromLatin1(hash);
}

bool PhotoThumbnailCache::write(const QString &file, const QImage &image) const
{
    if (!QDir().mkpath(QFileInfo(file).absolutePath()))
        return false;
    // QSaveFile replaces the target only on commit, so a failed write leaves no half-written
    // thumbnail at the file's name.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    const bool alpha = image.hasAlphaChannel();
    // PNG keeps an alpha channel losslessly; opaque thumbnails go to JPEG at quality 90.
    if (!image.save(&out, alpha ? "PNG" : "JPEG", alpha ? -1 : 90))
        return false;
    if (!out.flush() || out.error() != QFileDevice::NoError)
        return false;
    return out.commit();
}

QImage PhotoThumbnailCache::image(const QString &path, QSize target, PhotoImageContentMode mode,
                                  const std::atomic<bool> &cancelled)
{
    if (!isCached(target))
        return decode(path, target, mode);

    const QString key = keyFor(path, target, mode);
    {
        QMutexLocker lock(&mutex_);
        if (const QImage *hit = memory_.object(key))
            return *hit;
    }
    const QString file = folder_.isEmpty() ? QString() : fileFor(key);
    QImage image;
    if (!file.isEmpty() && QFileInfo::exists(file)) {
        QImageReader reader(file);
        reader.setDecideFormatFromContent(true);
        image = reader.read();
    }
    if (image.isNull()) {
        // Cancellation is checked only before the costly decode; a hit from memory or the folder
        // is still returned.
        if (cancelled)
            return {};
        image = decode(path, target, mode);
        if (image.isNull())
            return {};
        if (!file.isEmpty())
            write(file, image); // a failed write only costs a decode next time
    }
    QMutexLocker lock(&mutex_);
    // Cost in KiB, at least 1, matching the KiB budget set in the constructor.
    memory_.insert(key, new QImage(image), qMax<qint64>(1, image.sizeInBytes() / 1024));
    return image;
}

bool PhotoThumbnailCache::contains(const QString &path, QSize target, PhotoImageContentMode mode)
{
    if (!isCached(target))
        return false;
    const QString key = keyFor(path, target, mode);
    {
        QMutexLocker lock(&mutex_);
        if (memory_.contains(key))
            return true;
    }
    return !folder_.isEmpty() && QFileInfo::exists(fileFor(key));
}

void PhotoThumbnailCache::clearMemory()
{
    QMutexLocker lock(&mutex_);
    // The cache folder's files stay.
    memory_.clear();
}

} // namespace nm

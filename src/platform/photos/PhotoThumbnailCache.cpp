#include "PhotoThumbnailCache.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QSaveFile>
#include <QtMath>

#include <cmath>

namespace nm {
namespace {

QMutex observerMutex;
std::function<void(const QImage &)> &decodeObserver()
{
    static auto *observer = new std::function<void(const QImage &)>;
    return *observer;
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
    const bool transposed = reader.transformation() & QImageIOHandler::TransformationRotate90;
    const QSize shown = transposed ? stored.transposed() : stored;
    qreal factor = 1;
    if (!isPhotoMaximumSize(target) && !target.isEmpty()) {
        const qreal sx = qreal(target.width()) / shown.width();
        const qreal sy = qreal(target.height()) / shown.height();
        factor = mode == PhotoImageContentMode::AspectFill ? qMax(sx, sy) : qMin(sx, sy);
    }
    // However large the size asked, the reader never holds more than the budget.
    const qreal most = std::sqrt(qreal(kMaximumDecodedPixels) / (qreal(shown.width()) * shown.height()));
    QSize scaled;
    if (most < 1 && most < factor)
        scaled = QSize(qMax(1, qFloor(shown.width() * most)), qMax(1, qFloor(shown.height() * most)));
    else if (factor < 1)
        scaled = QSize(qMax(1, qRound(shown.width() * factor)), qMax(1, qRound(shown.height() * factor)));
    if (scaled.isValid())
        reader.setScaledSize(transposed ? scaled.transposed() : scaled);
    QImage image;
    if (!reader.read(&image))
        return {};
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
    return !isPhotoMaximumSize(target) && !target.isEmpty() && target.width() <= kLargestCachedSide
        && target.height() <= kLargestCachedSide;
}

QString PhotoThumbnailCache::keyFor(const QString &path, QSize target, PhotoImageContentMode mode) const
{
    const QFileInfo info(path);
    return QStringLiteral("%1|%2|%3|%4x%5|%6")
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
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    const bool alpha = image.hasAlphaChannel();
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
        if (cancelled)
            return {};
        image = decode(path, target, mode);
        if (image.isNull())
            return {};
        if (!file.isEmpty())
            write(file, image); // a failed write only costs a decode next time
    }
    QMutexLocker lock(&mutex_);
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
    memory_.clear();
}

} // namespace nm

/*
 * Keeps one NMGobalModel in a mutex-guarded slot that is created on first use and dropped by
 * resetShared. The custom background is cached in memory under imageMutex_: customImage reads it
 * lazily from the documents folder, and saveCustomImage replaces it only after the file write
 * succeeds.
 */
#include "NMGobalModel.h"

#include "Folders.h"
#include "NMDateUtil.h"
#include "SaveFile.h"
#include "SerialQueue.h"

#include <QBuffer>
#include <cmath>
#include <memory>

namespace {
std::unique_ptr<NMGobalModel> &slot()
{
    static std::unique_ptr<NMGobalModel> instance;
    return instance;
}
std::mutex &slotMutex()
{
    static std::mutex mutex;
    return mutex;
}
} // namespace

NMGobalModel &NMGobalModel::sharedInstance()
{
    std::lock_guard lock(slotMutex());
    // Created lazily; after resetShared the next call makes a fresh object.
    if (!slot())
        slot().reset(new NMGobalModel);
    return *slot();
}

void NMGobalModel::resetShared()
{
    std::lock_guard lock(slotMutex());
    slot().reset();
}

QDateTime NMGobalModel::selectedDay()
{
    // The first read fixes now as the selected day; later reads return that same moment until
    // setSelectedDay replaces it.
    if (!selectedDay_)
        selectedDay_ = QDateTime::currentDateTime();
    return *selectedDay_;
}

void NMGobalModel::setSelectedDay(const QDateTime &day)
{
    selectedDay_ = day;
}

int NMGobalModel::year() const
{
    int y = 0;
    // Each call reads the current moment separately.
    NMDateUtil::nm_getDateWithYear(&y, nullptr, nullptr, nullptr);
    return y;
}

int NMGobalModel::month() const
{
    int m = 0;
    NMDateUtil::nm_getDateWithYear(nullptr, &m, nullptr, nullptr);
    return m;
}

int NMGobalModel::day() const
{
    int d = 0;
    NMDateUtil::nm_getDateWithYear(nullptr, nullptr, &d, nullptr);
    return d;
}

int NMGobalModel::weekday() const
{
    int w = 0;
    NMDateUtil::nm_getDateWithYear(nullptr, nullptr, nullptr, &w);
    return w;
}

QString NMGobalModel::customImagePath()
{
    return nm::Folders::documents() + QLatin1Char('/') + QLatin1String(kCustomImageFileName);
}

QImage NMGobalModel::customImage()
{
    std::lock_guard lock(imageMutex_);
    if (customImage_.isNull()) {
        QImage loaded(customImagePath());
        // A failed load leaves the cache null, so a later call tries the file again.
        if (!loaded.isNull())
            customImage_ = loaded;
    }
    return customImage_;
}

QSize NMGobalModel::customImageStoredSize(const QSize &size, qreal devicePixelRatio)
{
    const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    // Side in pixels: 1024 × 2 = 2048 at ratio 2, so 3000×1500 is stored as 2048×1024; a
    // non-positive ratio counts as 1.
    const int side = int(std::lround(kCustomImageMaxPoints * ratio));
    if (size.width() <= side && size.height() <= side)
        return size;
    // expandedTo keeps both sides at least 1: 5000×1 would otherwise scale to 2048×0.
    return size.scaled(side, side, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

bool NMGobalModel::saveCustomImage(const QImage &image, qreal devicePixelRatio)
{
    if (image.isNull() || nm::isMainThread())
        return false;
    const QSize stored = customImageStoredSize(image.size(), devicePixelRatio);
    QImage picture = stored == image.size() ? image : image.scaled(stored, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, "PNG"))
        return false;
    if (!nm::replaceFileContents(customImagePath(), bytes))
        return false;
    // Kept on the main thread, where it is read.
    picture.detach();
    nm::runOnMainThread([picture] {
        auto &model = NMGobalModel::sharedInstance();
        // Taken under imageMutex_ because customImage reads and fills the same cache under it.
        std::lock_guard lock(model.imageMutex_);
        model.customImage_ = picture;
    });
    return true;
}

#include "NMGobalModel.h"

#include "Folders.h"
#include "NMDateUtil.h"
#include "SerialQueue.h"

#include <QBuffer>
#include <QSaveFile>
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
        if (!loaded.isNull())
            customImage_ = loaded;
    }
    return customImage_;
}

bool NMGobalModel::saveCustomImage(const QImage &image)
{
    if (image.isNull())
        return false;
    QSaveFile file(customImagePath());
    bool written = file.open(QIODevice::WriteOnly) && image.save(&file, "PNG");
    written = written && file.commit();
    if (!written)
        file.cancelWriting();
    // The kept picture changes on the main thread, where it is read.
    const QImage copy = image.copy();
    nm::runOnMainThread([copy] {
        auto &model = NMGobalModel::sharedInstance();
        std::lock_guard lock(model.imageMutex_);
        model.customImage_ = copy;
    });
    return written;
}

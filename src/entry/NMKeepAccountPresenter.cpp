#include "NMKeepAccountPresenter.h"

#include "Glossmer.h"
#include "NMAccountModel.h"
#include "NMAmount.h"
#include "NMCalculator.h"
#include "NMCalculatorScreen.h"
#include "NMCreamAsset.h"
#include "NMDatabase.h"
#include "NMDateUtil.h"
#include "NMRecordStore.h"
#include "NMToast.h"

#include <QBuffer>

using nm::NMToast;

void NMKeepAccountPresenter::setRecord(const std::optional<NMNummoModel> &record)
{
    record_ = record;
    if (!record)
        return;
    // The page's day is its key: the day's moment, read in another zone than it was made in,
    // can fall on a neighbouring date.
    const QDateTime keyDate = NMDateUtil::nm_dateWithDayStr(record->dayStr);
    const QDate day = (keyDate.isValid() ? keyDate : record->createdTime.toLocalTime()).date();
    const QDateTime now = QDateTime::currentDateTime();
    if (day == now.date()) {
        followToday();
        return;
    }
    followsToday_ = false;
    recordDate_ = NMDateUtil::nm_localDateTime(day, QTime(now.time().hour(), now.time().minute()));
}

void NMKeepAccountPresenter::followToday()
{
    recordDate_ = QDateTime::currentDateTime();
    followsToday_ = true;
}

QDateTime NMKeepAccountPresenter::recordDate() const
{
    return recordDate_.isValid() ? recordDate_ : QDateTime::currentDateTime();
}

NMRecordStore &NMKeepAccountPresenter::store() const
{
    return store_ ? *store_ : NMRecordStore::sharedInstance();
}

bool NMKeepAccountPresenter::isZeroAmount(const QString &result)
{
    bool ok = false;
    const qint64 cents = NMAmount::centsFromText(QString(result).remove(QLatin1Char(',')), &ok);
    return !ok || cents == 0;
}

bool NMKeepAccountPresenter::checkBeforeWriting(const Block &notEqualToZeroHandler) const
{
    if (!screen_)
        return false;
    if (isZeroAmount(screen_->result())) {
        if (notEqualToZeroHandler)
            notEqualToZeroHandler();
        return false;
    }
    if (!screen_->selectedCategory()) {
        NMToast::toastErrorInfo(NMLocalizedString(QStringLiteral("no_category_selected")));
        return false;
    }
    return true;
}

std::optional<std::optional<NMCreamAsset>> NMKeepAccountPresenter::storePhoto(const NMSingleRecordModel &record) const
{
    const QImage photo = screen_->image();
    if (photo.isNull())
        return std::optional<NMCreamAsset>();
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    if (!photo.save(&buffer, "JPG", 100))
        return std::nullopt;
    auto asset = NMCreamAsset::createWithObject(record, QString::fromLatin1(NMCreamAsset::kPhotoKey), jpeg, true);
    if (!asset)
        return std::nullopt;
    return asset;
}

void NMKeepAccountPresenter::readDisplay(NMSingleRecordModel &record) const
{
    const QDateTime date = recordDate();
    record.createdTime = date;
    record.number = NMCalculator::formatResult(QString(screen_->result()).remove(QLatin1Char(',')));
    record.remark = screen_->remark();
    record.categoryModel = screen_->selectedCategory();
    record.categoryTitle = screen_->tagStr();
    record.expression = screen_->expression();
    record.positive = screen_->isPositive();
    record.dayStr = NMDateUtil::nm_YMDStringWithDate(date);
}

void NMKeepAccountPresenter::fillRecord(NMSingleRecordModel &record, const std::optional<NMCreamAsset> &photo) const
{
    readDisplay(record);
    record.accountName = record_ && !record_->accountName.isEmpty() ? record_->accountName
                                                                     : QString::fromLatin1(kNMDefaultAccountName);
    if (!photo)
        NMCreamAsset::deleteCreamAssetFileWithID(record.md5);
    record.firstImageAsset = photo;
}

void NMKeepAccountPresenter::captureBaseline()
{
    if (!screen_ || !cellRecord_)
        return;
    baseline_ = *cellRecord_;
    readDisplay(*baseline_);
    baselineHadImage_ = !screen_->image().isNull();
}

bool NMKeepAccountPresenter::photoTouched() const
{
    // A picked photo is new; a shown photo that went away is removed; anything else stays.
    return photoPicked_ || (baselineHadImage_ && screen_ && screen_->image().isNull());
}

void NMKeepAccountPresenter::setImageInfoDict(const QVariantMap &info)
{
    imageInfoDict_ = info;
    photoPicked_ = true;
}

NMKeepAccountPresenter::Touched NMKeepAccountPresenter::touched(const NMSingleRecordModel &mine) const
{
    Touched t;
    if (!baseline_ || !screen_) {
        t.amount = t.direction = t.remark = t.category = t.date = true;
        // Without a baseline the photo is touched when the display differs from the record in
        // having one; a photo both have stays as stored.
        const bool shown = screen_ && !screen_->image().isNull();
        t.photo = photoPicked_ || (cellRecord_ && bool(cellRecord_->firstImageAsset) != shown);
        return t;
    }
    const NMSingleRecordModel &base = *baseline_;
    auto categoryID = [](const NMSingleRecordModel &r) { return r.categoryModel ? r.categoryModel->primaryID : QString(); };
    t.amount = mine.number != base.number || mine.expression != base.expression;
    t.direction = mine.positive != base.positive;
    t.remark = mine.remark != base.remark;
    t.category = categoryID(mine) != categoryID(base) || mine.categoryTitle != base.categoryTitle;
    t.date = mine.createdTime != base.createdTime;
    t.photo = photoTouched();
    return t;
}

bool NMKeepAccountPresenter::hasEdits() const
{
    if (!screen_ || !cellRecord_)
        return false;
    NMSingleRecordModel mine = *cellRecord_;
    readDisplay(mine);
    return touched(mine).any();
}

void NMKeepAccountPresenter::saveARecordWithCompletion(const Block &completion, const Block &notEqualToZeroHandler)
{
    if (!checkBeforeWriting(notEqualToZeroHandler))
        return;
    NMSingleRecordModel record;
    const auto photo = storePhoto(record);
    if (!photo) {
        NMToast::toastErrorInfo(NMDatabase::saveFailedText(QStringLiteral("save_record_failed")));
        return;
    }
    fillRecord(record, *photo);
    bool ok = true;
    if (record_)
        ok = record_->saveOrUpdate();
    if (ok)
        ok = store().actionAddRecord(record);
    if (!ok) {
        NMToast::toastErrorInfo(NMDatabase::saveFailedText(QStringLiteral("save_record_failed")));
        return;
    }
    if (completion)
        completion();
}

void NMKeepAccountPresenter::updateARecordWithCompletion(const Block &completion, const Block &notEqualToZeroHandler)
{
    if (!checkBeforeWriting(notEqualToZeroHandler))
        return;
    if (!record_ || !cellRecord_)
        return;
    NMSingleRecordModel mine = *cellRecord_;
    readDisplay(mine);
    const Touched t = touched(mine);
    // The photo file is written first, so a failure leaves the stored record untouched.
    std::optional<std::optional<NMCreamAsset>> photo;
    if (t.photo) {
        photo = storePhoto(*cellRecord_);
        if (!photo) {
            NMToast::toastErrorInfo(NMDatabase::saveFailedText(QStringLiteral("save_record_failed")));
            return;
        }
    }
    // Only what was edited goes over the record as stored now.
    const bool ok = store().actionUpdateRecord(*cellRecord_, [&](NMSingleRecordModel &stored) {
        if (t.amount) {
            stored.number = mine.number;
            stored.expression = mine.expression;
        }
        if (t.direction)
            stored.positive = mine.positive;
        if (t.remark)
            stored.remark = mine.remark;
        if (t.category) {
            stored.categoryModel = mine.categoryModel;
            stored.categoryTitle = mine.categoryTitle;
        }
        if (t.date) {
            stored.createdTime = mine.createdTime;
            stored.dayStr = mine.dayStr;
        }
        if (stored.accountName.isEmpty())
            stored.accountName = record_ && !record_->accountName.isEmpty() ? record_->accountName
                                                                             : QString::fromLatin1(kNMDefaultAccountName);
        if (photo) {
            if (!*photo)
                NMCreamAsset::deleteCreamAssetFileWithID(stored.md5);
            stored.firstImageAsset = *photo;
        }
    });
    if (!ok) {
        NMToast::toastErrorInfo(NMDatabase::saveFailedText(QStringLiteral("save_record_failed")));
        return;
    }
    if (completion)
        completion();
}

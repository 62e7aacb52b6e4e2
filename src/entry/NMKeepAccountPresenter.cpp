/*
 * Turns the calculator screen's current display into a stored record, either a new one through
 * actionAddRecord or an edit through actionUpdateRecord. Every write starts with
 * checkBeforeWriting. The photo file is then written with storePhoto before the database is
 * touched, so a failed file leaves nothing stored. The new file is removed again when the database
 * write fails. For edits, captureBaseline copies the display into baseline_, touched compares a
 * fresh readDisplay against it field by field, and applyEdits copies only the changed fields onto
 * the stored record. keepForNextStart builds the same record but hands it to NMKeptEntries instead
 * of the store.
 */
#include "NMKeepAccountPresenter.h"

#include "Glossmer.h"
#include "NMAccountModel.h"
#include "NMAmount.h"
#include "NMCalculator.h"
#include "NMCalculatorScreen.h"
#include "NMCreamAsset.h"
#include "NMDatabase.h"
#include "NMDateUtil.h"
#include "NMKeptEntries.h"
#include "NMRecordStore.h"
#include "NMToast.h"

#include <QBuffer>
#include <QDebug>

using nm::NMToast;

void NMKeepAccountPresenter::setRecord(const std::optional<NMNummoModel> &record)
{
    record_ = record;
    if (!record)
        return;
    // The page's day is its key: the day's moment, read in another zone than it was made in,
    // can fall on a neighbouring date.
    const QDateTime keyDate = NMDateUtil::nm_dateWithDayStr(record->dayStr);
    // A record whose dayStr does not parse falls back to its creation moment in local time.
    const QDate day = (keyDate.isValid() ? keyDate : record->createdTime.toLocalTime()).date();
    const QDateTime now = QDateTime::currentDateTime();
    if (day == now.date()) {
        followToday();
        return;
    }
    followsToday_ = false;
    // A page for an earlier day opened at 14:27:45 gives that day at 14:27:00.
    recordDate_ = NMDateUtil::nm_localDateTime(day, QTime(now.time().hour(), now.time().minute()));
}

void NMKeepAccountPresenter::followToday()
{
    recordDate_ = QDateTime::currentDateTime();
    followsToday_ = true;
}

QDateTime NMKeepAccountPresenter::recordDate() const
{
    // An unset date is read afresh at each call, so a screen left open keeps a current moment
    // until a date is set.
    return recordDate_.isValid() ? recordDate_ : QDateTime::currentDateTime();
}

NMRecordStore &NMKeepAccountPresenter::store() const
{
    return store_ ? *store_ : NMRecordStore::sharedInstance();
}

bool NMKeepAccountPresenter::isZeroAmount(const QString &result)
{
    bool ok = false;
    // Group commas are dropped before parsing, so "1,200" is read as "1200"; text that does not
    // parse counts as zero and is refused the same way.
    const qint64 cents = NMAmount::centsFromText(QString(result).remove(QLatin1Char(',')), &ok);
    return !ok || cents == 0;
}

bool NMKeepAccountPresenter::checkBeforeWriting(const Block &notEqualToZeroHandler) const
{
    if (!screen_)
        return false;
    // The zero check comes before the category check, so a zero amount with no category only calls
    // the handler and shows no toast.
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

std::optional<std::optional<NMCreamAsset>> NMKeepAccountPresenter::storePhoto(const QString &recordName,
                                                                              const QString &current,
                                                                              QString *failedFile) const
{
    const QImage photo = screen_->image();
    if (photo.isNull())
        return std::optional<NMCreamAsset>();
    // The JPEG at quality 100 is encoded in memory first, so a failed encode returns nullopt
    // before any file is written.
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    if (!photo.save(&buffer, "JPG", 100))
        return std::nullopt;
    const QString name = NMCreamAsset::replacementPhotoFileName(recordName, current);
    // An empty file name is treated as a failure, just like a failed write.
    if (name.isEmpty())
        return std::nullopt;
    NMCreamAsset asset;
    asset.uniqueFileName = name;
    if (!NMCreamAsset::saveData(jpeg, name, true)) {
        const QString file = asset.filePath(); // none without a data folder
        qWarning().noquote() << "Nummo: the photo could not be written to" << (file.isEmpty() ? name : file);
        if (failedFile)
            *failedFile = file;
        return std::nullopt;
    }
    // The bytes are attached to the asset only after the file has been saved.
    asset.data = jpeg;
    return asset;
}

void NMKeepAccountPresenter::readDisplay(NMSingleRecordModel &record) const
{
    const QDateTime date = recordDate();
    record.createdTime = date;
    // The number is reformatted from the comma-free result, so a display of "1,200" is stored as
    // formatResult("1200").
    record.number = NMCalculator::formatResult(QString(screen_->result()).remove(QLatin1Char(',')));
    record.remark = screen_->remark();
    record.categoryModel = screen_->selectedCategory();
    record.categoryTitle = screen_->tagStr();
    record.expression = screen_->expression();
    record.positive = screen_->isPositive();
    // dayStr comes from the same date as createdTime, so the day key and the moment agree when the
    // record is written.
    record.dayStr = NMDateUtil::nm_YMDStringWithDate(date);
}

void NMKeepAccountPresenter::fillRecord(NMSingleRecordModel &record, const std::optional<NMCreamAsset> &photo) const
{
    readDisplay(record);
    // A new record takes the page's account name, or the default when there is no page or its name
    // is empty.
    record.accountName = record_ && !record_->accountName.isEmpty() ? record_->accountName
                                                                     : QString::fromLatin1(kNMDefaultAccountName);
    record.firstImageAsset = photo;
}

void NMKeepAccountPresenter::captureBaseline()
{
    if (!screen_ || !cellRecord_)
        return;
    // The baseline starts from the stored record and then takes the display's values, so fields
    // the display does not carry, such as md5, accountName and firstImageAsset, come from the
    // record.
    baseline_ = *cellRecord_;
    readDisplay(*baseline_);
    // Whether a photo was shown is kept separately, because readDisplay does not read the photo.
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
    // No method of this class resets photoPicked_, so once a photo is picked every later
    // comparison counts the photo as touched.
    photoPicked_ = true;
}

NMKeepAccountPresenter::Touched NMKeepAccountPresenter::touched(const NMSingleRecordModel &mine) const
{
    Touched t;
    if (!baseline_ || !screen_) {
        // Without a baseline every field counts as edited, so an update writes the whole display
        // over the stored record.
        t.amount = t.direction = t.remark = t.category = t.date = true;
        // Without a baseline the photo is touched when the display differs from the record in
        // having one; a photo both have stays as stored.
        const bool shown = screen_ && !screen_->image().isNull();
        t.photo = photoPicked_ || (cellRecord_ && bool(cellRecord_->firstImageAsset) != shown);
        return t;
    }
    const NMSingleRecordModel &base = *baseline_;
    auto categoryID = [](const NMSingleRecordModel &r) { return r.categoryModel ? r.categoryModel->primaryID : QString(); };
    // The amount counts as changed when either the formatted number or the expression differs, and
    // applyEdits then writes both together.
    t.amount = mine.number != base.number || mine.expression != base.expression;
    t.direction = mine.positive != base.positive;
    t.remark = mine.remark != base.remark;
    // Categories are compared by primaryID, so another copy of the same category is not an edit;
    // an empty ID stands for no category.
    t.category = categoryID(mine) != categoryID(base) || mine.categoryTitle != base.categoryTitle;
    // The date compares the full moment, so the same day at another minute still counts as a
    // change.
    t.date = mine.createdTime != base.createdTime;
    t.photo = photoTouched();
    return t;
}

bool NMKeepAccountPresenter::hasEdits() const
{
    if (!screen_ || !cellRecord_)
        return false;
    // The copy starts from cellRecord_ so that touched compares like with like; only the display
    // fields are then overwritten.
    NMSingleRecordModel mine = *cellRecord_;
    readDisplay(mine);
    return touched(mine).any();
}

void NMKeepAccountPresenter::saveARecordWithCompletion(const Block &completion, const Block &notEqualToZeroHandler)
{
    if (!checkBeforeWriting(notEqualToZeroHandler))
        return;
    NMSingleRecordModel record;
    QString failedPhoto;
    // The fresh record's md5 names the photo file before the record exists, and there is no
    // current file to replace.
    const auto photo = storePhoto(record.md5, QString(), &failedPhoto);
    if (!photo) {
        NMToast::toastErrorInfo(NMDatabase::saveFailedText(QStringLiteral("save_record_failed"), failedPhoto));
        return;
    }
    fillRecord(record, *photo);
    bool ok = true;
    // The page's day object is saved or updated first, and the record is added only when that
    // succeeded.
    if (record_)
        ok = record_->saveOrUpdate();
    if (ok)
        ok = store().actionAddRecord(record);
    if (!ok) {
        // The identity is new: its photo file belongs to nothing stored.
        NMCreamAsset::deleteCreamAssetFileWithID(record.md5);
        NMToast::toastErrorInfo(NMDatabase::saveFailedText(QStringLiteral("save_record_failed")));
        return;
    }
    if (completion)
        completion();
}

void NMKeepAccountPresenter::applyEdits(NMSingleRecordModel &stored, const NMSingleRecordModel &mine, const Touched &t) const
{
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
    // A stored record without an account name gets the same one a new record would get.
    if (stored.accountName.isEmpty())
        stored.accountName = record_ && !record_->accountName.isEmpty() ? record_->accountName
                                                                         : QString::fromLatin1(kNMDefaultAccountName);
}

bool NMKeepAccountPresenter::keepForNextStart() const
{
    // Unlike checkBeforeWriting, these checks stay silent, with no shake and no toast, and simply
    // report that nothing was kept.
    if (!screen_ || isZeroAmount(screen_->result()) || !screen_->selectedCategory())
        return false;
    if (!isUpdated()) {
        NMSingleRecordModel record;
        const auto photo = storePhoto(record.md5, QString());
        if (!photo)
            return false;
        fillRecord(record, *photo);
        if (NMKeptEntries::keep(record))
            return true;
        // Keeping failed, so the photo file written for this new record is removed and nothing is
        // left behind.
        NMCreamAsset::deleteCreamAssetFileWithID(record.md5);
        return false;
    }
    if (!record_)
        return false;
    // The edit as the save would write it over the record as stored now (reading does not wait
    // for the check).
    NMSingleRecordModel mine = *cellRecord_;
    readDisplay(mine);
    const Touched t = touched(mine);
    nm::db::Database *db = nm::db::Database::defaultDatabase();
    // The record is read fresh from the database so that the kept entry carries other changes;
    // without a database or a row, the screen's copy is used.
    std::optional<NMSingleRecordModel> stored = db ? db->object<NMSingleRecordModel>(cellRecord_->md5) : std::nullopt;
    if (!stored)
        stored = *cellRecord_;
    applyEdits(*stored, mine, t);
    QString written;
    if (t.photo) {
        const QString current = stored->firstImageAsset ? stored->firstImageAsset->uniqueFileName : QString();
        const auto photo = storePhoto(stored->md5, current);
        if (!photo)
            return false;
        stored->firstImageAsset = *photo;
        // written stays empty when the photo was removed, so a failed keep deletes only a file
        // created here.
        written = *photo ? (*photo)->uniqueFileName : QString();
    }
    if (NMKeptEntries::keep(*stored))
        return true;
    if (!written.isEmpty())
        NMCreamAsset::excecuteDeletionsIn({written});
    return false;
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
    // A new photo goes to a file beside the stored one; the old file goes only once the record
    // points at the new one for good, so a failed save leaves the record and its photo as they were.
    const QString md5 = cellRecord_->md5;
    const QString current = cellRecord_->firstImageAsset ? cellRecord_->firstImageAsset->uniqueFileName : QString();
    std::optional<std::optional<NMCreamAsset>> photo;
    if (t.photo) {
        QString failedPhoto;
        photo = storePhoto(md5, current, &failedPhoto);
        if (!photo) {
            NMToast::toastErrorInfo(NMDatabase::saveFailedText(QStringLiteral("save_record_failed"), failedPhoto));
            return;
        }
    }
    // written is empty when there is no photo step or when the photo was removed.
    const QString written = photo && *photo ? (*photo)->uniqueFileName : QString();
    bool writtenIsStored = false;
    // Only what was edited goes over the record as stored now.
    const bool ok = store().actionUpdateRecord(*cellRecord_, [&](NMSingleRecordModel &stored) {
        applyEdits(stored, mine, t);
        if (photo) {
            // When the stored record already points at the written name, that file belongs to the
            // stored record and must survive a failed update.
            writtenIsStored = !written.isEmpty() && stored.firstImageAsset && stored.firstImageAsset->uniqueFileName == written;
            stored.firstImageAsset = *photo;
        }
    });
    if (!ok) {
        if (!written.isEmpty() && !writtenIsStored)
            NMCreamAsset::excecuteDeletionsIn({written});
        NMToast::toastErrorInfo(NMDatabase::saveFailedText(QStringLiteral("save_record_failed")));
        return;
    }
    // This also runs for a removed photo, when written is empty.
    if (photo)
        NMCreamAsset::deleteCreamAssetFileWithID(md5, written);
    if (completion)
        completion();
}

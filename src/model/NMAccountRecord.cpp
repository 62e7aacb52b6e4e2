/*
 * Converts between a row of the old store and its old-format cloud record, and keeps the row's
 * photo file in step with it. recordName() names the cloud record.
 * transformToRecordWithParentRecordID() writes the fields, with the photo as an asset.
 * reversalFromRecord() reads them back, upgrades texts from older table versions, and writes or
 * removes the photo. The backup variant first gives the row a fresh md5, so the record goes out
 * under a new name. Every photo method goes through imagePath(), so an unsafe md5 means no photo
 * file is read, written or removed.
 */
#include "NMAccountRecord.h"

#include "CKReference.h"
#include "Folders.h"
#include "NMCreamAsset.h"
#include "NMDateUtil.h"
#include "NMDayAccount.h"
#include "NMLegacyStore.h"
#include "SaveFile.h"
#include "StringExtensions.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace {
// Turns a null QString into an empty one, so each text column in an update set gets a non-null
// string; an empty, non-null text passes through unchanged.
QString orEmpty(const QString &text)
{
    return text.isNull() ? QStringLiteral("") : text;
}
} // namespace

NMAccountRecord::NMAccountRecord() : syncStatus(QString::fromLatin1(kNotSynchronized)) {}

QString NMAccountRecord::recordName() const
{
    // A row without md5 is named by the table name and its day id, e.g. dayAccountId 42 gives
    // "<table>-42".
    if (!md5.isEmpty())
        return md5;
    return QStringLiteral("%1-%2").arg(QString::fromLatin1(NMLegacyStore::kRecordTable)).arg(dayAccountId);
}

QVariantMap NMAccountRecord::updateSet() const
{
    QVariantMap set;
    // A null number becomes "0" rather than empty, and an invalid createdTime becomes the time of
    // this call.
    set.insert(QStringLiteral("number"), number.isNull() ? QStringLiteral("0") : number);
    set.insert(QStringLiteral("remark"), orEmpty(remark));
    set.insert(QStringLiteral("titleTag"), orEmpty(titleTag));
    set.insert(QStringLiteral("customTitleTag"), orEmpty(customTitleTag));
    set.insert(QStringLiteral("tagIconName"), orEmpty(tagIconName));
    set.insert(QStringLiteral("expression"), orEmpty(expression));
    set.insert(QStringLiteral("syncStatus"), orEmpty(syncStatus));
    set.insert(QStringLiteral("location"), orEmpty(location));
    set.insert(QStringLiteral("isTagCustom"), isTagCustom);
    set.insert(QStringLiteral("positive"), positive);
    set.insert(QStringLiteral("createdTime"), createdTime.isValid() ? createdTime : QDateTime::currentDateTime());
    return set;
}

QString NMAccountRecord::imagePathForMd5(const QString &md5)
{
    // An unsafe md5 gives an empty path, which hasImage(), getImage(), imageSize() and
    // removeStoredImage() all treat as no photo.
    if (!NMCreamAsset::isSafeRecordName(md5))
        return {};
    return nm::Folders::documents() + QLatin1Char('/') + md5 + QStringLiteral("_image.jpg");
}

QString NMAccountRecord::imagePath() const
{
    return imagePathForMd5(md5);
}

bool NMAccountRecord::hasImage() const
{
    const QString path = imagePath();
    // Needs a non-empty path and a regular file at it; a directory with that name does not count.
    return !path.isEmpty() && QFileInfo(path).isFile();
}

QImage NMAccountRecord::getImage() const
{
    if (!hasImage())
        return {};
    return QImage(imagePath());
}

qint64 NMAccountRecord::imageSize() const
{
    return hasImage() ? QFileInfo(imagePath()).size() : 0;
}

bool NMAccountRecord::removeStoredImage() const
{
    const QString path = imagePath();
    // Nothing to remove counts as success; only a failed QFile::remove gives false.
    if (path.isEmpty() || !QFileInfo::exists(path))
        return true;
    return QFile::remove(path);
}

nm::CKRecord NMAccountRecord::transformToRecordWithParentRecordID(const nm::CKRecordID &dayRecordID,
                                                                  const nm::CKRecordID &userRecordID) const
{
    const QString name = recordName();
    // The record lives in the default zone, not in a per-class zone, and is named by recordName().
    nm::CKRecord record(QString::fromLatin1(kRecordType), nm::CKRecordID(name, nm::CKRecordZoneID::defaultZone()));
    // Without a photo the field is set to a null value, which clears any photo the cloud still
    // holds.
    record.setObject(QStringLiteral("image"), hasImage() ? nm::CKRecordValue(nm::CKAsset(imagePath())) : nm::CKRecordValue());
    if (!dayRecordID.isEmpty())
        record.setObject(QStringLiteral("belongDay"), nm::CKReference(dayRecordID, nm::CKReference::Action::None));
    if (!userRecordID.isEmpty())
        record.setObject(QStringLiteral("user"), nm::CKReference(userRecordID, nm::CKReference::Action::None));
    record.setObject(QStringLiteral("createdTime"),
                     createdTime.isValid() ? nm::CKRecordValue(createdTime) : nm::CKRecordValue());
    // Null texts go out as null values and empty texts as empty strings, so reading back keeps the
    // two apart.
    const std::pair<const char *, const QString *> texts[] = {
        {"number", &number},           {"remark", &remark},           {"titleTag", &titleTag},
        {"customTitleTag", &customTitleTag}, {"tagIconName", &tagIconName}, {"expression", &expression}};
    for (const auto &[key, value] : texts)
        record.setObject(QString::fromLatin1(key), value->isNull() ? nm::CKRecordValue() : nm::CKRecordValue(*value));
    record.setObject(QStringLiteral("positive"), positive);
    // Version "5" makes reversalFromRecord skip both format fixes: v is 5, 5 - 5 is 0, so neither
    // older branch is taken.
    record.setObject(QStringLiteral("tableVersion"), QString::fromLatin1(kTableVersion));
    return record;
}

QString NMAccountRecord::randomAppendix()
{
    static const QString alphabet =
        QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
    QString text;
    // Each of the 18 characters is drawn uniformly from the 62 letters and digits.
    text.reserve(18);
    for (int i = 0; i < 18; ++i)
        text.append(alphabet.at(int(QRandomGenerator::global()->bounded(quint32(alphabet.size())))));
    return text;
}

nm::CKRecord NMAccountRecord::backupTransformToRecordWithParentRecordID(const nm::CKRecordID &dayRecordID,
                                                                        const nm::CKRecordID &userRecordID)
{
    // An empty result from nm_md5WithDate leaves the current md5, and so the record name,
    // unchanged.
    const QString fresh = NMDateUtil::nm_md5WithDate(QDateTime::currentDateTime(), randomAppendix());
    if (!fresh.isEmpty()) {
        md5 = fresh;
        // A row that was never saved keeps its new md5 in memory only.
        if (recordId != 0)
            NMLegacyStore::updateRecord(recordId, {{QStringLiteral("md5"), md5}});
    }
    return transformToRecordWithParentRecordID(dayRecordID, userRecordID);
}

void NMAccountRecord::reversalFromRecord(const nm::CKRecord &record)
{
    if (!record.isValid())
        return;
    // A missing or null field yields a null QString; the tagIconName.isNull() check below depends
    // on that.
    auto text = [&](const char *key) {
        const nm::CKRecordValue v = record.objectForKey(QString::fromLatin1(key));
        return v.isNull() ? QString() : v.toString();
    };
    syncStatus = QString::fromLatin1(kSynchronized);
    const nm::CKRecordValue created = record.objectForKey(QStringLiteral("createdTime"));
    // A missing creation time leaves an invalid date, not the current time.
    createdTime = created.isNull() ? QDateTime() : created.toDateTime();
    number = text("number");
    remark = text("remark");
    titleTag = text("titleTag");
    customTitleTag = text("customTitleTag");
    tagIconName = text("tagIconName");
    expression = text("expression");
    positive = record.objectForKey(QStringLiteral("positive")).toBool();
    // Taking md5 from the record name makes imagePath() below point at this record's photo file.
    md5 = record.recordID().recordName();

    // Older formats: none or below 4 gets both fixes, 4 only the sign fix, 5 and later none.
    // The version is the text's leading integer (0 when it has none).
    const QString version = text("tableVersion").trimmed();
    // At most nine digits are read, so neither toLongLong nor 5 - v can overflow. Examples: "4.1"
    // gives v 4 and only the sign fix; "3", "abc" and "-2" get both fixes; "12" gets neither.
    const QRegularExpressionMatch leading = QRegularExpression(QStringLiteral("^[+-]?\\d{1,9}")).match(version);
    const qint64 v = leading.hasMatch() ? leading.captured(0).toLongLong() : 0;
    const bool olderThan4 = version.isEmpty() || 5 - v > 1;
    const bool fourth = !version.isEmpty() && 5 - v == 1;
    if (olderThan4) {
        // A title outside the nm_tag_ set is kept as the custom title, and the general tag takes
        // its place.
        if (!titleTag.startsWith(QLatin1String("nm_tag_"))) {
            customTitleTag = titleTag;
            titleTag = QStringLiteral("nm_tag_general");
        }
        // The icon is derived from the possibly replaced titleTag, and only when the record had
        // none.
        if (tagIconName.isNull())
            tagIconName = nm_imageNameWithTagKey(titleTag);
    }
    // Example: number "-12.50" becomes "12.50" with positive set to true.
    if ((olderThan4 || fourth) && number.startsWith(QLatin1Char('-'))) {
        positive = true;
        number.remove(0, 1);
    }

    // Photo: the asset's bytes replace the file; no asset removes it.
    const nm::CKAsset asset = record.objectForKey(QStringLiteral("image")).toAsset();
    const QString path = imagePath();
    // The fields are already filled at this point; an unsafe name only skips the photo step.
    if (path.isEmpty())
        return;
    if (asset.hasFile()) {
        QFile source(asset.fileURL());
        // If the asset cannot be opened or read, the existing photo file is left as it is.
        if (source.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = source.readAll();
            // A failed write is only logged; the row keeps the fields it was filled with.
            if (source.error() == QFileDevice::NoError && !nm::replaceFileContents(path, bytes))
                qWarning("Old store: a record's photo could not be written");
        }
    } else {
        // A missing asset, or an asset without a file, removes the local photo; a failed removal
        // is ignored.
        removeStoredImage();
    }
}

bool NMAccountRecord::fixedICloudAccoundIDErrorWithNewSet(const QVariantMap &set)
{
    if (set.contains(QStringLiteral("dayAccountId"))) {
        // A given dayAccountId is used as is, with no day lookup, and is set in memory even when
        // there is no row id to write to.
        dayAccountId = set.value(QStringLiteral("dayAccountId")).toULongLong();
        return recordId != 0 && NMLegacyStore::updateRecord(recordId, set);
    }
    const QString key = NMDayAccount::dayStrWithDate(createdTime);
    // An empty day key gives false before any field changes.
    if (key.isEmpty())
        return false;
    const auto days = NMLegacyStore::days(QStringLiteral("WHERE day = ?"), {key});
    // Only the first matching day row is used; no row, or a row with id 0, leads to creating a new
    // day.
    quint64 dayId = days.empty() ? 0 : days.front().dayAccountId;
    if (dayId == 0) {
        NMDayAccount day;
        day.day = key;
        day.date = createdTime;
        if (!NMLegacyStore::save(day))
            return false;
        // Takes whatever id the saved day carries after NMLegacyStore::save.
        dayId = day.dayAccountId;
    }
    dayAccountId = dayId;
    QVariantMap withDay = set;
    withDay.insert(QStringLiteral("dayAccountId"), dayId);
    // The caller's set plus the day id is written; with recordId 0 the result is false, although
    // dayAccountId has already changed in memory.
    return recordId != 0 && NMLegacyStore::updateRecord(recordId, withDay);
}

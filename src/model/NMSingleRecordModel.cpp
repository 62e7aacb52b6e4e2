/*
 * Implements the bookkeeping record: a fresh identity for each new object, its stored schema, the
 * rules that turn the unsigned amount text into whole cents, photo and title helpers, CSV columns,
 * and the two cloud apply steps. Every figure goes through centsOfNumber, so a signed or non-plain
 * text counts 0 everywhere. CSV export keeps such text in the remark so it is not lost. The cloud
 * steps begin, cancel and commit through an NMSyncContext, so the same code runs alone or as one
 * step of a page, and file removals and notices go through afterCommit so they run only after the
 * write commits.
 */
#include "NMSingleRecordModel.h"

#include "NMAmount.h"

#include "Encryption.h"
#include "Glossmer.h"
#include "NMDateUtil.h"
#include "NMLegacyConversion.h"
#include "NMSyncable.h"
#include "NotificationCenter.h"
#include "StringExtensions.h"

#include <QUuid>
#include <limits>

namespace {

// nm_md5WithDate(now, new UUID text), with the time text made once a second: every object the
// database reads is first default-constructed, so this runs for each record read.
QString freshIdentity()
{
    // The cache starts at the smallest value, so the first call on each thread always builds the
    // time text; thread_local gives each thread its own cache, so concurrent readers never share
    // it.
    thread_local qint64 cachedSecond = std::numeric_limits<qint64>::min();
    thread_local QString cachedTime;
    const qint64 second = QDateTime::currentSecsSinceEpoch();
    if (second != cachedSecond) {
        cachedTime = NMDateUtil::nm_dateStringFromDate(QDateTime::fromSecsSinceEpoch(second),
                                                       QString::fromLatin1(NMDateUtil::kIdentityTimeFormat));
        cachedSecond = second;
    }
    // The new UUID keeps identities apart when several records are made within the same second;
    // the cached time text only spares formatting it again.
    return Encryption::md5EncryptWithString(cachedTime + QUuid::createUuid().toString(QUuid::WithoutBraces));
}

} // namespace

NMSingleRecordModel::NMSingleRecordModel()
    : md5(freshIdentity())
{
}

const nm::db::ClassSchema &NMSingleRecordModel::schema()
{
    using S = NMSingleRecordModel;
    // The schema is built once as a function-local static and shared by every record; md5 is the
    // primary key, and dayStr and createdTime are indexed.
    static const auto s = nm::db::SchemaBuilder<S>(QStringLiteral("NMSingleRecordModel"))
                              .primaryKey(QStringLiteral("md5"), &S::md5)
                              .indexed(QStringLiteral("dayStr"), &S::dayStr)
                              .property(QStringLiteral("accountName"), &S::accountName)
                              .property(QStringLiteral("categoryModel"), &S::categoryModel)
                              .property(QStringLiteral("categoryTitle"), &S::categoryTitle)
                              .indexed(QStringLiteral("createdTime"), &S::createdTime)
                              .property(QStringLiteral("number"), &S::number)
                              .property(QStringLiteral("remark"), &S::remark)
                              .property(QStringLiteral("expression"), &S::expression)
                              .property(QStringLiteral("positive"), &S::positive)
                              .property(QStringLiteral("firstImageAsset"), &S::firstImageAsset)
                              .property(QStringLiteral("deleted"), &S::deleted)
                              .build();
    return s;
}

double NMSingleRecordModel::amount() const
{
    return NMAmount::toDouble(cents());
}

qint64 NMSingleRecordModel::cents() const
{
    return centsOfNumber(number);
}

qint64 NMSingleRecordModel::centsOfStoredText(QByteArrayView number)
{
    qint64 cents = 0;
    // The byte-level parse is tried first; text it does not take is converted to a QString and
    // judged by centsOfNumber.
    if (NMAmount::plainCents(number.data(), number.size(), &cents))
        return cents;
    return centsOfNumber(QString::fromUtf8(number));
}

qint64 NMSingleRecordModel::centsOfNumber(const QString &number, bool *plain)
{
    const QString bare = number.trimmed();
    // A sign is checked after trimming, so " -5" is refused as well as "-5": 0 cents and plain
    // false.
    if (bare.startsWith(QLatin1Char('-')) || bare.startsWith(QLatin1Char('+'))) {
        if (plain)
            *plain = false;
        return 0;
    }
    return NMAmount::centsFromText(number, plain);
}

QImage NMSingleRecordModel::getImage() const
{
    // No asset, or an asset whose data reads empty, gives a null image, which
    // getThumbImageWithSize passes on.
    if (!firstImageAsset)
        return {};
    const QByteArray bytes = firstImageAsset->storedData();
    if (bytes.isEmpty())
        return {};
    return QImage::fromData(bytes);
}

QImage NMSingleRecordModel::getThumbImageWithSize(const QSize &size) const
{
    const QImage image = getImage();
    // An empty size (a width or height of zero or less) also gives a null image instead of a scale
    // to nothing.
    if (image.isNull() || size.isEmpty())
        return {};
    return image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

QString NMSingleRecordModel::getDisplayTitle() const
{
    // Only a null categoryTitle falls back to the category's title; an empty but non-null title is
    // used as it is.
    if (categoryTitle.isNull() && categoryModel)
        return nm_tagWithTagKey(categoryModel->title);
    return nm_tagWithTagKey(categoryTitle);
}

QStringList NMSingleRecordModel::titleFieldKeys()
{
    // The order matters: valueFields fills titles 0 to 4 by index, and the location title at index
    // 5 gets no entry.
    return {QStringLiteral("csv_field_createdTime"), QStringLiteral("csv_field_tag"),
            QStringLiteral("csv_field_number"),      QStringLiteral("csv_field_expression"),
            QStringLiteral("csv_field_remark"),      QStringLiteral("csv_field_location")};
}

QStringList NMSingleRecordModel::titleFields()
{
    QStringList titles;
    for (const QString &key : titleFieldKeys())
        titles.append(NMLocalizedString(key));
    return titles;
}

std::pair<QString, QString> NMSingleRecordModel::csvAmountAndRemark(const QString &number, bool positive,
                                                                  const QString &remark)
{
    bool plain = false;
    const qint64 cents = centsOfNumber(number, &plain);
    // Read back, "12.5" is 12.50 and "12.345" or " 7" are not what the app counts.
    const qsizetype dot = number.indexOf(QLatin1Char('.'));
    // For "12.5", plain holds, the text equals its trimmed form, the dot is at index 2 and 4 - 2 -
    // 1 = 1 decimal, so it is exact and written as the sign plus "12.5"; "12.345" has 3 decimals
    // and is never exact.
    const bool exact = plain && number == number.trimmed() && (dot < 0 || number.size() - dot - 1 <= 2);
    const QString sign = positive ? QStringLiteral("+") : QStringLiteral("-");
    // Zero cents is written unsigned as "0.00" whatever the direction, so a refused "-5" appears
    // as 0.00 while "-5" itself is kept in the remark.
    const QString amount = cents == 0 ? QStringLiteral("0.00") : sign + (exact ? number : NMAmount::plainText(cents));
    // An empty text is not added to the remark, since there is nothing to keep.
    if (exact || number.isEmpty())
        return {amount, remark};
    // The kept text is labelled with the localised title of the number column and appended after
    // any existing remark.
    const QString kept = QStringLiteral("(%1: %2)").arg(NMLocalizedString(QStringLiteral("csv_field_number")), number);
    return {amount, remark.isEmpty() ? kept : remark + QLatin1Char(' ') + kept};
}

QMap<QString, QString> NMSingleRecordModel::valueFields() const
{
    const QStringList titles = titleFields();
    QMap<QString, QString> values;
    // An invalid createdTime gives an empty column instead of a formatted invalid date.
    values.insert(titles[0], createdTime.isValid() ? NMDateUtil::nm_dateStringFromDate(createdTime, {}) : QString());
    values.insert(titles[1], nm_tagWithTagKey(categoryTitle));
    const auto [amountText, remarkText] = csvAmountAndRemark(number, positive, remark);
    values.insert(titles[2], amountText);
    // Null strings are turned into empty ones so the column always holds a non-null value.
    values.insert(titles[3], expression.isNull() ? QString(QLatin1String("")) : expression);
    values.insert(titles[4], remarkText.isNull() ? QString(QLatin1String("")) : remarkText);
    return values;
}

bool NMSingleRecordModel::applyIncomingRecord(const NMSyncContext &context, const nm::CKRecord &record)
{
    std::optional<NMSingleRecordModel> parsed(std::in_place);
    // Refused counts as done, so a page moves on; Failed reports failure so the caller undoes the
    // change.
    switch (parseInto(schema(), &*parsed, record, context.db)) {
    case ParseResult::Refused: return true; // not ours to store: ignored
    case ParseResult::Failed: return false;
    case ParseResult::Parsed: break;
    }
    // A record without a category is kept but never shown, and clean-up removes it later.
    if (!parsed->categoryModel)
        parsed->deleted = true;
    nm::db::Database &db = context.db;
    // Inside a page this only joins the page's savepoint; alone it opens a write transaction.
    if (!context.beginWrite())
        return false;
    // A record another device converted from old data this device still holds: remembered, so
    // this device's upgrade never brings it back once it is deleted.
    if (!db.addOrUpdate(*parsed) || !NMLegacyConversion::rememberIfOld(db, parsed->md5)) {
        // Either failure cancels the whole write, so the record and its remembered mark land
        // together or not at all.
        context.cancelWrite();
        return false;
    }
    // The commit skips this class's own watcher, so a record that came from the cloud is not
    // handed back to it.
    if (!context.commitSkippingWatcher())
        return false;
    // One file per record and property: a file of another name that the new one replaced goes.
    if (parsed->firstImageAsset) {
        // The names are copied into the work because it may run after this function returns, once
        // the page commits.
        const QString kept = parsed->firstImageAsset->uniqueFileName;
        const QString name = parsed->md5;
        context.afterCommit([name, kept] { NMCreamAsset::deleteCreamAssetFileWithID(name, kept); });
    }
    return true;
}

bool NMSingleRecordModel::applyIncomingDeletion(const NMSyncContext &context, const nm::CKRecordID &recordID)
{
    // Also for a record never stored here: converted elsewhere, it must not come back from the
    // old data here.
    if (NMLegacyConversion::oldStoreHolds(recordID.recordName())) {
        if (!context.beginWrite())
            return false;
        if (!NMLegacyConversion::rememberIfOld(context.db, recordID.recordName())) {
            context.cancelWrite();
            return false;
        }
        if (!context.commitSkippingWatcher())
            return false;
    }
    // Reached only once any old-data mark has been written; an object not stored here counts as
    // done.
    const bool ok = NMSyncable::defaultApplyDeletion(schema(), context, recordID);
    if (!recordID.recordName().isEmpty()) {
        const QString name = recordID.recordName();
        auto post = [name] {
            nm::NotificationCenter::defaultCenter().post(QString::fromLatin1(kNMCloudDidRemoveASingleRecordNotification),
                                                         QVariantMap{{QStringLiteral("primaryID"), name}});
        };
        // On success the notice waits for the commit; after a failure it is posted at once, since
        // a failed page step's work is dropped with its rollback.
        if (ok)
            context.afterCommit(post);
        else
            post();
    }
    return ok;
}

/*
 * Converts the old store's days and records into the object database, one write transaction per
 * day. convertHere reads every old day row, plus the record rows whose day row is missing, which
 * it groups by the day key of their own time. It then hands each resulting DayUnit to one
 * Converter. Converter::convertDay skips identities the book holds, remembers or was told another
 * device converted, and writes the rest as records. It adds the day object when needed and adds
 * counts and row ids to the shared result only after the commit. Categories are cached across
 * days, so a failed write clears that cache. deleteConvertedRows consumes a successful result
 * afterwards, and oldStoreHolds keeps a cached identity set keyed by the store's generation and
 * file state.
 */
#include "NMLegacyConversion.h"

#include "Database.h"
#include "NMAccountModel.h"
#include "NMAmount.h"
#include "NMBackgroundWorker.h"
#include "NMCategoryModel.h"
#include "NMCreamAsset.h"
#include "NMDateUtil.h"
#include "Folders.h"
#include "NMLegacyStore.h"
#include "NMNummoModel.h"
#include "NMSingleRecordModel.h"
#include "NMUpgradedRecord.h"
#include "NMUserDefaults.h"
#include "SharedQueues.h"
#include "StringExtensions.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QImageReader>
#include <chrono>
#include <map>
#include <mutex>

namespace {

// Built once on first call. Every record, day and category lookup in this file uses this same
// account name, so the queries in categoryFor match what convertDay and fill write.
const QString &defaultAccount()
{
    static const QString name = QString::fromLatin1(kNMDefaultAccountName);
    return name;
}

// Records of one day of the book: an old day row (id set) or old rows without one.
struct DayUnit {
    // The day key the book uses. A unit whose key stays empty never reaches convertDay; its rows
    // are counted in rowsLeft instead.
    QString dayStr;
    QDateTime date;
    // Zero for units built from orphan rows. Only a nonzero id is pushed to result.dayIds, so
    // deleteConvertedRows never targets a day row that was not read.
    quint64 dayId = 0;
    std::vector<NMAccountRecord> rows;
};

// One instance serves a whole run. It holds references to the database, the options and the
// result, which must all outlive it. Its category cache carries over from one day to the next.
class Converter {
public:
    Converter(nm::db::Database &db, const NMLegacyConversion::Options &options, NMLegacyConversionResult &result)
        : db_(db), options_(options), result_(result)
    {
    }

    // Returns false at the first database error, with result_.error set and the day's write
    // cancelled, so no part of the day is stored. Counts and ids reach result_ only after
    // commitWrite succeeds, so a failed day leaves the result as it stood after the last committed
    // day.
    bool convertDay(const DayUnit &unit)
    {
        if (!db_.beginWrite())
            return fail(QStringLiteral("cannot begin a write"));
        std::vector<quint64> recordIds;
        QStringList photoFiles;
        int converted = 0;
        int kept = 0;
        int gone = 0;
        int amounts = 0;
        int photos = 0;
        // Only categories changed inside this transaction are rewritten at its end. Entries left
        // over from an earlier day were already committed with that day.
        dirty_.clear();
        // The lambda stops at the first failed call. The message is taken from db_.lastError()
        // afterwards, before cancelWrite can replace it.
        const bool ok = [&] {
            for (const NMAccountRecord &row : unit.rows) {
                const QString identity = NMLegacyConversion::bookIdentity(row);
                // The checks run in order: a record in the book (live or deleted), then a
                // remembered identity, then the cloud's list. A row matched by any of them is
                // never written again.
                const bool held = db_.containsKey(NMSingleRecordModel::schema(), identity);
                if (bool(db_.lastError()))
                    return false;
                // Converted before (here or on another device), deleted and purged since.
                const bool remembered = !held && db_.containsKey(NMUpgradedRecord::schema(), identity);
                if (bool(db_.lastError()))
                    return false;
                const bool elsewhere = !held && !remembered && options_.convertedElsewhere.contains(identity);
                if (held || remembered || elsewhere) {
                    // Remembered and elsewhere rows both count as gone. For example, one held row,
                    // one remembered row and one listed row give kept 1 and gone 2.
                    ++(held ? kept : gone);
                    recordIds.push_back(row.recordId);
                    // A remembered identity already has its NMUpgradedRecord. Held and elsewhere
                    // identities get one here, so later runs find them through the cheaper second
                    // check.
                    if (!remembered && !db_.addOrUpdate(NMUpgradedRecord{identity}))
                        return false;
                    // Only a file that QImageReader can read is listed, the same test fill applies
                    // before copying. A non-picture file therefore stays out of photoFiles and is
                    // never deleted.
                    if (isPicture(row))
                        photoFiles << QFileInfo(row.imagePath()).fileName();
                    continue;
                }
                NMSingleRecordModel record{nm::db::ForReading{}};
                // The record and its NMUpgradedRecord are added in the same write, so they commit
                // or cancel together.
                if (!fill(record, row, unit, identity, amounts, photos) || !db_.add(record)
                    || !db_.add(NMUpgradedRecord{identity}))
                    return false;
                ++converted;
                recordIds.push_back(row.recordId);
                // The photo is listed only when fill really attached an asset. A file counted as
                // unreadable stays on disk.
                if (record.firstImageAsset)
                    photoFiles << QFileInfo(row.imagePath()).fileName();
            }
            // A day whose records all went before (converted and deleted since) stays gone.
            if ((converted > 0 || unit.rows.empty()) && !db_.containsKey(NMNummoModel::schema(), unit.dayStr)) {
                // A failed lookup also returns false, so the error is checked before an add is
                // attempted.
                if (bool(db_.lastError()))
                    return false;
                NMNummoModel day;
                day.dayStr = unit.dayStr;
                day.accountName = defaultAccount();
                // Falls back to the start of the day key when neither the old day row nor the
                // first orphan row gave a valid moment.
                day.createdTime = unit.date.isValid() ? unit.date : NMDateUtil::nm_dateWithDayStr(unit.dayStr);
                if (!db_.add(day))
                    return false;
            }
            // Each changed category is written once per day, holding every tag that fill appended
            // during the day.
            for (const QString &key : std::as_const(dirty_))
                if (!db_.addOrUpdate(categories_.value(key)))
                    return false;
            return true;
        }();
        if (!ok) {
            const QString why = db_.lastError().message;
            db_.cancelWrite();
            // The cancelled write may have undone categories created or extended in this
            // transaction. Clearing the cache makes the next lookup read them from the database
            // again.
            categories_.clear();
            return fail(QStringLiteral("day %1: %2").arg(unit.dayStr, why));
        }
        // A failed commit is treated like a failed step: the day is not counted and the category
        // cache is dropped.
        if (!db_.commitWrite()) {
            categories_.clear();
            return fail(QStringLiteral("day %1: %2").arg(unit.dayStr, db_.lastError().message));
        }
        // Reached only after the commit, so the totals never include a day that was rolled back.
        ++result_.daysConverted;
        result_.recordsConverted += converted;
        result_.recordsKept += kept;
        result_.recordsGone += gone;
        result_.unreadableAmounts += amounts;
        result_.unreadablePhotos += photos;
        result_.recordIds.insert(result_.recordIds.end(), recordIds.begin(), recordIds.end());
        result_.photoFiles += photoFiles;
        if (unit.dayId != 0)
            result_.dayIds.push_back(unit.dayId);
        return true;
    }

private:
    // Always returns false, so callers can write return fail(...).
    bool fail(const QString &why)
    {
        result_.error = why;
        return false;
    }

    // Fills record from row. amounts and photos are the day's own counters, added to the result
    // only after the commit. Returns false only when a category or photo asset cannot be made.
    bool fill(NMSingleRecordModel &record, const NMAccountRecord &row, const DayUnit &unit, const QString &identity,
              int &amounts, int &photos)
    {
        record.md5 = identity;
        record.accountName = defaultAccount();
        record.dayStr = unit.dayStr;
        record.createdTime = row.createdTime.isValid() ? row.createdTime : unit.date;
        record.remark = row.remark;
        record.expression = row.expression;
        record.positive = row.positive;
        bool readable = false;
        // The amount is always rewritten from cents rather than copied as text.
        qint64 cents = NMAmount::centsFromText(row.number, &readable);
        if (!readable)
            ++amounts;
        // Example: an amount read as -1250 cents is stored as 1250 with positive set, so the
        // record counts as income.
        if (cents < 0) { // an earlier format's income
            cents = -cents;
            record.positive = true;
        }
        record.number = NMAmount::plainText(cents);

        // An empty or whitespace-only title becomes "nm_tag_general", so every record gets a
        // category.
        const QString title = row.titleTag.trimmed().isEmpty() ? QStringLiteral("nm_tag_general") : row.titleTag;
        // Read after the sign flip above, so a flipped amount lands in an earn category.
        const qint64 way = record.positive ? NMCategoryModel::kWayEarn : NMCategoryModel::kWayCost;
        NMCategoryModel *category = categoryFor(title, way);
        if (!category)
            return false;
        // A custom tag becomes the record's category title and is appended once to the category's
        // comma-separated list. For example, "Lunch" and then "Snack" on the same title give
        // "Lunch,Snack". Either change marks the category dirty for the end of the day.
        const QString custom = nm_trimWhitespaceAndNewline(row.customTitleTag);
        if (!custom.isEmpty()) {
            if (category->subCategoryString.isEmpty()) {
                category->subCategoryString = custom;
                dirty_.insert(keyOf(title, way));
            } else if (!category->getSubCategories().contains(custom)) {
                category->subCategoryString += QLatin1Char(',') + custom;
                dirty_.insert(keyOf(title, way));
            }
            record.categoryTitle = custom;
        } else {
            record.categoryTitle = title;
        }
        // This is a copy taken now. Tags appended to the same category later in the day reach the
        // stored category but not this record's copy.
        record.categoryModel = *category;

        // The whole file is read into memory. A missing, empty or non-picture file counts in
        // photos, and the record is written without an image.
        if (row.hasImage()) {
            QFile file(row.imagePath());
            QByteArray bytes;
            if (file.open(QIODevice::ReadOnly))
                bytes = file.readAll();
            QBuffer buffer(&bytes);
            QImageReader reader(&buffer);
            if (bytes.isEmpty() || !reader.canRead()) {
                ++photos;
            } else {
                // The file's bytes as they are: a copy, never a second encoding.
                auto asset = NMCreamAsset::createWithObjectID(identity, QString::fromLatin1(NMCreamAsset::kPhotoKey),
                                                              bytes, true);
                if (!asset)
                    return false;
                record.firstImageAsset = asset;
            }
        }
        return true;
    }

    // Tests the file on disk by path. It is used for rows that are skipped, so their photo files
    // can be listed the same way fill would list them.
    static bool isPicture(const NMAccountRecord &row)
    {
        if (!row.hasImage())
            return false;
        QImageReader reader(row.imagePath());
        return reader.canRead();
    }

    // The way and the title are joined with a newline, so the same title as earn and as cost gives
    // two keys and two categories.
    static QString keyOf(const QString &title, qint64 way) { return QString::number(way) + QLatin1Char('\n') + title; }

    // Looks in the cache first, then for a live category of the default account, and otherwise
    // creates one. Without colorForTitle the new category gets an empty colour. The returned
    // pointer lives inside the QHash and is used only until the next insert, because inserting can
    // move the stored values.
    NMCategoryModel *categoryFor(const QString &title, qint64 way)
    {
        const QString key = keyOf(title, way);
        auto it = categories_.find(key);
        if (it != categories_.end())
            return &it.value();
        nm::db::DbError error;
        auto found = db_.query<NMCategoryModel>(
                            QStringLiteral("accountName == %@ AND way == %ld AND deleted == false AND title == %@"),
                            defaultAccount(), way, title)
                         .first(&error);
        // A query error returns nullptr, which makes fill and so the whole day fail.
        if (error)
            return nullptr;
        if (!found) {
            const QString color = options_.colorForTitle ? options_.colorForTitle(title) : QString();
            NMCategoryModel made = NMCategoryModel::create(title, way, color, nm_imageNameWithTagKey(title));
            // The new category is written inside the current day's write, which is why a cancelled
            // day must also clear categories_.
            if (!db_.addOrUpdate(made))
                return nullptr;
            found = made;
        }
        return &categories_.insert(key, *found).value();
    }

    nm::db::Database &db_;
    const NMLegacyConversion::Options &options_;
    NMLegacyConversionResult &result_;
    QHash<QString, NMCategoryModel> categories_; // by way and title, as stored
    QSet<QString> dirty_;                        // categories whose tags this day changed
};

// Stops at the first day that fails. Earlier days stay committed and succeeded stays false, so a
// later run converts only the rest.
NMLegacyConversionResult convertHere(const NMLegacyConversion::Options &options)
{
    NMLegacyConversionResult result;
    nm::db::DbError error;
    nm::db::Database *db = nm::db::Database::defaultDatabase(&error);
    if (!db) {
        result.error = error.message;
        return result;
    }
    bool ok = true;
    // All day rows, with no clause.
    const std::vector<NMDayAccount> dayRows = NMLegacyStore::days({}, {}, &ok);
    // Rows whose day row is gone: placed on the day of their own moment.
    std::vector<NMAccountRecord> orphans;
    // Record rows with a null day id, or with one that names no day row.
    if (ok)
        orphans = NMLegacyStore::records(
            QStringLiteral("WHERE dayAccountId IS NULL OR NOT (dayAccountId IN (SELECT dayAccountId FROM "
                           "bg_nummobookModel))"),
            {}, &ok);
    if (!ok) {
        result.error = QStringLiteral("the old store cannot be read");
        return result;
    }
    std::map<QString, DayUnit> orphanDays;
    // std::map orders orphan days by key. A row whose time gives no key is counted in rowsLeft and
    // stays in the old store.
    for (NMAccountRecord &row : orphans) {
        const QString key = NMDayAccount::dayStrWithDate(row.createdTime);
        if (key.isEmpty()) {
            ++result.rowsLeft;
            continue;
        }
        DayUnit &unit = orphanDays[key];
        unit.dayStr = key;
        // The first row's moment stands for the day.
        if (!unit.date.isValid())
            unit.date = row.createdTime;
        unit.rows.push_back(std::move(row));
    }

    // Every unit is counted here before any skip. A day row skipped below for lacking a key never
    // calls dayCommitted.
    const int total = int(dayRows.size() + orphanDays.size());
    int done = 0;
    Converter converter(*db, options, result);
    auto committed = [&] {
        ++done;
        if (options.dayCommitted)
            options.dayCommitted(done, total);
    };
    for (const NMDayAccount &dayRow : dayRows) {
        DayUnit unit;
        unit.dayId = dayRow.dayAccountId;
        unit.rows = NMLegacyStore::records(QStringLiteral("WHERE dayAccountId = ?"), {qint64(dayRow.dayAccountId)}, &ok);
        if (!ok) {
            result.error = QStringLiteral("the old store cannot be read");
            return result;
        }
        unit.date = dayRow.date;
        // The day key is chosen in order: the stored day when it is a valid key, then the row's
        // date, then the first record's time.
        if (NMDateUtil::nm_isDayKey(dayRow.day))
            unit.dayStr = dayRow.day;
        else if (dayRow.date.isValid())
            unit.dayStr = NMDayAccount::dayStrWithDate(dayRow.date);
        else if (!unit.rows.empty())
            unit.dayStr = NMDayAccount::dayStrWithDate(unit.rows.front().createdTime);
        // These rows are counted as left, and their day id is not recorded, so both rows and day
        // stay in the old store.
        if (unit.dayStr.isEmpty()) {
            result.rowsLeft += int(unit.rows.size());
            continue;
        }
        if (!unit.date.isValid())
            unit.date = NMDateUtil::nm_dateWithDayStr(unit.dayStr);
        // result.error has already been set by the converter.
        if (!converter.convertDay(unit))
            return result;
        committed();
    }
    for (auto &[key, unit] : orphanDays) {
        if (!converter.convertDay(unit))
            return result;
        committed();
    }
    result.succeeded = true;
    return result;
}

} // namespace

// result is captured by reference and assigned inside the task. The function relies on start
// running the task to completion before it returns.
NMLegacyConversionResult NMLegacyConversion::convert(const Options &options)
{
    NMLegacyConversionResult result;
    NMBackgroundWorker::sharedInstance().start([&] { result = convertHere(options); });
    return result;
}

// The options and completion are moved into the queued task. The result is shared by pointer so
// the main-thread task can hold it after the queue task ends.
void NMLegacyConversion::convertAsync(Options options,
                                      std::function<void(const NMLegacyConversionResult &)> completion)
{
    nm::sharedQueue(QStringLiteral("com.nummo.legacy.conversion"))
        .async([options = std::move(options), completion = std::move(completion)] {
            auto result = std::make_shared<NMLegacyConversionResult>(convert(options));
            nm::runOnMainThread([completion, result] {
                if (completion)
                    completion(*result);
            });
        });
}

bool NMLegacyConversion::deleteConvertedRows(const NMLegacyConversionResult &result)
{
    // Photo files are handled only after the rows are gone from the store.
    if (!result.succeeded || !NMLegacyStore::deleteConvertedRows(result.recordIds, result.dayIds))
        return false;
    if (result.photoFiles.isEmpty())
        return true;
    // A file named by a row still in the old store stays with that row.
    bool ok = true;
    // The set removes repeated names. Names still used by a remaining row are then taken out of
    // it.
    QSet<QString> names(result.photoFiles.cbegin(), result.photoFiles.cend());
    for (const NMAccountRecord &row : NMLegacyStore::records({}, {}, &ok))
        names.remove(QFileInfo(row.imagePath()).fileName());
    // The rows are already deleted at this point, so the answer stays true and only the files are
    // kept.
    if (!ok) {
        qWarning("Old store: the photo files of converted records are kept, the rows left cannot be read");
        return true;
    }
    // Files matched by their exact name in the folder's own listing.
    const QDir folder(nm::Folders::documents());
    // Names are compared exactly against the folder's own listing, hidden files included, rather
    // than building paths from the stored names.
    for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden)) {
        if (names.contains(name) && !QFile::remove(folder.filePath(name)))
            qWarning("Old store: a converted record's photo file could not be removed");
    }
    return true;
}

// identities is cleared and filled only after a successful read. On failure it is left untouched
// and the answer is false.
bool NMLegacyConversion::convertedIdentities(QSet<QString> *identities)
{
    bool ok = false;
    NMBackgroundWorker::sharedInstance().start([&] {
        nm::db::Database *db = nm::db::Database::defaultDatabase();
        if (!db)
            return;
        nm::db::DbError error;
        const std::vector<NMUpgradedRecord> rows = db->objects<NMUpgradedRecord>().all(&error);
        if (error)
            return;
        identities->clear();
        for (const NMUpgradedRecord &row : rows)
            identities->insert(row.md5);
        ok = true;
    });
    return ok;
}

// Example: with day id 3 and row id 17, the text "<record table>-3-17" is hashed and given as 32
// upper-case hex digits. The same ids always give the same identity.
QString NMLegacyConversion::bookIdentity(const NMAccountRecord &row)
{
    if (NMCreamAsset::isSafeRecordName(row.md5))
        return row.md5;
    const QString source = QStringLiteral("%1-%2-%3")
                               .arg(QString::fromLatin1(NMLegacyStore::kRecordTable))
                               .arg(row.dayAccountId)
                               .arg(row.recordId);
    return QString::fromLatin1(QCryptographicHash::hash(source.toUtf8(), QCryptographicHash::Md5).toHex().toUpper());
}

bool NMLegacyConversion::oldStoreHolds(const QString &identity)
{
    // Asked for every record that arrives through sync: read again only when the store changed
    // here (its generation), or, looked at once a second, its file did (another folder, or a
    // write by another program).
    struct Cache {
        std::mutex mutex;
        bool read = false;
        quint64 generation = 0;
        std::chrono::steady_clock::time_point looked;
        QString path;
        bool exists = false;
        qint64 size = 0;
        QDateTime modified;
        QSet<QString> identities;
    };
    // One cache is shared by every thread, so every read and update of it happens under the mutex.
    static Cache cache;
    std::lock_guard lock(cache.mutex);
    const quint64 generation = NMLegacyStore::generation();
    const auto now = std::chrono::steady_clock::now();
    // Fast path: the store has not changed here and the file was looked at less than a second ago.
    if (cache.read && cache.generation == generation && now - cache.looked < std::chrono::seconds(1))
        return cache.identities.contains(identity);
    const QString path = NMLegacyStore::filePath();
    const QFileInfo file(path);
    // The set is reused when the generation, path, existence, size and modification time all
    // match. The one-second window restarts either way.
    const bool same = cache.read && cache.generation == generation && cache.path == path
                      && cache.exists == file.exists() && cache.size == file.size()
                      && cache.modified == file.lastModified();
    cache.looked = now;
    if (!same) {
        bool ok = true;
        QSet<QString> identities;
        for (const NMAccountRecord &row : NMLegacyStore::records({}, {}, &ok))
            identities.insert(bookIdentity(row));
        cache.identities = std::move(identities);
        cache.read = ok; // a failed read is tried again next time
        cache.generation = generation;
        cache.path = path;
        cache.exists = file.exists();
        cache.size = file.size();
        cache.modified = file.lastModified();
    }
    return cache.identities.contains(identity);
}

// An empty identity, or one the old store does not hold, succeeds without any write.
bool NMLegacyConversion::rememberIfOld(nm::db::Database &db, const QString &identity)
{
    if (identity.isEmpty() || !oldStoreHolds(identity))
        return true;
    return db.addOrUpdate(NMUpgradedRecord{identity});
}

bool NMLegacyConversion::isAlreadyUpToDate()
{
    return NMUserDefaults::nm_objectForKey(QString::fromLatin1(kIsAlreadyUpToDateKey)).toBool();
}

bool NMLegacyConversion::isAlreadyCancelled()
{
    return NMUserDefaults::nm_objectForKey(QString::fromLatin1(kIsAlreadyCancelUpdateKey)).toBool();
}

void NMLegacyConversion::completionUpdate()
{
    NMUserDefaults::nm_saveObject(true, QString::fromLatin1(kIsAlreadyUpToDateKey));
}

void NMLegacyConversion::cancelUpdate()
{
    NMUserDefaults::nm_saveObject(true, QString::fromLatin1(kIsAlreadyCancelUpdateKey));
}

bool NMLegacyConversion::isLocalHasOldDate()
{
    // The store is opened without being created, so a missing file answers false.
    return NMLegacyStore::hasDayRow();
}

/*
 * Keeps the shown day (day_) with its cent totals and writes records to the calling thread's
 * default database. actionToggleDate loads or builds day_. Add, update and remove each run one
 * write transaction that also keeps a live stored day for every live record, then adjust the
 * totals incrementally or recount them from the live records. Every action ends with notifyAction
 * under a selector-style name; error_ holds the last failure and is cleared on success.
 */
#include "NMRecordStore.h"

#include "NMSingleRecordModel.h"
#include "NMDatabase.h"
#include "NMDateUtil.h"

using nm::db::Database;
using nm::db::DbError;

namespace {
// Non-deleted day object of one dayStr.
const QString kLiveDay = QStringLiteral("dayStr == %@ AND deleted == false");
const QString kToggle = QStringLiteral("actionToggleDate:withUserInfo:");
const QString kAdd = QStringLiteral("actionAddRecord:");
const QString kUpdate = QStringLiteral("actionUpdateRecord:transactionWithBlock:");
const QString kRemove = QStringLiteral("actionRemoveRecord:");

DbError noDatabase()
{
    return DbError{DbError::OpenFailed, QStringLiteral("no database")};
}
} // namespace

NMRecordStore &NMRecordStore::sharedInstance()
{
    // Created once and never destroyed.
    static auto *store = new NMRecordStore;
    return *store;
}

Database *NMRecordStore::database() const
{
    return Database::defaultDatabase();
}

bool NMRecordStore::failed(const DbError &error)
{
    // A failure with no error of its own becomes a generic SQL error; always returns false so
    // callers can return it directly.
    error_ = error ? error : DbError{DbError::Sql, QStringLiteral("write failed")};
    NMDatabase::reportError(error_);
    return false;
}

std::vector<NMSingleRecordModel> NMRecordStore::recordsOfCurrentDate(DbError *error) const
{
    Database *db = database();
    if (error)
        *error = DbError();
    // No day shown yet: empty and no error, even without a database.
    if (!day_)
        return {};
    if (!db) {
        if (error)
            *error = noDatabase();
        return {};
    }
    return day_->fetchRecords(*db).all(error);
}

void NMRecordStore::reset()
{
    currentDate_ = QDateTime();
    day_.reset();
}

void NMRecordStore::setTotals(qint64 incomeCents, qint64 outCents)
{
    // Dereferences day_ unchecked: only valid while a day is shown.
    day_->setTotalCents(incomeCents, outCents);
}

bool NMRecordStore::recomputeTotals(Database &db)
{
    if (!day_)
        return true;
    DbError error;
    // Sums the cents of the live records by sign: positive records of 1250 and 400 cents and
    // another of 300 give income 1650, out 300.
    const auto rows = day_->fetchRecords(db).values({QStringLiteral("number"), QStringLiteral("positive")}, &error);
    if (error)
        return failed(error);
    qint64 income = 0, out = 0;
    for (const QVariantList &row : rows)
        (row.value(1).toBool() ? income : out) += NMSingleRecordModel::centsOfNumber(row.value(0).toString());
    setTotals(income, out);
    return true;
}

bool NMRecordStore::ensureLiveDay(Database &db, const NMSingleRecordModel &record)
{
    DbError error;
    // A read error returns false without being recorded; the caller then cancels the transaction.
    const int live = db.query<NMNummoModel>(kLiveDay, record.dayStr).count(&error);
    if (error)
        return false;
    if (live > 0)
        return true;
    NMNummoModel day;
    // The shown day is written from day_; other days get a new object with the record's time and
    // the default account. deleted is forced false so a flagged row with that key is revived.
    if (isCurrentDay(record.dayStr)) {
        day = *day_;
    } else {
        day.createdTime = record.createdTime;
        day.dayStr = record.dayStr;
        day.accountName = QString::fromLatin1(kNMDefaultAccountName);
    }
    day.deleted = false;
    return db.addOrUpdate(day);
}

bool NMRecordStore::actionToggleDate(const QDateTime &date, const QVariantMap &userInfo)
{
    Database *db = database();
    // Only a valid, different date reloads; otherwise the toggle is just announced again.
    if (date.isValid() && date != currentDate_) {
        if (!db)
            return failed(noDatabase());
        const QString dayStr = NMDateUtil::nm_YMDStringWithDate(date);
        DbError error;
        auto day = db->query<NMNummoModel>(kLiveDay, dayStr).first(&error);
        if (error)
            return failed(error);
        // Changed only after the read succeeds, so a failed read leaves the shown day as it was.
        currentDate_ = date;
        day_ = day;
        if (!day_) {
            NMNummoModel fresh;
            fresh.createdTime = date;
            fresh.dayStr = dayStr;
            fresh.accountName = QString::fromLatin1(kNMDefaultAccountName);
            day_ = fresh;
        }
        // A day with records always has a stored live day object (one found stored is not
        // written again).
        bool ok = true;
        if (!day) {
            const int records = day_->fetchRecords(*db).count(&error);
            if (error)
                return failed(error);
            // A day with records but no live stored object gets it saved; a failed save still
            // switches and announces the day but returns false.
            if (records > 0 && !day_->saveOrUpdate(*db))
                ok = failed(db->lastError());
        }
        if (!recomputeTotals(*db))
            return false;
        if (ok)
            error_ = DbError();
        notifyAction(kToggle, {date, userInfo});
        return ok;
    }
    notifyAction(kToggle, {date, userInfo});
    return true;
}

bool NMRecordStore::actionAddRecord(NMSingleRecordModel &record)
{
    Database *db = database();
    if (!db)
        return failed(noDatabase());
    if (record.accountName.isEmpty())
        record.accountName = account_ && !account_->name.isEmpty() ? account_->name
                                                                  : QString::fromLatin1(kNMDefaultAccountName);
    if (record.dayStr.isEmpty() && day_)
        record.dayStr = day_->dayStr;
    bool wasLive = false;
    const bool ok = db->write([&] {
        // Checked in the transaction: an identity stored already is updated, not added twice.
        DbError error;
        // Whether the identity was live before decides between announcing an update and an add.
        const auto stored = db->object<NMSingleRecordModel>(record.md5, &error);
        if (error) {
            db->cancelWrite();
            return;
        }
        wasLive = stored && !stored->deleted;
        // Any failure cancels the whole transaction, so no record is stored without its live day.
        if (!db->addOrUpdate(record) || !ensureLiveDay(*db, record))
            db->cancelWrite();
    });
    if (!ok)
        return failed(db->lastError());
    error_ = DbError();
    // Re-adding a live record overwrote its old amount, so the totals are recounted rather than
    // adjusted.
    if (wasLive) {
        if (!recomputeTotals(*db))
            return false;
        notifyAction(kUpdate, {record, UpdateBlock()});
        return true;
    }
    // A new or revived live record of the shown day is added to the totals, then its index in the
    // newest-first list is searched; kNotFound stays if the read fails.
    if (isCurrentDay(record.dayStr) && !record.deleted) {
        const qint64 cents = record.cents();
        if (record.positive)
            setTotals(day_->incomeCents + cents, day_->outCents);
        else
            setTotals(day_->incomeCents, day_->outCents + cents);
        lastAddIndex_ = kNotFound;
        DbError error;
        const auto keys = day_->fetchRecords(*db).values({QStringLiteral("md5")}, &error);
        for (size_t i = 0; i < keys.size(); ++i)
            if (keys[i].value(0).toString() == record.md5) {
                lastAddIndex_ = int(i);
                break;
            }
    }
    notifyAction(kAdd, {record});
    return true;
}

bool NMRecordStore::actionUpdateRecord(NMSingleRecordModel &record, const UpdateBlock &block)
{
    Database *db = database();
    if (!db)
        return failed(noDatabase());
    std::optional<NMSingleRecordModel> updated;
    DbError readError;
    const bool ok = db->write([&] {
        auto stored = db->object<NMSingleRecordModel>(record.md5, &readError);
        if (!stored) {
            db->cancelWrite();
            return;
        }
        if (block)
            block(*stored);
        // The block edits the stored copy; a deleted result needs no live day.
        if (!db->addOrUpdate(*stored) || (!stored->deleted && !ensureLiveDay(*db, *stored))) {
            db->cancelWrite();
            return;
        }
        updated = std::move(stored);
    });
    // Otherwise, with no error at all, the record counts as not stored; that case is recorded but,
    // unlike read or write errors, not reported.
    if (!ok || !updated) {
        if (readError || !ok)
            return failed(readError ? readError : db->lastError());
        error_ = DbError{DbError::Constraint, QStringLiteral("the record is not stored")};
        return false;
    }
    error_ = DbError();
    // Recounted since the block may change the amount, sign, flag or day.
    record = *updated;
    if (!recomputeTotals(*db))
        return false;
    notifyAction(kUpdate, {record, block});
    return true;
}

bool NMRecordStore::actionRemoveRecord(const NMSingleRecordModel &record)
{
    Database *db = database();
    if (!db)
        return failed(noDatabase());
    std::optional<NMSingleRecordModel> stored;
    bool flagged = false;
    const bool ok = db->write([&] {
        DbError error;
        // Removal only flags deleted; a record already flagged or absent is not written.
        stored = db->object<NMSingleRecordModel>(record.md5, &error);
        if (error) {
            db->cancelWrite();
            return;
        }
        if (stored && !stored->deleted) {
            stored->deleted = true;
            if (!db->addOrUpdate(*stored)) {
                db->cancelWrite();
                return;
            }
            flagged = true;
        }
    });
    if (!ok)
        return failed(db->lastError());
    error_ = DbError();
    if (!stored) {
        // Gone for good: the live records are the truth.
        if (!recomputeTotals(*db))
            return false;
        // An absent record is announced by a repeat toggle of the current date before the removal.
        notifyAction(kToggle, {currentDate_, QVariantMap()});
        notifyAction(kRemove, {record});
        return true;
    }
    // Flagged here: e.g. income 1650 less a 400-cent positive record gives 1250.
    if (flagged && isCurrentDay(stored->dayStr)) {
        const qint64 cents = stored->cents();
        if (stored->positive)
            setTotals(day_->incomeCents - cents, day_->outCents);
        else
            setTotals(day_->incomeCents, day_->outCents - cents);
    } else if (!flagged && isCurrentDay(stored->dayStr)) {
        // Flagged elsewhere (sync, another store): nothing to write; the totals follow the
        // live records, which no longer hold it.
        if (!recomputeTotals(*db))
            return false;
    }
    notifyAction(kRemove, {record});
    return true;
}

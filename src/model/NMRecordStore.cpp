#include "NMRecordStore.h"

#include "NMDateUtil.h"

using nm::db::Database;

namespace {
const QString kLiveDay = QStringLiteral("dayStr == %@ AND deleted == false");
const QString kToggle = QStringLiteral("actionToggleDate:withUserInfo:");
const QString kAdd = QStringLiteral("actionAddRecord:");
const QString kUpdate = QStringLiteral("actionUpdateRecord:transactionWithBlock:");
const QString kRemove = QStringLiteral("actionRemoveRecord:");
} // namespace

NMRecordStore &NMRecordStore::sharedInstance()
{
    static auto *store = new NMRecordStore;
    return *store;
}

Database *NMRecordStore::database() const
{
    return Database::defaultDatabase();
}

std::vector<NMSingleRecordModel> NMRecordStore::recordsOfCurrentDate() const
{
    Database *db = database();
    if (!day_ || !db)
        return {};
    return day_->fetchRecords(*db).all();
}

void NMRecordStore::reset()
{
    currentDate_ = QDateTime();
    day_.reset();
}

void NMRecordStore::setTotals(double income, double out)
{
    day_->incomeNumber = income;
    day_->outNumber = out;
    day_->balance = income - out;
}

void NMRecordStore::recomputeTotals(Database &db)
{
    if (!day_)
        return;
    double income = 0, out = 0;
    for (const auto &r : day_->fetchRecords(db).all())
        (r.positive ? income : out) += r.amount();
    setTotals(income, out);
}

bool NMRecordStore::ensureLiveDay(Database &db, const NMSingleRecordModel &record)
{
    if (db.query<NMNummoModel>(kLiveDay, record.dayStr).count() > 0)
        return true;
    NMNummoModel day;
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
    bool ok = true;
    Database *db = database();
    if (date.isValid() && date != currentDate_ && db) {
        currentDate_ = date;
        const QString dayStr = NMDateUtil::nm_YMDStringWithDate(date);
        day_ = db->query<NMNummoModel>(kLiveDay, dayStr).first();
        if (!day_) {
            NMNummoModel day;
            day.createdTime = date;
            day.dayStr = dayStr;
            day.accountName = QString::fromLatin1(kNMDefaultAccountName);
            day_ = day;
        }
        // A day with records always has a stored live day object.
        if (day_->fetchRecords(*db).count() > 0)
            ok = day_->saveOrUpdate(*db);
        recomputeTotals(*db);
    }
    notifyAction(kToggle, {date, userInfo});
    return ok;
}

bool NMRecordStore::actionAddRecord(NMSingleRecordModel &record)
{
    Database *db = database();
    if (!db)
        return false;
    if (record.accountName.isEmpty())
        record.accountName = account_ && !account_->name.isEmpty() ? account_->name
                                                                  : QString::fromLatin1(kNMDefaultAccountName);
    if (record.dayStr.isEmpty() && day_)
        record.dayStr = day_->dayStr;
    const bool ok = db->write([&] {
        if (!db->addOrUpdate(record) || !ensureLiveDay(*db, record))
            db->cancelWrite();
    });
    if (!ok)
        return false;
    if (isCurrentDay(record.dayStr)) {
        if (record.positive)
            setTotals(day_->incomeNumber + record.amount(), day_->outNumber);
        else
            setTotals(day_->incomeNumber, day_->outNumber + record.amount());
        lastAddIndex_ = kNotFound;
        const auto records = day_->fetchRecords(*db).all();
        for (size_t i = 0; i < records.size(); ++i)
            if (records[i].md5 == record.md5) {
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
        return false;
    std::optional<NMSingleRecordModel> updated;
    const bool ok = db->write([&] {
        auto stored = db->object<NMSingleRecordModel>(record.md5);
        if (!stored) {
            db->cancelWrite();
            return;
        }
        if (block)
            block(*stored);
        if (!db->addOrUpdate(*stored) || (!stored->deleted && !ensureLiveDay(*db, *stored))) {
            db->cancelWrite();
            return;
        }
        updated = std::move(stored);
    });
    if (!ok || !updated)
        return false;
    record = *updated;
    recomputeTotals(*db);
    notifyAction(kUpdate, {record, block});
    return true;
}

bool NMRecordStore::actionRemoveRecord(const NMSingleRecordModel &record)
{
    Database *db = database();
    if (!db)
        return false;
    auto stored = db->object<NMSingleRecordModel>(record.md5);
    if (!stored) {
        // Gone for good: the live records are the truth.
        recomputeTotals(*db);
        notifyAction(kToggle, {currentDate_, QVariantMap()});
        notifyAction(kRemove, {record});
        return true;
    }
    if (!stored->deleted) {
        stored->deleted = true;
        if (!db->write([&] {
                if (!db->addOrUpdate(*stored))
                    db->cancelWrite();
            }))
            return false;
        if (isCurrentDay(stored->dayStr)) {
            if (stored->positive)
                setTotals(day_->incomeNumber - stored->amount(), day_->outNumber);
            else
                setTotals(day_->incomeNumber, day_->outNumber - stored->amount());
        }
    } else if (isCurrentDay(stored->dayStr)) {
        // Flagged elsewhere (sync, another store): nothing to write; the totals follow the
        // live records, which no longer hold it.
        recomputeTotals(*db);
    }
    notifyAction(kRemove, {record});
    return true;
}

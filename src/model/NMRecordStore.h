#pragma once
// The observable store of the day the home screen shows: the current date, its day object with
// the day's totals, and the day's live records. Single-record changes go through its actions;
// after an action its subscribers are called on the main thread with the action:
//   "actionToggleDate:withUserInfo:"            arguments {QDateTime, QVariantMap}
//   "actionAddRecord:"                          arguments {NMSingleRecordModel}
//   "actionUpdateRecord:transactionWithBlock:"  arguments {NMSingleRecordModel, UpdateBlock}
//   "actionRemoveRecord:"                       arguments {NMSingleRecordModel}
// An action whose read or write fails returns false, keeps lastError(), changes no totals, tells
// no subscriber and reports the error (NMDatabase::reportError) so the user hears of it.
// Totals are sums of whole cents (NMAmount) of the records' amount texts.
// sharedInstance() is the home screen's store (main thread); other code makes private stores,
// which belong to the thread that made them and have no subscribers.

#include "NMAccountModel.h"
#include "NMNummoModel.h"
#include "NMSingleRecordModel.h"
#include "ObservableStore.h"

#include <QDateTime>
#include <QVariantMap>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

class NMRecordStore : public nm::ObservableStore {
public:
    using UpdateBlock = std::function<void(NMSingleRecordModel &)>;
    static constexpr int kNotFound = std::numeric_limits<int>::max();

    static NMRecordStore &sharedInstance();
    NMRecordStore() = default;

    const QDateTime &currentDate() const { return currentDate_; }
    const std::optional<NMAccountModel> &account() const { return account_; }
    void setAccount(const std::optional<NMAccountModel> &account) { account_ = account; }
    // The current day object with its totals; none before the first toggle or after reset().
    const std::optional<NMNummoModel> &dayAccountOfCurrentDate() const { return day_; }
    // The current day's live records, newest first, read now (follows every write); empty with
    // error set when they cannot be read.
    std::vector<NMSingleRecordModel> recordsOfCurrentDate(nm::db::DbError *error = nullptr) const;
    // The error of the last action that failed; none after one that succeeded.
    const nm::db::DbError &lastError() const { return error_; }
    // Position of the record last added to the current day; kNotFound when none.
    int lastAddIndex() const { return lastAddIndex_; }
    void setLastAddIndex(int index) { lastAddIndex_ = index; }

    // Makes date the current day: loads its live day object (or makes one in memory), stores
    // it when the day has records, and computes the totals. A null date or the current moment
    // changes nothing. False when storing the day object failed.
    bool actionToggleDate(const QDateTime &date, const QVariantMap &userInfo = {});
    // Files a new record (an empty accountName and dayStr are filled in, in record too) and
    // makes sure its day has a live stored day object; the current totals follow. A record
    // whose identity is stored already (live) is updated in place and counted once; the
    // subscribers then hear an update.
    bool actionAddRecord(NMSingleRecordModel &record);
    // Applies block to the stored record in one write transaction (record receives the result),
    // makes sure its day has a live day object, and recomputes the current totals. False when
    // the record is not stored or the write failed.
    bool actionUpdateRecord(NMSingleRecordModel &record, const UpdateBlock &block);
    // Soft-deletes a record. A record already flagged deleted is not written again and one
    // already gone for good is not written at all; for both the current totals are read again
    // from the live records.
    bool actionRemoveRecord(const NMSingleRecordModel &record);

    // Forgets the current date, day object and records; not an action.
    void reset();

private:
    nm::db::Database *database() const;
    // The live stored day object of the record's day, made and stored when missing (inside the
    // caller's write transaction).
    bool ensureLiveDay(nm::db::Database &db, const NMSingleRecordModel &record);
    bool recomputeTotals(nm::db::Database &db);
    void setTotals(qint64 incomeCents, qint64 outCents);
    bool failed(const nm::db::DbError &error);
    bool isCurrentDay(const QString &dayStr) const { return day_ && day_->dayStr == dayStr; }

    QDateTime currentDate_;
    std::optional<NMAccountModel> account_;
    std::optional<NMNummoModel> day_;
    int lastAddIndex_ = kNotFound;
    nm::db::DbError error_;
};

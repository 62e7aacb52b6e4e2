#pragma once
// The server side of the cloud layer over one SQL connection: the user's zones, records,
// deletions, subscriptions and attached files, with one change sequence number per user.
// Every commit advances the sequence number under the user's row lock; a change token holds
// (zone, sequence number, epoch of the user's data). Deletions are kept 30 days; a token from
// before the oldest forgotten deletion has expired. A zone deleted through modifyZones (the
// user erasing the synced data) is remembered as such, also once it is made again: its records
// and its token before the deletion get 28 ("user deleted zone"); a zone the store never had,
// or whose rows went some other way, and a zone token of another store (a new or restored one)
// get 26 ("zone not found").
// Used only on the cloud layer's thread.

#include "CKError.h"
#include "CKFaults.h"
#include "CKQuery.h"
#include "CKRecord.h"
#include "CKServerChangeToken.h"
#include "CKSqlConnection.h"

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace nm {

class CKServerStore {
public:
    CKServerStore(std::unique_ptr<CKSqlConnection> connection, std::shared_ptr<CKFaults> faults,
                  const QString &instanceID, const QString &assetFolder);
    ~CKServerStore();

    CKSqlConnection &connection() { return *connection_; }
    // Opens the connection (again after a failure) and makes sure the user's row exists.
    CKResult ensureOpen();

    CKResult modifyZones(const std::vector<CKRecordZoneID> &save, const std::vector<CKRecordZoneID> &remove);
    CKResult modifySubscriptions(const QStringList &save, const QStringList &remove);
    CKResult subscriptionIDs(QStringList *ids);

    struct DatabaseChanges {
        std::vector<CKRecordZoneID> changed;
        std::vector<CKRecordZoneID> deleted;
        CKServerChangeToken token;
    };
    CKResult fetchDatabaseChanges(const std::optional<CKServerChangeToken> &since, DatabaseChanges *out);

    struct ZoneChanges {
        std::vector<CKRecord> changed;
        std::vector<std::pair<CKRecordID, QString>> deleted; // (record ID, record type)
        CKServerChangeToken token;
        bool moreComing = false;
    };
    // One page of the zone's changes after since (all current records when none); with
    // deletionsOnly, of its kept deletions alone (all of them when since is none).
    CKResult fetchZoneChanges(const CKRecordZoneID &zone, const std::optional<CKServerChangeToken> &since,
                              int limit, ZoneChanges *out, bool deletionsOnly = false);

    // Saves (changed keys merged, explicit nulls removed) and deletes in one transaction: all
    // or nothing. More than itemLimit items: 27.
    CKResult modifyRecords(const std::vector<CKRecord> &save, const std::vector<CKRecordID> &remove,
                           std::vector<CKRecord> *saved);

    // Records of the query's type in zone whose field equals the query's record ID, after the
    // record name after, at most limit (0: no limit); nextAfter is set when more remain.
    CKResult query(const CKQuery &query, const CKRecordZoneID &zone, const QString &after, int limit,
                   std::vector<CKRecord> *records, QString *nextAfter);

    static constexpr qint64 kDeletionRetentionDays = 30;

private:
    struct UserRow {
        qint64 seq = 0;
        QString epoch;
        qint64 purged = 0;
    };
    // A zone as the store knows it: live (made at createdSeq), deleted by the user (the row
    // stays, with the sequence number of its last deletion), or never made here (no row).
    struct ZoneState {
        bool exists = false;
        bool deletedByUser = false;
        qint64 createdSeq = 0;
        qint64 userDeletedSeq = 0;
        // The error of a zone that is not live: 28 when the user deleted it, else 26.
        CKError goneError() const;
    };
    CKResult readUser(UserRow *row);
    CKResult zoneState(const QString &zone, ZoneState *state);
    CKResult checkToken(const CKServerChangeToken &token, const QString &zone, const UserRow &user,
                        const ZoneState &zoneState, qint64 *seq);
    CKServerChangeToken makeToken(const QString &zone, qint64 seq, const QString &epoch) const;
    // Asset fields of a stored record become private temporary files.
    CKResult materialize(CKRecord *record);
    CKResult failTransaction(const CKError &error);

    std::unique_ptr<CKSqlConnection> connection_;
    std::shared_ptr<CKFaults> faults_;
    QString instanceID_;
    QString assetFolder_;
};

} // namespace nm

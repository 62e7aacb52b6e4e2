/*
 * Keeps each owner's cloud database in SQL tables reached through one connection: zones, records
 * (encoded CKRecords stamped with the sequence number of their commit), tombstones of deleted
 * records, file bytes, subscriptions and a users row holding the last sequence number, an epoch
 * and the purged sequence number. A record or zone write locks the user, reads that row, stamps
 * its rows with seq + 1, stores the new seq, commits and then announces. Reads run in transactions
 * rolled back once the rows are read. Change tokens carry zone, sequence number and epoch;
 * checkToken judges them against the history.
 */
#include "CKServerStore.h"

#include <QDataStream>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QTemporaryFile>
#include <QUuid>

namespace nm {

namespace {

// An asset whose fileURL starts with this prefix names a row of the assets table; the text after
// the prefix is that row's id.
const QString kAssetPrefix = QStringLiteral("ckasset:");
const QString kDefaultZone = QString::fromLatin1(kCKDefaultZoneName);
constexpr quint32 kTokenMagic = 0x4e4d544b; // "NMTK"

// Only asset values carrying the prefix count; an asset holding a plain file path does not.
bool isAssetRef(const CKRecordValue &v)
{
    return v.kind() == CKRecordValue::Kind::Asset && v.toAsset().fileURL().startsWith(kAssetPrefix);
}

QString assetIDOf(const CKRecordValue &v)
{
    return v.toAsset().fileURL().mid(kAssetPrefix.size());
}

// Builds a multi-row upsert with six parameters per row, row r taking $(6r+1) to $(6r+6): for 2
// rows the values read ($1, ..., $6), ($7, ..., $12). A name already in the zone keeps its row and
// takes the new type, data and seq.
QByteArray insertSqlText(size_t rows)
{
    QByteArray sql("INSERT INTO records (owner, zone, name, type, data, seq) VALUES ");
    for (size_t r = 0; r < rows; ++r) {
        const size_t p = r * 6;
        sql += (r ? ", ($" : "($") + QByteArray::number(p + 1);
        for (size_t c = 2; c <= 6; ++c)
            sql += ", $" + QByteArray::number(p + c);
        sql += ')';
    }
    sql += " ON CONFLICT (owner, zone, name) DO UPDATE SET type = excluded.type, data = excluded.data, seq = excluded.seq";
    return sql;
}

struct TokenParts {
    QString zone;
    qint64 seq = 0;
    QString epoch;
};

// Reads the fields in the order makeToken writes them; bytes too short, or with another magic
// number, give nothing.
std::optional<TokenParts> parseToken(const CKServerChangeToken &token)
{
    QDataStream in(token.data());
    quint32 magic = 0;
    TokenParts parts;
    in >> magic >> parts.zone >> parts.seq >> parts.epoch;
    if (in.status() != QDataStream::Ok || magic != kTokenMagic)
        return std::nullopt;
    return parts;
}

// Names as one JSON array, read back with "json_each($n) AS alias" (column value).
QString nameList(const QStringList &names)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(names)).toJson(QJsonDocument::Compact));
}

constexpr size_t kRowsPerInsert = 50;

// The upsert of rows records at once. The texts live as long as the program, as the
// connections key their prepared statements by the text's address.
const char *insertSql(size_t rows)
{
    static const QByteArray one = insertSqlText(1);
    static const QByteArray block = insertSqlText(kRowsPerInsert);
    // Any count other than 1 gets the kRowsPerInsert text, so callers pass only those two counts.
    return rows == 1 ? one.constData() : block.constData();
}

} // namespace

// Takes sole ownership of the connection and shares ownership of the fault state.
CKServerStore::CKServerStore(std::unique_ptr<CKSqlConnection> connection, std::shared_ptr<CKFaults> faults,
                             const QString &instanceID, const QString &assetFolder)
    : connection_(std::move(connection)), faults_(std::move(faults)), instanceID_(instanceID), assetFolder_(assetFolder)
{
}

CKServerStore::~CKServerStore() = default;

// An open connection returns at once. Opening runs one write transaction whose lockUser call gets
// a fresh random UUID, where the write paths below pass an empty string; failures before begin
// need no rollback.
CKResult CKServerStore::ensureOpen()
{
    if (connection_->isOpen())
        return std::nullopt;
    if (auto error = connection_->open())
        return error;
    if (auto error = connection_->begin(true))
        return error;
    if (auto error = connection_->lockUser(QUuid::createUuid().toString(QUuid::WithoutBraces)))
        return failTransaction(*error);
    return connection_->commit();
}

// Rolls back and hands the error on, so a failure after begin leaves no transaction open.
CKResult CKServerStore::failTransaction(const CKError &error)
{
    connection_->rollback();
    return error;
}

// Reads the owner's row inside the caller's transaction; an owner without a row is an internal
// error, not an empty history.
CKResult CKServerStore::readUser(UserRow *row)
{
    CKSqlConnection::Rows rows;
    if (auto error = connection_->exec("SELECT seq, epoch, purged_seq FROM users WHERE owner = $1",
                                       {connection_->owner()}, &rows))
        return error;
    if (rows.empty())
        return CKError(CKErrorInternalError);
    row->seq = rows[0][0].toLongLong();
    row->epoch = rows[0][1].toString();
    row->purged = rows[0][2].toLongLong();
    return std::nullopt;
}

// A zone row marked deleted gives UserDeletedZone; a zone with no row at all gives ZoneNotFound.
CKError CKServerStore::ZoneState::goneError() const
{
    return CKError(deletedByUser ? CKErrorUserDeletedZone : CKErrorZoneNotFound);
}

// The default zone has no row and always exists. A zone without a row reports neither existence
// nor a user deletion, with both sequence numbers 0.
CKResult CKServerStore::zoneState(const QString &zone, ZoneState *state)
{
    *state = ZoneState();
    if (zone == kDefaultZone) {
        state->exists = true;
        return std::nullopt;
    }
    CKSqlConnection::Rows rows;
    if (auto error = connection_->exec(
            "SELECT deleted, created_seq, user_deleted_seq FROM zones WHERE owner = $1 AND zone = $2",
            {connection_->owner(), zone}, &rows))
        return error;
    if (rows.empty())
        return std::nullopt;
    state->exists = rows[0][0].toLongLong() == 0;
    state->deletedByUser = !state->exists;
    state->createdSeq = rows[0][1].toLongLong();
    state->userDeletedSeq = rows[0][2].toLongLong();
    return std::nullopt;
}

// The zone is empty for a database token; the layout must stay the one parseToken reads.
CKServerChangeToken CKServerStore::makeToken(const QString &zone, qint64 seq, const QString &epoch) const
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << kTokenMagic << zone << seq << epoch;
    return CKServerChangeToken(bytes);
}

CKResult CKServerStore::checkToken(const CKServerChangeToken &token, const QString &zone, const UserRow &user,
                                   const ZoneState &zoneState, qint64 *seq)
{
    const auto parts = parseToken(token);
    // Unreadable bytes, a token of another zone (a database token has an empty one) or the
    // injected expiry fault all expire the token.
    if (!parts || parts->zone != zone || faults_->state().tokenExpired)
        return CKError(CKErrorChangeTokenExpired);
    // A zone token of another store (a new one: another epoch), or of history this one lost (a
    // restored one: a later sequence number), knew a zone that is gone: nothing the zone here
    // lacks was deleted by anyone. A database token just starts again.
    if (parts->epoch != user.epoch || parts->seq > user.seq)
        return CKError(zone.isEmpty() ? CKErrorChangeTokenExpired : CKErrorZoneNotFound);
    // The zone this token knew is gone; the one here was made after it. Told apart from
    // forgotten history (nothing the zone lacks was deleted by anyone), and said whether the
    // user deleted it meanwhile.
    if (parts->seq < zoneState.createdSeq)
        return CKError(zoneState.userDeletedSeq > parts->seq ? CKErrorUserDeletedZone : CKErrorZoneNotFound);
    // Tombstones up to the purged sequence number are gone, so an older token would miss
    // deletions: with purged 8, a token at 7 expires while one at 8 goes on. A database token
    // passes a default ZoneState, whose createdSeq of 0 never trips the check above.
    if (parts->seq < user.purged)
        return CKError(CKErrorChangeTokenExpired);
    *seq = parts->seq;
    return std::nullopt;
}

// One write transaction for all zones given: each creation and deletion is stamped with the same
// seq, one past the user's, and users.seq moves to it even when every zone was skipped.
CKResult CKServerStore::modifyZones(const std::vector<CKRecordZoneID> &save, const std::vector<CKRecordZoneID> &remove)
{
    if (auto error = connection_->begin(true))
        return error;
    if (auto error = connection_->lockUser({}))
        return failTransaction(*error);
    UserRow user;
    if (auto error = readUser(&user))
        return failTransaction(*error);
    const qint64 seq = user.seq + 1;
    const QString owner = connection_->owner();
    for (const CKRecordZoneID &zone : save) {
        // The default zone and empty names are never created; a zone that already exists keeps its
        // created_seq, so its tokens stay good.
        if (zone.zoneName() == kDefaultZone || zone.isEmpty())
            continue;
        ZoneState state;
        if (auto error = zoneState(zone.zoneName(), &state))
            return failTransaction(*error);
        if (state.exists)
            continue;
        // Made again after a deletion, the zone keeps the mark of it.
        if (auto error = connection_->exec(
                "INSERT INTO zones (owner, zone, deleted, created_seq, changed_seq, user_deleted_seq) VALUES ($1, $2, 0, $3, $3, 0) "
                "ON CONFLICT (owner, zone) DO UPDATE SET deleted = 0, created_seq = $3, changed_seq = $3",
                {owner, zone.zoneName(), seq}))
            return failTransaction(*error);
    }
    // Removal clears the zone's files, records and tombstones before marking the row deleted; if
    // the zone is made again, its created_seq passes every older token, which checkToken then
    // refuses.
    for (const CKRecordZoneID &zone : remove) {
        if (zone.zoneName() == kDefaultZone)
            continue;
        for (const char *sql : {"DELETE FROM assets WHERE owner = $1 AND zone = $2",
                                "DELETE FROM records WHERE owner = $1 AND zone = $2",
                                "DELETE FROM tombstones WHERE owner = $1 AND zone = $2"})
            if (auto error = connection_->exec(sql, {owner, zone.zoneName()}))
                return failTransaction(*error);
        // Remembered as the user's deletion, also of a zone this store never had.
        if (auto error = connection_->exec(
                "INSERT INTO zones (owner, zone, deleted, created_seq, changed_seq, user_deleted_seq) VALUES ($1, $2, 1, $3, $3, $3) "
                "ON CONFLICT (owner, zone) DO UPDATE SET deleted = 1, changed_seq = $3, user_deleted_seq = $3",
                {owner, zone.zoneName(), seq}))
            return failTransaction(*error);
    }
    if (auto error = connection_->exec("UPDATE users SET seq = $2 WHERE owner = $1", {owner, seq}))
        return failTransaction(*error);
    if (auto error = connection_->commit())
        return error;
    // Announced only after a successful commit.
    connection_->announce(instanceID_);
    return std::nullopt;
}

// Subscriptions are not part of the change history: no user lock and no sequence number. Saving a
// known id or removing an unknown one changes nothing, and an id in both lists ends removed, as
// removals run second.
CKResult CKServerStore::modifySubscriptions(const QStringList &save, const QStringList &remove)
{
    if (auto error = connection_->begin(true))
        return error;
    const QString owner = connection_->owner();
    for (const QString &id : save)
        if (auto error = connection_->exec(
                "INSERT INTO subscriptions (owner, id) VALUES ($1, $2) ON CONFLICT (owner, id) DO NOTHING", {owner, id}))
            return failTransaction(*error);
    for (const QString &id : remove)
        if (auto error = connection_->exec("DELETE FROM subscriptions WHERE owner = $1 AND id = $2", {owner, id}))
            return failTransaction(*error);
    return connection_->commit();
}

// Read without a transaction of its own, sorted by id; the list is cleared only once the query
// succeeded.
CKResult CKServerStore::subscriptionIDs(QStringList *ids)
{
    CKSqlConnection::Rows rows;
    if (auto error = connection_->exec("SELECT id FROM subscriptions WHERE owner = $1 ORDER BY id",
                                       {connection_->owner()}, &rows))
        return error;
    ids->clear();
    for (const auto &row : rows)
        ids->append(row[0].toString());
    return std::nullopt;
}

// Lists zones changed after the token's sequence number, or all zones without a token, with a new
// token at the user's seq read in the same transaction.
CKResult CKServerStore::fetchDatabaseChanges(const std::optional<CKServerChangeToken> &since, DatabaseChanges *out)
{
    if (auto error = connection_->begin(false))
        return error;
    UserRow user;
    if (auto error = readUser(&user))
        return failTransaction(*error);
    qint64 from = 0;
    if (since && !since->isEmpty())
        if (auto error = checkToken(*since, QString(), user, ZoneState(), &from))
            return failTransaction(*error);
    CKSqlConnection::Rows rows;
    if (auto error = connection_->exec(
            "SELECT zone, deleted FROM zones WHERE owner = $1 AND changed_seq > $2 ORDER BY zone",
            {connection_->owner(), from}, &rows))
        return failTransaction(*error);
    // The read transaction ends here; the rest only shapes the rows already read.
    connection_->rollback();
    for (const auto &row : rows) {
        const CKRecordZoneID zone(row[0].toString());
        // Deleted zones are reported only to a token holder: a first fetch (from 0) lists just the
        // zones that exist. The default zone has no row and never appears.
        if (row[1].toLongLong() == 0)
            out->changed.push_back(zone);
        else if (from > 0)
            out->deleted.push_back(zone);
    }
    out->token = makeToken(QString(), user.seq, user.epoch);
    return std::nullopt;
}

CKResult CKServerStore::fetchZoneChanges(const CKRecordZoneID &zone, const std::optional<CKServerChangeToken> &since,
                                         int limit, ZoneChanges *out, bool deletionsOnly)
{
    // A limit of 0 or less means a 400-record page.
    if (limit <= 0)
        limit = 400;
    if (auto error = connection_->begin(false))
        return error;
    UserRow user;
    if (auto error = readUser(&user))
        return failTransaction(*error);
    ZoneState state;
    if (auto error = zoneState(zone.zoneName(), &state))
        return failTransaction(*error);
    // A missing or deleted zone fails before any token is looked at.
    if (!state.exists)
        return failTransaction(state.goneError());
    qint64 from = 0;
    // Without a token the fetch lists live records only, no tombstones; deletionsOnly reads only
    // tombstones, all of them when there is no token.
    const bool withDeletions = since && !since->isEmpty();
    if (withDeletions)
        if (auto error = checkToken(*since, zone.zoneName(), user, state, &from))
            return failTransaction(*error);

    // A page ($3 the sequence number after which it starts, $4 its size), the rest of the commit
    // a page would split ($3 its sequence number) and whether more follows ($3 the page's last).
    struct Statements {
        const char *page;
        const char *commit;
        const char *more;
    };
    // Each side stops at the page's end on its own: a sort over both would read the whole rest
    // of the zone for every page.
    static constexpr Statements kChanges{
        "SELECT * FROM (SELECT name, type, data, seq, 0 AS gone FROM records WHERE owner = $1 AND zone = $2 "
        "AND seq > $3 ORDER BY seq LIMIT $4) AS r "
        "UNION ALL SELECT * FROM (SELECT name, type, CAST(NULL AS BYTEA), seq, 1 AS gone FROM tombstones WHERE owner = $1 "
        "AND zone = $2 AND seq > $3 ORDER BY seq LIMIT $4) AS t "
        "ORDER BY 4 LIMIT $4",
        "SELECT name, type, data, seq, 0 FROM records WHERE owner = $1 AND zone = $2 AND seq = $3 "
        "UNION ALL SELECT name, type, NULL, seq, 1 FROM tombstones WHERE owner = $1 AND zone = $2 AND seq = $3 "
        "ORDER BY 1",
        "SELECT 1 FROM records WHERE owner = $1 AND zone = $2 AND seq > $3 "
        "UNION ALL SELECT 1 FROM tombstones WHERE owner = $1 AND zone = $2 AND seq > $3 LIMIT 1"};
    static constexpr Statements kRecords{
        "SELECT name, type, data, seq, 0 FROM records WHERE owner = $1 AND zone = $2 AND seq > $3 ORDER BY 4 LIMIT $4",
        "SELECT name, type, data, seq, 0 FROM records WHERE owner = $1 AND zone = $2 AND seq = $3 ORDER BY 1",
        "SELECT 1 FROM records WHERE owner = $1 AND zone = $2 AND seq > $3 LIMIT 1"};
    static constexpr Statements kDeletions{
        "SELECT name, type, NULL, seq, 1 FROM tombstones WHERE owner = $1 AND zone = $2 AND seq > $3 ORDER BY 4 LIMIT $4",
        "SELECT name, type, NULL, seq, 1 FROM tombstones WHERE owner = $1 AND zone = $2 AND seq = $3 ORDER BY 1",
        "SELECT 1 FROM tombstones WHERE owner = $1 AND zone = $2 AND seq > $3 LIMIT 1"};
    const Statements &sql = deletionsOnly ? kDeletions : withDeletions ? kChanges : kRecords;

    const QString owner = connection_->owner();
    CKSqlConnection::Rows rows;
    // One row more than the limit is asked for, to tell whether the page overflows.
    if (auto error = connection_->exec(sql.page, {owner, zone.zoneName(), from, qint64(limit) + 1}, &rows))
        return failTransaction(*error);

    qint64 tokenSeq = user.seq;
    // Example with limit 3 and seqs 5, 6, 6, 6: last is 6, the page trims to 5, 6, 6, drops both
    // 6s and reads all of commit 6, giving 5 followed by every row of commit 6. A page can so
    // exceed the limit, and it never ends inside a commit.
    if (rows.size() > size_t(limit)) {
        // Never split one commit between pages: take the whole commit of the last row.
        const qint64 last = rows[size_t(limit) - 1][3].toLongLong();
        rows.resize(size_t(limit));
        if (rows.back()[3].toLongLong() == last) {
            while (!rows.empty() && rows.back()[3].toLongLong() == last)
                rows.pop_back();
            CKSqlConnection::Rows group;
            if (auto error = connection_->exec(sql.commit, {owner, zone.zoneName(), last}, &group))
                return failTransaction(*error);
            rows.insert(rows.end(), group.begin(), group.end());
        }
        CKSqlConnection::Rows more;
        if (auto error = connection_->exec(sql.more, {owner, zone.zoneName(), last}, &more))
            return failTransaction(*error);
        // With more to come the token stops at the page's last commit; otherwise it moves to the
        // user's seq, past commits that touched only other zones.
        out->moreComing = !more.empty();
        if (out->moreComing)
            tokenSeq = last;
    }
    // The read transaction ends before decoding; materialize's asset look-ups below run as
    // separate statements.
    connection_->rollback();

    for (const auto &row : rows) {
        const CKRecordID id(row[0].toString(), zone);
        // Column 4 marks tombstones, which carry only the id and the type.
        if (row[4].toLongLong() == 1) {
            out->deleted.emplace_back(id, row[1].toString());
            continue;
        }
        // Another program of the user may have written anything here: a row that is not a
        // record of this name, type and zone is passed over (one line in the log, its name
        // only), and the rest of the page still arrives.
        auto record = CKRecord::decode(row[2].toByteArray());
        if (!record || record->recordID().recordName() != id.recordName()
            || record->recordID().zoneID().zoneName() != zone.zoneName() || record->recordType() != row[1].toString()) {
            qWarning("Nummo: a stored record of the cloud cannot be read and is skipped: %s",
                     qPrintable(id.recordName().left(80)));
            continue;
        }
        if (auto error = materialize(&*record))
            return error;
        // Changed keys are cleared so a fetched record counts as unmodified until the caller sets
        // a field.
        record->clearChangedKeys();
        out->changed.push_back(std::move(*record));
    }
    out->token = makeToken(zone.zoneName(), tokenSeq, user.epoch);
    return std::nullopt;
}

// Only a record with an asset field is rebuilt, from its non-null keys with its tag and date, so
// its explicit nulls drop out; other records are left as they are.
CKResult CKServerStore::materialize(CKRecord *record)
{
    CKRecord copy(record->recordType(), record->recordID());
    copy.setRecordChangeTag(record->recordChangeTag());
    copy.setModificationDate(record->modificationDate());
    bool hasAsset = false;
    for (const QString &key : record->allKeys()) {
        CKRecordValue value = record->objectForKey(key);
        if (value.kind() == CKRecordValue::Kind::Asset && !isAssetRef(value)) {
            // Stored records name their files by id only. A path written by another program
            // would make this device read a file of its own: the field stays absent.
            hasAsset = true;
            continue;
        }
        if (isAssetRef(value)) {
            hasAsset = true;
            CKSqlConnection::Rows rows;
            if (auto error = connection_->exec("SELECT bytes FROM assets WHERE owner = $1 AND id = $2",
                                               {connection_->owner(), assetIDOf(value)}, &rows))
                return error;
            if (rows.empty())
                continue; // the file went with an earlier change: the field stays absent
            // The temporary file outlives this scope and is readable only by its owner; the
            // caller's record now names it, and nothing here deletes it later.
            QTemporaryFile file(assetFolder_ + QStringLiteral("/asset-XXXXXX"));
            const QByteArray bytes = rows[0][0].toByteArray();
            // Removed again when it cannot be written whole (a full disk).
            if (!file.open() || file.write(bytes) != bytes.size() || !file.flush())
                return CKError(CKErrorInternalError, QStringLiteral("A temporary file cannot be written."));
            file.setAutoRemove(false);
            file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            value = CKAsset(file.fileName());
        }
        copy.setObject(key, value);
    }
    if (hasAsset)
        *record = copy;
    return std::nullopt;
}

CKResult CKServerStore::modifyRecords(const std::vector<CKRecord> &save, const std::vector<CKRecordID> &remove,
                                      std::vector<CKRecord> *saved)
{
    // Counts saves and removals together: with itemLimit 400, 300 saves and 101 removals fail
    // whole with LimitExceeded before anything is read.
    const CKFaults::State state = faults_->state();
    if (save.size() + remove.size() > size_t(state.itemLimit))
        return CKError(CKErrorLimitExceeded);

    // Checks before anything is written: zones, injected item errors, attached files.
    QSet<QString> zones;
    for (const CKRecord &r : save)
        zones.insert(r.recordID().zoneID().zoneName());
    for (const CKRecordID &id : remove)
        zones.insert(id.zoneID().zoneName());
    // An injected zone-level fault fails the whole request before any transaction begins.
    for (const QString &zone : zones)
        if (auto error = faults_->takeError(QStringLiteral("modifyRecords"), zone))
            return error;

    if (auto error = connection_->begin(true))
        return error;
    // Zone states are read before the user lock; each item below is checked against them.
    QHash<QString, ZoneState> zoneStates;
    for (const QString &zone : zones) {
        ZoneState state;
        if (auto error = zoneState(zone, &state))
            return failTransaction(*error);
        zoneStates.insert(zone, state);
    }
    CKError partial(CKErrorPartialFailure);
    int assetMissing = 0;
    // Gives an item its first failure: its zone gone, then an injected per-record fault, then, for
    // saves, a changed asset field whose file is missing. Asset fields not in changedKeys are not
    // checked here.
    auto itemCheck = [&](const CKRecordID &id, const CKRecord *record) {
        const ZoneState state = zoneStates.value(id.zoneID().zoneName());
        const QString zone = id.zoneID().zoneName();
        int code = state.exists ? 0 : state.goneError().code();
        if (!code)
            if (auto injected = faults_->takeError(QStringLiteral("modifyRecords"), zone, id.recordName(), true))
                code = injected->code();
        if (!code && record)
            for (const QString &key : record->changedKeys()) {
                const CKRecordValue v = record->objectForKey(key);
                if (v.kind() == CKRecordValue::Kind::Asset && !QFile::exists(v.toAsset().fileURL())) {
                    code = CKErrorAssetFileNotFound;
                    ++assetMissing;
                    break;
                }
            }
        if (code)
            partial.addPartialError({id.zoneID(), id, code});
    };
    for (const CKRecord &r : save)
        itemCheck(r.recordID(), &r);
    for (const CKRecordID &id : remove)
        itemCheck(id, nullptr);
    // Any failed item fails the batch: saving A in a deleted zone together with B and removing C
    // gives A its zone error and B and C BatchRequestFailed, under AssetFileNotFound if any file
    // was missing, else PartialFailure.
    if (!partial.partialErrors().empty()) {
        connection_->rollback();
        // Atomic: every other item fails with the batch.
        CKError result(assetMissing ? int(CKErrorAssetFileNotFound) : int(CKErrorPartialFailure));
        for (const auto &item : partial.partialErrors())
            result.addPartialError(item);
        auto failed = [&](const CKRecordID &id) { return partial.codeForRecord(id) != 0; };
        for (const CKRecord &r : save)
            if (!failed(r.recordID()))
                result.addPartialError({r.recordID().zoneID(), r.recordID(), CKErrorBatchRequestFailed});
        for (const CKRecordID &id : remove)
            if (!failed(id))
                result.addPartialError({id.zoneID(), id, CKErrorBatchRequestFailed});
        return result;
    }

    // The user lock comes only after every check passed; all rows written below share seq.
    if (auto error = connection_->lockUser({}))
        return failTransaction(*error);
    UserRow user;
    if (auto error = readUser(&user))
        return failTransaction(*error);
    const qint64 seq = user.seq + 1;
    const QString owner = connection_->owner();
    // The time comes from the fault state; the purge horizon and every timestamp below derive from
    // it.
    const QDateTime now = faults_->now();

    // Deletions older than the retention are forgotten; tokens from before them expire.
    const qint64 horizon = now.addDays(-kDeletionRetentionDays).toMSecsSinceEpoch();
    CKSqlConnection::Rows purged;
    if (auto error = connection_->exec("SELECT MAX(seq) FROM tombstones WHERE owner = $1 AND at_ms < $2",
                                       {owner, horizon}, &purged))
        return failTransaction(*error);
    qint64 purgedSeq = user.purged;
    // MAX over no rows yields one NULL row, so both the empty and the NULL case leave purgedSeq
    // unchanged. Otherwise, with old tombstones at seq 3 and 8, purgedSeq becomes at least 8 and
    // those rows are deleted.
    if (!purged.empty() && !purged[0][0].isNull()) {
        purgedSeq = std::max(purgedSeq, purged[0][0].toLongLong());
        if (auto error = connection_->exec("DELETE FROM tombstones WHERE owner = $1 AND at_ms < $2", {owner, horizon}))
            return failTransaction(*error);
    }

    // Drops the file rows that the stored record's given keys point at, before those keys are
    // overwritten or the record is removed.
    auto deleteAssets = [&](const CKRecord &stored, const QStringList &keys) -> CKResult {
        for (const QString &key : keys) {
            const CKRecordValue v = stored.objectForKey(key);
            if (isAssetRef(v))
                if (auto error = connection_->exec("DELETE FROM assets WHERE owner = $1 AND id = $2", {owner, assetIDOf(v)}))
                    return error;
        }
        return std::nullopt;
    };

    // The stored copies of the request's records, one statement per zone.
    QHash<QString, QHash<QString, CKRecord>> current; // zone -> name -> stored or merged so far
    {
        QHash<QString, QStringList> names;
        for (const CKRecord &r : save)
            names[r.recordID().zoneID().zoneName()].append(r.recordID().recordName());
        for (auto it = names.cbegin(); it != names.cend(); ++it) {
            CKSqlConnection::Rows rows;
            // One key look-up per name (a plan that scans the zone would grow with it).
            if (auto error = connection_->exec(
                    "SELECT n.value, (SELECT data FROM records WHERE owner = $1 AND zone = $2 AND name = n.value) "
                    "FROM json_each($3) AS n",
                    {owner, it.key(), nameList(it.value())}, &rows))
                return failTransaction(*error);
            // Names without a stored row give NULL data and are left out, as are rows that fail to
            // decode; both then save as new records.
            auto &zoneRecords = current[it.key()];
            for (const auto &row : rows)
                if (auto stored = row[1].isNull() ? std::nullopt : CKRecord::decode(row[1].toByteArray()))
                    zoneRecords.insert(row[0].toString(), std::move(*stored));
        }
    }

    // Merged in memory (a record named twice merges over its first save), written at the end.
    std::vector<std::pair<QString, QString>> order; // (zone, name) in first-save order
    QSet<std::pair<QString, QString>> ordered;
    for (const CKRecord &incoming : save) {
        const QString zone = incoming.recordID().zoneID().zoneName();
        const QString name = incoming.recordID().recordName();
        auto &zoneRecords = current[zone];
        CKRecord merged(incoming.recordType(), CKRecordID(name, CKRecordZoneID(zone)));
        std::optional<CKRecord> stored;
        if (auto it = zoneRecords.find(name); it != zoneRecords.end())
            stored = *it;
        // A name saved twice keeps its first place and is written once, its second save merging
        // over the first merge held in current.
        if (!ordered.contains({zone, name})) {
            ordered.insert({zone, name});
            order.emplace_back(zone, name);
        }
        QStringList keys = incoming.changedKeys();
        // A record with no changed keys saves all its non-null fields only when nothing is stored;
        // with a stored copy it saves no field, and the stored fields are kept.
        if (keys.isEmpty() && !stored)
            keys = incoming.allKeys();
        // Stored fields outside the saved keys carry over unchanged.
        if (stored)
            for (const QString &key : stored->allKeys())
                if (!keys.contains(key))
                    merged.setObject(key, stored->objectForKey(key));
        // Files of the stored copy under the saved keys are dropped whatever the new value, a null
        // one included.
        if (stored)
            if (auto error = deleteAssets(*stored, keys))
                return failTransaction(*error);
        for (const QString &key : keys) {
            CKRecordValue value = incoming.objectForKey(key);
            if (value.isNull())
                continue; // an explicit null removes the field
            if (value.kind() == CKRecordValue::Kind::Asset) {
                QFile file(value.toAsset().fileURL());
                // A file that cannot be opened now fails the whole transaction, with no partial
                // errors; the file's whole content becomes a new assets row.
                if (!file.open(QIODevice::ReadOnly))
                    return failTransaction(CKError(CKErrorAssetFileNotFound));
                const QString assetID = QUuid::createUuid().toString(QUuid::WithoutBraces);
                if (auto error = connection_->exec(
                        "INSERT INTO assets (owner, id, zone, bytes) VALUES ($1, $2, $3, $4)",
                        {owner, assetID, zone, file.readAll()}))
                    return failTransaction(*error);
                value = CKAsset(kAssetPrefix + assetID);
            }
            merged.setObject(key, value);
        }
        // The stored copy gets seq as its change tag and the commit time as its date.
        merged.clearChangedKeys();
        merged.setRecordChangeTag(QString::number(seq));
        merged.setModificationDate(now);
        zoneRecords.insert(name, std::move(merged));
        // The caller gets back its own record, with its asset paths and changed keys, plus the new
        // tag and date, not the merged copy.
        CKRecord result = incoming;
        result.setRecordChangeTag(QString::number(seq));
        result.setModificationDate(now);
        if (saved)
            saved->push_back(result);
    }
    // Rows go in blocks of kRowsPerInsert, the rest one by one.
    for (size_t i = 0; i < order.size();) {
        // With 120 names the loop writes two blocks of 50, then 20 single rows.
        const size_t rows = order.size() - i >= kRowsPerInsert ? kRowsPerInsert : 1;
        std::vector<QVariant> params;
        params.reserve(rows * 6);
        for (size_t k = i; k < i + rows; ++k) {
            const auto &[zone, name] = order[k];
            const CKRecord &record = current[zone][name];
            // Six values per row in the column order of insertSqlText.
            params.insert(params.end(), {owner, zone, name, record.recordType(), record.encode(), seq});
        }
        if (auto error = connection_->exec(insertSql(rows), params))
            return failTransaction(*error);
        i += rows;
    }
    {
        // A saved name loses its tombstone, so a record deleted earlier and saved again is no
        // longer reported as deleted.
        QHash<QString, QStringList> names;
        for (const auto &[zone, name] : order)
            names[zone].append(name);
        for (auto it = names.cbegin(); it != names.cend(); ++it)
            if (auto error = connection_->exec(
                    "DELETE FROM tombstones WHERE owner = $1 AND zone = $2 AND name IN (SELECT value FROM json_each($3) AS n)",
                    {owner, it.key(), nameList(it.value())}))
                return failTransaction(*error);
    }
    // Removals run after the saves, so a record both saved and removed in one call ends deleted,
    // leaving a tombstone at seq with its stored type.
    for (const CKRecordID &id : remove) {
        const QString zone = id.zoneID().zoneName();
        CKSqlConnection::Rows rows;
        if (auto error = connection_->exec("SELECT type, data FROM records WHERE owner = $1 AND zone = $2 AND name = $3",
                                           {owner, zone, id.recordName()}, &rows))
            return failTransaction(*error);
        if (rows.empty())
            continue; // deleting an absent record succeeds
        // A stored row that does not decode is still deleted, its files left in place.
        if (auto stored = CKRecord::decode(rows[0][1].toByteArray()))
            if (auto error = deleteAssets(*stored, stored->allKeys()))
                return failTransaction(*error);
        if (auto error = connection_->exec("DELETE FROM records WHERE owner = $1 AND zone = $2 AND name = $3",
                                           {owner, zone, id.recordName()}))
            return failTransaction(*error);
        if (auto error = connection_->exec(
                "INSERT INTO tombstones (owner, zone, name, type, seq, at_ms) VALUES ($1, $2, $3, $4, $5, $6) "
                "ON CONFLICT (owner, zone, name) DO UPDATE SET type = $4, seq = $5, at_ms = $6",
                {owner, zone, id.recordName(), rows[0][0].toString(), seq, now.toMSecsSinceEpoch()}))
            return failTransaction(*error);
    }
    // Every touched zone except the default one gets changed_seq = seq, which puts it in the next
    // database change list.
    for (const QString &zone : zones)
        if (zone != kDefaultZone)
            if (auto error = connection_->exec("UPDATE zones SET changed_seq = $3 WHERE owner = $1 AND zone = $2",
                                               {owner, zone, seq}))
                return failTransaction(*error);
    if (auto error = connection_->exec("UPDATE users SET seq = $2, purged_seq = $3 WHERE owner = $1",
                                       {owner, seq, purgedSeq}))
        return failTransaction(*error);
    if (auto error = connection_->commit())
        return error;
    connection_->announce(instanceID_);
    return std::nullopt;
}

// Runs without a transaction: reads every record of the type named after after, in name order, and
// keeps those whose field is a reference, or a string, whose record name equals the query's; zones
// and owners are not compared.
CKResult CKServerStore::query(const CKQuery &query, const CKRecordZoneID &zone, const QString &after, int limit,
                              std::vector<CKRecord> *records, QString *nextAfter)
{
    nextAfter->clear();
    CKSqlConnection::Rows rows;
    if (auto error = connection_->exec(
            "SELECT name, data FROM records WHERE owner = $1 AND zone = $2 AND type = $3 AND name > $4 ORDER BY name",
            {connection_->owner(), zone.zoneName(), query.recordType(), after}, &rows))
        return error;
    for (const auto &row : rows) {
        auto record = CKRecord::decode(row[1].toByteArray());
        // Rows that fail to decode are passed over silently.
        if (!record)
            continue;
        const CKRecordValue v = record->objectForKey(query.fieldName());
        const bool match = (v.kind() == CKRecordValue::Kind::Reference
                            && v.toReference().recordID().recordName() == query.value().recordName())
            || (v.kind() == CKRecordValue::Kind::String && v.toString() == query.value().recordName());
        if (!match)
            continue;
        // The match past the limit ends the page: with limit 2 and matches a, b, c the page is a,
        // b and nextAfter is b; nextAfter stays empty when no match is left over, and a limit of 0
        // or less has no page end.
        if (limit > 0 && int(records->size()) == limit) {
            *nextAfter = records->back().recordID().recordName();
            break;
        }
        if (auto error = materialize(&*record))
            return error;
        record->clearChangedKeys();
        records->push_back(std::move(*record));
    }
    return std::nullopt;
}

} // namespace nm

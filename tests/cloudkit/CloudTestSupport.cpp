/*
 * Test helpers that run cloud operations to completion and build containers on either a folder
 * store or a PostgreSQL server. Each operation helper sets completion blocks that fill a shared
 * result and a promise, queues the operation on the container's private database, then blocks in
 * await until the promise is set or 60 seconds pass. PostgreSQL addresses come from environment
 * variables, and a password read from a file goes into an in-memory secret store. runOnStore skips
 * the cloud layer and runs raw SQL as user 0 in one transaction.
 */
#include "CloudTestSupport.h"

#include "CKFolderConnection.h"
#include "CKPostgresConnection.h"
#include "SecretStore.h"

#include <QFile>
#include <QUrl>

using namespace nm;

namespace cloudtest {

// True only when NUMMO_TEST_PG_URL is set and not empty.
bool postgresConfigured() { return !qEnvironmentVariable("NUMMO_TEST_PG_URL").isEmpty(); }

namespace {

QString pgAddress(int user)
{
    // postgresql://ROLE@/database?host=/socket/folder: the second user swaps the role.
    QString url = qEnvironmentVariable("NUMMO_TEST_PG_URL");
    if (user == 1) {
        const qsizetype start = url.indexOf(QStringLiteral("://")) + 3;
        const qsizetype at = url.indexOf(QLatin1Char('@'), start);
        url = url.left(start) + qEnvironmentVariable("NUMMO_TEST_PG_OTHER_USER") + url.mid(at);
    }
    return url;
}

std::shared_ptr<SecretStore> testKeychain()
{
    // If the password file can't be opened, the store stays empty.
    auto store = std::make_shared<MemorySecretStore>();
    QFile file(qEnvironmentVariable("NUMMO_TEST_PG_PASSFILE"));
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray password = file.readAll().trimmed();
        // The same password is stored under both users' addresses, so a lookup by either role's
        // address finds it.
        for (int user : {0, 1})
            store->write(QStringLiteral("NummoCloud"), pgAddress(user), password);
    }
    return store;
}

} // namespace

// A child process of user 0 gets the folder path on the folder backend and the unchanged
// PostgreSQL URL otherwise.
QString addressFor(const Place &place) { return place.backend == Backend::Folder ? place.folder : pgAddress(0); }

CKResult runOnStore(const Place &place, const std::vector<const char *> &statements, const std::vector<QVariant> &params)
{
    std::unique_ptr<CKSqlConnection> connection;
    if (place.backend == Backend::Folder)
        connection = std::make_unique<CKFolderConnection>(place.folder, QStringLiteral("alice"));
    else
        connection = std::make_unique<CKPostgresConnection>(pgAddress(0), testKeychain(), nullptr);
    // Each step's result is treated as an error when it tests true, so the first failing step's
    // result is returned.
    if (auto error = connection->open())
        return error;
    if (auto error = connection->begin(true))
        return error;
    // The owner goes first, so it is $1 and the caller's params start at $2; params {x} become
    // {owner, x}.
    std::vector<QVariant> all{connection->owner()};
    all.insert(all.end(), params.begin(), params.end());
    // Every statement gets the whole parameter list.
    for (const char *sql : statements)
        if (auto error = connection->exec(sql, all)) {
            // Rolling back drops the statements that already ran, so the store is left as before;
            // the exec error is returned, not the rollback's result.
            connection->rollback();
            return error;
        }
    // Only when every statement succeeded does the commit's result become the answer.
    return connection->commit();
}

std::shared_ptr<CKContainer> makeContainer(const Place &place, int user, const QString &dataFolder,
                                           std::shared_ptr<CKFaults> faults)
{
    CKContainer::Options options;
    options.dataFolder = dataFolder;
    options.faults = std::move(faults);
    // On the folder backend user 0 is "alice" and any other value is "bob"; on PostgreSQL only
    // user 1 changes the role.
    if (place.backend == Backend::Folder) {
        options.cloudURL = place.folder;
        options.user = user == 0 ? QStringLiteral("alice") : QStringLiteral("bob");
    } else {
        options.cloudURL = pgAddress(user);
        options.keychain = testKeychain();
    }
    return std::make_shared<CKContainer>(std::move(options));
}

CKRecord makeRecord(const QString &zone, const QString &name, const QString &type)
{
    return CKRecord(type, CKRecordID(name, CKRecordZoneID(zone)));
}

ModifyResult modify(CKContainer &c, std::vector<CKRecord> save, std::vector<CKRecordID> remove, bool longLived)
{
    auto op = std::make_shared<CKModifyRecordsOperation>(std::move(save), std::move(remove));
    op->configuration.isLongLived = longLived;
    std::promise<ModifyResult> done;
    // The block captures the promise by reference, so this function has to wait on it before
    // returning.
    op->modifyRecordsCompletionBlock = [&done](const std::vector<CKRecord> &saved, const std::vector<CKRecordID> &deleted,
                                               const CKResult &error) { done.set_value({saved, deleted, error}); };
    c.privateDatabase().addOperation(op);
    return await(done.get_future());
}

CKResult modifyZones(CKContainer &c, const QStringList &save, const QStringList &remove)
{
    std::vector<CKRecordZone> zones;
    for (const QString &name : save)
        zones.emplace_back(CKRecordZoneID(name));
    std::vector<CKRecordZoneID> ids;
    for (const QString &name : remove)
        ids.emplace_back(name);
    auto op = std::make_shared<CKModifyRecordZonesOperation>(zones, ids);
    std::promise<CKResult> done;
    op->modifyRecordZonesCompletionBlock = [&done](auto &, auto &, const CKResult &error) { done.set_value(error); };
    c.privateDatabase().addOperation(op);
    return await(done.get_future());
}

namespace {
// Shared by saveSubscription and deleteSubscription, which each pass one empty list.
CKResult modifySubscriptions(CKContainer &c, std::vector<CKSubscription> save, QStringList remove)
{
    auto op = std::make_shared<CKModifySubscriptionsOperation>(std::move(save), std::move(remove));
    std::promise<CKResult> done;
    op->modifySubscriptionsCompletionBlock = [&done](auto &, auto &, const CKResult &error) { done.set_value(error); };
    c.privateDatabase().addOperation(op);
    return await(done.get_future());
}
} // namespace

CKResult saveSubscription(CKContainer &c, const QString &id)
{
    return modifySubscriptions(c, {CKSubscription(id)}, {});
}

CKResult deleteSubscription(CKContainer &c, const QString &id)
{
    return modifySubscriptions(c, {}, {id});
}

ZoneFetch fetchZone(CKContainer &c, const QString &zone, std::optional<CKServerChangeToken> token, int limit)
{
    const CKRecordZoneID id(zone);
    QHash<CKRecordZoneID, CKFetchRecordZoneChangesOperation::ZoneConfiguration> configs;
    // A limit of 0 and an empty token are passed through as given.
    configs.insert(id, {token, limit});
    auto op = std::make_shared<CKFetchRecordZoneChangesOperation>(std::vector<CKRecordZoneID>{id}, configs);
    // The result is held by shared_ptr because each block keeps its own copy while the operation
    // runs.
    auto result = std::make_shared<ZoneFetch>();
    std::promise<void> done;
    op->recordChangedBlock = [result](const CKRecord &r) { result->changed.push_back(r); };
    op->recordWithIDWasDeletedBlock = [result](const CKRecordID &id, const QString &type) {
        result->deleted.emplace_back(id, type);
    };
    op->recordZoneChangeTokensUpdatedBlock = [result](auto &, const std::optional<CKServerChangeToken> &t, auto &) {
        result->token = t;
        // Each token update counts as a batch and so does the zone's completion, so two updates
        // followed by completion give 3.
        ++result->batches;
    };
    op->recordZoneFetchCompletionBlock = [result](auto &, const std::optional<CKServerChangeToken> &t, auto &, bool,
                                                  const CKResult &error) {
        // On a zone error the token from the last update is kept, not the completion's.
        if (!error)
            result->token = t;
        result->zoneError = error;
        ++result->batches;
    };
    op->fetchRecordZoneChangesCompletionBlock = [result, &done](const CKResult &error) {
        result->error = error;
        done.set_value();
    };
    c.privateDatabase().addOperation(op);
    await(done.get_future());
    return *result;
}

DatabaseFetch fetchDatabase(CKContainer &c, std::optional<CKServerChangeToken> token)
{
    // The completion block always sets the token and error; changed and deleted collect zone names
    // as they are reported.
    auto op = std::make_shared<CKFetchDatabaseChangesOperation>(token);
    auto result = std::make_shared<DatabaseFetch>();
    std::promise<void> done;
    op->recordZoneWithIDChangedBlock = [result](const CKRecordZoneID &z) { result->changed.append(z.zoneName()); };
    op->recordZoneWithIDWasDeletedBlock = [result](const CKRecordZoneID &z) { result->deleted.append(z.zoneName()); };
    op->fetchDatabaseChangesCompletionBlock = [result, &done](const std::optional<CKServerChangeToken> &t, bool,
                                                              const CKResult &error) {
        result->token = t;
        result->error = error;
        done.set_value();
    };
    c.privateDatabase().addOperation(op);
    await(done.get_future());
    return *result;
}

// The caller builds the operation; its record and completion blocks are replaced here. A cursor in
// the result means more pages can be fetched.
QueryPage query(CKContainer &c, std::shared_ptr<CKQueryOperation> op)
{
    auto result = std::make_shared<QueryPage>();
    std::promise<void> done;
    op->recordFetchedBlock = [result](const CKRecord &r) { result->records.push_back(r); };
    op->queryCompletionBlock = [result, &done](const std::optional<CKQueryCursor> &cursor, const CKResult &error) {
        result->cursor = cursor;
        result->error = error;
        done.set_value();
    };
    c.privateDatabase().addOperation(op);
    await(done.get_future());
    return *result;
}

} // namespace cloudtest

/*
 * Keeps the state behind a container and runs every cloud request on one serial queue. The
 * constructor sorts the address into off, folder or PostgreSQL, strips any password from the shown
 * address, and records a refusal that later blocks opening. openStore creates the connection and
 * store lazily and, after the first successful open, listens for pushes from other instances.
 * Enqueued operations (long-lived modifications first saved as ".op" files) run through run, which
 * dispatches by operation type to the store, calls the completion blocks and then finish. Errors
 * meaning "unreachable" start a recovery timer whose delay doubles; a later successful open sends
 * one wake-up push. Handlers and the write-problem state sit behind mutex_, while the store, timer
 * and listen context are used by queued blocks and deleted in the last one at shutdown.
 */
#include "CKContainerCore.h"

#include "CKFetchDatabaseChangesOperation.h"
#include "CKFetchRecordZoneChangesOperation.h"
#include "CKFileReplace.h"
#include "CKFolderConnection.h"
#include "CKModifyRecordZonesOperation.h"
#include "CKModifyRecordsOperation.h"
#include "CKModifySubscriptionsOperation.h"
#include "CKPostgresConnection.h"
#include "CKQueryOperation.h"
#include "Folders.h"
#include "SecretStore.h"
#include "SerialQueue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSemaphore>
#include <QTimer>
#include <QUrl>
#include <QUuid>

namespace nm {

namespace {

QString loginName()
{
    // Tries USER, then LOGNAME, and falls back to "user" when both are unset or empty.
    QString name = qEnvironmentVariable("USER");
    if (name.isEmpty())
        name = qEnvironmentVariable("LOGNAME");
    return name.isEmpty() ? QStringLiteral("user") : name;
}

// Errors of the whole store rather than of one zone.
bool isNetworkCode(int code)
{
    // In a zone-changes fetch, these codes stop the remaining zones and become the overall error,
    // instead of being recorded as one zone's partial error.
    return code == CKErrorNetworkUnavailable || code == CKErrorNetworkFailure || code == CKErrorNotAuthenticated
        || code == CKErrorServerSetupNeeded;
}

// The store cannot be reached now, but may be later.
bool isUnreachable(const CKResult &error)
{
    // Only these two codes start recovery; NotAuthenticated and ServerSetupNeeded do not.
    return error && (error->code() == CKErrorNetworkUnavailable || error->code() == CKErrorNetworkFailure);
}

// A password anywhere in a PostgreSQL address: as userinfo ("role:secret@"), or as a "password"
// setting, also when its name is percent-encoded ("%70assword=") as libpq decodes it.
bool holdsPassword(const QString &url, const QString &userInfo)
{
    static const QRegularExpression key(QStringLiteral("password\\s*="), QRegularExpression::CaseInsensitiveOption);
    return userInfo.contains(QLatin1Char(':')) || key.match(url).hasMatch()
        || key.match(QUrl::fromPercentEncoding(url.toUtf8())).hasMatch();
}

// Recovery retries wait 1 s, 2 s, 4 s, 8 s and 16 s, then 30 s each time after that.
constexpr int kFirstRecoveryDelayMs = 1000;
constexpr int kLastRecoveryDelayMs = 30000;

} // namespace

CKContainerCore::CKContainerCore(CKContainer::Options opts)
    : options(std::move(opts)), instanceID(QUuid::createUuid().toString(QUuid::WithoutBraces)),
      assetFolder_(QDir::tempPath() + QStringLiteral("/nummo-cloud-XXXXXX"))
{
    // Filled in here so that every later use may dereference options.faults without a check.
    if (!options.faults)
        options.faults = std::make_shared<CKFaults>();
    if (options.dataFolder.isEmpty())
        options.dataFolder = Folders::documents();
    const QString url = options.cloudURL.trimmed();
    // "off" matches in any letter case, after trimming.
    if (url.compare(QStringLiteral("off"), Qt::CaseInsensitive) == 0) {
        kind = Kind::Off;
    } else if (url.startsWith(QStringLiteral("postgresql://")) || url.startsWith(QStringLiteral("postgres://"))) {
        kind = Kind::Postgres;
        // scheme://[user[:password]@]host.../database?options; a password never stays.
        const qsizetype start = url.indexOf(QStringLiteral("://")) + 3;
        qsizetype end = url.indexOf(QLatin1Char('/'), start);
        // Without a path, the authority runs to the end of the address.
        if (end < 0)
            end = url.size();
        const QString authority = url.mid(start, end - start);
        // The last '@' splits off the user info, so the host is what follows that last one.
        const qsizetype at = authority.lastIndexOf(QLatin1Char('@'));
        const QString userInfo = at >= 0 ? authority.left(at) : QString();
        const QString role = QUrl::fromPercentEncoding(userInfo.section(QLatin1Char(':'), 0, 0).toUtf8());
        serverAddress = url;
        if (userInfo.contains(QLatin1Char(':')))
            serverAddress = url.left(start) + userInfo.section(QLatin1Char(':'), 0, 0) + url.mid(start + at);
        if (holdsPassword(url, userInfo)) {
            refusal = CKError(CKErrorInvalidArguments,
                              QStringLiteral("The cloud address holds a password. Remove it from the address: the "
                                             "app asks for it once and keeps it in the keychain (without a keychain "
                                             "service, in a file only this user can read)."));
            // A password setting may sit in the query, so the shown address drops everything from
            // '?'. When there is no '?', indexOf gives -1 and left keeps the whole string.
            serverAddress = serverAddress.left(serverAddress.indexOf(QLatin1Char('?')));
        }
        // Without a role in the address, the login name is the user.
        user = role.isEmpty() ? loginName() : role;
        // A missing library is reported only when no password refusal was already recorded; the
        // first refusal wins.
        if (!refusal && !CKPostgresConnection::isAvailable())
            refusal = CKError(CKErrorNetworkUnavailable,
                              QStringLiteral("PostgreSQL support is missing: install the package libpq5."));
    } else {
        kind = Kind::Folder;
        if (url.isEmpty()) {
            // Example: a documents folder "/home/u/Documents" gives "/home/u/NummoCloud".
            QDir data(Folders::documents());
            data.cdUp();
            folder = data.absolutePath() + QStringLiteral("/NummoCloud");
        } else {
            folder = QFileInfo(url.startsWith(QStringLiteral("file://")) ? QUrl(url).toLocalFile() : url).absoluteFilePath();
        }
        user = options.user.isEmpty() ? loginName() : options.user;
    }
    // The temporary asset folder is removed together with the core.
    assetFolder_.setAutoRemove(true);
    queue_ = std::make_unique<SerialQueue>(QStringLiteral("cloud"));
}

CKContainerCore::~CKContainerCore() { shutdown(); }

void CKContainerCore::shutdown()
{
    // Taken out first: a hand-over from another thread from here on is dropped instead of
    // meeting a queue being destroyed.
    std::unique_ptr<SerialQueue> queue;
    {
        std::lock_guard lock(queueMutex_);
        queue = std::move(queue_);
        shuttingDown_ = true;
    }
    // A second call finds the queue already taken and returns at once, so the destructor after an
    // explicit shutdown does nothing.
    if (!queue)
        return;
    // After every block handed over before.
    queue->sync([this] {
        // These are deleted inside a queued block, on the queue's thread, after every earlier
        // block has run.
        delete recoveryTimer_;
        recoveryTimer_ = nullptr;
        delete listenContext_;
        listenContext_ = nullptr;
        store_.reset();
    });
    // Destroying the queue stops its thread.
    queue.reset();
}

void CKContainerCore::async(std::function<void()> block)
{
    std::lock_guard lock(queueMutex_);
    // After shutdown the block is dropped, and its completion is never called.
    if (queue_)
        queue_->async(std::move(block));
}

void CKContainerCore::waitUntilIdle()
{
    auto done = std::make_shared<QSemaphore>();
    {
        std::lock_guard lock(queueMutex_);
        // Waiting from inside a queued block would never end, so it returns at once there, and
        // also after shutdown.
        if (!queue_ || queue_->isCurrent())
            return;
        // The queue is serial, so this release runs only after every block handed over before it.
        queue_->async([done] { done->release(); });
    }
    // Runs also when a shutdown begins meanwhile: it drains what was handed over.
    done->acquire();
}

QString CKContainerCore::operationsFolder() const
{
    return CKContainer::operationsFolderIn(options.dataFolder);
}

void CKContainerCore::setPushHandler(std::function<void(const QVariantMap &)> handler)
{
    std::lock_guard lock(mutex_);
    pushHandler_ = std::move(handler);
}

void CKContainerCore::setDamageHandler(std::function<void(bool)> handler)
{
    std::lock_guard lock(mutex_);
    damageHandler_ = std::move(handler);
}

void CKContainerCore::setWriteProblemHandler(std::function<void(CKSqlConnection::WriteProblem)> handler)
{
    std::lock_guard lock(mutex_);
    writeProblemHandler_ = std::move(handler);
}

WriteRefusal CKContainerCore::writeRefusal()
{
    std::lock_guard lock(mutex_);
    return writeRefusal_;
}

void CKContainerCore::noteWriteProblem()
{
    if (!store_)
        return;
    const CKSqlConnection &connection = store_->connection();
    const CKSqlConnection::WriteProblem problem = connection.writeProblem();
    std::function<void(CKSqlConnection::WriteProblem)> handler;
    {
        std::lock_guard lock(mutex_);
        // Both the problem and the refusal are compared with the last ones seen. The new values
        // are always stored, but the handler runs only on a change, and outside the lock.
        const bool same = writeProblem_ == problem && writeRefusal_ == connection.writeRefusal();
        writeRefusal_ = connection.writeRefusal();
        writeProblem_ = problem;
        if (same)
            return;
        handler = writeProblemHandler_;
    }
    if (handler)
        handler(problem);
}

void CKContainerCore::noteDamage()
{
    // The write problem is refreshed first, then the damage state. Having no store counts as
    // undamaged.
    noteWriteProblem();
    const bool damaged = store_ && store_->connection().isDamaged();
    // exchange returns the previous state, so the handler is called only when the state flips.
    if (storeDamaged_.exchange(damaged) == damaged)
        return;
    std::function<void(bool)> handler;
    {
        std::lock_guard lock(mutex_);
        handler = damageHandler_;
    }
    if (handler)
        handler(damaged);
}

CKResult CKContainerCore::openStore()
{
    // The order matters: off gives NotAuthenticated, a recorded refusal is returned as it is, and
    // only then is the store built.
    if (kind == Kind::Off)
        return CKError(CKErrorNotAuthenticated, QStringLiteral("No cloud account is set up."));
    if (refusal)
        return refusal;
    if (!store_) {
        std::unique_ptr<CKSqlConnection> connection;
        if (kind == Kind::Folder) {
            connection = std::make_unique<CKFolderConnection>(folder, user);
        } else {
            // The keychain is fetched only when a PostgreSQL store is first made, so folder and
            // off containers never touch it.
            if (!options.keychain)
                options.keychain = Keychain::shared();
            connection = std::make_unique<CKPostgresConnection>(serverAddress, options.keychain, options.askPassword);
        }
        store_ = std::make_unique<CKServerStore>(std::move(connection), options.faults, instanceID, assetFolder_.path());
    }
    // Called on every open, including retries during recovery; damage is noted whether it
    // succeeded or not.
    const CKResult opened = store_->ensureOpen();
    noteDamage();
    if (opened)
        return opened;
    // Set up once, after the first successful open, so reopening during recovery does not listen
    // twice. A listen failure becomes a NetworkFailure, which starts recovery.
    if (!listenContext_) {
        listenContext_ = new QObject;
        store_->connection().listen(
            listenContext_, [this](const QString &from) { deliverPush(from); },
            [this] { noteError(CKError(CKErrorNetworkFailure)); });
    }
    return std::nullopt;
}

void CKContainerCore::deliverPush(const QString &fromInstance)
{
    // Pushes from this instance are ignored. The wake-up from tryRecovery passes an empty source,
    // which never equals the non-empty UUID.
    if (fromInstance == instanceID || !store_)
        return;
    // With the network off, an incoming push starts recovery instead of being delivered.
    if (options.faults->state().networkOff) {
        // Nothing arrives while the network is off; a wake-up follows when it is back.
        noteError(CKError(CKErrorNetworkUnavailable));
        return;
    }
    std::function<void(const QVariantMap &)> handler;
    {
        std::lock_guard lock(mutex_);
        handler = pushHandler_;
    }
    if (!handler)
        return;
    QStringList ids;
    // One push is sent for each saved subscription; failing to read them counts as an error and
    // may start recovery.
    if (auto error = store_->subscriptionIDs(&ids)) {
        noteError(error);
        return;
    }
    for (const QString &id : ids)
        handler(QVariantMap{{QStringLiteral("subscriptionID"), id}});
}

void CKContainerCore::noteError(const CKResult &error)
{
    noteDamage();
    // Damage and write problems are refreshed for every result, including none. Recovery starts
    // only for an unreachable error, only when none is already running, and never during shutdown,
    // for an off container or for a refused one.
    if (!isUnreachable(error) || recovering_ || shuttingDown_ || kind == Kind::Off || refusal)
        return;
    // Stays true until tryRecovery finds the store no longer unreachable.
    recovering_ = true;
    recoveryDelayMs_ = kFirstRecoveryDelayMs;
    scheduleRecovery(recoveryDelayMs_);
}

void CKContainerCore::scheduleRecovery(int delayMs)
{
    // Created on first use. Being single-shot, each retry must be scheduled again, and start
    // restarts a timer that is already pending.
    if (!recoveryTimer_) {
        recoveryTimer_ = new QTimer;
        recoveryTimer_->setSingleShot(true);
        QObject::connect(recoveryTimer_, &QTimer::timeout, recoveryTimer_, [this] { tryRecovery(); });
    }
    recoveryTimer_->start(delayMs);
}

void CKContainerCore::tryRecovery()
{
    if (shuttingDown_ || abandoning_)
        return;
    if (options.faults->state().networkOff) {
        // While the network is off, the store is not touched and the delay does not grow.
        scheduleRecovery(kFirstRecoveryDelayMs); // only a file to read: looked at often
        return;
    }
    const CKResult error = openStore();
    if (isUnreachable(error)) {
        // Example: 1000 ms becomes 2000, 4000, 8000 and 16000, then is capped at 30000.
        recoveryDelayMs_ = std::min(recoveryDelayMs_ * 2, kLastRecoveryDelayMs);
        scheduleRecovery(recoveryDelayMs_);
        return;
    }
    // Any other outcome ends recovery, including an error such as NotAuthenticated, but only a
    // clean open sends the wake-up.
    recovering_ = false;
    // Reachable again: one wake-up, so that what changed meanwhile is fetched.
    if (!error)
        deliverPush(QString());
}

void CKContainerCore::enqueue(const std::shared_ptr<CKOperation> &op)
{
    // A null operation, or one enqueued during shutdown, is dropped without calling any
    // completion.
    if (!op || shuttingDown_)
        return;
    if (auto *modify = dynamic_cast<CKModifyRecordsOperation *>(op.get()); modify && modify->configuration.isLongLived) {
        // Written aside and renamed into place: a reader sees the whole operation or none. Not
        // flushed to disk each time (a push sends hundreds); what the device must not lose is
        // kept by the caller (the sync engine's outbox).
        makePrivateFolder(operationsFolder());
        // Saved before it is queued, so fetchAllLongLivedOperationIDs finds it even if the process
        // ends before it runs.
        const QString path = operationsFolder() + QLatin1Char('/') + op->operationID() + QStringLiteral(".op");
        replaceFileUnflushed(path, modify->encode());
    }
    // Marked before the hand-over, so a dependent that runs first sees it as queued and waits for
    // it.
    op->queued_ = true;
    async([this, op] { run(op); });
}

void CKContainerCore::finish(CKOperation &op)
{
    // Set before run calls the final completion block, so dependents waiting on this operation can
    // proceed.
    op.finished_ = true;
    // The saved file is removed for any long-lived operation, whatever its type.
    if (op.configuration.isLongLived)
        QFile::remove(operationsFolder() + QLatin1Char('/') + op.operationID() + QStringLiteral(".op"));
}

void CKContainerCore::abandon()
{
    // Set before shutdown, so blocks still draining in shutdown's sync return without running, and
    // long-lived files stay on disk.
    abandoning_ = true;
    shutdown();
}

void CKContainerCore::run(const std::shared_ptr<CKOperation> &op)
{
    if (abandoning_)
        return; // a long-lived one stays saved for the next process
    // A dependency that is queued but not finished sends this operation to the back of the queue
    // to try again. A dependency never queued, or already destroyed, does not hold it back.
    for (const auto &weak : op->dependencies()) {
        auto dep = weak.lock();
        if (dep && dep->isQueued() && !dep->isFinished()) {
            if (!shuttingDown_)
                async([this, op] { run(op); });
            return;
        }
    }
    const CKFaults::State state = options.faults->state();
    auto *modify = dynamic_cast<CKModifyRecordsOperation *>(op.get());
    // The operation is neither run nor finished, and its saved file stays.
    if (modify && state.holdModifies)
        return; // left in flight, as at the end of a process

    CKResult top;
    if (state.networkOff)
        top = CKError(CKErrorNetworkUnavailable);
    else
        top = openStore();
    // An open failure is noted here, which may start recovery; later noteError calls on the result
    // of a store call skip cases where top already failed.
    noteError(top);
    // Injected per-operation faults are taken only by operations that do not modify records, and
    // only when the store is usable.
    if (!top && !modify)
        top = options.faults->takeError(op->operationName());

    if (modify) {
        // Records the run with the number of records to save.
        options.faults->noteRun(op->operationName(), int(modify->recordsToSave.size()));
        std::vector<CKRecord> saved;
        CKResult error = top;
        if (!error)
            error = store_->modifyRecords(modify->recordsToSave, modify->recordIDsToDelete, &saved);
        if (!top)
            noteError(error);
        std::vector<CKRecordID> deleted;
        if (!error)
            deleted = modify->recordIDsToDelete;
        if (modify->perRecordCompletionBlock)
            for (const CKRecord &r : modify->recordsToSave) {
                CKResult itemError;
                // Each record gets its own code when the error carries one for it, otherwise the
                // overall code. Every record to save is reported, with an empty error on success.
                if (error)
                    itemError = CKError(error->codeForRecord(r.recordID()) ? error->codeForRecord(r.recordID()) : error->code());
                modify->perRecordCompletionBlock(r, itemError);
            }
        // Finished, with its saved file removed, before the final completion block runs.
        finish(*op);
        // saved comes from the store; deleted echoes the requested IDs, and only on success.
        if (modify->modifyRecordsCompletionBlock)
            modify->modifyRecordsCompletionBlock(saved, deleted, error);
        return;
    }
    if (auto *zones = dynamic_cast<CKModifyRecordZonesOperation *>(op.get())) {
        options.faults->noteRun(op->operationName(), int(zones->recordZonesToSave.size()));
        std::vector<CKRecordZoneID> save;
        for (const CKRecordZone &z : zones->recordZonesToSave)
            save.push_back(z.zoneID());
        // On success, the completion echoes the requested zones and deletions; on error, it gets
        // empty lists.
        CKResult error = top ? top : store_->modifyZones(save, zones->recordZoneIDsToDelete);
        if (!top)
            noteError(error);
        finish(*op);
        if (zones->modifyRecordZonesCompletionBlock)
            zones->modifyRecordZonesCompletionBlock(error ? std::vector<CKRecordZone>() : zones->recordZonesToSave,
                                                    error ? std::vector<CKRecordZoneID>() : zones->recordZoneIDsToDelete,
                                                    error);
        return;
    }
    if (auto *subs = dynamic_cast<CKModifySubscriptionsOperation *>(op.get())) {
        QStringList ids;
        for (const CKSubscription &s : subs->subscriptionsToSave)
            ids.append(s.subscriptionID());
        CKResult error = top ? top : store_->modifySubscriptions(ids, subs->subscriptionIDsToDelete);
        if (!top)
            noteError(error);
        finish(*op);
        if (subs->modifySubscriptionsCompletionBlock)
            subs->modifySubscriptionsCompletionBlock(error ? std::vector<CKSubscription>() : subs->subscriptionsToSave,
                                                     error ? QStringList() : subs->subscriptionIDsToDelete, error);
        return;
    }
    if (auto *db = dynamic_cast<CKFetchDatabaseChangesOperation *>(op.get())) {
        CKServerStore::DatabaseChanges changes;
        CKResult error = top ? top : store_->fetchDatabaseChanges(db->previousServerChangeToken, &changes);
        if (!top)
            noteError(error);
        if (!error) {
            for (const auto &zone : changes.changed)
                if (db->recordZoneWithIDChangedBlock)
                    db->recordZoneWithIDChangedBlock(zone);
            for (const auto &zone : changes.deleted)
                if (db->recordZoneWithIDWasDeletedBlock)
                    db->recordZoneWithIDWasDeletedBlock(zone);
        }
        finish(*op);
        // The "more coming" flag is always passed as false.
        if (db->fetchDatabaseChangesCompletionBlock)
            db->fetchDatabaseChangesCompletionBlock(error ? std::nullopt : std::optional(changes.token), false, error);
        return;
    }
    if (auto *fetch = dynamic_cast<CKFetchRecordZoneChangesOperation *>(op.get())) {
        CKResult overall = top;
        // Zones are fetched in order. Example with zones A, B, C: if B fails with a zone-level
        // code, C is still fetched and the result is a partial failure holding B's entry; if B
        // fails with NetworkFailure, C is skipped and that becomes the overall error.
        if (!overall) {
            CKError partial(CKErrorPartialFailure);
            for (const CKRecordZoneID &zone : fetch->recordZoneIDs) {
                const auto config = fetch->configurationsByRecordZoneID.value(zone);
                // Starts from the configured token and advances with each page, so a zone's error
                // completion carries the last token that succeeded.
                std::optional<CKServerChangeToken> token = config.previousServerChangeToken;
                // A positive batch size from the fault state replaces the zone's own results
                // limit.
                const int limit = state.batchSize > 0 ? state.batchSize : config.resultsLimit;
                CKResult zoneError = options.faults->takeError(fetch->operationName(), zone.zoneName());
                for (;;) {
                    if (zoneError)
                        break;
                    CKServerStore::ZoneChanges changes;
                    zoneError = store_->fetchZoneChanges(zone, token, limit, &changes, config.deletionsOnly);
                    if (zoneError)
                        break;
                    for (const CKRecord &r : changes.changed)
                        if (fetch->recordChangedBlock)
                            fetch->recordChangedBlock(r);
                    for (const auto &[id, type] : changes.deleted)
                        if (fetch->recordWithIDWasDeletedBlock)
                            fetch->recordWithIDWasDeletedBlock(id, type);
                    token = changes.token;
                    // With fetchAllChanges, each full page reports its token and the loop fetches
                    // the next one. Otherwise the zone completes, telling whether more is coming.
                    if (changes.moreComing && fetch->fetchAllChanges) {
                        if (fetch->recordZoneChangeTokensUpdatedBlock)
                            fetch->recordZoneChangeTokensUpdatedBlock(zone, token, {});
                        continue;
                    }
                    if (fetch->recordZoneFetchCompletionBlock)
                        fetch->recordZoneFetchCompletionBlock(zone, token, {}, changes.moreComing, std::nullopt);
                    break;
                }
                if (zoneError) {
                    if (fetch->recordZoneFetchCompletionBlock)
                        fetch->recordZoneFetchCompletionBlock(zone, token, {}, false, zoneError);
                    if (isNetworkCode(zoneError->code())) {
                        overall = zoneError;
                        break;
                    }
                    partial.addPartialError({zone, CKRecordID(), zoneError->code()});
                }
            }
            // Only the overall error is passed to recovery; zone errors that are not network codes
            // do not start it.
            noteError(overall);
            if (!overall && !partial.partialErrors().empty())
                overall = partial;
        }
        finish(*op);
        if (fetch->fetchRecordZoneChangesCompletionBlock)
            fetch->fetchRecordZoneChangesCompletionBlock(overall);
        return;
    }
    if (auto *query = dynamic_cast<CKQueryOperation *>(op.get())) {
        std::vector<CKRecord> records;
        QString next;
        // When no positive limit is set, the query fetches 400 records.
        const int limit = query->resultsLimit > 0 ? query->resultsLimit : 400;
        // A cursor carries its own zone and position, and continues from there instead of using
        // query->zoneID.
        const CKRecordZoneID zone = query->cursor ? query->cursor->zoneID() : query->zoneID;
        CKResult error = top ? top
                             : store_->query(query->query, zone, query->cursor ? query->cursor->after() : QString(),
                                             limit, &records, &next);
        if (!top)
            noteError(error);
        if (!error && query->recordFetchedBlock)
            for (const CKRecord &r : records)
                query->recordFetchedBlock(r);
        finish(*op);
        if (query->queryCompletionBlock) {
            std::optional<CKQueryCursor> cursor;
            // A cursor is returned only when the store gave a non-empty next position.
            if (!error && !next.isEmpty())
                cursor = CKQueryCursor(query->query, zone, next);
            query->queryCompletionBlock(cursor, error);
        }
        return;
    }
    // Operations of any other type are only marked finished, and no completion block is called.
    finish(*op);
}

} // namespace nm

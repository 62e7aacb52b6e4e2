#include "NMPrivateDatabaseManager.h"

#include "CKFetchDatabaseChangesOperation.h"
#include "CKFetchRecordZoneChangesOperation.h"
#include "CKModifyRecordZonesOperation.h"
#include "CKModifyRecordsOperation.h"
#include "CKModifySubscriptionsOperation.h"
#include "Glossmer.h"
#include "NMBackgroundWorker.h"
#include "NMCreamAsset.h"
#include "NMICloudErrorHandler.h"
#include "NMUserDefaults.h"
#include "NotificationCenter.h"
#include "SerialQueue.h"
#include "SharedQueues.h"
#include "UserDefaults.h"
#include "NMSyncState.h"

#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <utility>

using namespace nm;
using nm::db::NotificationToken;

namespace {

// Named once, in NMUserDefaultsKeys, where a new book's reset finds them too.
const QString kDatabaseChangesTokenKey = QString::fromLatin1(NMUserDefaultsKeys::kDatabaseChangesToken);
const QString kSubscriptionCachedKey = QString::fromLatin1(NMUserDefaultsKeys::kSubscriptionIsLocallyCached);
const QString kHasPushLocalKey = QString::fromLatin1(NMUserDefaultsKeys::kHasPushLocalToICloud);
const QString kSubscriptionID = QStringLiteral("private_changes");
// Posted by the app delegate for each silent push of the subscription.
const QString kDataDidChangeRemotely = QStringLiteral("kNMCloudKitDataDidChangeRemotelyNofication");

// Set while pushAll or resendOutbox hand a class over on this thread.
thread_local std::shared_ptr<NMPrivateDatabaseManager::Group> tlsGroup;
thread_local const QSet<QString> *tlsFilter = nullptr;
thread_local QSet<QString> *tlsSeen = nullptr;
// Set while names are collected: hand-overs only add their names here.
thread_local QStringList *tlsCollect = nullptr;

// The longest pause before a fetch pass follows a failed one.
constexpr int kCatchUpMaxSeconds = 30;

// Where pushes read the book and hand it over.
SerialQueue &pushQueue() { return sharedQueue(QStringLiteral("com.nummo.sync.push")); }

void saveDefault(const QString &key, const QVariant &value)
{
    auto &defaults = UserDefaults::standardUserDefaults();
    if (value.isValid())
        defaults.setObject(value, key);
    else
        defaults.removeObjectForKey(key);
    defaults.synchronize();
}

CKError syncError(NMICloudResultType type, const QString &message)
{
    CKError error(int(type), message);
    error.setDomain(QStringLiteral("syncError"));
    return error;
}

// Why the zones an error names are gone, if it names any: the user deleted them (on another
// device), or they were lost (a new or restored store).
enum class ZoneGone { No, Lost, DeletedByUser };

ZoneGone zoneGone(const CKError &error)
{
    ZoneGone gone = ZoneGone::No;
    auto note = [&gone](int code) {
        if (code == CKErrorUserDeletedZone)
            gone = ZoneGone::DeletedByUser;
        else if (code == CKErrorZoneNotFound && gone == ZoneGone::No)
            gone = ZoneGone::Lost;
    };
    note(error.code());
    for (const auto &item : error.partialErrors())
        note(item.code);
    return gone;
}

} // namespace

struct NMPrivateDatabaseManager::Group {
    std::mutex mutex;
    int pending = 1; // the opening hand-over holds one until every class was handed over
    bool reportable = false; // it sent some of the last class
    CKResult first;
    Completion done;

    void add()
    {
        std::lock_guard lock(mutex);
        ++pending;
    }
    void finish(const CKResult &error)
    {
        Completion run;
        CKResult result;
        {
            std::lock_guard lock(mutex);
            if (error && !first)
                first = error;
            if (--pending != 0)
                return;
            run = std::move(done);
            result = first;
        }
        if (run)
            runOnMainThread([run, result] { run(result); });
    }
    // Ends the group now with error, whatever is still out (the manager stopped).
    void abort(const CKResult &error)
    {
        Completion run;
        {
            std::lock_guard lock(mutex);
            run = std::move(done);
            done = nullptr;
        }
        if (run)
            runOnMainThread([run, error] { run(error); });
    }
};

NMPrivateDatabaseManager::NMPrivateDatabaseManager(std::vector<std::unique_ptr<NMSyncable>> objects,
                                                   std::shared_ptr<CKContainer> container, const QString &outboxPath)
    : objects_(std::move(objects)), container_(std::move(container)), outbox_(outboxPath),
      observerOwner_(std::make_unique<QObject>()), alive_(std::make_shared<std::atomic<bool>>(true))
{
}

struct NMPrivateDatabaseManager::OutboxIntent : nm::db::CommitObserver {
    using Record = std::function<void(nm::db::Database &, const std::vector<ClassChanges> &,
                                      const std::vector<const NotificationToken *> &)>;
    explicit OutboxIntent(Record r) : record(std::move(r)) {}
    void willCommit(nm::db::Database &db, const std::vector<ClassChanges> &changes,
                    const std::vector<const NotificationToken *> &skipped) override
    {
        std::lock_guard lock(mutex);
        if (record)
            record(db, changes, skipped);
    }
    void didCommit(bool) override {}
    // Waits for a commit that is recording; none records afterwards.
    void detach()
    {
        std::lock_guard lock(mutex);
        record = nullptr;
    }
    std::mutex mutex;
    Record record;
};

void NMPrivateDatabaseManager::stop()
{
    *alive_ = false;
    waitForPushThread();
}

void NMPrivateDatabaseManager::halt()
{
    *alive_ = false;
}

void NMPrivateDatabaseManager::leaveBook()
{
    stop();
    detachIntent();
    for (auto &object : objects_) {
        object->setPipeToEngine(nullptr);
        object->unregisterLocalDatabase();
    }
}

void NMPrivateDatabaseManager::detachIntent()
{
    if (!intent_)
        return;
    intent_->detach();
    for (const QString &path : std::exchange(intentPaths_, {}))
        nm::db::removeCommitObserver(path, intent_.get());
}

void NMPrivateDatabaseManager::waitForPushThread()
{
    {
        std::lock_guard lock(mutex_);
        handedOver_.notify_all();
    }
    // A push that runs sees the stop at its next part; those not started do nothing.
    if (pushThreadUsed_)
        pushQueue().sync([] {});
}

NMPrivateDatabaseManager::~NMPrivateDatabaseManager()
{
    *alive_ = false;
    waitForPushThread();
    detachIntent();
    // The owner of the GUI thread's observers goes there (a new book ends a manager elsewhere).
    if (observerOwner_->thread() != QThread::currentThread())
        observerOwner_.release()->deleteLater();
    for (auto &object : objects_)
        object->setPipeToEngine(nullptr);
}

void NMPrivateDatabaseManager::setSyncToCloudCompletion(Completion completion)
{
    std::lock_guard lock(mutex_);
    completion_ = std::move(completion);
}

NMPrivateDatabaseManager::Completion NMPrivateDatabaseManager::syncToCloudCompletion() const
{
    std::lock_guard lock(mutex_);
    return completion_;
}

NMSyncable *NMPrivateDatabaseManager::objectForRecordType(const QString &type) const
{
    for (const auto &object : objects_)
        if (object->recordType() == type)
            return object.get();
    return nullptr;
}

NMSyncable *NMPrivateDatabaseManager::objectForZone(const QString &zoneName) const
{
    for (const auto &object : objects_)
        if (object->zoneID().zoneName() == zoneName)
            return object.get();
    return nullptr;
}

// ---- Stored state

std::optional<CKServerChangeToken> NMPrivateDatabaseManager::databaseChangeToken() const
{
    const QByteArray bytes = UserDefaults::standardUserDefaults().dataForKey(kDatabaseChangesTokenKey);
    if (bytes.isEmpty())
        return std::nullopt;
    return CKServerChangeToken::unarchive(bytes);
}

void NMPrivateDatabaseManager::setDatabaseChangeToken(const std::optional<CKServerChangeToken> &token)
{
    // Like the zone tokens, saved by the settings shortly after rather than flushed each pass.
    auto &defaults = UserDefaults::standardUserDefaults();
    if (token)
        defaults.setObject(token->archivedData(), kDatabaseChangesTokenKey);
    else
        defaults.removeObjectForKey(kDatabaseChangesTokenKey);
}

bool NMPrivateDatabaseManager::subscriptionIsLocallyCached() const
{
    return UserDefaults::standardUserDefaults().boolForKey(kSubscriptionCachedKey);
}

void NMPrivateDatabaseManager::setSubscriptionIsLocallyCached(bool cached) { saveDefault(kSubscriptionCachedKey, cached); }

std::vector<CKRecordZoneID> NMPrivateDatabaseManager::zoneIds() const
{
    std::vector<CKRecordZoneID> zones;
    for (const auto &object : objects_)
        if (object->recordType() != QStringLiteral("NMCategoryModel"))
            zones.push_back(object->zoneID());
    return zones;
}

// ---- Zones and subscription

void NMPrivateDatabaseManager::createCustomZonesIfAllowed()
{
    std::vector<CKRecordZone> zones;
    QSet<QString> names;
    for (const auto &object : objects_) {
        if (NMSyncable::isCustomZoneCreated() || names.contains(object->zoneID().zoneName()))
            continue;
        names.insert(object->zoneID().zoneName());
        zones.emplace_back(object->zoneID());
    }
    if (zones.empty()) {
        // Back after a time without the account: what changed meanwhile waits in the outbox (the
        // watchers record without one) and goes out with it; nothing unchanged is sent again.
        if (UserDefaults::standardUserDefaults().boolForKey(kHasPushLocalKey))
            saveDefault(kHasPushLocalKey, 0);
        // A new outbox in place of a damaged one lost what waited in it (the book holds it): the
        // whole book is recorded as when the zones are made, and the next pass settles and
        // sends it.
        if (outbox_.owesWholePush())
            recordWholePush();
        recreatingZones_ = false;
        return;
    }
    // Recorded before the zones are marked made: a crash from here on resumes the push. Once
    // per making of the zones (retries of the operation need no second reading).
    if (!wholeRecorded_) {
        if (!recordWholePush()) {
            recreatingZones_ = false;
            return;
        }
        wholeRecorded_ = true;
    }
    saveDefault(kHasPushLocalKey, 0);
    auto op = std::make_shared<CKModifyRecordZonesOperation>(zones, std::vector<CKRecordZoneID>());
    auto alive = alive_;
    op->modifyRecordZonesCompletionBlock = [this, alive](auto &, auto &, const CKResult &error) {
        if (!*alive)
            return;
        NMICloudErrorHandler::sharedInstance().resultTypeWithError(error, [&](NMICloudResultType type, auto, auto &) {
            if (type == NMICloudResultType::Success) {
                NMSyncable::setIsCustomZoneCreated(true);
                recreatingZones_ = false;
                // The pass settles the recorded names with what the server holds, then uploads.
                fetchChangesInDatabaseWithCallback(nullptr);
            } else if (type == NMICloudResultType::Retry) {
                NMICloudErrorHandler::sharedInstance().retryOperationIfPossible(10.0, [this, alive] {
                    if (*alive)
                        createCustomZonesIfAllowed();
                });
            } else {
                recreatingZones_ = false;
            }
        });
    };
    container_->privateDatabase().addOperation(op);
}

bool NMPrivateDatabaseManager::recordWholePush()
{
    // Keys only (no object is built): names a push would not send leave the outbox when it is
    // sent again.
    QHash<QString, QStringList> names;
    for (const auto &object : objects_)
        if (!object->storedKeys(&names[object->recordType()]))
            return false;
    return outbox_.addWhole(names);
}

bool NMPrivateDatabaseManager::storedNames(NMSyncable *object, QStringList *names)
{
    tlsCollect = names;
    const bool read = object->pushLocalObjectsToCloudKit();
    tlsCollect = nullptr;
    return read;
}

void NMPrivateDatabaseManager::removeUnheld(NMSyncable *object, const QSet<QString> &held)
{
    const QString type = object->recordType();
    auto kept = [&](const QString &name) {
        return held.contains(name) || outbox_.contains(type, name) || outbox_.containsWhole(type, name)
               || !NMCreamAsset::isSafeRecordName(name);
    };
    // Usually every stored key is held: a quick listing settles it.
    QStringList keys;
    if (!object->storedKeys(&keys))
        return;
    if (std::all_of(keys.cbegin(), keys.cend(), kept))
        return;
    // Only objects the cloud has known (what a push would send) go; stand-ins stay.
    QStringList stored;
    if (!storedNames(object, &stored))
        return;
    for (const QString &name : stored) {
        if (kept(name))
            continue;
        // Gone from the server longer than it remembers deletions: gone here too, unsent.
        object->remove(CKRecordID(name, object->zoneID()));
    }
}

void NMPrivateDatabaseManager::recoverZones()
{
    if (!*alive_ || recreatingZones_.exchange(true))
        return;
    // The zones are gone on the server: make them again and send everything once. The push is
    // recorded before the tokens go, so that no fetch from no token removes what it will send.
    if (!recordWholePush()) {
        recreatingZones_ = false;
        return; // the next pass finds the zones gone again
    }
    wholeRecorded_ = true;
    forgetZones(objects_);
    createCustomZonesIfAllowed();
}

void NMPrivateDatabaseManager::forgetZones(const std::vector<std::unique_ptr<NMSyncable>> &objects)
{
    for (const auto &object : objects)
        object->setZoneChangesToken(std::nullopt);
    UserDefaults::standardUserDefaults().removeObjectForKey(kDatabaseChangesTokenKey);
    NMSyncable::setIsCustomZoneCreated(false); // saves the settings
}

void NMPrivateDatabaseManager::setZonesDeletedByUserHandler(std::function<void()> handler)
{
    std::lock_guard lock(mutex_);
    zonesDeletedByUser_ = std::move(handler);
}

void NMPrivateDatabaseManager::zonesDeletedByUser()
{
    if (!*alive_ || deletedByUser_.exchange(true))
        return;
    // Nothing more is sent or fetched: what waits stays in the outbox, and no zone is made
    // again on this device's own account.
    online_ = false;
    *alive_ = false;
    std::function<void()> handler;
    std::vector<std::weak_ptr<Group>> groups;
    {
        std::lock_guard lock(mutex_);
        handler = zonesDeletedByUser_;
        groups.swap(groups_);
        handedOver_.notify_all();
    }
    // A push waiting for its uploads ends with the reason.
    const CKError erased(CKErrorUserDeletedZone, NMSyncState::textNamingSettingsFile(QStringLiteral("sync_erased_elsewhere")));
    for (const auto &weak : groups)
        if (auto group = weak.lock())
            group->abort(erased);
    if (handler)
        handler();
}

std::shared_ptr<NMPrivateDatabaseManager::Group> NMPrivateDatabaseManager::newGroup(Completion done)
{
    auto group = std::make_shared<Group>();
    group->done = std::move(done);
    std::lock_guard lock(mutex_);
    std::erase_if(groups_, [](const std::weak_ptr<Group> &weak) { return weak.expired(); });
    groups_.push_back(group);
    return group;
}

void NMPrivateDatabaseManager::createDatabaseSubscriptionIfHaveNot()
{
    if (subscriptionIsLocallyCached())
        return;
    CKSubscription subscription(kSubscriptionID);
    subscription.shouldSendContentAvailable = true;
    auto op = std::make_shared<CKModifySubscriptionsOperation>(std::vector<CKSubscription>{subscription}, QStringList());
    auto alive = alive_;
    op->modifySubscriptionsCompletionBlock = [this, alive](auto &, auto &, const CKResult &error) {
        if (*alive && !error)
            setSubscriptionIsLocallyCached(true);
    };
    container_->privateDatabase().addOperation(op);
}

// ---- Fetch passes

void NMPrivateDatabaseManager::fetchChangesInDatabaseWithCallback(Completion callback)
{
    std::vector<Completion> callbacks;
    {
        std::lock_guard lock(mutex_);
        waiting_.push_back(std::move(callback));
        if (passRunning_)
            return; // served by the pass after the running one
        passRunning_ = true;
        callbacks.swap(waiting_);
    }
    runPass(std::move(callbacks));
}

void NMPrivateDatabaseManager::setDeletedElsewhereCheck(DeletedElsewhereCheck check)
{
    std::lock_guard lock(mutex_);
    deletedElsewhereCheck_ = std::move(check);
}

void NMPrivateDatabaseManager::runPass(std::vector<Completion> callbacks)
{
    auto alive = alive_;
    auto fetch = [this, alive, callbacks](const CKResult &error) {
        if (!*alive)
            return;
        if (error) {
            passFinished(error, callbacks);
            return;
        }
        fetchDatabase([this, alive, callbacks](const CKResult &error) {
            if (*alive)
                passFinished(error, callbacks);
        });
    };
    DeletedElsewhereCheck check;
    {
        std::lock_guard lock(mutex_);
        check = deletedElsewhereCheck_;
    }
    // What waits to go out into a zone this pass lists whole: the listing brings none of the
    // zone's deletions.
    QHash<QString, QSet<QString>> waiting;
    QSet<QString> names;
    const bool listsWhole =
        std::any_of(objects_.cbegin(), objects_.cend(), [](const auto &object) { return !object->zoneChangesToken(); });
    if (check && listsWhole) {
        const auto pending = outbox_.pending();
        const auto whole = outbox_.whole();
        for (const auto &object : objects_) {
            if (object->zoneChangesToken())
                continue;
            const QString type = object->recordType();
            const QSet<QString> waits = pending.value(type) + whole.value(type);
            if (waits.isEmpty())
                continue;
            waiting.insert(type, waits);
            names.unite(waits);
        }
    }
    if (names.isEmpty()) {
        fetch(std::nullopt);
        return;
    }
    // Nothing is fetched, so nothing settled or sent, before the check has answered.
    check(names, [this, alive, waiting, fetch](const QSet<QString> &dropped, const CKResult &error) {
        if (!*alive)
            return;
        QHash<QString, QSet<QString>> drops;
        for (auto it = waiting.cbegin(); !error && it != waiting.cend(); ++it)
            if (const QSet<QString> d = it.value() & dropped; !d.isEmpty())
                drops.insert(it.key(), d);
        if (error || drops.isEmpty())
            fetch(error);
        else
            dropDeletedElsewhere(drops, fetch);
    });
}

void NMPrivateDatabaseManager::dropDeletedElsewhere(const QHash<QString, QSet<QString>> &drops, Completion done)
{
    std::vector<CKRecordZoneID> zones;
    QHash<CKRecordZoneID, CKFetchRecordZoneChangesOperation::ZoneConfiguration> configs;
    for (auto it = drops.cbegin(); it != drops.cend(); ++it)
        if (NMSyncable *object = objectForRecordType(it.key()); object && !configs.contains(object->zoneID())) {
            zones.push_back(object->zoneID());
            CKFetchRecordZoneChangesOperation::ZoneConfiguration config;
            config.deletionsOnly = true;
            configs.insert(object->zoneID(), config);
        }
    struct Found {
        std::mutex mutex;
        QHash<QString, std::vector<NMSyncable::Change>> deletions; // by record type
        CKResult zoneError;
    };
    auto found = std::make_shared<Found>();
    auto op = std::make_shared<CKFetchRecordZoneChangesOperation>(zones, configs);
    op->fetchAllChanges = true;
    op->recordWithIDWasDeletedBlock = [drops, found](const CKRecordID &id, const QString &type) {
        if (!drops.value(type).contains(id.recordName()))
            return;
        std::lock_guard lock(found->mutex);
        found->deletions[type].push_back({CKRecord(), id});
    };
    op->recordZoneFetchCompletionBlock = [found](const CKRecordZoneID &, const std::optional<CKServerChangeToken> &, auto &,
                                                 bool, const CKResult &error) {
        // A zone not there (not made yet, or erased) holds no deletion; the pass meets it.
        if (!error || zoneGone(*error) != ZoneGone::No)
            return;
        std::lock_guard lock(found->mutex);
        if (!found->zoneError)
            found->zoneError = error;
    };
    auto alive = alive_;
    op->fetchRecordZoneChangesCompletionBlock = [this, alive, found, done](const CKResult &error) {
        if (!*alive)
            return;
        QHash<QString, std::vector<NMSyncable::Change>> deletions;
        CKResult failure = error && error->code() != CKErrorPartialFailure ? error : CKResult();
        {
            std::lock_guard lock(found->mutex);
            deletions.swap(found->deletions);
            if (!failure)
                failure = found->zoneError;
        }
        if (failure) {
            done(failure);
            return;
        }
        // Gone here as an incoming deletion would go, then out of the outbox: never sent.
        for (auto it = deletions.cbegin(); it != deletions.cend(); ++it) {
            NMSyncable *object = objectForRecordType(it.key());
            if (!object->applyPage(it.value())) {
                done(syncError(NMICloudResultType::Fail, QStringLiteral("deletions made elsewhere could not be stored")));
                return;
            }
            QStringList names;
            for (const NMSyncable::Change &change : it.value())
                names.append(change.deletion.recordName());
            outbox_.forget(it.key(), names);
            outbox_.settleWhole(it.key(), names);
        }
        done(std::nullopt);
    };
    container_->privateDatabase().addOperation(op);
}

void NMPrivateDatabaseManager::passFinished(const CKResult &error, const std::vector<Completion> &callbacks)
{
    if (!error) {
        catchUpDelay_ = 0;
        // What a whole push recorded and the server did not bring goes out now, with the rest
        // of the outbox.
        if (outbox_.hasWhole())
            outbox_.promoteWhole();
    } else {
        scheduleCatchUp();
    }
    if (!firstPassEnded(error) && !error)
        resendOutbox();
    for (const Completion &callback : callbacks)
        if (callback)
            callback(error);
    std::vector<Completion> next;
    {
        std::lock_guard lock(mutex_);
        if (waiting_.empty()) {
            passRunning_ = false;
            return;
        }
        next.swap(waiting_);
    }
    runPass(std::move(next));
}

void NMPrivateDatabaseManager::scheduleCatchUp()
{
    if (catchUpScheduled_.exchange(true))
        return;
    int delay = catchUpDelay_;
    delay = delay == 0 ? 5 : std::min(delay * 2, kCatchUpMaxSeconds);
    catchUpDelay_ = delay;
    auto alive = alive_;
    NMICloudErrorHandler::sharedInstance().retryOperationIfPossible(double(delay), [this, alive] {
        if (!*alive)
            return;
        catchUpScheduled_ = false;
        fetchChangesInDatabaseWithCallback(nullptr);
    });
}

void NMPrivateDatabaseManager::fetchDatabase(Completion callback)
{
    auto op = std::make_shared<CKFetchDatabaseChangesOperation>(databaseChangeToken());
    auto alive = alive_;
    op->changeTokenUpdatedBlock = [this, alive](const CKServerChangeToken &token) {
        if (*alive)
            setDatabaseChangeToken(token);
    };
    op->fetchDatabaseChangesCompletionBlock = [this, alive, callback](const std::optional<CKServerChangeToken> &token, bool,
                                                                      const CKResult &error) {
        if (!*alive)
            return;
        NMICloudErrorHandler::sharedInstance().resultTypeWithError(
            error, [&](NMICloudResultType type, NMICloudErrorReason reason, const QString &message) {
                if (type == NMICloudResultType::Success) {
                    setDatabaseChangeToken(token);
                    fetchZones(callback);
                } else if (type == NMICloudResultType::Retry) {
                    NMICloudErrorHandler::sharedInstance().retryOperationIfPossible(10.0, [this, alive, callback] {
                        if (*alive)
                            fetchDatabase(callback);
                    });
                } else if (type == NMICloudResultType::Recoverable && reason == NMICloudErrorReason::ChangeTokenExpired) {
                    setDatabaseChangeToken(std::nullopt);
                    fetchDatabase(callback);
                } else if (callback) {
                    callback(syncError(type, message));
                }
            });
    };
    container_->privateDatabase().addOperation(op);
}

void NMPrivateDatabaseManager::fetchZones(const Completion &callback)
{
    container_->privateDatabase().addOperation(zoneFetch(zoneIds(), callback, false));
}

void NMPrivateDatabaseManager::fetchCategories(const Completion &callback)
{
    NMSyncable *categories = objectForRecordType(QStringLiteral("NMCategoryModel"));
    if (!categories) {
        if (callback)
            callback(std::nullopt);
        return;
    }
    container_->privateDatabase().addOperation(zoneFetch({categories->zoneID()}, callback, true));
}

namespace {

// What one zone-fetch operation learned, for its end.
struct ZoneRun {
    std::mutex mutex;
    // The current page's changes, in arrival order, applied together at its end (zones come
    // one after another).
    std::vector<std::pair<NMSyncable *, NMSyncable::Change>> page;
    QSet<QString> stalled; // zones whose page could not be stored: no later token or page counts
    bool applyFailed = false;
    QSet<QString> fromNoToken;               // zones listed whole
    QHash<QString, QSet<QString>> held;      // type -> names the server holds (zones from no token)
    QHash<QString, QStringList> settled;     // type -> whole-push names the server answered for
    bool retry = false;
    bool expired = false;
    bool gone = false;
    bool deletedByUser = false;
    // Zones with a change passed over for a local one still waiting to go out: their token stays
    // before it, so that a pass after that upload brings whichever of the two the server kept.
    QSet<QString> passedOver;
};

} // namespace

std::shared_ptr<CKOperation> NMPrivateDatabaseManager::zoneFetch(const std::vector<CKRecordZoneID> &zones,
                                                                 const Completion &callback, bool categories)
{
    auto run = std::make_shared<ZoneRun>();
    QHash<CKRecordZoneID, CKFetchRecordZoneChangesOperation::ZoneConfiguration> configs;
    for (const CKRecordZoneID &zone : zones)
        if (NMSyncable *object = objectForZone(zone.zoneName())) {
            const auto token = object->zoneChangesToken();
            configs.insert(zone, {token, 0});
            if (!token)
                run->fromNoToken.insert(zone.zoneName());
        }
    auto op = std::make_shared<CKFetchRecordZoneChangesOperation>(zones, configs);
    op->fetchAllChanges = true;
    auto alive = alive_;
    // Stores the zone's page in one transaction per class run; false (and the zone stalls, so
    // its token stays and the page comes again) when a commit failed.
    auto applyPage = [run](const QString &zone) {
        std::vector<std::pair<NMSyncable *, NMSyncable::Change>> changes;
        {
            std::lock_guard lock(run->mutex);
            changes = std::exchange(run->page, {});
            if (run->stalled.contains(zone))
                return false;
        }
        for (size_t from = 0; from < changes.size();) {
            NMSyncable *object = changes[from].first;
            std::vector<NMSyncable::Change> part;
            for (; from < changes.size() && changes[from].first == object; ++from)
                part.push_back(std::move(changes[from].second));
            if (!object->applyPage(part)) {
                std::lock_guard lock(run->mutex);
                run->stalled.insert(zone);
                run->applyFailed = true;
                return false;
            }
        }
        return true;
    };
    auto collect = [run](const QString &zone, NMSyncable *object, NMSyncable::Change change) {
        std::lock_guard lock(run->mutex);
        if (!run->stalled.contains(zone))
            run->page.emplace_back(object, std::move(change));
    };
    // True (and the change is noted) when the name waits in the outbox.
    auto waitsToGoOut = [this, run](const CKRecordID &id, const QString &type) {
        if (!outbox_.contains(type, id.recordName()))
            return false;
        {
            std::lock_guard lock(run->mutex);
            run->passedOver.insert(id.zoneID().zoneName());
        }
        std::lock_guard lock(mutex_);
        passedOver_[type].insert(id.recordName());
        return true;
    };
    auto tokenHeld = [run](const QString &zone) {
        std::lock_guard lock(run->mutex);
        return run->passedOver.contains(zone);
    };
    op->recordZoneChangeTokensUpdatedBlock = [this, alive, applyPage, tokenHeld](const CKRecordZoneID &zone,
                                                                                 const std::optional<CKServerChangeToken> &token, auto &) {
        if (!*alive)
            return;
        if (!applyPage(zone.zoneName()) || tokenHeld(zone.zoneName()))
            return;
        if (NMSyncable *object = objectForZone(zone.zoneName()))
            object->setZoneChangesToken(token);
    };
    op->recordChangedBlock = [this, alive, run, collect, waitsToGoOut](const CKRecord &record) {
        // Names from other devices become keys and file names: only safe identities get in.
        const QString name = record.recordID().recordName();
        if (!*alive)
            return;
        if (!NMCreamAsset::isSafeRecordName(name)) {
            // The name may hold anything: its start, in plain characters only.
            QString shown = name.left(64);
            for (QChar &c : shown)
                if (c.unicode() < 0x20 || c.unicode() > 0x7e)
                    c = QLatin1Char('?');
            qWarning("Nummo: an incoming record with an unusable name is skipped: \"%s\" (%lld characters)",
                     qPrintable(shown), qlonglong(name.size()));
            return;
        }
        const QString type = record.recordType();
        {
            std::lock_guard lock(run->mutex);
            if (run->fromNoToken.contains(record.recordID().zoneID().zoneName()))
                run->held[type].insert(name);
        }
        // A local change still waiting to go out is newer than what the cloud holds: it wins
        // when it arrives there, so the cloud's copy must not overwrite it here.
        if (waitsToGoOut(record.recordID(), type))
            return;
        // A whole push only sends what the server lacks: its copy stands.
        if (outbox_.containsWhole(type, name)) {
            std::lock_guard lock(run->mutex);
            run->settled[type].append(name);
        }
        if (NMSyncable *object = objectForRecordType(type))
            collect(record.recordID().zoneID().zoneName(), object, {record, {}});
    };
    op->recordWithIDWasDeletedBlock = [this, alive, run, collect, waitsToGoOut](const CKRecordID &id, const QString &type) {
        if (!*alive || !NMCreamAsset::isSafeRecordName(id.recordName()) || waitsToGoOut(id, type))
            return;
        if (outbox_.containsWhole(type, id.recordName())) {
            std::lock_guard lock(run->mutex);
            run->settled[type].append(id.recordName());
        }
        if (NMSyncable *object = objectForRecordType(type))
            collect(id.zoneID().zoneName(), object, {CKRecord(), id});
    };
    op->recordZoneFetchCompletionBlock = [this, alive, run, applyPage, tokenHeld](const CKRecordZoneID &zone,
                                                                       const std::optional<CKServerChangeToken> &token, auto &,
                                                                       bool, const CKResult &error) {
        if (!*alive)
            return;
        // What arrived is stored as it would have been change by change, also when the zone
        // ends in an error.
        const bool stored = applyPage(zone.zoneName());
        NMSyncable *object = objectForZone(zone.zoneName());
        NMICloudErrorHandler::sharedInstance().resultTypeWithError(
            error, [&](NMICloudResultType type, NMICloudErrorReason reason, const QString &) {
                if (type == NMICloudResultType::Success) {
                    if (!object || !stored)
                        return; // fetched again from the stored token next time
                    QStringList settled;
                    QSet<QString> held;
                    bool whole = false;
                    {
                        std::lock_guard lock(run->mutex);
                        settled = run->settled.take(object->recordType());
                        held = run->held.take(object->recordType());
                        whole = run->fromNoToken.contains(zone.zoneName());
                    }
                    outbox_.settleWhole(object->recordType(), settled);
                    // Listed whole: what the server no longer holds was deleted longer ago than
                    // it remembers.
                    if (whole)
                        removeUnheld(object, held);
                    if (!tokenHeld(zone.zoneName()))
                        object->setZoneChangesToken(token);
                    return;
                }
                std::lock_guard lock(run->mutex);
                if (type == NMICloudResultType::Retry) {
                    run->retry = true;
                } else if (type == NMICloudResultType::Recoverable && reason == NMICloudErrorReason::ChangeTokenExpired) {
                    if (object)
                        object->setZoneChangesToken(std::nullopt);
                    run->expired = true;
                } else if (const ZoneGone gone = error ? zoneGone(*error) : ZoneGone::No; gone == ZoneGone::DeletedByUser) {
                    run->deletedByUser = true;
                } else if (gone == ZoneGone::Lost) {
                    run->gone = true;
                }
            });
    };
    op->fetchRecordZoneChangesCompletionBlock = [this, alive, callback, categories, run](const CKResult &error) {
        if (!*alive)
            return;
        bool retry = false, expired = false, gone = false, deletedByUser = false, unstored = false;
        {
            std::lock_guard lock(run->mutex);
            retry = run->retry;
            expired = run->expired;
            gone = run->gone;
            deletedByUser = run->deletedByUser;
            unstored = run->applyFailed;
        }
        if (deletedByUser) {
            // Erased on another device: this one stops as that one did, and sends nothing.
            zonesDeletedByUser();
            return;
        }
        if (error) {
            NMICloudErrorHandler::sharedInstance().resultTypeWithError(error, [&](NMICloudResultType type, auto, auto &) {
                retry = retry || type == NMICloudResultType::Retry;
            });
        }
        auto again = [this, alive, callback, categories] {
            if (!*alive)
                return;
            if (categories)
                fetchCategories(callback);
            else
                fetchZones(callback);
        };
        if (gone) {
            // The zones are made again and everything stored is settled and sent once more, by
            // the pass that follows their making: this one ends here, so that nothing of the
            // whole push is sent before the new zones were fetched.
            recoverZones();
            if (callback)
                callback(syncError(NMICloudResultType::Retry, QStringLiteral("the zones are being made again")));
            return;
        }
        if (expired) {
            again(); // those zones from the start; the others go on from their new tokens
            return;
        } else if (retry) {
            NMICloudErrorHandler::sharedInstance().retryOperationIfPossible(10.0, again);
            return;
        }
        if (unstored && !error) {
            // The zone kept its token: the next pass fetches the page again.
            if (callback)
                callback(syncError(NMICloudResultType::Fail, QStringLiteral("fetched changes could not be stored")));
            return;
        }
        if (error || categories) {
            if (callback)
                callback(error);
            return;
        }
        fetchCategories(callback);
    };
    return op;
}

void NMPrivateDatabaseManager::startObservingRemoteChanges()
{
    auto alive = alive_;
    NotificationCenter::defaultCenter().addObserver(observerOwner_.get(), kDataDidChangeRemotely,
                                                    [this, alive](const Notification &) {
                                                        if (*alive)
                                                            fetchChangesInDatabaseWithCallback(nullptr);
                                                    });
}

// ---- Uploads

std::vector<NMPrivateDatabaseManager::Request> NMPrivateDatabaseManager::chunk(const std::vector<CKRecord> &records,
                                                                               const std::vector<CKRecordID> &ids)
{
    std::vector<Request> out;
    size_t r = 0, d = 0;
    while (r < records.size()) {
        const size_t take = std::min<size_t>(kChunkRecords, records.size() - r);
        const size_t fill = std::min<size_t>(kRequestItems - take, ids.size() - d);
        out.push_back({std::vector<CKRecord>(records.begin() + r, records.begin() + r + take),
                       std::vector<CKRecordID>(ids.begin() + d, ids.begin() + d + fill)});
        r += take;
        d += fill;
    }
    while (d < ids.size()) {
        const size_t take = std::min<size_t>(kRequestItems, ids.size() - d);
        out.push_back({{}, std::vector<CKRecordID>(ids.begin() + d, ids.begin() + d + take)});
        d += take;
    }
    return out;
}

void NMPrivateDatabaseManager::prepare()
{
    for (size_t i = 0; i < objects_.size(); ++i) {
        objects_[i]->setPipeToEngine([this, i](const std::vector<CKRecord> &saves, const std::vector<CKRecordID> &deletes) {
            if (tlsCollect) {
                for (const CKRecord &r : saves)
                    tlsCollect->append(r.recordID().recordName());
                for (const CKRecordID &id : deletes)
                    tlsCollect->append(id.recordName());
                return;
            }
            std::vector<CKRecord> s;
            std::vector<CKRecordID> d;
            for (const CKRecord &r : saves)
                if (!tlsFilter || tlsFilter->contains(r.recordID().recordName()))
                    s.push_back(r);
            for (const CKRecordID &id : deletes)
                if (!tlsFilter || tlsFilter->contains(id.recordName()))
                    d.push_back(id);
            if (tlsSeen) {
                for (const CKRecord &r : s)
                    tlsSeen->insert(r.recordID().recordName());
                for (const CKRecordID &id : d)
                    tlsSeen->insert(id.recordName());
            }
            if (s.empty() && d.empty())
                return;
            if (!sending()) {
                // No upload may run yet: kept for when one may.
                QStringList names;
                for (const CKRecord &r : s)
                    names.append(r.recordID().recordName());
                for (const CKRecordID &id : d)
                    names.append(id.recordName());
                outbox_.add(objects_[i]->recordType(), names);
                return;
            }
            std::shared_ptr<Group> group = tlsGroup;
            // Only the last class's uploads are reported.
            Completion completion = (!group && i + 1 == objects_.size()) ? syncToCloudCompletion() : Completion();
            if (group) {
                group->add();
                if (i + 1 == objects_.size()) {
                    std::lock_guard lock(group->mutex);
                    group->reportable = true;
                }
            }
            upload({std::move(s), std::move(d)}, completion, group);
        });
    }
}

void NMPrivateDatabaseManager::setOnline(bool online) { online_ = online; }

bool NMPrivateDatabaseManager::sending() const
{
    if (!online_ || !*alive_)
        return false;
    std::lock_guard lock(mutex_);
    return cleared_;
}

void NMPrivateDatabaseManager::recordIntent(nm::db::Database &db,
                                            const std::vector<nm::db::CommitObserver::ClassChanges> &changes,
                                            const std::vector<const NotificationToken *> &skipped)
{
    for (const auto &c : changes) {
        NMSyncable *object = objectForRecordType(c.className);
        if (!object)
            continue;
        // Not watched (yet): nothing is handed over. Skipped: the sync engine's own writes.
        const NotificationToken *watcher = NMSyncable::registeredWatcher(object->schema(), db.configuration().path);
        if (!watcher || std::find(skipped.cbegin(), skipped.cend(), watcher) != skipped.cend())
            continue;
        const QStringList names = object->handOverNames(db, c.changes);
        if (!names.isEmpty())
            outbox_.add(object->recordType(), names);
    }
}

void NMPrivateDatabaseManager::registerLocalDatabase()
{
    if (registered_.exchange(true))
        return;
    // The watchers hand a commit over after it, on the worker: a process killed in between
    // would never send it. So what a commit hands over goes into the outbox first, before the
    // book commits (an intent the next start sends, or forgets when the commit did not land).
    intent_ = std::make_shared<OutboxIntent>([this](nm::db::Database &db, const auto &changes, const auto &skipped) {
        recordIntent(db, changes, skipped);
    });
    for (const auto &object : objects_) {
        const QString path = object->databaseConfig().path;
        if (!path.isEmpty() && !intentPaths_.contains(path)) {
            intentPaths_.append(path);
            nm::db::addCommitObserver(path, intent_);
        }
    }
    for (const auto &object : objects_) {
        NMSyncable *o = object.get();
        runOnMainThread([o] { o->registerLocalDatabase(); });
    }
}

void NMPrivateDatabaseManager::syncRecordsToCloudKit(const std::vector<CKRecord> &records, const std::vector<CKRecordID> &ids,
                                                     Completion completion)
{
    upload({records, ids}, std::move(completion), nullptr);
}

void NMPrivateDatabaseManager::report(const Completion &completion, const CKResult &error, const std::shared_ptr<Group> &group)
{
    if (group) {
        group->finish(error);
        return;
    }
    if (completion)
        runOnMainThread([completion, error] { completion(error); });
}

void NMPrivateDatabaseManager::upload(Request request, Completion completion, std::shared_ptr<Group> group)
{
    // Into the outbox first: nothing handed over is lost until the cloud confirms it.
    QHash<QString, QStringList> names;
    for (const CKRecord &r : request.first)
        names[r.recordType()].append(r.recordID().recordName());
    for (const CKRecordID &id : request.second)
        if (NMSyncable *object = objectForZone(id.zoneID().zoneName()))
            names[object->recordType()].append(id.recordName());
    QHash<QString, qint64> generations;
    for (auto it = names.cbegin(); it != names.cend(); ++it)
        generations.insert(it.key(), outbox_.add(it.key(), it.value()));

    auto op = std::make_shared<CKModifyRecordsOperation>(request.first, request.second);
    op->configuration.isLongLived = true;
    op->savePolicy = CKModifyRecordsOperation::SavePolicy::ChangedKeys;
    op->atomic = true;
    auto alive = alive_;
    op->modifyRecordsCompletionBlock = [this, alive, request, completion, group, names, generations](auto &, auto &,
                                                                                                   const CKResult &error) {
        if (!*alive)
            return;
        NMICloudErrorHandler::sharedInstance().resultTypeWithError(
            error, [&](NMICloudResultType type, NMICloudErrorReason, const QString &message) {
                if (type == NMICloudResultType::Success) {
                    for (auto it = names.cbegin(); it != names.cend(); ++it)
                        outbox_.remove(it.key(), it.value(), generations.value(it.key()));
                    resendDelay_ = 0;
                    report(completion, std::nullopt, group);
                    // A run of failed uploads ended, or a change another device made to what
                    // just went out was passed over: what others sent meanwhile comes in.
                    if (uploadFailing_.exchange(false) | sentPassedOver(names))
                        fetchChangesInDatabaseWithCallback(nullptr);
                } else if (type == NMICloudResultType::Retry) {
                    NMICloudErrorHandler::sharedInstance().retryOperationIfPossible(10.0, [this, alive, request, completion, group] {
                        if (*alive)
                            upload(request, completion, group);
                    });
                } else if (type == NMICloudResultType::Chunk) {
                    const std::vector<Request> parts = chunk(request.first, request.second);
                    if (parts.size() <= 1) { // cannot get smaller: a failure, never a loop
                        CKError failure(error->code(), message);
                        failure.setDomain(error->domain());
                        report(completion, failure, group);
                        return;
                    }
                    for (const Request &part : parts) {
                        if (group)
                            group->add();
                        upload(part, completion, group);
                    }
                    if (group)
                        group->finish(std::nullopt);
                } else if (const ZoneGone gone = error ? zoneGone(*error) : ZoneGone::No; gone == ZoneGone::DeletedByUser) {
                    // Erased on another device: a waiting push ends with that, and this device
                    // stops as that one did.
                    zonesDeletedByUser();
                } else if (gone == ZoneGone::Lost) {
                    // Handled: the zones are made again and everything is sent once more.
                    if (group)
                        group->finish(std::nullopt);
                    recoverZones();
                } else {
                    // A store that stopped sync (damaged, full, not writable) says so and what
                    // to do, not the code's general text.
                    const QString stopped = NMSyncState::stoppedText(*container_);
                    CKError failure(error ? error->code() : 0, stopped.isEmpty() ? message : stopped);
                    if (error)
                        failure.setDomain(error->domain());
                    uploadFailing_ = true;
                    report(completion, failure, group);
                    scheduleResend();
                }
            });
    };
    container_->privateDatabase().addOperation(op);
}

bool NMPrivateDatabaseManager::sentPassedOver(const QHash<QString, QStringList> &sent)
{
    std::lock_guard lock(mutex_);
    bool any = false;
    for (auto it = sent.cbegin(); it != sent.cend() && !passedOver_.isEmpty(); ++it) {
        auto waiting = passedOver_.find(it.key());
        if (waiting == passedOver_.end())
            continue;
        for (const QString &name : it.value())
            if (!outbox_.contains(it.key(), name) && waiting->remove(name))
                any = true;
        if (waiting->isEmpty())
            passedOver_.erase(waiting);
    }
    return any;
}

bool NMPrivateDatabaseManager::firstPassEnded(const CKResult &error)
{
    std::vector<std::shared_ptr<Group>> waiting;
    {
        std::lock_guard lock(mutex_);
        if (cleared_)
            return false;
        waiting.swap(waitingPushes_);
        if (!error) {
            cleared_ = true;
            ++handOvers_; // until what waits has been handed over
        }
    }
    if (error) {
        // Sending waits for a pass that ends well; a push asked for meanwhile ends here.
        for (const auto &group : waiting)
            group->abort(error);
        return true;
    }
    // The uploads an earlier process left unfinished go first, so that what waits in the
    // outbox, read from the book as it is now, lands after them.
    auto alive = alive_;
    resumeLongLivedOperationIfPossible([this, alive, waiting] {
        if (!*alive)
            return;
        resendOutbox();
        for (const auto &group : waiting)
            startPush(group);
        endHandOver();
    });
    return true;
}

void NMPrivateDatabaseManager::beginHandOver()
{
    std::lock_guard lock(mutex_);
    ++handOvers_;
}

void NMPrivateDatabaseManager::endHandOver()
{
    std::vector<std::function<void()>> after;
    {
        std::lock_guard lock(mutex_);
        if (--handOvers_ > 0)
            return;
        after.swap(afterHandOver_);
        handedOver_.notify_all();
    }
    for (const auto &fn : after)
        fn();
}

void NMPrivateDatabaseManager::whenHandedOver(std::function<void()> fn)
{
    {
        std::lock_guard lock(mutex_);
        if (handOvers_ > 0) {
            afterHandOver_.push_back(std::move(fn));
            return;
        }
    }
    fn();
}

void NMPrivateDatabaseManager::waitUntilHandedOver()
{
    std::unique_lock lock(mutex_);
    handedOver_.wait(lock, [this] { return handOvers_ == 0 || !*alive_; });
}

void NMPrivateDatabaseManager::onPushThread(std::function<void()> work)
{
    beginHandOver();
    pushThreadUsed_ = true;
    auto alive = alive_;
    pushQueue().async([this, alive, work = std::move(work)] {
        // A stopped manager may be gone; one still alive waits for this block before it goes.
        if (!*alive)
            return;
        work();
        // Nothing of the book stays open on this thread (a new book may replace the file).
        nm::db::Database::closeThreadDatabases();
        endHandOver();
    });
}

void NMPrivateDatabaseManager::pushAll(Completion done)
{
    auto group = newGroup(std::move(done));
    {
        std::lock_guard lock(mutex_);
        if (!cleared_) {
            waitingPushes_.push_back(group);
            return;
        }
    }
    startPush(group);
}

void NMPrivateDatabaseManager::startPush(const std::shared_ptr<Group> &group)
{
    onPushThread([this, group] {
        // Recorded first, so a crash part-way sends the rest at the next start.
        for (const auto &object : objects_) {
            QStringList names;
            if (object->storedKeys(&names) && !names.isEmpty())
                outbox_.add(object->recordType(), names);
        }
        auto alive = alive_;
        tlsGroup = group;
        for (const auto &object : objects_) {
            if (!*alive)
                break;
            object->pushLocalObjectsToCloudKit([alive] { return alive->load(); });
        }
        tlsGroup.reset();
        group->finish(std::nullopt);
    });
}

void NMPrivateDatabaseManager::resendOutbox()
{
    if (!sending())
        return; // the first pass sends the outbox when it ends
    // One resend at a time: a request meanwhile runs once more after it.
    if (resendRunning_.exchange(true)) {
        resendAgain_ = true;
        return;
    }
    auto group = newGroup(nullptr);
    auto alive = alive_;
    // The group holds itself through done until it finishes (finish moves done out).
    group->done = [this, alive, group](const CKResult &error) {
        if (!*alive)
            return;
        bool reportable = false;
        {
            std::lock_guard lock(group->mutex);
            reportable = group->reportable;
        }
        if (Completion completion = syncToCloudCompletion(); completion && reportable)
            completion(error);
        resendRunning_ = false;
        if (resendAgain_.exchange(false))
            resendOutbox();
    };
    onPushThread([this, group] { sendOutbox(group); });
}

void NMPrivateDatabaseManager::sendOutbox(const std::shared_ptr<Group> &group)
{
    auto alive = alive_;
    tlsGroup = group;
    const auto pending = outbox_.pending();
    for (const auto &object : objects_) {
        const auto it = pending.constFind(object->recordType());
        if (it == pending.cend() || it->isEmpty())
            continue;
        if (!*alive)
            break;
        QSet<QString> seen;
        tlsFilter = &*it;
        tlsSeen = &seen;
        const bool read = object->pushLocalObjectsToCloudKit([alive] { return alive->load(); });
        tlsFilter = nullptr;
        tlsSeen = nullptr;
        if (!read)
            continue;
        // Gone for good locally (an incoming deletion): nothing left to send.
        const QSet<QString> gone = *it - seen;
        if (!gone.isEmpty())
            outbox_.forget(object->recordType(), QStringList(gone.cbegin(), gone.cend()));
    }
    tlsGroup.reset();
    group->finish(std::nullopt);
}

void NMPrivateDatabaseManager::scheduleResend()
{
    if (resendScheduled_.exchange(true))
        return;
    int delay = resendDelay_;
    delay = delay == 0 ? 10 : std::min(delay * 2, 300);
    resendDelay_ = delay;
    auto alive = alive_;
    NMICloudErrorHandler::sharedInstance().retryOperationIfPossible(double(delay), [this, alive] {
        if (!*alive)
            return;
        resendScheduled_ = false;
        resendOutbox();
    });
}

void NMPrivateDatabaseManager::resumeLongLivedOperationIfPossible(std::function<void()> then)
{
    auto alive = alive_;
    container_->fetchAllLongLivedOperationIDs([this, alive, then](const QStringList &ids, const CKResult &error) {
        if (!*alive)
            return;
        if (error || ids.isEmpty()) {
            if (then)
                then();
            return;
        }
        // Every answer comes on the cloud layer's thread, in order.
        auto left = std::make_shared<qsizetype>(ids.size());
        for (const QString &id : ids)
            container_->fetchLongLivedOperation(id, [this, alive, left, then](const std::shared_ptr<CKOperation> &op,
                                                                               const CKResult &e) {
                if (!*alive)
                    return;
                if (auto modify = std::dynamic_pointer_cast<CKModifyRecordsOperation>(op); modify && !e) {
                    modify->modifyRecordsCompletionBlock = [](auto &, auto &, const CKResult &) {};
                    container_->privateDatabase().addOperation(modify);
                }
                if (--*left == 0 && then)
                    then();
            });
    });
}

void NMPrivateDatabaseManager::startObservingTermination()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        QObject::connect(app, &QCoreApplication::aboutToQuit, observerOwner_.get(), [this] {
            // The event loop has ended: waiting for the worker is part of the quit.
            NMBackgroundWorker::MainThreadWait quitting;
            cleanUp();
        }, Qt::DirectConnection);
}

void NMPrivateDatabaseManager::cleanUp()
{
    // A whole push still to settle, or owed, may name objects marked deleted.
    if (outbox_.hasWhole() || outbox_.owesWholePush())
        return;
    const auto pending = outbox_.pending();
    for (const auto &object : objects_)
        if (!pending.contains(object->recordType()))
            object->cleanUp();
}

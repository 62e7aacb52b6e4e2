/*
 * Connects each synced model class to the cloud engine in both directions. Outgoing,
 * registerLocalDatabase sets a database watcher whose changes are delivered on the background
 * worker, turned into record saves and deletions, passed to the pipe from setPipeToEngine and
 * announced by a notification; pushLocalObjectsToCloudKit sends the whole table in parts.
 * Incoming, add, remove and applyPage write through an NMSyncContext, which lets one apply step
 * run alone or inside a page's savepoint while skipping the class's own watcher. A process-wide
 * registry keyed by class and database path lets one class find another's watcher.
 */
#include "NMSyncable.h"

#include "NMAccountModel.h"
#include "NMBackgroundWorker.h"
#include "NMBudgetModel.h"
#include "NMCategoryModel.h"
#include "NMCategoryOrderModel.h"
#include "NMCreamAsset.h"
#include "NMNummoModel.h"
#include "NMSingleRecordModel.h"
#include "NMUserDefaults.h"
#include "NotificationCenter.h"
#include "UserDefaults.h"

#include <QHash>
#include <QSet>
#include <mutex>

using nm::CKRecord;
using nm::CKRecordID;
using nm::db::ClassSchema;
using nm::db::Configuration;
using nm::db::Database;
using nm::db::NotificationToken;

// The state is held by shared_ptr; the watcher callback keeps only a weak_ptr, so once the
// NMSyncable is gone its deliveries find nothing and return.
struct NMSyncable::State {
    const ClassSchema *schema = nullptr;
    std::function<std::unique_ptr<NMBaseModel>()> make;

    // The mutex guards config and pipe; where both are taken, handOver comes before the mutex, as
    // in setPipeToEngine and deliver.
    mutable std::mutex mutex;
    std::optional<Configuration> config;
    NMSyncPipe pipe;
    // Held while a hand-over calls the pipe: a pipe replaced, or the object gone, is never
    // called after (the wait is for that one call, never for work queued on the worker).
    std::mutex handOver;
    bool ended = false;

    // Set and read under registryMutex() (token() and setToken()).
    std::unique_ptr<NotificationToken> token;
    QString registryKey;

    // The default configuration is fixed on first use, so later reads return the same one until
    // setDatabaseConfig replaces it.
    Configuration configuration()
    {
        std::lock_guard lock(mutex);
        if (!config)
            config = Configuration::defaultConfiguration();
        return *config;
    }
    NMSyncPipe currentPipe() const
    {
        std::lock_guard lock(mutex);
        return pipe;
    }
};

namespace {

std::mutex &registryMutex()
{
    static std::mutex m;
    return m;
}

QHash<QString, std::weak_ptr<NMSyncable::State>> &registry()
{
    static QHash<QString, std::weak_ptr<NMSyncable::State>> r;
    return r;
}

QString registryKeyFor(const QString &className, const QString &path)
{
    return className + QLatin1Char('\n') + path;
}

void *rawObject(NMBaseModel *object)
{
    // dynamic_cast to void * gives the start of the most-derived object, the address handed to the
    // schema-based database calls.
    return dynamic_cast<void *>(object);
}

} // namespace

// The state of a page being applied (see NMSyncable::applyPage).
struct NMSyncPage {
    bool cancelled = false; // the step cancelled its writes
    bool redoAlone = false; // the step needs a commit of its own
    std::vector<std::function<void()>> stepWork;
    std::vector<std::function<void()>> pageWork;
};

bool NMSyncContext::beginWrite() const
{
    return page ? true : db.beginWrite(); // a page step runs in the page's savepoint
}

bool NMSyncContext::commitSkippingWatcher() const
{
    // Inside a page nothing commits yet: success only means the step did not cancel, and the page
    // commits later.
    if (page)
        return !page->cancelled;
    // Alone, the commit skips this class's watcher, so applied records are not handed back to the
    // cloud.
    if (watcher)
        return db.commitWrite({watcher});
    return db.commitWrite();
}

bool NMSyncContext::commitHeard() const
{
    // A commit the watcher hears cannot happen inside a page: the step is marked to be redone
    // alone, and false makes applyPage roll it back.
    if (page) {
        page->redoAlone = true;
        return false;
    }
    return db.commitWrite();
}

void NMSyncContext::cancelWrite() const
{
    // In a page only the mark is set; applyPage rolls back to the step's savepoint.
    if (page)
        page->cancelled = true;
    else
        db.cancelWrite();
}

void NMSyncContext::afterCommit(std::function<void()> work) const
{
    // In a page the work waits for the page's commit; alone it runs now, since the caller has
    // already committed.
    if (page)
        page->stepWork.push_back(std::move(work));
    else
        work();
}

NMSyncable::NMSyncable(Ops ops)
    : ops_(std::move(ops)), state_(std::make_shared<State>())
{
    state_->schema = ops_.schema;
    state_->make = ops_.make;
}

NMSyncable::~NMSyncable()
{
    unregisterLocalDatabase();
}

void NMSyncable::unregisterLocalDatabase()
{
    {
        // A hand-over under way (whose pipe leads into the engine going down with this object)
        // ends first; none starts after.
        std::lock_guard handing(state_->handOver);
        state_->ended = true;
    }
    // gone is declared before the lock, so the old token is destroyed after registryMutex is
    // released.
    std::unique_ptr<NotificationToken> gone;
    std::lock_guard lock(registryMutex());
    if (!state_->registryKey.isEmpty()) {
        auto it = registry().find(state_->registryKey);
        // The entry is erased only while it still points to this state, so a newer registration
        // under the same key stays.
        if (it != registry().end() && it->lock() == state_)
            registry().erase(it);
    }
    gone = std::move(state_->token);
}

Configuration NMSyncable::databaseConfig() const
{
    return state_->configuration();
}

void NMSyncable::setDatabaseConfig(const Configuration &configuration)
{
    std::lock_guard lock(state_->mutex);
    state_->config = configuration;
}

NMSyncPipe NMSyncable::pipeToEngine() const
{
    return state_->currentPipe();
}

void NMSyncable::setPipeToEngine(NMSyncPipe pipe)
{
    // Taking handOver waits for a delivery in progress, so the old pipe is never called once this
    // returns.
    std::lock_guard handing(state_->handOver);
    std::lock_guard lock(state_->mutex);
    state_->pipe = std::move(pipe);
}

const NotificationToken *NMSyncable::notificationToken() const
{
    std::lock_guard lock(registryMutex());
    return state_->token.get();
}

Database *NMSyncable::openOnThisThread() const
{
    return Database::open(state_->configuration());
}

bool NMSyncable::registerLocalDatabase()
{
    // Registered on the calling thread and heard on the background worker, so that a caller on
    // the GUI thread does not wait for whatever runs there first.
    Database *db = openOnThisThread();
    if (!db)
        return false;
    std::weak_ptr<State> weak = state_;
    // The callback holds only the weak pointer and runs on the background worker's thread.
    auto token = std::make_unique<NotificationToken>(
        db->observe(*state_->schema, [weak](const nm::db::ChangeSet &changes) { deliver(weak, changes); },
                    NMBackgroundWorker::sharedInstance().runningThread()));
    // An invalid token returns false and leaves any earlier registration in place.
    if (!token->isValid())
        return false;
    const QString key = registryKeyFor(state_->schema->className, db->configuration().path);
    std::unique_ptr<NotificationToken> replaced;
    // replaced is declared before the lock, so a previous token is destroyed after registryMutex
    // is released.
    std::lock_guard lock(registryMutex());
    replaced = std::move(state_->token);
    state_->token = std::move(token);
    state_->registryKey = key;
    // insert replaces an entry for the same class and path, so the newest registration is the one
    // found.
    registry().insert(key, weak);
    return true;
}

const NotificationToken *NMSyncable::registeredWatcher(const ClassSchema &schema, const QString &path)
{
    std::lock_guard lock(registryMutex());
    // An expired entry locks to null, which gives nullptr just as no entry does.
    auto state = registry().value(registryKeyFor(schema.className, path)).lock();
    return state ? state->token.get() : nullptr;
}

namespace {

// What a commit of changes hands over to the cloud: the saves of the live objects that are
// ready for it and the deletions of those marked deleted, read in db.
struct HandOver {
    std::vector<CKRecord> saves;
    std::vector<CKRecordID> deletes;
    QStringList storeNames, deleteNames;
};

HandOver handOverOf(const ClassSchema &schema, const std::function<std::unique_ptr<NMBaseModel>()> &make,
                    Database &db, const nm::db::ChangeSet &changes)
{
    HandOver out;
    QSet<QString> seen;
    for (const QVariantList *keys : {&changes.insertions, &changes.modifications}) {
        for (const QVariant &key : *keys) {
            // A key met among the insertions is skipped among the modifications, so each object is
            // read and handed over once.
            if (seen.contains(key.toString()))
                continue;
            seen.insert(key.toString());
            auto object = make();
            // An object no longer found under its key is skipped.
            if (!db.objectForPrimaryKey(schema, key, rawObject(object.get())))
                continue;
            // A deleted flag becomes a cloud deletion; a live object goes only when
            // isReadyForCloud holds, so a record whose category has no title is not sent.
            if (object->isDeleted()) {
                const CKRecordID id = object->recordID();
                if (!id.isEmpty()) {
                    out.deletes.push_back(id);
                    out.deleteNames.append(id.recordName());
                }
            } else if (object->isReadyForCloud()) {
                CKRecord record = object->record();
                if (record.isValid()) {
                    out.storeNames.append(record.recordID().recordName());
                    out.saves.push_back(std::move(record));
                }
            }
        }
    }
    return out;
}

} // namespace

QStringList NMSyncable::handOverNames(Database &db, const nm::db::ChangeSet &changes) const
{
    const HandOver h = handOverOf(*ops_.schema, ops_.make, db, changes);
    return h.storeNames + h.deleteNames;
}

void NMSyncable::deliver(const std::weak_ptr<State> &weak, const nm::db::ChangeSet &changes)
{
    auto state = weak.lock();
    // An initial change set is not handed over.
    if (!state || changes.initial)
        return;
    // The database is opened on the thread this delivery runs on, the background worker.
    Database *db = Database::open(state->configuration());
    if (!db)
        return;
    // The records are built before handOver is taken, so the lock covers only the pipe call.
    const HandOver h = handOverOf(*state->schema, state->make, *db, changes);
    {
        std::lock_guard handing(state->handOver);
        // Once unregisterLocalDatabase has run, nothing more is handed over or announced.
        if (state->ended)
            return;
        if (!h.saves.empty() || !h.deletes.empty()) {
            if (auto pipe = state->currentPipe())
                pipe(h.saves, h.deletes);
        }
    }
    // The notice is posted outside handOver, even when both name lists are empty.
    nm::NotificationCenter::defaultCenter().post(
        QString::fromLatin1(kNMObjectDidChangeNotification),
        QVariantMap{{QString::fromLatin1(kNMObjectDidChangeStoreKey), h.storeNames},
                    {QString::fromLatin1(kNMObjectDidChangeDeleteKey), h.deleteNames}});
}

bool NMSyncable::add(const CKRecord &record)
{
    // An invalid record, like an empty ID, counts as success with nothing written.
    if (!record.isValid())
        return true;
    return applyAlone(Change{record, {}});
}

bool NMSyncable::remove(const CKRecordID &recordID)
{
    if (recordID.isEmpty())
        return true;
    return applyAlone(Change{{}, recordID});
}

bool NMSyncable::applyAlone(const Change &change)
{
    bool ok = false;
    NMBackgroundWorker::sharedInstance().start([&] {
        Database *db = openOnThisThread();
        if (!db)
            return;
        ok = applyOne(NMSyncContext{*db, notificationToken()}, change);
    });
    return ok;
}

bool NMSyncable::applyOne(const NMSyncContext &context, const Change &change) const
{
    if (change.record.isValid())
        return ops_.add ? ops_.add(context, change.record) : defaultApplyRecord(*ops_.schema, ops_.make, context, change.record);
    if (change.deletion.isEmpty())
        return true;
    return ops_.remove ? ops_.remove(context, change.deletion) : defaultApplyDeletion(*ops_.schema, context, change.deletion);
}

bool NMSyncable::applyPage(const std::vector<Change> &changes, std::vector<bool> *outcomes)
{
    // Every outcome starts false and results are copied only after the final commit, so a page
    // that stops early or fails to commit reports every change as failed.
    if (outcomes)
        outcomes->assign(changes.size(), false);
    if (changes.empty())
        return true;
    bool ok = false;
    NMBackgroundWorker::sharedInstance().start([&] {
        Database *db = openOnThisThread();
        if (!db)
            return;
        const NotificationToken *own = notificationToken();
        // As for single changes: this class's watcher does not hear them, nor does the category
        // watcher hear the stand-in categories records link to.
        std::vector<const NotificationToken *> skip;
        if (own)
            skip.push_back(own);
        const NotificationToken *categories = registeredWatcher(NMCategoryModel::schema(), db->configuration().path);
        if (categories && categories != own)
            skip.push_back(categories);
        NMSyncPage page;
        const NMSyncContext paged{*db, own, &page};
        const NMSyncContext alone{*db, own, nullptr};
        auto runWork = [&page] {
            auto work = std::move(page.pageWork);
            page.pageWork.clear();
            for (const auto &w : work)
                w();
        };
        std::vector<bool> results(changes.size(), false);
        // One write transaction holds the page, and each change gets its own savepoint inside it.
        if (!db->beginWrite())
            return;
        for (size_t i = 0; i < changes.size(); ++i) {
            if (!db->beginSavepoint()) {
                db->cancelWrite();
                return;
            }
            page.cancelled = false;
            page.redoAlone = false;
            page.stepWork.clear();
            // A step counts only when it returns true, did not cancel and its savepoint releases;
            // only then does its after-commit work join the page's list.
            if (applyOne(paged, changes[i]) && !page.cancelled && db->releaseSavepoint()) {
                results[i] = true;
                for (auto &w : page.stepWork)
                    page.pageWork.push_back(std::move(w));
                continue;
            }
            // A failed change is undone alone; the others stay.
            if (!db->rollbackToSavepoint()) {
                db->cancelWrite();
                return;
            }
            // A plain failure stays false and the page goes on with the next change.
            if (!page.redoAlone)
                continue;
            // The change needs a commit the watcher hears: what came before is committed first.
            if (!db->commitWrite(skip))
                return;
            runWork();
            results[i] = applyOne(alone, changes[i]);
            if (!db->beginWrite())
                return;
        }
        if (!db->commitWrite(skip))
            return;
        runWork();
        ok = true;
        if (outcomes)
            *outcomes = results;
    });
    return ok;
}

bool NMSyncable::cleanUp()
{
    bool ok = false;
    NMBackgroundWorker::sharedInstance().start([&] {
        Database *db = openOnThisThread();
        if (!db)
            return;
        nm::db::QuerySpec flagged(db, ops_.schema);
        // Every object of the class flagged deleted is removed in one write; a negative count from
        // removeMatching cancels it.
        flagged.addFilter(QStringLiteral("deleted == true"), {});
        ok = db->write([&] {
            if (db->removeMatching(flagged) < 0)
                db->cancelWrite();
        });
    });
    return ok;
}

bool NMSyncable::pushLocalObjectsToCloudKit(const std::function<bool()> &keepGoing)
{
    Database *db = openOnThisThread();
    if (!db)
        return false;
    auto pipe = pipeToEngine();
    // Read row by row and handed over in parts, so a large book is never held whole.
    std::vector<CKRecord> saves;
    std::vector<CKRecordID> deletes;
    bool handed = false;
    bool stopped = false;
    std::unique_ptr<NMBaseModel> object;
    auto take = [&] {
        // fetch asks for a fresh target object for each row, so the row just filled is taken when
        // the next is requested, and once more after the fetch.
        if (!object)
            return;
        if (object->isDeleted()) {
            const CKRecordID id = object->recordID();
            if (!id.isEmpty())
                deletes.push_back(id);
        } else if (object->isReadyForCloud()) {
            CKRecord record = object->record();
            if (record.isValid())
                saves.push_back(std::move(record));
        }
        object.reset();
        // When a part reaches kPushPartSize it goes to the pipe and keepGoing is asked; false
        // stops the fetch by returning nullptr for the next row.
        if (saves.size() + deletes.size() >= size_t(kPushPartSize)) {
            if (pipe)
                pipe(saves, deletes);
            saves.clear();
            deletes.clear();
            handed = true;
            stopped = keepGoing && !keepGoing();
        }
    };
    const bool read = db->fetch(nm::db::QuerySpec(db, ops_.schema), [&]() -> void * {
        take();
        if (stopped)
            return nullptr;
        object = ops_.make();
        return rawObject(object.get());
    });
    // A failed or stopped read returns false, and parts already handed over stay handed over.
    if (!read || stopped)
        return false;
    take();
    // The last part goes even when empty if nothing was handed over before, so an empty table
    // still calls the pipe once.
    if (pipe && (!handed || !saves.empty() || !deletes.empty()))
        pipe(saves, deletes);
    return true;
}

bool NMSyncable::storedKeys(QStringList *keys) const
{
    Database *db = openOnThisThread();
    const auto *key = ops_.schema->primaryKey();
    // Without a database or a primary key there is nothing to list, and false is returned.
    if (!db || !key)
        return false;
    // Keys are appended after whatever keys already holds.
    return db->fetchValues(nm::db::QuerySpec(db, ops_.schema), {key->name}, [keys](const QVariantList &row) {
        keys->append(row.value(0).toString());
        return true;
    });
}

std::vector<std::unique_ptr<NMSyncable>> NMSyncable::forSyncedClasses()
{
    std::vector<std::unique_ptr<NMSyncable>> objects;
    objects.push_back(forClass<NMCategoryOrderModel>());
    objects.push_back(forClass<NMSingleRecordModel>());
    objects.push_back(forClass<NMNummoModel>());
    objects.push_back(forClass<NMCategoryModel>());
    objects.push_back(forClass<NMAccountModel>());
    objects.push_back(forClass<NMBudgetModel>());
    return objects;
}

bool NMSyncable::defaultApplyRecord(const ClassSchema &schema, const std::function<std::unique_ptr<NMBaseModel>()> &make,
                                    const NMSyncContext &context, const CKRecord &record)
{
    auto object = make();
    switch (NMBaseModel::parseInto(schema, rawObject(object.get()), record, context.db)) {
    case NMBaseModel::ParseResult::Refused: return true; // not ours to store: ignored
    case NMBaseModel::ParseResult::Failed: return false;
    case NMBaseModel::ParseResult::Parsed: break;
    }
    Database &db = context.db;
    if (!context.beginWrite())
        return false;
    if (!db.addObject(schema, rawObject(object.get()), true)) {
        context.cancelWrite();
        return false;
    }
    return context.commitSkippingWatcher();
}

bool NMSyncable::defaultApplyDeletion(const ClassSchema &schema, const NMSyncContext &context, const CKRecordID &recordID)
{
    const QString name = recordID.recordName();
    // A name isSafeRecordName rejects counts as done, with nothing removed.
    if (!NMCreamAsset::isSafeRecordName(name))
        return true;
    Database &db = context.db;
    std::shared_ptr<void> stored = schema.create();
    // An object not stored here is already gone, which counts as success.
    if (!db.objectForPrimaryKey(schema, name, stored.get()))
        return true;
    if (!context.beginWrite())
        return false;
    if (!db.removeObject(schema, stored.get())) {
        context.cancelWrite();
        return false;
    }
    if (!context.commitSkippingWatcher())
        return false;
    // Files go only once the object is gone for good.
    context.afterCommit([name] { NMCreamAsset::deleteCreamAssetFileWithID(name); });
    return true;
}

QString NMSyncable::zoneChangesTokenKey() const
{
    // One key per class: the class name followed by the shared suffix.
    return ops_.schema->className + QLatin1String(NMUserDefaultsKeys::kZoneChangesTokenSuffix);
}

std::optional<nm::CKServerChangeToken> NMSyncable::zoneChangesToken() const
{
    const QByteArray archived = nm::UserDefaults::standardUserDefaults().dataForKey(zoneChangesTokenKey());
    if (archived.isEmpty())
        return std::nullopt;
    return nm::CKServerChangeToken::unarchive(archived);
}

void NMSyncable::setZoneChangesToken(const std::optional<nm::CKServerChangeToken> &token)
{
    auto &defaults = nm::UserDefaults::standardUserDefaults();
    // Not flushed to disk here (a fetch pass sets one per page and zone): the settings save it
    // shortly after. A token lost in a crash only means fetching again what was applied.
    if (token)
        defaults.setObject(token->archivedData(), zoneChangesTokenKey());
    else
        defaults.removeObjectForKey(zoneChangesTokenKey());
}

QString NMSyncable::customZoneCreatedKey()
{
    return QString::fromLatin1(NMUserDefaultsKeys::kCustomZoneCreated);
}

bool NMSyncable::isCustomZoneCreated()
{
    return nm::UserDefaults::standardUserDefaults().boolForKey(customZoneCreatedKey());
}

void NMSyncable::setIsCustomZoneCreated(bool created)
{
    auto &defaults = nm::UserDefaults::standardUserDefaults();
    defaults.setBool(created, customZoneCreatedKey());
    // Unlike the zone tokens, the zone mark is flushed to disk at once.
    defaults.synchronize();
}

void nm_addObjectChangeNotificationHandler(QObject *owner,
                                           std::function<void(const QStringList &, const QStringList &)> handler)
{
    // A null owner or an empty handler adds no observer.
    if (!owner || !handler)
        return;
    // The handler is called on the main thread, though deliver posts from the background worker.
    nm::NotificationCenter::defaultCenter().addObserver(
        owner, QString::fromLatin1(kNMObjectDidChangeNotification),
        [handler = std::move(handler)](const nm::Notification &n) {
            const QVariantMap map = n.object.toMap();
            handler(map.value(QString::fromLatin1(kNMObjectDidChangeStoreKey)).toStringList(),
                    map.value(QString::fromLatin1(kNMObjectDidChangeDeleteKey)).toStringList());
        },
        nm::NotificationCenter::Delivery::MainThread);
}

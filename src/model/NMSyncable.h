#pragma once
// The sync hooks of one synced class, driven by the sync engine, which keeps one NMSyncable per
// class (its "sync object"):
//   registerLocalDatabase()  watches every stored object of the class (heard on the background
//                            worker) and hands each commit's new and changed objects to
//                            pipeToEngine: live ones as records, soft-deleted ones as record IDs;
//   add(record)              applies a record received from the cloud;
//   remove(recordID)         applies a deletion received from the cloud;
//   cleanUp()                deletes for good the soft-deleted objects;
//   pushLocalObjectsToCloudKit() hands every stored object to the pipe;
//   zoneChangesToken, isCustomZoneCreated  kept in the standard user defaults.
// Commits of add/remove skip this object's own watcher, so received changes are not echoed back.
// Every hook works on databaseConfig() (the default configuration unless set), which lets two
// databases act as two devices of one user.

#include "CKRecord.h"
#include "CKServerChangeToken.h"
#include "Configuration.h"
#include "Database.h"
#include "NMBaseModel.h"

#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

inline constexpr const char *kNMObjectDidChangeNotification = "kNMObjectDidChangeNotification";
inline constexpr const char *kNMObjectDidChangeStoreKey = "storeKey";
inline constexpr const char *kNMObjectDidChangeDeleteKey = "deleteKey";

// The hand-over to the sync engine: (records to save, record IDs to delete).
using NMSyncPipe = std::function<void(const std::vector<nm::CKRecord> &, const std::vector<nm::CKRecordID> &)>;

struct NMSyncPage;

// What an apply step works with: the database of the sync object on the worker thread and the
// watcher to skip (null when none is registered). Within a page (page set) a step's writes join
// the page's transaction: begin and commit mark a savepoint, cancel undoes the step alone.
struct NMSyncContext {
    nm::db::Database &db;
    const nm::db::NotificationToken *watcher = nullptr;
    NMSyncPage *page = nullptr;

    bool beginWrite() const;
    // Commits the step, skipping the watcher when there is one.
    bool commitSkippingWatcher() const;
    // Commits the step so that the watcher hears it. Within a page this undoes the step and
    // returns false; the page then commits what came before and runs the step again alone.
    bool commitHeard() const;
    void cancelWrite() const;
    // Runs work once the step's writes are committed for good (at once outside a page).
    void afterCommit(std::function<void()> work) const;
};

class NMSyncable {
public:
    using ApplyRecord = std::function<bool(const NMSyncContext &, const nm::CKRecord &)>;
    using ApplyDeletion = std::function<bool(const NMSyncContext &, const nm::CKRecordID &)>;

    template <class T> static std::unique_ptr<NMSyncable> forClass()
    {
        Ops ops;
        ops.schema = &T::schema();
        ops.make = [] { return std::unique_ptr<NMBaseModel>(new T); };
        if constexpr (requires(const NMSyncContext &c, const nm::CKRecord &r) { T::applyIncomingRecord(c, r); })
            ops.add = &T::applyIncomingRecord;
        if constexpr (requires(const NMSyncContext &c, const nm::CKRecordID &r) { T::applyIncomingDeletion(c, r); })
            ops.remove = &T::applyIncomingDeletion;
        return std::unique_ptr<NMSyncable>(new NMSyncable(std::move(ops)));
    }
    // One sync object per synced class, in the order the sync engine drives them.
    static std::vector<std::unique_ptr<NMSyncable>> forSyncedClasses();
    ~NMSyncable();
    NMSyncable(const NMSyncable &) = delete;
    NMSyncable &operator=(const NMSyncable &) = delete;

    const nm::db::ClassSchema &schema() const { return *ops_.schema; }
    QString recordType() const { return ops_.schema->className; }
    nm::CKRecordZoneID zoneID() const { return NMBaseModel::zoneIDForClass(*ops_.schema); }

    nm::db::Configuration databaseConfig() const;
    void setDatabaseConfig(const nm::db::Configuration &configuration);

    NMSyncPipe pipeToEngine() const;
    void setPipeToEngine(NMSyncPipe pipe);
    // The watcher's registration; null before registerLocalDatabase().
    const nm::db::NotificationToken *notificationToken() const;
    // The names of the cloud records that these changes of the class hand over, read in db as
    // they stand (also inside their write transaction): what the watcher sends after the commit.
    QStringList handOverNames(nm::db::Database &db, const nm::db::ChangeSet &changes) const;

    // Registers the watcher on the calling thread, delivering on the background worker, without
    // waiting for the worker. False when the database could not be opened.
    bool registerLocalDatabase();
    // Ends the watcher (on the worker; nothing then reaches the pipe). Also at destruction,
    // which then waits for nothing.
    void unregisterLocalDatabase();
    // Each hands its work to the background worker and returns when it has run (never called on
    // the GUI thread). False when the database could not be opened or a commit failed.
    bool add(const nm::CKRecord &record);
    bool remove(const nm::CKRecordID &recordID);
    // One fetched change: a record to apply, or (record invalid) a deletion of recordID.
    struct Change {
        nm::CKRecord record;
        nm::CKRecordID deletion;
    };
    // Applies fetched changes in order in one write transaction, in one hand-over to the worker.
    // Each change has the outcome add or remove would have (outcomes, when given, gets them);
    // one that fails is undone alone. False when the transaction could not be committed: then
    // nothing of the changes is stored.
    bool applyPage(const std::vector<Change> &changes, std::vector<bool> *outcomes = nullptr);
    bool cleanUp();
    // On the calling thread: every stored object of the class to the pipe (also when there are
    // none), in hand-overs of at most kPushPartSize objects; false when the database could not
    // be read or keepGoing, asked after each part, said no (parts may have been handed over by
    // then).
    bool pushLocalObjectsToCloudKit(const std::function<bool()> &keepGoing = {});
    static constexpr int kPushPartSize = 300;
    // On the calling thread: the primary keys of every stored object of the class (a quick
    // listing, no object is built); false when the database could not be read.
    bool storedKeys(QStringList *keys) const;

    std::optional<nm::CKServerChangeToken> zoneChangesToken() const;
    void setZoneChangesToken(const std::optional<nm::CKServerChangeToken> &token);
    QString zoneChangesTokenKey() const;
    static bool isCustomZoneCreated();
    static void setIsCustomZoneCreated(bool created);
    static QString customZoneCreatedKey();

    // The base apply steps (used by classes without their own).
    static bool defaultApplyRecord(const nm::db::ClassSchema &schema, const std::function<std::unique_ptr<NMBaseModel>()> &make,
                                   const NMSyncContext &context, const nm::CKRecord &record);
    static bool defaultApplyDeletion(const nm::db::ClassSchema &schema, const NMSyncContext &context,
                                     const nm::CKRecordID &recordID);
    // The watcher registered for a class on the database at path (worker thread only); null
    // when none is.
    static const nm::db::NotificationToken *registeredWatcher(const nm::db::ClassSchema &schema, const QString &path);

    struct State; // internal

private:
    struct Ops {
        const nm::db::ClassSchema *schema = nullptr;
        std::function<std::unique_ptr<NMBaseModel>()> make;
        ApplyRecord add;
        ApplyDeletion remove;
    };

    explicit NMSyncable(Ops ops);
    nm::db::Database *openOnThisThread() const;
    bool applyOne(const NMSyncContext &context, const Change &change) const;
    // One change in its own hand-over to the worker.
    bool applyAlone(const Change &change);
    static void deliver(const std::weak_ptr<State> &weak, const nm::db::ChangeSet &changes);

    Ops ops_;
    std::shared_ptr<State> state_;
};

// Registers handler(stored names, deleted names) for kNMObjectDidChangeNotification on the main
// thread, until owner goes away.
void nm_addObjectChangeNotificationHandler(QObject *owner,
                                           std::function<void(const QStringList &, const QStringList &)> handler);

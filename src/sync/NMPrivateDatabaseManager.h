#pragma once
// The cloud side of the sync engine: the six custom zones, the database subscription
// "private_changes", the fetch passes (database, five zones, then categories) that bring the
// cloud's changes into the object database, and the uploads of what the class watchers hand
// over. Every cloud failure passes through NMICloudErrorHandler. Callbacks of the cloud layer
// arrive on its thread; upload completions and retries run on the GUI thread.
//
// Besides the protocol it keeps an outbox of every handed-over record until an upload of it is
// confirmed; what is left is sent again at the end of each successful pass (the first one
// included) and after a failed upload (pauses growing from 10 s to 5 min). The watchers record into the outbox from the start,
// also while no upload can run (no account), so offline changes go out later.
//
// A whole push (zones made or made again after they were lost) records every stored name in
// the outbox's whole set first; the next successful fetch pass lets the server's copies and
// deletions of those names stand and uploads only the rest. Back after a time without the
// account, only the outbox goes out. An outbox that replaced a damaged file owes a whole push:
// it is recorded the same way when the account is next found available. Zones the user deleted (erased on another device) stop the
// manager instead: nothing is made again or sent, and the engine switches sync off.
//
// Nothing goes out before this manager's first fetch pass has ended without error: a device
// whose tokens predate the user's deletion of the zones meets it there, and must not send what
// waits (into zones made again meanwhile). Until then hand-overs only go into the outbox; at
// the end of that pass the unfinished uploads of an earlier process are resumed, then the
// outbox and the pushes asked for meanwhile go out. A push (the outbox, every object) reads the
// book on a thread of its own, so the GUI thread never waits for it; a stop ends it within one
// part, and what it had not sent stays in the outbox.
//
// A zone listed whole (from no token) brings no deletion, so a whole push would send again
// what another device deleted. Before a pass that lists a zone whole, the deleted-elsewhere
// check names those of the names waiting to go out into it that must not go out if the zone
// deleted them (another device converted the same old record); the zone's kept deletions (30
// days) are read, and each of those names among them is removed here and from the outbox,
// unsent. A check or read that fails ends the pass before it fetches anything.
//
// Fetch passes run one at a time: a request during a pass is served by one more pass after it.
// A failed pass is followed by another within 30 s until one succeeds, and so is the end of a
// run of failed uploads, and the upload of a name whose incoming change a pass passed over
// while the name waited in the outbox (the zone's token stays before that change until then,
// so whichever the server kept arrives). A pass of a zone from no token removes for good the
// local objects the server no longer holds (unless they wait in the outbox).

#include "CKContainer.h"
#include "CKServerChangeToken.h"
#include "CommitObserver.h"
#include "NMSyncOutbox.h"
#include "NMSyncable.h"

#include <QObject>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class NMPrivateDatabaseManager {
public:
    using Completion = std::function<void(const nm::CKResult &)>;
    using Request = std::pair<std::vector<nm::CKRecord>, std::vector<nm::CKRecordID>>;

    static constexpr int kChunkRecords = 300;
    static constexpr int kRequestItems = 400;

    NMPrivateDatabaseManager(std::vector<std::unique_ptr<NMSyncable>> objects, std::shared_ptr<nm::CKContainer> container,
                             const QString &outboxPath);
    ~NMPrivateDatabaseManager();

    nm::CKContainer &container() { return *container_; }
    const std::vector<std::unique_ptr<NMSyncable>> &syncObjects() const { return objects_; }
    NMSyncOutbox &outbox() { return outbox_; }

    void setSyncToCloudCompletion(Completion completion);
    Completion syncToCloudCompletion() const;

    // Zones, subscription and fetches.
    void createCustomZonesIfAllowed();
    // Every stored name into the outbox's whole set (one transaction); false when it failed.
    bool recordWholePush();
    void createDatabaseSubscriptionIfHaveNot();
    void fetchChangesInDatabaseWithCallback(Completion callback);
    void startObservingRemoteChanges();
    std::vector<nm::CKRecordZoneID> zoneIds() const;
    std::optional<nm::CKServerChangeToken> databaseChangeToken() const;
    void setDatabaseChangeToken(const std::optional<nm::CKServerChangeToken> &token);
    bool subscriptionIsLocallyCached() const;
    void setSubscriptionIsLocallyCached(bool cached);

    // Uploads.
    void prepare();
    // Once per manager; hand-overs before setOnline(true) only go into the outbox.
    void registerLocalDatabase();
    void setOnline(bool online);
    void syncRecordsToCloudKit(const std::vector<nm::CKRecord> &records, const std::vector<nm::CKRecordID> &ids,
                               Completion completion);
    // then (on the cloud layer's thread) once every unfinished upload has been queued again.
    void resumeLongLivedOperationIfPossible(std::function<void()> then = nullptr);
    // Every object of every class to the upload; done runs once on the GUI thread after every
    // request of it ended, with the first error or none. Asked for before the first pass has
    // ended, it waits for that pass, and ends with its error when the pass fails.
    void pushAll(Completion done);
    // What the outbox still holds, sent again (nothing before the first pass has ended).
    void resendOutbox();
    // Runs fn (on some thread) once what every push asked for so far has been handed to the
    // cloud layer (at once when nothing is being read).
    void whenHandedOver(std::function<void()> fn);
    // Blocks until then, or until the manager stopped.
    void waitUntilHandedOver();
    void startObservingTermination();
    // Removes for good the objects marked deleted, except in a class whose deletions still wait
    // in the outbox.
    void cleanUp();
    // Callbacks still to come do nothing from now on (quitting); a push under way ends at its
    // next part, before this returns.
    void stop();
    // The same, returning at once (on the GUI thread, whose wait would hold the window).
    void halt();
    // After halt(), off the GUI thread: stop(), then no commit of the book is recorded or handed
    // to this manager any more (its watchers end on the database worker). The manager may then
    // be destroyed on that thread.
    void leaveBook();
    // Called once (on the cloud layer's thread) when the server says the user deleted the
    // zones, as erasing the synced data on another device does; the manager has stopped then.
    void setZonesDeletedByUserHandler(std::function<void()> handler);
    // Given the names waiting to go out (pending or in the whole push), answers (any thread)
    // which of them must not go out when the zone lists them deleted, or the error that stops
    // the pass. Unset: nothing is checked.
    using DeletedElsewhereCheck = std::function<void(
        const QSet<QString> &waiting, std::function<void(const QSet<QString> &names, const nm::CKResult &error)> answer)>;
    void setDeletedElsewhereCheck(DeletedElsewhereCheck check);
    // This device's marks of its zones (tokens, the zones made) forgotten: the next start with
    // a cloud makes them and sends the whole book.
    static void forgetZones(const std::vector<std::unique_ptr<NMSyncable>> &objects);

    // Requests of at most 300 records, deletions filling each up to 400 items, the rest of the
    // deletions in requests of 400.
    static std::vector<Request> chunk(const std::vector<nm::CKRecord> &records, const std::vector<nm::CKRecordID> &ids);

    struct Group; // internal

private:
    void runPass(std::vector<Completion> callbacks);
    // The deletions the zones of drops' types keep: each of drops' names among them is removed
    // here as an incoming deletion is, then leaves the outbox. done (cloud layer's thread) gets
    // the error that stopped it.
    void dropDeletedElsewhere(const QHash<QString, QSet<QString>> &drops, Completion done);
    void passFinished(const nm::CKResult &error, const std::vector<Completion> &callbacks);
    void scheduleCatchUp();
    void fetchDatabase(Completion callback);
    void fetchZones(const Completion &callback);
    void fetchCategories(const Completion &callback);
    std::shared_ptr<nm::CKOperation> zoneFetch(const std::vector<nm::CKRecordZoneID> &zones, const Completion &callback,
                                                bool categories);
    // The names of the class's stored objects that would be pushed; false when unreadable.
    bool storedNames(NMSyncable *object, QStringList *names);
    void removeUnheld(NMSyncable *object, const QSet<QString> &held);
    void upload(Request request, Completion completion, std::shared_ptr<Group> group);
    void report(const Completion &completion, const nm::CKResult &error, const std::shared_ptr<Group> &group);
    void recoverZones();
    void zonesDeletedByUser();
    // A group of uploads whose end runs done; one still running ends at once if the manager
    // stops for zones the user deleted.
    std::shared_ptr<Group> newGroup(Completion done);
    void scheduleResend();
    // The push's reading and hand-over on the push thread; the manager waits for it to stop.
    void onPushThread(std::function<void()> work);
    void beginHandOver();
    void endHandOver();
    // Whether hand-overs may be uploaded now (else they only go into the outbox).
    bool sending() const;
    // A pass ended while the first one had not ended well: sending starts (no error) or the
    // pushes waiting for it end (error). False once sending has started.
    bool firstPassEnded(const nm::CKResult &error);
    void sendOutbox(const std::shared_ptr<Group> &group);
    void startPush(const std::shared_ptr<Group> &group);
    void waitForPushThread();
    // No commit is recorded into the outbox from now on.
    void detachIntent();
    // Whether sent names (type -> names, just confirmed and out of the outbox) include one whose
    // incoming change a fetch passed over; those are forgotten.
    bool sentPassedOver(const QHash<QString, QStringList> &sent);
    NMSyncable *objectForRecordType(const QString &type) const;
    NMSyncable *objectForZone(const QString &zoneName) const;

    std::vector<std::unique_ptr<NMSyncable>> objects_;
    std::shared_ptr<nm::CKContainer> container_;
    NMSyncOutbox outbox_;
    mutable std::mutex mutex_;
    Completion completion_;
    std::function<void()> zonesDeletedByUser_;
    DeletedElsewhereCheck deletedElsewhereCheck_; // guarded by mutex_
    std::atomic<bool> deletedByUser_{false};
    std::vector<std::weak_ptr<Group>> groups_; // guarded by mutex_
    // Guarded by mutex_: names (by type) whose incoming change was passed over while they
    // waited in the outbox; a pass follows the upload that confirms them.
    QHash<QString, QSet<QString>> passedOver_;
    std::atomic<bool> recreatingZones_{false};
    std::atomic<int> resendDelay_{0};
    std::atomic<bool> resendScheduled_{false};
    std::atomic<bool> resendRunning_{false};
    std::atomic<bool> resendAgain_{false};
    std::atomic<bool> online_{false};
    // Guarded by mutex_: the first pass ended without error (sending may start), the pushes
    // waiting for it, and the hand-overs being read with what waits for their end.
    bool cleared_ = false;
    std::vector<std::shared_ptr<Group>> waitingPushes_;
    int handOvers_ = 0;
    std::vector<std::function<void()>> afterHandOver_;
    std::condition_variable handedOver_;
    std::atomic<bool> pushThreadUsed_{false};
    std::atomic<bool> registered_{false};
    std::atomic<bool> wholeRecorded_{false};
    std::atomic<bool> uploadFailing_{false};
    std::atomic<bool> catchUpScheduled_{false};
    std::atomic<int> catchUpDelay_{0};
    // Guarded by mutex_: the running pass and the requests waiting for the next one.
    bool passRunning_ = false;
    std::vector<Completion> waiting_;
    std::unique_ptr<QObject> observerOwner_;
    std::shared_ptr<std::atomic<bool>> alive_;
    // Puts each commit's hand-overs into the outbox before the book commits them (see
    // registerLocalDatabase).
    struct OutboxIntent;
    std::shared_ptr<OutboxIntent> intent_;
    QStringList intentPaths_;
    void recordIntent(nm::db::Database &db, const std::vector<nm::db::CommitObserver::ClassChanges> &changes,
                      const std::vector<const nm::db::NotificationToken *> &skipped);
};

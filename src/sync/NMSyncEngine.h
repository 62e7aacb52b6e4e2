#pragma once
// The front of the live sync: once per process it registers the synced classes, checks the
// cloud account and drives NMPrivateDatabaseManager through its start sequence; it owns what
// the user sees of a pass (the blocking first-sync toast, the end notifications, the success
// toast, the alert after a failed upload) and the date of the last successful sync.

#include "CKContainer.h"
#include "NMPrivateDatabaseManager.h"
#include "NMUserDefaults.h"

#include <QDateTime>
#include <atomic>
#include <functional>
#include <memory>

inline const QString kNMSyncEngineWillStartNotification = QStringLiteral("com.nummo.notifications.icloud.engine.willstart");
inline const QString kNMSyncEngineDidEndNotification = QStringLiteral("com.nummo.notifications.icloud.engine.didend");
inline const QString kNMSyncEngineFirstDidEndNotification =
    QStringLiteral("com.nummo.notifications.icloud.first.engine.didend");
// The engine's settings keys, named in NMUserDefaultsKeys (a new book's reset forgets them there).
inline const QString kNMCategorySyncedKey = QString::fromLatin1(NMUserDefaultsKeys::kIsCategorySynced);
inline const QString kNMHasPushLocalToICloudKey = QString::fromLatin1(NMUserDefaultsKeys::kHasPushLocalToICloud);
inline const QString kNMLatestUpdateDateKey = QString::fromLatin1(NMUserDefaultsKeys::kICloudLatestUpdateDate);
// Posted (GUI thread) when the cloud store's file was found damaged (sync stops until it is
// replaced) and when it is sound again, and when writes into the store stop (a full disk, a
// refused write) and go in again.
inline const QString kNMSyncEngineStoreStateNotification = QStringLiteral("com.nummo.notifications.icloud.storestate");
// The cloud user the stored tokens belong to.
inline const QString kNMCloudUserRecordNameKey = QString::fromLatin1(NMUserDefaultsKeys::kCloudUserRecordName);

class NMSyncEngine {
public:
    using Completion = NMPrivateDatabaseManager::Completion;

    static NMSyncEngine &shareInstance();
    // The six sync objects, in order, to setupWithObjects().
    static void start();
    static std::vector<std::unique_ptr<NMSyncable>> makeSyncObjects();

    void setupWithObjects(std::vector<std::unique_ptr<NMSyncable>> objects, bool canAutoSync);
    NMPrivateDatabaseManager *databaseManager() const { return manager_.get(); }

    QDateTime latestUpdateDate() const;
    void setLatestUpdateDate(const QDateTime &date);
    // Every object of every class to the cloud; completion runs once on the GUI thread, with the
    // first error or none. Nothing happens before start(). A push asked for while the account
    // check of start() still runs waits for it; without a usable account it ends in an error.
    // It also waits for the first pass, and ends with that pass's error if it fails.
    void pushAllWithCompletion(Completion completion);
    // Deletes for good what is marked deleted: the quit's, which waits for the worker.
    void cleanUp();

    // What the user sees of a pass; the app gives the toasts and the alert, each on the GUI
    // thread. Unset parts show nothing.
    struct Presenter {
        std::function<void(const QString &text)> showBlockingToast; // the first-sync loading toast
        std::function<void()> dismissBlockingToast;
        std::function<void(const QString &text)> showSuccessToast;
        std::function<void(const QString &title, const QString &message, const QString &button)> showAlert;
    };
    void setPresenter(Presenter presenter);
    // Given to the container of every start, so pushes of other devices reach the app also after
    // a restart of the engine. Called on the cloud layer's thread.
    void setRemoteNotificationHandler(std::function<void(const QVariantMap &payload)> handler);

    // Replaceable parts (tests): the container (the app's by default), where the outbox lives.
    void setContainer(std::shared_ptr<nm::CKContainer> container);
    void setOutboxPath(const QString &path);
    // Ends the engine at quit, before the worker threads stop: later cloud answers are ignored,
    // the cloud layer's thread ends and the manager goes (a later start() begins again).
    void shutdown();
    // Stops the engine for a new book on this device (its data erased), on the GUI thread
    // without waiting: from now on nothing it runs reaches the screens or writes sync state,
    // and the engine has no manager, as before start(). The returned wait ends what still runs
    // (the cloud layer's thread, a push under way, the watchers on the database worker): run
    // it off the GUI thread, before the old sync state is forgotten. Null when the engine was
    // not running.
    std::function<void()> stopForNewBook();
    // Drops the manager, so that start() runs again (tests only).
    void resetForTesting();

private:
    NMSyncEngine() = default;
    void setup();
    // Each takes the run (manager and generation) it belongs to; a stopped run does nothing.
    void accountAvailable(NMPrivateDatabaseManager *manager, quint64 generation);
    void passEnded(NMPrivateDatabaseManager *manager, quint64 generation, const nm::CKResult &error);
    void passEndedOnScreen(quint64 generation, bool ok);
    void alertCompletion(const nm::CKResult &error);
    // One alert per failure episode; an episode ends at the next successful upload or pass.
    void alertOnce(const QString &title, const QString &message);
    void showAlert(const QString &title, const QString &message);
    // The container found the store's file damaged, or sound again (on the cloud layer's thread).
    void storeStateChanged(bool damaged);
    // The same for what keeps writes out of the store: a full disk, a refused write, or nothing.
    void storeWriteProblemChanged(nm::CKContainer &container, nm::CKContainer::StoreWriteProblem problem);
    void refused(nm::CKContainer &container, const nm::CKResult &error);
    // The server says the user deleted the zones (erased on another device).
    void erasedElsewhere(quint64 generation);
    // Ends the account check: the waiting pushes run (available) or fail with error.
    void accountChecked(bool available, const nm::CKResult &error);
    bool cloudReachable() const;

    std::unique_ptr<NMPrivateDatabaseManager> manager_;
    // One more at each start and stop (GUI thread): callbacks of an earlier run see a change.
    std::atomic<quint64> generation_{0};
    std::shared_ptr<nm::CKContainer> container_;
    QString outboxPath_;
    Presenter presenter_;
    std::function<void(const QVariantMap &)> remoteNotificationHandler_;
    mutable std::mutex mutex_;
    QDateTime latestUpdateDate_;
    std::atomic<bool> alertShown_{false};
    std::atomic<bool> writeProblemSaid_{false}; // the stop of writes was said (until they go in again)
    // The account check of the running manager: 0 running, 1 available, 2 not usable (guarded
    // by mutex_, with the pushes waiting for it).
    int account_ = 0;
    nm::CKResult accountError_;
    std::vector<Completion> waitingPushes_;
};

// The message naming what to do about a refusal of the cloud account (a container error).
QString NMSyncRefusalMessage(const nm::CKError &error, bool folderStore);

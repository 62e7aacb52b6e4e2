#include "NMSyncEngine.h"

#include "Folders.h"
#include "Glossmer.h"
#include "NMCloudEraser.h"
#include "NMCacheManager.h"
#include "NMDataUpdator.h"
#include "NMGobalModel.h"
#include "NMUserDefaults.h"
#include "NotificationCenter.h"
#include "SerialQueue.h"
#include "UserDefaults.h"
#include "NMSyncState.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

using namespace nm;

NMSyncEngine &NMSyncEngine::shareInstance()
{
    static NMSyncEngine engine;
    return engine;
}

std::vector<std::unique_ptr<NMSyncable>> NMSyncEngine::makeSyncObjects()
{
    return NMSyncable::forSyncedClasses();
}

void NMSyncEngine::start() { shareInstance().setupWithObjects(makeSyncObjects(), true); }

void NMSyncEngine::setContainer(std::shared_ptr<CKContainer> container) { container_ = std::move(container); }
void NMSyncEngine::setOutboxPath(const QString &path) { outboxPath_ = path; }
void NMSyncEngine::setPresenter(Presenter presenter) { presenter_ = std::move(presenter); }
void NMSyncEngine::setRemoteNotificationHandler(std::function<void(const QVariantMap &)> handler)
{
    remoteNotificationHandler_ = std::move(handler);
    if (manager_)
        manager_->container().setRemoteNotificationHandler(remoteNotificationHandler_);
}

void NMSyncEngine::shutdown()
{
    ++generation_;
    if (manager_) {
        manager_->stop();
        manager_->container().setStoreDamageHandler(nullptr);
        manager_->container().setStoreWriteProblemHandler(nullptr);
        manager_->container().abandonOperations();
    }
    manager_.reset();
    container_.reset();
    CKContainer::setDefaultContainer(nullptr);
    std::lock_guard lock(mutex_);
    account_ = 0;
    accountError_.reset();
    waitingPushes_.clear();
}

std::function<void()> NMSyncEngine::stopForNewBook()
{
    if (!manager_)
        return nullptr;
    // From here on nothing of this run's engine reaches the screens or the settings; what it
    // still runs ends in the wait below, off this thread.
    ++generation_;
    std::shared_ptr<NMPrivateDatabaseManager> manager(manager_.release());
    manager->halt();
    std::shared_ptr<CKContainer> container = std::move(container_);
    CKContainer::setDefaultContainer(nullptr);
    NMCacheManager::sharedInstance().setProgressing(false);
    if (NMGobalModel::sharedInstance().isFirstSyncing()) {
        NMGobalModel::sharedInstance().setIsFirstSyncing(false);
        if (presenter_.dismissBlockingToast)
            presenter_.dismissBlockingToast();
    }
    {
        std::lock_guard lock(mutex_);
        latestUpdateDate_ = QDateTime();
        account_ = 0;
        accountError_.reset();
        waitingPushes_.clear();
    }
    return [manager, container]() mutable {
        container->setStoreDamageHandler(nullptr);
        // The cloud layer's thread ends after the callback it runs (which may wait for the
        // database worker); no later one runs.
        container->abandonOperations();
        manager->leaveBook();
        // Its outbox closes here, before the old sync state is forgotten.
        manager.reset();
        container.reset();
    };
}

void NMSyncEngine::resetForTesting()
{
    ++generation_;
    if (manager_) {
        manager_->waitUntilHandedOver();
        manager_->container().waitUntilIdle();
    }
    manager_.reset();
    container_.reset();
    outboxPath_.clear();
    presenter_ = {};
    alertShown_ = false;
    writeProblemSaid_ = false;
    std::lock_guard lock(mutex_);
    latestUpdateDate_ = QDateTime();
    account_ = 0;
    accountError_.reset();
    waitingPushes_.clear();
}

void NMSyncEngine::setupWithObjects(std::vector<std::unique_ptr<NMSyncable>> objects, bool)
{
    // Only the first start of a process counts; none while the data on this device is erased
    // (the erase starts the engine at its end).
    if (manager_ || NMGobalModel::sharedInstance().isErasingLocalData())
        return;
    if (!container_)
        container_ = CKContainer::defaultContainer();
    const QString outbox = outboxPath_.isEmpty() ? Folders::documents() + QStringLiteral("/NMSyncOutbox.sqlite") : outboxPath_;
    manager_ = std::make_unique<NMPrivateDatabaseManager>(std::move(objects), container_, outbox);
    if (remoteNotificationHandler_)
        manager_->container().setRemoteNotificationHandler(remoteNotificationHandler_);
    setup();
}

QDateTime NMSyncEngine::latestUpdateDate() const
{
    std::lock_guard lock(mutex_);
    return latestUpdateDate_.isValid() ? latestUpdateDate_
                                       : UserDefaults::standardUserDefaults().dateForKey(kNMLatestUpdateDateKey);
}

void NMSyncEngine::setLatestUpdateDate(const QDateTime &date)
{
    {
        std::lock_guard lock(mutex_);
        latestUpdateDate_ = date;
    }
    NMUserDefaults::nm_saveObject(date, kNMLatestUpdateDateKey);
}

bool NMSyncEngine::cloudReachable() const
{
    // Only the configured cloud is asked; no outside host is contacted.
    if (!container_->isSignedIn())
        return false;
    const QString place = container_->description();
    if (place.startsWith(QLatin1Char('/'))) {
        QFileInfo info(place);
        QFileInfo parent(info.absolutePath());
        return info.exists() ? info.isDir() && info.isWritable() : parent.isDir() && parent.isWritable();
    }
    return true;
}

QString NMSyncRefusalMessage(const CKError &error, bool folderStore)
{
    switch (error.code()) {
    case CKErrorInvalidArguments: return NMLocalizedString(QStringLiteral("sync_refused_address_password"));
    case CKErrorNotAuthenticated: return NMLocalizedString(QStringLiteral("sync_refused_login"));
    case CKErrorIncompatibleVersion: return NMLocalizedString(QStringLiteral("sync_refused_newer_store"));
    case CKErrorInternalError:
        if (folderStore)
            return NMLocalizedString(QStringLiteral("sync_refused_damaged_store"));
        break;
    default: break;
    }
    // Others (a server without the app's tables, a missing driver) say themselves what is wrong.
    const QString detail = error.localizedDescription();
    return NMLocalizedString(QStringLiteral("sync_refused_other")) + (detail.isEmpty() ? QString() : QStringLiteral(" ") + detail);
}

void NMSyncEngine::alertOnce(const QString &title, const QString &message)
{
    if (alertShown_.exchange(true))
        return;
    showAlert(title, message);
}

void NMSyncEngine::showAlert(const QString &title, const QString &message)
{
    runOnMainThread([this, title, message] {
        QTimer::singleShot(1000, qApp, [this, title, message] {
            if (presenter_.showAlert)
                presenter_.showAlert(title, message, NMLocalizedString(QStringLiteral("confirm")));
        });
    });
}

void NMSyncEngine::refused(CKContainer &container, const CKResult &error)
{
    if (!error)
        return;
    alertOnce(NMLocalizedString(QStringLiteral("sync_refused_title")),
              NMSyncRefusalMessage(*error, container.description().startsWith(QLatin1Char('/'))));
}

void NMSyncEngine::alertCompletion(const CKResult &error)
{
    if (error && error->code() != 6 && error->code() != 7) {
        alertOnce(NMLocalizedString(QStringLiteral("error")), error->localizedDescription());
        return;
    }
    if (!error)
        alertShown_ = false;
    setLatestUpdateDate(QDateTime::currentDateTime());
}

void NMSyncEngine::storeStateChanged(bool damaged)
{
    if (damaged) {
        // Said once, whatever was said before; the failures it causes raise no alert of their own.
        alertShown_ = true;
        showAlert(NMLocalizedString(QStringLiteral("sync_stopped_title")),
                  NMLocalizedString(QStringLiteral("sync_refused_damaged_store")));
    }
    runOnMainThread([] { NotificationCenter::defaultCenter().post(kNMSyncEngineStoreStateNotification); });
}

void NMSyncEngine::storeWriteProblemChanged(CKContainer &container, CKContainer::StoreWriteProblem problem)
{
    // Said once a stop: a full disk or a refused write, with what happens to the changes; the
    // failed uploads it causes raise no alert of their own. The settings row shows it until
    // writes go in again.
    if (problem != CKContainer::StoreWriteProblem::None && !writeProblemSaid_.exchange(true)) {
        alertShown_ = true;
        showAlert(NMLocalizedString(QStringLiteral("sync_stopped_title")), NMSyncState::stoppedText(container));
    } else if (problem == CKContainer::StoreWriteProblem::None && writeProblemSaid_.exchange(false)) {
        // The stop is over: what fails from here on is said again.
        alertShown_ = false;
    }
    runOnMainThread([] { NotificationCenter::defaultCenter().post(kNMSyncEngineStoreStateNotification); });
}

void NMSyncEngine::erasedElsewhere(quint64 generation)
{
    runOnMainThread([this, generation] {
        if (!manager_ || generation_ != generation)
            return;
        // As the erasing device: sync off here, and the user told so once, with the way back.
        NMCacheManager::sharedInstance().setProgressing(false);
        if (presenter_.dismissBlockingToast)
            presenter_.dismissBlockingToast();
        NMCloudEraser::switchSyncOffOnThisDevice();
        if (presenter_.showAlert)
            presenter_.showAlert(NMLocalizedString(QStringLiteral("sync_erased_elsewhere_title")),
                                 NMSyncState::textNamingSettingsFile(QStringLiteral("sync_erased_elsewhere")),
                                 NMLocalizedString(QStringLiteral("confirm")));
    });
}

void NMSyncEngine::setup()
{
    // Callbacks of this run check that the engine was not stopped meanwhile (a new book, a
    // quit); they use this run's manager and container, which outlive them.
    const quint64 generation = ++generation_;
    NMPrivateDatabaseManager *manager = manager_.get();
    manager->prepare();
    manager->setSyncToCloudCompletion([this, generation](const CKResult &error) {
        if (generation_ == generation)
            alertCompletion(error);
    });
    manager->setZonesDeletedByUserHandler([this, generation] { erasedElsewhere(generation); });
    // A book converted from an old store with sync off holds what another device may have
    // converted and deleted since: that never goes out.
    manager->setDeletedElsewhereCheck([](const QSet<QString> &waiting, auto answer) {
        nm::NMDataUpdator::convertedAndListedAmong(waiting, [answer](const QSet<QString> &names, const NMCloudResult &error) {
            CKResult failure;
            if (error) {
                failure = CKError(error->code, error->localizedDescription);
                failure->setDomain(error->domain);
            }
            answer(names, failure);
        });
    });
    manager->container().setStoreDamageHandler([this](bool damaged) { storeStateChanged(damaged); });
    manager->container().setStoreWriteProblemHandler(
        [this, generation, manager](CKContainer::StoreWriteProblem problem) {
            if (generation_ == generation)
                storeWriteProblemChanged(manager->container(), problem);
        });
    // Watching from the start: what changes before or without a working cloud waits in the
    // outbox.
    manager->registerLocalDatabase();

    runOnMainThreadSync([this] {
        if (!cloudReachable())
            return;
        NotificationCenter::defaultCenter().post(kNMSyncEngineWillStartNotification);
        if (!UserDefaults::standardUserDefaults().hasKey(kNMCategorySyncedKey)) {
            if (presenter_.showBlockingToast)
                presenter_.showBlockingToast(NMLocalizedString(QStringLiteral("icloud_asyncing")));
            NMGobalModel::sharedInstance().setIsFirstSyncing(true);
        }
    });

    manager->container().accountStatus([this, generation, manager](CKAccountStatus status, const CKResult &error) {
        if (generation_ != generation)
            return;
        if (status != CKAccountStatus::Available) {
            NMUserDefaults::nm_saveObject(1, kNMHasPushLocalToICloudKey);
            refused(manager->container(), error);
            accountChecked(false, error ? error : CKResult(CKError(CKErrorNotAuthenticated,
                                                                   NMSyncState::notRunningText())));
            runOnMainThread([this, generation] {
                if (generation_ != generation)
                    return;
                // The app is the user's again (a quick entry asked for meanwhile opens).
                NMGobalModel::sharedInstance().setIsFirstSyncing(false);
                if (presenter_.dismissBlockingToast)
                    presenter_.dismissBlockingToast();
            });
            return;
        }
        // Another cloud user than the stored one: the tokens and flags are that user's, so the
        // next pass is a first sync again; the local book stays.
        manager->container().fetchUserRecordID([this, generation, manager](const CKRecordID &user, const CKResult &error) {
            if (generation_ != generation)
                return;
            if (!error && !user.isEmpty()) {
                auto &defaults = UserDefaults::standardUserDefaults();
                const QString stored = defaults.stringForKey(kNMCloudUserRecordNameKey);
                if (!stored.isEmpty() && stored != user.recordName()) {
                    NMPrivateDatabaseManager::forgetZones(manager->syncObjects());
                    manager->setSubscriptionIsLocallyCached(false);
                    defaults.removeObjectForKey(kNMCategorySyncedKey);
                }
                NMUserDefaults::nm_saveObject(user.recordName(), kNMCloudUserRecordNameKey);
            }
            accountAvailable(manager, generation);
        });
    });
}

void NMSyncEngine::accountAvailable(NMPrivateDatabaseManager *manager, quint64 generation)
{
    NMCacheManager::sharedInstance().setProgressing(true);
    manager->setOnline(true);
    accountChecked(true, std::nullopt);
    manager->createCustomZonesIfAllowed();
    // The end of this first pass resumes the unfinished uploads and sends the outbox (not
    // before: the cloud may say there that the user erased the synced data).
    manager->fetchChangesInDatabaseWithCallback(
        [this, manager, generation](const CKResult &error) { passEnded(manager, generation, error); });
    manager->startObservingRemoteChanges();
    runOnMainThread([this, generation] {
        if (manager_ && generation_ == generation)
            manager_->startObservingTermination();
    });
    manager->createDatabaseSubscriptionIfHaveNot();
}

void NMSyncEngine::passEnded(NMPrivateDatabaseManager *manager, quint64 generation, const CKResult &error)
{
    if (generation_ != generation)
        return;
    NMCacheManager::sharedInstance().setProgressing(false);
    if (!error) {
        alertShown_ = false;
        setLatestUpdateDate(QDateTime::currentDateTime());
    }
    const bool ok = !error;
    // Told once what the pass sends has been read from the book: the first sync's toast turns
    // while a whole book is handed over.
    manager->whenHandedOver(
        [this, ok, generation] { runOnMainThread([this, ok, generation] { passEndedOnScreen(generation, ok); }); });
}

void NMSyncEngine::passEndedOnScreen(quint64 generation, bool ok)
{
    // Stopped meanwhile (quit, a new book, or erased elsewhere): nothing more to tell.
    const bool running = manager_ != nullptr && generation_ == generation;
    if (running)
        NotificationCenter::defaultCenter().post(kNMSyncEngineDidEndNotification);
    const bool firstEnded = running && ok && !UserDefaults::standardUserDefaults().hasKey(kNMCategorySyncedKey);
    if (firstEnded) {
        NotificationCenter::defaultCenter().post(kNMSyncEngineFirstDidEndNotification);
        NMUserDefaults::nm_saveObject(QStringLiteral("true"), kNMCategorySyncedKey);
    }
    // Also after a failed first pass the app is the user's again (the next start tries the
    // first sync once more); a quick entry asked for behind the toast opens when it goes.
    NMGobalModel::sharedInstance().setIsFirstSyncing(false);
    if (presenter_.dismissBlockingToast)
        presenter_.dismissBlockingToast();
    if (firstEnded && presenter_.showSuccessToast)
        presenter_.showSuccessToast(NMLocalizedString(QStringLiteral("icloud_sync_completed")));
}

void NMSyncEngine::accountChecked(bool available, const CKResult &error)
{
    std::vector<Completion> waiting;
    {
        std::lock_guard lock(mutex_);
        account_ = available ? 1 : 2;
        accountError_ = available ? CKResult() : error;
        waiting.swap(waitingPushes_);
    }
    if (waiting.empty())
        return;
    runOnMainThread([this, waiting, available, error] {
        for (const Completion &completion : waiting) {
            if (available)
                pushAllWithCompletion(completion);
            else if (completion)
                completion(error);
        }
    });
}

void NMSyncEngine::pushAllWithCompletion(Completion completion)
{
    if (!manager_)
        return;
    {
        // Before the account check ended the hand-overs would only reach the outbox.
        std::lock_guard lock(mutex_);
        if (account_ == 0) {
            waitingPushes_.push_back(std::move(completion));
            return;
        }
        if (account_ == 2) {
            const CKResult error = accountError_;
            runOnMainThread([completion, error] {
                if (completion)
                    completion(error);
            });
            return;
        }
    }
    // Later uploads of the last class no longer raise the engine's alert.
    manager_->setSyncToCloudCompletion(nullptr);
    manager_->pushAll(std::move(completion));
}

void NMSyncEngine::cleanUp()
{
    if (manager_)
        manager_->cleanUp();
}

/*
 * Wraps a shared CKContainerCore. Each asynchronous request copies the core's shared pointer into
 * a block handed to the core's serial queue, so the core stays alive while the block waits and
 * every completion runs on that queue's thread. A process-wide default container is built lazily
 * under one mutex from the configured address and the stored password prompt, and is dropped by a
 * post routine when the application ends. The synchronous queries read the core's kind, refusal
 * and fault state directly, without opening the store. Long-lived operations are found as ".op"
 * files in the data folder's operations folder.
 */
#include "CKContainer.h"

#include "CKContainerCore.h"
#include "CKFolderConnection.h"
#include "CKModifyRecordsOperation.h"
#include "SerialQueue.h"
#include "UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace nm {

namespace {

// Guards gDefault and gPasswordPrompt together, so a default container made after
// setDefaultPasswordPrompt always copies the new prompt.
std::mutex gDefaultMutex;
std::shared_ptr<CKContainer> gDefault;
// Read only when the default container is made; setting it later does not reach a default
// container that already exists.
std::function<std::optional<QByteArray>(const QString &, bool)> gPasswordPrompt;

// An operation ID is 1 to 64 letters, digits or hyphens. Checking this before an ID becomes part
// of a path keeps slashes and dots out of the file names under the operations folder.
bool isOperationID(const QString &id)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9-]{1,64}$"));
    return re.match(id).hasMatch();
}

} // namespace

CKContainer::CKContainer(Options options)
    : core_(std::make_shared<CKContainerCore>(std::move(options))), database_(core_)
{
}

// Waits for the blocks already handed to the queue and stops its thread. Blocks that captured the
// core keep it alive, but hand-overs after this point are dropped.
CKContainer::~CKContainer() { core_->shutdown(); }

QString CKContainer::configuredCloudURL()
{
    // Only whether the variable is set is tested, so a variable set to an empty value still wins
    // over the setting and then means the default folder.
    if (qEnvironmentVariableIsSet("NUMMO_CLOUD_URL"))
        return qEnvironmentVariable("NUMMO_CLOUD_URL");
    return UserDefaults::standardUserDefaults().stringForKey(QStringLiteral("cloudURL"));
}

QString CKContainer::operationsFolderIn(const QString &dataFolder)
{
    return dataFolder + QStringLiteral("/NummoCloudOperations");
}

std::shared_ptr<CKContainer> CKContainer::defaultContainer()
{
    std::lock_guard lock(gDefaultMutex);
    // Made once; later calls return the same container until setDefaultContainer replaces or drops
    // it.
    if (!gDefault) {
        Options options;
        options.cloudURL = configuredCloudURL();
        options.askPassword = gPasswordPrompt;
        // The options take a copy of the prompt while the lock is held, so a concurrent
        // setDefaultPasswordPrompt cannot change it halfway.
        gDefault = std::make_shared<CKContainer>(std::move(options));
        // Stop the layer's thread while the application still exists.
        qAddPostRoutine([] { setDefaultContainer(nullptr); });
    }
    return gDefault;
}

void CKContainer::setDefaultPasswordPrompt(std::function<std::optional<QByteArray>(const QString &, bool)> prompt)
{
    std::lock_guard lock(gDefaultMutex);
    gPasswordPrompt = std::move(prompt);
}

void CKContainer::setDefaultContainer(std::shared_ptr<CKContainer> container)
{
    std::shared_ptr<CKContainer> old;
    {
        std::lock_guard lock(gDefaultMutex);
        // The old container is moved out under the lock but destroyed only when old leaves scope,
        // after the lock is released. Its destructor waits for its queued blocks, and a block that
        // calls defaultContainer meanwhile can still take the lock.
        old = std::move(gDefault);
        gDefault = std::move(container);
    }
}

QString CKContainer::containerIdentifier() const
{
    // Fault injection can ask for an empty identifier; otherwise the options' identifier is
    // returned as given.
    return core_->options.faults->state().emptyIdentifier ? QString() : core_->options.identifier;
}

CKFaults &CKContainer::faults() { return *core_->options.faults; }

bool CKContainer::isSignedIn() const
{
    const auto status = core_->options.faults->state().accountStatus;
    // A status forced by the fault state overrides everything else when it is not Available. With
    // none forced, only kind and refusal decide, and the network is never touched.
    if (status && *status != int(CKAccountStatus::Available))
        return false;
    return core_->kind != CKContainerCore::Kind::Off && !core_->refusal;
}

QString CKContainer::description() const
{
    switch (core_->kind) {
    case CKContainerCore::Kind::Off: return QStringLiteral("off");
    case CKContainerCore::Kind::Folder: return core_->folder;
    case CKContainerCore::Kind::Postgres: return core_->serverAddress;
    }
    // Reached only if kind holds a value outside the three cases.
    return {};
}

void CKContainer::accountStatus(std::function<void(CKAccountStatus, const CKResult &)> completion)
{
    auto core = core_;
    core->async([core, completion] {
        const CKFaults::State state = core->options.faults->state();
        // The checks run in order: off gives NoAccount; a refusal gives CouldNotDetermine with
        // that refusal; otherwise the store is opened unless the network is off. A status forced
        // by the fault state replaces the result last, while the error found is kept.
        CKAccountStatus status = CKAccountStatus::Available;
        CKResult error;
        if (core->kind == CKContainerCore::Kind::Off) {
            status = CKAccountStatus::NoAccount;
        } else if (core->refusal) {
            status = CKAccountStatus::CouldNotDetermine;
            error = core->refusal;
        } else if (!state.networkOff) {
            // The account is known without the network; only a refused login (or a store this
            // version cannot use) takes it away.
            CKResult open = core->openStore();
            // Only these three codes make the account undetermined. For example, a NetworkFailure
            // from openStore leaves the status Available with no error.
            if (open && (open->code() == CKErrorNotAuthenticated || open->code() == CKErrorIncompatibleVersion
                         || open->code() == CKErrorServerSetupNeeded)) {
                status = CKAccountStatus::CouldNotDetermine;
                error = open;
            }
        }
        if (state.accountStatus)
            status = CKAccountStatus(*state.accountStatus);
        if (completion)
            completion(status, error);
    });
}

void CKContainer::statusForApplicationPermission(
    std::function<void(CKApplicationPermissionStatus, const CKResult &)> completion)
{
    // Available maps to Granted and every other status to CouldNotComplete; the account check's
    // error is passed on unchanged.
    accountStatus([completion](CKAccountStatus status, const CKResult &error) {
        if (completion)
            completion(status == CKAccountStatus::Available ? CKApplicationPermissionStatus::Granted
                                                            : CKApplicationPermissionStatus::CouldNotComplete,
                       error);
    });
}

void CKContainer::fetchUserRecordID(std::function<void(const CKRecordID &, const CKResult &)> completion)
{
    auto core = core_;
    core->async([core, completion] {
        CKResult error;
        // With the network off, the store is not tried at all.
        if (core->options.faults->state().networkOff)
            error = CKError(CKErrorNetworkUnavailable);
        else
            error = core->openStore();
        // An injected "account" fault is taken only when the store opened, so it is used up by a
        // request that would otherwise have succeeded.
        if (!error)
            error = core->options.faults->takeError(QStringLiteral("account"));
        // The ID is "_" followed by the file stem of the core's user; any error gives an empty ID.
        const CKRecordID id = error ? CKRecordID()
                                    : CKRecordID(QStringLiteral("_") + CKFolderConnection::fileStem(core->user));
        if (completion)
            completion(id, error);
    });
}

void CKContainer::discoverUserIdentity(const CKRecordID &userRecordID,
                                       std::function<void(const std::optional<CKUserIdentity> &, const CKResult &)> completion)
{
    // Only the caller's own identity can be discovered: the requested ID must equal the fetched
    // own ID. The display name is the core's user, and any other ID answers UnknownItem.
    fetchUserRecordID([this, userRecordID, completion](const CKRecordID &own, const CKResult &error) {
        std::optional<CKUserIdentity> identity;
        CKResult result = error;
        if (!error) {
            if (own == userRecordID)
                identity = CKUserIdentity{own, core_->user};
            else
                result = CKError(CKErrorUnknownItem);
        }
        if (completion)
            completion(identity, result);
    });
}

void CKContainer::fetchAllLongLivedOperationIDs(std::function<void(const QStringList &, const CKResult &)> completion)
{
    auto core = core_;
    core->async([core, completion] {
        QStringList ids;
        const QDir dir(core->operationsFolder());
        // The names are sorted, so the IDs come in name order. A missing folder gives an empty
        // list, still without an error.
        for (const QString &name : dir.entryList({QStringLiteral("*.op")}, QDir::Files, QDir::Name)) {
            // Removes the ".op" extension; names whose rest is not a valid operation ID are
            // skipped.
            const QString id = name.chopped(3);
            if (isOperationID(id))
                ids.append(id);
        }
        if (completion)
            completion(ids, std::nullopt);
    });
}

void CKContainer::fetchLongLivedOperation(
    const QString &operationID, std::function<void(const std::shared_ptr<CKOperation> &, const CKResult &)> completion)
{
    auto core = core_;
    core->async([core, operationID, completion] {
        std::shared_ptr<CKOperation> op;
        // An invalid ID, a file that cannot be opened, and a null result from decode all end as
        // UnknownItem with no operation.
        if (isOperationID(operationID)) {
            QFile file(core->operationsFolder() + QLatin1Char('/') + operationID + QStringLiteral(".op"));
            if (file.open(QIODevice::ReadOnly))
                op = CKModifyRecordsOperation::decode(file.readAll(), operationID);
        }
        if (completion)
            completion(op, op ? CKResult() : CKResult(CKError(CKErrorUnknownItem)));
    });
}

CKDatabase &CKContainer::privateDatabase() { return database_; }

void CKContainer::setRemoteNotificationHandler(std::function<void(const QVariantMap &)> handler)
{
    core_->setPushHandler(std::move(handler));
}

bool CKContainer::isStoreDamaged() const { return core_->isStoreDamaged(); }

void CKContainer::setStoreDamageHandler(std::function<void(bool)> handler)
{
    core_->setDamageHandler(std::move(handler));
}

CKContainer::StoreWriteProblem CKContainer::storeWriteProblem() const { return core_->writeProblem(); }

WriteRefusal CKContainer::storeWriteRefusal() const { return core_->writeRefusal(); }

void CKContainer::setStoreWriteProblemHandler(std::function<void(StoreWriteProblem)> handler)
{
    core_->setWriteProblemHandler(std::move(handler));
}

// Returns at once when called from the queue's own thread or after shutdown.
void CKContainer::waitUntilIdle() { core_->waitUntilIdle(); }

void CKContainer::abandonOperations() { core_->abandon(); }

} // namespace nm

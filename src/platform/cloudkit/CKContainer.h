#pragma once
// The cloud container of the app: the account, the user's identity, the long-lived operations
// and the private database. Where the data lives is the setting "cloudURL", overridden by the
// environment variable NUMMO_CLOUD_URL:
//   empty               the folder "NummoCloud" beside the app's data folder
//   a path              that folder (shared by the instances of one machine)
//   "off"               no account
//   postgresql://...    a PostgreSQL server set up by scripts/cloud-setup-postgres; the password
//                       comes from the keychain, never from the address (an address holding
//                       one is refused)
// Every answer arrives on the cloud layer's thread.

#include "CKDatabase.h"
#include "CKError.h"
#include "CKFaults.h"
#include "CKRecordID.h"
#include "CKSqlConnection.h"

#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

namespace nm {

class SecretStore;

enum class CKAccountStatus : int { CouldNotDetermine = 0, Available = 1, Restricted = 2, NoAccount = 3, TemporarilyUnavailable = 4 };
enum class CKApplicationPermissionStatus : int { InitialState = 0, CouldNotComplete = 1, Denied = 2, Granted = 3 };

struct CKUserIdentity {
    CKRecordID userRecordID;
    QString displayName;
};

class CKContainer {
public:
    struct Options {
        QString cloudURL;     // as the setting; see above
        QString user;         // the folder store's user; the login name when empty
        QString dataFolder;   // where long-lived operations are kept; the app's data folder when empty
        QString identifier = QStringLiteral("iCloud.tovel.nummo");
        std::shared_ptr<CKFaults> faults;      // made when null
        std::shared_ptr<SecretStore> keychain; // the app's keychain (Keychain::shared()) when null
        // Asked (on the cloud layer's thread) for the server password when the server wants one
        // the keychain lacks (never when the server cannot be reached); the answer is kept in the
        // keychain once the server accepts it. A refused answer is asked again once; nullopt
        // (cancelled) or a second refusal stops asking until the container is made again.
        // refused: the server refused the password given before (a typed or a kept one).
        std::function<std::optional<QByteArray>(const QString &address, bool refused)> askPassword;
    };

    explicit CKContainer(Options options);
    ~CKContainer();
    CKContainer(const CKContainer &) = delete;
    CKContainer &operator=(const CKContainer &) = delete;

    // The app's container, from the setting and the environment; made on first use.
    static std::shared_ptr<CKContainer> defaultContainer();
    // Replaces (null: drops) the app's container.
    static void setDefaultContainer(std::shared_ptr<CKContainer> container);
    // What the app's container asks for a server password the keychain lacks (see askPassword).
    static void setDefaultPasswordPrompt(
        std::function<std::optional<QByteArray>(const QString &address, bool refused)> prompt);
    // The choice that applies: NUMMO_CLOUD_URL, else the setting "cloudURL".
    static QString configuredCloudURL();
    // Where a container whose data folder is dataFolder keeps its long-lived operations.
    static QString operationsFolderIn(const QString &dataFolder);

    // May be empty (fault injection); the legacy layer makes no wrapper then.
    QString containerIdentifier() const;
    CKFaults &faults();
    // Whether the settings may show the user as signed in: a cloud is chosen and usable so far.
    bool isSignedIn() const;
    // A text about the chosen cloud without any secret (for messages).
    QString description() const;

    void accountStatus(std::function<void(CKAccountStatus, const CKResult &)> completion);
    void statusForApplicationPermission(std::function<void(CKApplicationPermissionStatus, const CKResult &)> completion);
    void fetchUserRecordID(std::function<void(const CKRecordID &, const CKResult &)> completion);
    void discoverUserIdentity(const CKRecordID &userRecordID,
                              std::function<void(const std::optional<CKUserIdentity> &, const CKResult &)> completion);
    void fetchAllLongLivedOperationIDs(std::function<void(const QStringList &, const CKResult &)> completion);
    void fetchLongLivedOperation(const QString &operationID,
                                 std::function<void(const std::shared_ptr<CKOperation> &, const CKResult &)> completion);

    CKDatabase &privateDatabase();

    // Receives a silent push ({"subscriptionID": id}) for each saved subscription whenever
    // another instance of the user commits a change, and once when the store can be reached
    // again after it could not; on the cloud layer's thread.
    void setRemoteNotificationHandler(std::function<void(const QVariantMap &)> handler);
    // Whether the store's file was found damaged (the folder store): it is left as it is and
    // every request fails with 1 until the file is replaced. The handler is called with the new
    // state (on the cloud layer's thread, before the request that found it ends) each time it
    // changes: found damaged, then sound again.
    bool isStoreDamaged() const;
    void setStoreDamageHandler(std::function<void(bool damaged)> handler);
    // What keeps this device's writes out of the store now: its disk is full, or the system does
    // not let this user write its file or folder (storeWriteRefusal() names which and why).
    // Found by a write that failed so, cleared by the next write that goes in; the handler is
    // called with each change (on the cloud layer's thread, before the request that found it
    // ends). Requests keep failing meanwhile; nothing is lost (the caller keeps what it sends).
    using StoreWriteProblem = CKSqlConnection::WriteProblem;
    StoreWriteProblem storeWriteProblem() const;
    WriteRefusal storeWriteRefusal() const;
    void setStoreWriteProblemHandler(std::function<void(StoreWriteProblem)> handler);

    // Waits until every operation added so far has run (tests, quitting).
    void waitUntilIdle();
    // At quit: the running operation ends, those not started are dropped (long-lived ones stay
    // saved for the next process), the layer's thread stops; later operations are ignored.
    void abandonOperations();

private:
    std::shared_ptr<CKContainerCore> core_;
    CKDatabase database_;
};

} // namespace nm

#pragma once
// The PostgreSQL store: one connection per instance. Users share one schema ("nummo") that an
// administrator makes with scripts/cloud-setup-postgres: it belongs to a role that cannot log
// in, the app's logins only read and write its rows, and row-level security keeps each login to
// its own. The app never creates or alters the schema: a missing or older one is refused (1000),
// a newer one too (18). Wake-ups go by LISTEN/NOTIFY on a channel derived from the user's random
// epoch (readable by the user alone), and carry nothing else.
// The password comes from the keychain (service "NummoCloud", the address as account), or from
// libpq's own ways (a password file); when the server asks for one it is asked for and kept in
// the keychain once accepted. It never appears in an address, a message or a log. Unreachable:
// 3; connection lost: 4; login refused: 9.

#include "CKSqlConnection.h"

#include <QHash>
#include <functional>
#include <memory>
#include <optional>

struct pg_conn;
class QSocketNotifier;

namespace nm {

class SecretStore;

class CKPostgresConnection : public CKSqlConnection {
public:
    // The layout made by the setup script (3: zones remember the user's deletion); a server of
    // an earlier one is refused until the script runs again.
    static constexpr int kSchemaVersion = 3;
    static constexpr const char *kKeychainService = "NummoCloud";

    CKPostgresConnection(const QString &address, std::shared_ptr<SecretStore> keychain,
                         std::function<std::optional<QByteArray>(const QString &, bool refused)> askPassword);
    ~CKPostgresConnection() override;

    // Whether the program was built with the PostgreSQL client library.
    static bool isAvailable();
    // The wake-up channel of the user whose data has this epoch.
    static QString channelFor(const QString &epoch);
    // The error of a failed login from its SQLSTATE (empty: none came from the server).
    static CKError loginError(const QString &sqlState);

    CKResult open() override;
    bool isOpen() const override;
    QString owner() const override { return role_; }
    CKResult begin(bool write) override;
    CKResult commit() override;
    void rollback() override;
    CKResult lockUser(const QString &epochIfNew) override;
    CKResult exec(const char *sql, const std::vector<QVariant> &params, Rows *rows = nullptr) override;
    void announce(const QString &instanceID) override;
    void listen(QObject *context, std::function<void(const QString &)> onAnnounce,
                std::function<void()> onLost) override;

private:
    struct Login {
        bool ok = false;
        bool needsPassword = false; // the server asked for a password and none was given
        QString state;              // the server's SQLSTATE, if any
    };
    Login connectWith(const std::optional<QByteArray> &password);
    CKResult checkSchema();
    CKResult simple(const char *sql);
    CKError errorFromResult(void *result);
    void close();
    // The connection broke: closed, and the listener told.
    void lost();
    void startListening();
    void collectNotifications();

    QString address_;
    std::shared_ptr<SecretStore> keychain_;
    std::function<std::optional<QByteArray>(const QString &, bool)> askPassword_;
    pg_conn *conn_ = nullptr;
    int backendPid_ = 0;
    QString role_;
    QString channel_;
    // The password the server accepted in this process; reconnects use it.
    std::optional<QByteArray> password_;
    // Typed passwords the server refused in a row; after two, asking stops.
    int refusedTyped_ = 0;
    // Why this process no longer tries to log in (the password dialog cancelled, or two typed
    // passwords refused).
    std::optional<CKError> loginRefusal_;
    QHash<const char *, QByteArray> prepared_;
    int nextStatement_ = 0;
    QObject *context_ = nullptr;
    std::function<void(const QString &)> onAnnounce_;
    std::function<void()> onLost_;
    QSocketNotifier *notifier_ = nullptr;
    bool wakePending_ = false;
    bool writing_ = false; // the open transaction is a write one
};

} // namespace nm

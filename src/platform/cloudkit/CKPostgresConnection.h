#pragma once
// The PostgreSQL store: one connection per instance. Users share one schema ("nummo"), which
// the app creates and migrates (a newer one is refused); every row carries the login role and
// row-level security keeps each role to its own rows. Pushes go by LISTEN/NOTIFY on a channel
// named from a hash of the user. The password comes from the keychain (service "NummoCloud",
// the address as account), or is asked once and kept there; it never appears in an address,
// a message or a log. Unreachable: 3; connection lost: 4; login refused: 9.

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
    static constexpr int kSchemaVersion = 1;
    static constexpr const char *kKeychainService = "NummoCloud";

    CKPostgresConnection(const QString &address, std::shared_ptr<SecretStore> keychain,
                         std::function<std::optional<QByteArray>(const QString &)> askPassword);
    ~CKPostgresConnection() override;

    // Whether the program was built with the PostgreSQL client library.
    static bool isAvailable();
    static QString channelFor(const QString &role);

    CKResult open() override;
    bool isOpen() const override;
    QString owner() const override { return role_; }
    CKResult begin(bool write) override;
    CKResult commit() override;
    void rollback() override;
    CKResult lockUser(const QString &epochIfNew) override;
    CKResult exec(const char *sql, const std::vector<QVariant> &params, Rows *rows = nullptr) override;
    void announce(const QString &instanceID) override;
    void listen(QObject *context, std::function<void(const QString &)> onAnnounce) override;

private:
    CKResult simple(const char *sql);
    CKError errorFromResult(void *result) const;
    CKResult migrate();
    void close();
    void startListening();
    void collectNotifications();
    void refreshStatistics();

    QString address_;
    std::shared_ptr<SecretStore> keychain_;
    std::function<std::optional<QByteArray>(const QString &)> askPassword_;
    pg_conn *conn_ = nullptr;
    QString role_;
    QHash<const char *, QByteArray> prepared_;
    int nextStatement_ = 0;
    QObject *context_ = nullptr;
    std::function<void(const QString &)> onAnnounce_;
    QSocketNotifier *notifier_ = nullptr;
    QStringList pending_;
    // Rows written by the open transaction, and by commits since the tables' statistics were
    // last refreshed (only a role that owns the tables may refresh them).
    bool ownsTables_ = false;
    qint64 writtenInTransaction_ = 0;
    qint64 writtenSinceAnalyze_ = 0;
    qint64 nextAnalyzeAt_ = 1000;
};

} // namespace nm

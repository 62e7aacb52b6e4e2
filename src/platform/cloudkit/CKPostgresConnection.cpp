#include "CKPostgresConnection.h"

#include "CKFolderConnection.h"
#include "SecretStore.h"

#include <QRegularExpression>
#include <QSocketNotifier>
#include <QUuid>
#include <QtEndian>

#ifdef NM_HAVE_LIBPQ
#include <libpq-fe.h>
#endif

namespace nm {

CKPostgresConnection::CKPostgresConnection(const QString &address, std::shared_ptr<SecretStore> keychain,
                                           std::function<std::optional<QByteArray>(const QString &)> askPassword)
    : address_(address), keychain_(std::move(keychain)), askPassword_(std::move(askPassword))
{
}

CKPostgresConnection::~CKPostgresConnection() { close(); }

QString CKPostgresConnection::channelFor(const QString &role)
{
    return QStringLiteral("nummo_") + CKFolderConnection::fileStem(role);
}

#ifndef NM_HAVE_LIBPQ

bool CKPostgresConnection::isAvailable() { return false; }
CKResult CKPostgresConnection::open() { return CKError(CKErrorNetworkUnavailable, QStringLiteral("PostgreSQL support is missing: install the package libpq5.")); }
bool CKPostgresConnection::isOpen() const { return false; }
CKResult CKPostgresConnection::begin(bool) { return open(); }
CKResult CKPostgresConnection::commit() { return open(); }
void CKPostgresConnection::rollback() {}
CKResult CKPostgresConnection::lockUser(const QString &) { return open(); }
CKResult CKPostgresConnection::exec(const char *, const std::vector<QVariant> &, Rows *) { return open(); }
void CKPostgresConnection::announce(const QString &) {}
void CKPostgresConnection::listen(QObject *, std::function<void(const QString &)>) {}
void CKPostgresConnection::close() {}
CKResult CKPostgresConnection::simple(const char *) { return open(); }
CKError CKPostgresConnection::errorFromResult(void *) const { return CKError(CKErrorNetworkUnavailable); }
CKResult CKPostgresConnection::migrate() { return open(); }
void CKPostgresConnection::startListening() {}
void CKPostgresConnection::collectNotifications() {}

#else

namespace {

const char *const kTables[] = {"users", "zones", "records", "tombstones", "subscriptions", "assets"};

const char *const kSchema[] = {
    "CREATE TABLE nummo.users (owner TEXT PRIMARY KEY, seq BIGINT NOT NULL, epoch TEXT NOT NULL,"
    " purged_seq BIGINT NOT NULL)",
    "CREATE TABLE nummo.zones (owner TEXT NOT NULL, zone TEXT NOT NULL, deleted INTEGER NOT NULL,"
    " created_seq BIGINT NOT NULL, changed_seq BIGINT NOT NULL, PRIMARY KEY (owner, zone))",
    "CREATE TABLE nummo.records (owner TEXT NOT NULL, zone TEXT NOT NULL, name TEXT NOT NULL, type TEXT NOT NULL,"
    " data BYTEA NOT NULL, seq BIGINT NOT NULL, PRIMARY KEY (owner, zone, name))",
    "CREATE INDEX records_by_seq ON nummo.records (owner, zone, seq)",
    "CREATE INDEX records_by_type ON nummo.records (owner, zone, type, name)",
    "CREATE TABLE nummo.tombstones (owner TEXT NOT NULL, zone TEXT NOT NULL, name TEXT NOT NULL, type TEXT NOT NULL,"
    " seq BIGINT NOT NULL, at_ms BIGINT NOT NULL, PRIMARY KEY (owner, zone, name))",
    "CREATE INDEX tombstones_by_seq ON nummo.tombstones (owner, zone, seq)",
    "CREATE INDEX tombstones_by_age ON nummo.tombstones (owner, at_ms)",
    "CREATE TABLE nummo.subscriptions (owner TEXT NOT NULL, id TEXT NOT NULL, PRIMARY KEY (owner, id))",
    "CREATE TABLE nummo.assets (owner TEXT NOT NULL, id TEXT NOT NULL, zone TEXT NOT NULL, bytes BYTEA NOT NULL,"
    " PRIMARY KEY (owner, id))",
    "GRANT USAGE ON SCHEMA nummo TO PUBLIC",
};

CKError loginError(const QString &message)
{
    // Only fixed texts: the server's own message is never passed on.
    if (message.contains(QStringLiteral("authentication"), Qt::CaseInsensitive)
        || message.contains(QStringLiteral("password"), Qt::CaseInsensitive)
        || message.contains(QStringLiteral("does not exist"), Qt::CaseInsensitive)
        || message.contains(QStringLiteral("permission denied"), Qt::CaseInsensitive))
        return CKError(CKErrorNotAuthenticated, QStringLiteral("The cloud server refused the login."));
    return CKError(CKErrorNetworkUnavailable, QStringLiteral("The cloud server cannot be reached."));
}

} // namespace

bool CKPostgresConnection::isAvailable() { return true; }

bool CKPostgresConnection::isOpen() const { return conn_ && PQstatus(conn_) == CONNECTION_OK; }

void CKPostgresConnection::close()
{
    delete notifier_;
    notifier_ = nullptr;
    if (conn_)
        PQfinish(conn_);
    conn_ = nullptr;
    prepared_.clear();
}

CKResult CKPostgresConnection::open()
{
    close();
    std::optional<QByteArray> password;
    bool asked = false;
    if (keychain_) {
        const auto item = keychain_->read(QString::fromLatin1(kKeychainService), address_);
        if (item.status == SecretStore::Status::Ok)
            password = item.data;
        else if (item.status == SecretStore::Status::Error)
            return CKError(CKErrorNotAuthenticated, QStringLiteral("The keychain cannot be read."));
    }
    if (!password && askPassword_) {
        password = askPassword_(address_);
        asked = password.has_value();
    }
    const QByteArray dbname = address_.toUtf8();
    QByteArray secret = password.value_or(QByteArray());
    const char *keys[] = {"dbname", "connect_timeout", "application_name", "password", nullptr};
    const char *values[] = {dbname.constData(), "5", "Nummo", secret.constData(), nullptr};
    if (!password)
        keys[3] = values[3] = nullptr; // none: libpq's own ways, if any
    conn_ = PQconnectdbParams(keys, values, 1);
    secret.fill('\0');
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
        const QString message = conn_ ? QString::fromUtf8(PQerrorMessage(conn_)) : QString();
        close();
        return loginError(message);
    }
    if (asked && keychain_)
        keychain_->write(QString::fromLatin1(kKeychainService), address_, *password);
    Rows rows;
    if (auto error = exec("SELECT current_user", {}, &rows))
        return error;
    role_ = rows.empty() ? QString() : rows[0][0].toString();
    if (auto error = migrate()) {
        close();
        return error;
    }
    rows.clear();
    if (auto error = exec("SELECT tableowner = current_user FROM pg_tables WHERE schemaname = 'nummo' "
                          "AND tablename = 'records'",
                          {}, &rows))
        return error;
    ownsTables_ = !rows.empty() && rows[0][0].toLongLong() == 1;
    if (context_)
        startListening();
    return std::nullopt;
}

CKResult CKPostgresConnection::migrate()
{
    if (auto error = simple("BEGIN"))
        return error;
    auto fail = [this](CKError error) -> CKResult {
        simple("ROLLBACK");
        return error;
    };
    if (auto error = simple("SELECT pg_advisory_xact_lock(7262001)"))
        return fail(*error);
    Rows rows;
    if (auto error = exec("SELECT count(*) FROM pg_namespace WHERE nspname = 'nummo'", {}, &rows))
        return fail(*error);
    if (rows.empty() || rows[0][0].toLongLong() == 0)
        if (auto error = simple("CREATE SCHEMA nummo"))
            return fail(*error);
    rows.clear();
    if (auto error = exec("SELECT to_regclass('nummo.schema_info') IS NULL", {}, &rows))
        return fail(*error);
    if (!rows.empty() && rows[0][0].toLongLong() == 1)
        if (auto error = simple("CREATE TABLE nummo.schema_info (version INTEGER NOT NULL)"))
            return fail(*error);
    rows.clear();
    if (auto error = exec("SELECT max(version) FROM nummo.schema_info", {}, &rows))
        return fail(*error);
    const int version = rows.empty() || rows[0][0].isNull() ? 0 : rows[0][0].toInt();
    if (version > kSchemaVersion)
        return fail(CKError(CKErrorIncompatibleVersion, QStringLiteral("The cloud server's data is of a newer version.")));
    if (version == 0) {
        for (const char *sql : kSchema)
            if (auto error = simple(sql))
                return fail(*error);
        for (const char *table : kTables) {
            const QByteArray t(table);
            for (const QByteArray &sql :
                 {"ALTER TABLE nummo." + t + " ENABLE ROW LEVEL SECURITY",
                  "ALTER TABLE nummo." + t + " FORCE ROW LEVEL SECURITY",
                  "CREATE POLICY own_rows ON nummo." + t + " USING (owner = current_user) WITH CHECK (owner = current_user)",
                  "GRANT SELECT, INSERT, UPDATE, DELETE ON nummo." + t + " TO PUBLIC"})
                if (auto error = simple(sql.constData()))
                    return fail(*error);
        }
        if (auto error = simple("GRANT SELECT ON nummo.schema_info TO PUBLIC"))
            return fail(*error);
        if (auto error = simple("INSERT INTO nummo.schema_info (version) VALUES (1)"))
            return fail(*error);
    }
    if (auto error = simple("COMMIT"))
        return error;
    if (auto error = simple("SET search_path TO nummo"))
        return error;
    // Statements are prepared once per connection, often while the user's rows are few; a
    // plan kept from then would walk a whole zone once it is large. Plan each run instead.
    return simple("SET plan_cache_mode = force_custom_plan");
}

CKError CKPostgresConnection::errorFromResult(void *resultPtr) const
{
    auto *result = static_cast<PGresult *>(resultPtr);
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK)
        return CKError(CKErrorNetworkFailure, QStringLiteral("The connection to the cloud server was lost."));
    const QString state = result ? QString::fromLatin1(PQresultErrorField(result, PG_DIAG_SQLSTATE)) : QString();
    if (state.startsWith(QStringLiteral("08")))
        return CKError(CKErrorNetworkFailure, QStringLiteral("The connection to the cloud server was lost."));
    if (state == QStringLiteral("53100"))
        return CKError(CKErrorQuotaExceeded, QStringLiteral("The cloud server's disk is full."));
    if (state == QStringLiteral("40001") || state == QStringLiteral("40P01") || state == QStringLiteral("55P03"))
        return CKError(CKErrorZoneBusy, QStringLiteral("The cloud server is busy."));
    if (state.startsWith(QStringLiteral("28")) || state == QStringLiteral("42501"))
        return CKError(CKErrorNotAuthenticated, QStringLiteral("The cloud server refused the login."));
    return CKError(CKErrorInternalError,
                   QStringLiteral("The cloud server failed (%1).").arg(state.isEmpty() ? QStringLiteral("?") : state));
}

CKResult CKPostgresConnection::simple(const char *sql)
{
    if (!conn_)
        return CKError(CKErrorNetworkUnavailable);
    PGresult *result = PQexec(conn_, sql);
    const auto status = PQresultStatus(result);
    CKResult error;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        error = errorFromResult(result);
    PQclear(result);
    collectNotifications();
    if (error && error->code() == CKErrorNetworkFailure)
        close();
    return error;
}

CKResult CKPostgresConnection::begin(bool write)
{
    if (!isOpen())
        if (auto error = open())
            return error;
    return simple(write ? "BEGIN" : "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
}

CKResult CKPostgresConnection::commit()
{
    if (auto error = simple("COMMIT")) {
        writtenInTransaction_ = 0;
        return error;
    }
    refreshStatistics();
    return std::nullopt;
}

// A table filled faster than the server's own statistics run (a first upload) has none: the
// planner then takes the zone's sequence index for a look-up by name and walks the whole zone
// each time. The owner refreshes them as the rows double.
void CKPostgresConnection::refreshStatistics()
{
    writtenSinceAnalyze_ += writtenInTransaction_;
    writtenInTransaction_ = 0;
    if (!ownsTables_ || writtenSinceAnalyze_ < nextAnalyzeAt_)
        return;
    writtenSinceAnalyze_ = 0;
    nextAnalyzeAt_ = std::min<qint64>(nextAnalyzeAt_ * 2, 1000000);
    simple("ANALYZE nummo.records, nummo.tombstones");
}

void CKPostgresConnection::rollback()
{
    writtenInTransaction_ = 0;
    if (conn_ && PQtransactionStatus(conn_) != PQTRANS_IDLE)
        simple("ROLLBACK");
}

CKResult CKPostgresConnection::lockUser(const QString &epochIfNew)
{
    const QString epoch = epochIfNew.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces) : epochIfNew;
    if (auto error = exec("INSERT INTO users (owner, seq, epoch, purged_seq) VALUES ($1, 0, $2, 0) "
                          "ON CONFLICT (owner) DO NOTHING",
                          {role_, epoch}))
        return error;
    // Commits of one user take their sequence numbers in commit order.
    return exec("SELECT seq FROM users WHERE owner = $1 FOR UPDATE", {role_});
}

CKResult CKPostgresConnection::exec(const char *sql, const std::vector<QVariant> &params, Rows *rows)
{
    if (!conn_)
        return CKError(CKErrorNetworkUnavailable, QStringLiteral("The cloud server cannot be reached."));
    QByteArray name = prepared_.value(sql);
    if (name.isEmpty()) {
        name = "nm" + QByteArray::number(++nextStatement_);
        // A list of names comes as one JSON array, "json_each($n) AS alias" in SQLite's words.
        QByteArray text(sql);
        static const QRegularExpression jsonEach(QStringLiteral("json_each\\((\\$\\d+)\\) AS (\\w+)"));
        if (text.contains("json_each("))
            text = QString::fromUtf8(text)
                       .replace(jsonEach, QStringLiteral("json_array_elements_text(\\1::json) AS \\2(value)"))
                       .toUtf8();
        PGresult *prep = PQprepare(conn_, name.constData(), text.constData(), 0, nullptr);
        const bool ok = PQresultStatus(prep) == PGRES_COMMAND_OK;
        CKResult error;
        if (!ok)
            error = errorFromResult(prep);
        PQclear(prep);
        if (!ok) {
            if (error->code() == CKErrorNetworkFailure)
                close();
            return error;
        }
        prepared_.insert(sql, name);
    }
    std::vector<QByteArray> storage(params.size());
    std::vector<const char *> values(params.size());
    std::vector<int> lengths(params.size()), formats(params.size());
    for (size_t i = 0; i < params.size(); ++i) {
        const QVariant &v = params[i];
        if (!v.isValid() || v.isNull()) {
            values[i] = nullptr;
            continue;
        }
        if (v.typeId() == QMetaType::QByteArray) {
            storage[i] = v.toByteArray();
            formats[i] = 1;
        } else if (v.typeId() == QMetaType::QString) {
            storage[i] = v.toString().toUtf8();
        } else {
            storage[i] = QByteArray::number(v.toLongLong());
        }
        values[i] = storage[i].constData();
        lengths[i] = int(storage[i].size());
    }
    PGresult *result = PQexecPrepared(conn_, name.constData(), int(params.size()), values.data(), lengths.data(),
                                      formats.data(), 1);
    const auto status = PQresultStatus(result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        CKError error = errorFromResult(result);
        PQclear(result);
        if (error.code() == CKErrorNetworkFailure)
            close();
        return error;
    }
    if (status == PGRES_COMMAND_OK)
        writtenInTransaction_ += QByteArray(PQcmdTuples(result)).toLongLong();
    if (rows && status == PGRES_TUPLES_OK) {
        const int n = PQntuples(result), m = PQnfields(result);
        rows->reserve(rows->size() + size_t(n));
        for (int r = 0; r < n; ++r) {
            Row row;
            row.reserve(size_t(m));
            for (int c = 0; c < m; ++c) {
                if (PQgetisnull(result, r, c)) {
                    row.emplace_back();
                    continue;
                }
                const char *data = PQgetvalue(result, r, c);
                const int len = PQgetlength(result, r, c);
                switch (PQftype(result, c)) {
                case 20: row.emplace_back(qint64(qFromBigEndian<qint64>(data))); break;
                case 23: row.emplace_back(qint64(qFromBigEndian<qint32>(data))); break;
                case 21: row.emplace_back(qint64(qFromBigEndian<qint16>(data))); break;
                case 16: row.emplace_back(qint64(data[0] ? 1 : 0)); break;
                case 17: row.emplace_back(QByteArray(data, len)); break;
                default: row.emplace_back(QString::fromUtf8(data, len)); break;
                }
            }
            rows->push_back(std::move(row));
        }
    }
    PQclear(result);
    collectNotifications();
    return std::nullopt;
}

void CKPostgresConnection::announce(const QString &instanceID)
{
    exec("SELECT pg_notify($1, $2)", {channelFor(role_), instanceID});
}

void CKPostgresConnection::listen(QObject *context, std::function<void(const QString &)> onAnnounce)
{
    context_ = context;
    onAnnounce_ = std::move(onAnnounce);
    QObject::connect(context_, &QObject::destroyed, [this] {
        context_ = nullptr;
        delete notifier_;
        notifier_ = nullptr;
    });
    if (isOpen())
        startListening();
}

void CKPostgresConnection::startListening()
{
    // The channel name is hexadecimal digits after a fixed prefix, never outside text.
    const QByteArray sql = "LISTEN " + channelFor(role_).toLatin1();
    if (simple(sql.constData()))
        return;
    delete notifier_;
    notifier_ = new QSocketNotifier(PQsocket(conn_), QSocketNotifier::Read, context_);
    QObject::connect(notifier_, &QSocketNotifier::activated, context_, [this] {
        if (!conn_)
            return;
        PQconsumeInput(conn_);
        collectNotifications();
    });
}

void CKPostgresConnection::collectNotifications()
{
    if (!conn_)
        return;
    const bool wasEmpty = pending_.isEmpty();
    while (PGnotify *note = PQnotifies(conn_)) {
        pending_.append(QString::fromUtf8(note->extra));
        PQfreemem(note);
    }
    if (pending_.isEmpty() || !wasEmpty || !context_)
        return;
    // Delivered from the event loop, never from inside a statement.
    QMetaObject::invokeMethod(
        context_,
        [this] {
            const QStringList notes = std::exchange(pending_, {});
            for (const QString &from : notes)
                if (onAnnounce_)
                    onAnnounce_(from);
        },
        Qt::QueuedConnection);
}

#endif

} // namespace nm

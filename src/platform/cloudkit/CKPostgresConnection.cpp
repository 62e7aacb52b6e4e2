/*
 * Connects to PostgreSQL through libpq, logs in with a kept, keychain or asked-for password,
 * checks that the administrator's schema can be used, and runs prepared statements whose binary
 * results become QVariant rows. open() drives connectWith() and then checkSchema(), and starts
 * LISTEN on the user's channel once listen() has given a context. begin(), exec(), simple() and
 * commit() carry transactions; any network failure they see goes through lost(), which closes the
 * connection and queues onLost_. Notifications are gathered after each statement, and by a socket
 * notifier while idle, into at most one pending wake-up. Built without libpq, the connection's
 * calls are stubs.
 */
#include "CKPostgresConnection.h"

#include "SecretStore.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QUuid>
#include <QtEndian>
#include <cerrno>
#include <poll.h>
#include <utility>

#ifdef NM_HAVE_LIBPQ
#include <libpq-fe.h>
#endif

namespace nm {

namespace {

// Fixed texts handed to the user; the error mappers below return these and never the server's
// wording.
const QString kSetupMissing = QStringLiteral(
    "The cloud server has no Nummo tables. Its administrator must run scripts/cloud-setup-postgres setup.");
const QString kSetupOlder = QStringLiteral(
    "The cloud server's Nummo tables are of an older layout. Its administrator must run "
    "scripts/cloud-setup-postgres setup to bring them up to date.");
const QString kSetupNotUser = QStringLiteral(
    "This login may not use the cloud server's Nummo tables. The server's administrator must add it "
    "with scripts/cloud-setup-postgres add-user.");
const QString kSetupNoDatabase = QStringLiteral(
    "The cloud database named in the address does not exist. Check the address, or ask the server's "
    "administrator to run scripts/cloud-setup-postgres setup.");
const QString kUnreachable = QStringLiteral("The cloud server cannot be reached.");
const QString kLost = QStringLiteral("The connection to the cloud server was lost.");

} // namespace

// Only stores its inputs: nothing reaches the server until open().
CKPostgresConnection::CKPostgresConnection(const QString &address, std::shared_ptr<SecretStore> keychain,
                                           std::function<std::optional<QByteArray>(const QString &, bool)> askPassword)
    : address_(address), keychain_(std::move(keychain)), askPassword_(std::move(askPassword))
{
}

CKPostgresConnection::~CKPostgresConnection() { close(); }

// Example: an epoch is prefixed with "nummo-wake:" and hashed with SHA-256. The first 32 lowercase
// hex digits follow "nummo_", which gives a 38-character identifier that needs no quoting in
// LISTEN.
QString CKPostgresConnection::channelFor(const QString &epoch)
{
    // Hexadecimal digits after a fixed prefix: never outside text in a statement.
    return QStringLiteral("nummo_")
        + QString::fromLatin1(
               QCryptographicHash::hash("nummo-wake:" + epoch.toUtf8(), QCryptographicHash::Sha256).toHex().left(32));
}

// An empty state, which is what connectWith() leaves when no SQLSTATE came back, falls through to
// the unreachable error at the end.
CKError CKPostgresConnection::loginError(const QString &state)
{
    // Only fixed texts: the server's own message is never passed on.
    if (state == QLatin1String("28P01"))
        return CKError(CKErrorNotAuthenticated, QStringLiteral("The cloud server refused the password."));
    // Any other code of class 28 means the role itself was not accepted, not the password.
    if (state.startsWith(QLatin1String("28")))
        return CKError(CKErrorNotAuthenticated,
                       QStringLiteral("The cloud server refused this login. Check the role in the address, or ask "
                                      "the server's administrator to add it with scripts/cloud-setup-postgres add-user."));
    if (state == QLatin1String("3D000"))
        return CKError(CKErrorServerSetupNeeded, kSetupNoDatabase);
    if (state == QLatin1String("42501"))
        return CKError(CKErrorServerSetupNeeded, kSetupNotUser);
    // 08xxx (connection), 57P0x (starting or stopping), 53300 (too many connections), or no
    // answer from a server at all.
    return CKError(CKErrorNetworkUnavailable, kUnreachable);
}

#ifndef NM_HAVE_LIBPQ

// Without libpq, the calls that return a result give open()'s missing-library error, except
// errorFromResult(), and the rest do nothing.
bool CKPostgresConnection::isAvailable() { return false; }
CKResult CKPostgresConnection::open() { return CKError(CKErrorNetworkUnavailable, QStringLiteral("PostgreSQL support is missing: install the package libpq5.")); }
bool CKPostgresConnection::isOpen() const { return false; }
CKResult CKPostgresConnection::begin(bool) { return open(); }
CKResult CKPostgresConnection::commit() { return open(); }
void CKPostgresConnection::rollback() {}
CKResult CKPostgresConnection::lockUser(const QString &) { return open(); }
CKResult CKPostgresConnection::exec(const char *, const std::vector<QVariant> &, Rows *) { return open(); }
void CKPostgresConnection::announce(const QString &) {}
void CKPostgresConnection::listen(QObject *, std::function<void(const QString &)>, std::function<void()>) {}
void CKPostgresConnection::close() {}
void CKPostgresConnection::lost() {}
CKPostgresConnection::Login CKPostgresConnection::connectWith(const std::optional<QByteArray> &) { return {}; }
CKResult CKPostgresConnection::checkSchema() { return open(); }
CKResult CKPostgresConnection::simple(const char *) { return open(); }
CKError CKPostgresConnection::errorFromResult(void *) { return CKError(CKErrorNetworkUnavailable); }
void CKPostgresConnection::startListening() {}
void CKPostgresConnection::collectNotifications() {}

#else

bool CKPostgresConnection::isAvailable() { return true; }

bool CKPostgresConnection::isOpen() const { return conn_ && PQstatus(conn_) == CONNECTION_OK; }

void CKPostgresConnection::close()
{
    // The notifier's activated handler can end in lost() and so in close(), which is why it is not
    // deleted at once.
    if (notifier_) {
        // May be the notifier whose signal is running: disabled now, deleted later.
        notifier_->setEnabled(false);
        notifier_->deleteLater();
        notifier_ = nullptr;
    }
    if (conn_)
        PQfinish(conn_);
    conn_ = nullptr;
    backendPid_ = 0;
    // Prepared statements belong to the server session, so after any close the next exec()
    // prepares them again under new names.
    prepared_.clear();
}

void CKPostgresConnection::lost()
{
    close();
    // Queued, so onLost_ runs from the event loop after the failing statement has returned to its
    // caller; it is skipped once the context is destroyed.
    if (context_ && onLost_)
        QMetaObject::invokeMethod(context_, onLost_, Qt::QueuedConnection);
}

CKPostgresConnection::Login CKPostgresConnection::connectWith(const std::optional<QByteArray> &password)
{
    // Any earlier connection is dropped first, so each attempt starts from nothing.
    close();
    const QByteArray dbname = address_.toUtf8();
    QByteArray secret = password.value_or(QByteArray());
    // Settings before "dbname" are defaults the address may override; a broken network path is
    // noticed by keepalives within about a minute.
    const char *keys[] = {"application_name", "keepalives_idle", "keepalives_interval", "keepalives_count",
                          "dbname", "password", nullptr};
    // The two arrays pair up by index; the final nullptr ends both.
    const char *values[] = {"Nummo", "30", "10", "3", dbname.constData(), secret.constData(), nullptr};
    if (!password)
        keys[5] = values[5] = nullptr; // none: libpq's own ways, if any
    conn_ = PQconnectStartParams(keys, values, 1);
    // The local copy of the password is overwritten as soon as the connection attempt has started.
    secret.fill('\0');
    Login login;
    if (!conn_)
        return login;
    // The server's errors then read as "FATAL:  28P01": the code, never its words.
    PQsetErrorVerbosity(conn_, PQERRORS_SQLSTATE);
    const QDeadlineTimer deadline(10000);
    // The non-blocking connect loop begins as if waiting to write; a connection that is already
    // bad goes straight to failure.
    PostgresPollingStatusType state = PQstatus(conn_) == CONNECTION_BAD ? PGRES_POLLING_FAILED : PGRES_POLLING_WRITING;
    while (state != PGRES_POLLING_OK && state != PGRES_POLLING_FAILED) {
        // The poll direction follows what PQconnectPoll last asked for: reading means POLLIN, and
        // writing means POLLOUT.
        pollfd fd{PQsocket(conn_), short(state == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0};
        // A missing socket or the 10-second deadline ends the attempt with login.ok left false.
        if (fd.fd < 0 || deadline.hasExpired())
            break;
        // At least 1 ms, so an almost spent deadline still waits instead of returning at once.
        const int ready = ::poll(&fd, 1, int(std::max<qint64>(1, deadline.remainingTime())));
        // A timeout or a real error ends the loop; EINTR goes round again without calling
        // PQconnectPoll.
        if (ready == 0 || (ready < 0 && errno != EINTR))
            break;
        if (ready > 0)
            state = PQconnectPoll(conn_);
    }
    login.ok = state == PGRES_POLLING_OK && PQstatus(conn_) == CONNECTION_OK;
    if (!login.ok) {
        login.needsPassword = PQconnectionNeedsPassword(conn_);
        // Example: an error text holding "FATAL:  28P01" yields state "28P01". With several hosts,
        // each answer matches and the last one wins.
        static const QRegularExpression sqlState(QStringLiteral("(?:FATAL|ERROR|PANIC):\\s+([0-9A-Z]{5})\\b"));
        auto matches = sqlState.globalMatch(QString::fromUtf8(PQerrorMessage(conn_)));
        while (matches.hasNext())
            login.state = matches.next().captured(1); // the last host's answer
        close();
        return login;
    }
    // The terse SQLSTATE-only form was needed only to read the login answer; later errors use the
    // normal form.
    PQsetErrorVerbosity(conn_, PQERRORS_DEFAULT);
    // The server's notices and its last words at a disconnection are not printed.
    PQsetNoticeProcessor(conn_, [](void *, const char *) {}, nullptr);
    // collectNotifications() uses this PID to ignore NOTIFYs sent by this same session.
    backendPid_ = PQbackendPID(conn_);
    return login;
}

CKResult CKPostgresConnection::open()
{
    close();
    // Once a refusal is recorded, every later open() in this process returns it without contacting
    // the server.
    if (loginRefusal_)
        return loginRefusal_;
    std::optional<QByteArray> password = password_;
    bool fromKeychain = false;
    // A password accepted earlier in this process is used first; the keychain is read only when
    // there is none.
    if (!password && keychain_) {
        const auto item = keychain_->read(QString::fromLatin1(kKeychainService), address_);
        if (item.status == SecretStore::Status::Ok) {
            password = item.data;
            fromKeychain = true;
        } else if (item.status == SecretStore::Status::Error) {
            // What it held cannot be read anyway: the password is asked for again (the dialog
            // says why), and the keychain is left as it is.
            qWarning("Nummo: the keychain (%s) cannot be read, so the cloud server's password is asked for again",
                     qPrintable(Keychain::placeOf(keychain_.get())));
        }
    }
    bool typed = false;
    for (;;) {
        // Example: a keychain password is refused with 28P01, so it is forgotten and removed, and
        // the user is asked. A wrong typed password makes refusedTyped_ 1 and the user is asked
        // again. A second wrong one makes it 2, and the refusal is kept.
        const Login login = connectWith(password);
        if (login.ok)
            break;
        // A failure for which the server asked for no password, such as an unreachable host or a
        // missing database, is mapped and returned without any dialog.
        if (!login.needsPassword && login.state != QLatin1String("28P01"))
            return loginError(login.state); // never a password question
        // The count carries over between open() calls and is reset only by a successful login.
        if (typed && ++refusedTyped_ >= 2) {
            loginRefusal_ = CKError(CKErrorNotAuthenticated,
                                    QStringLiteral("The cloud server refused the password twice. Check it with the "
                                                   "server's administrator, then start the app again to enter it."));
            return loginRefusal_;
        }
        // Only a password that did not come from the dialog is dropped here; a typed one was never
        // stored.
        if (password && !typed) {
            // A kept password no longer works: it is not kept any longer.
            password_.reset();
            if (fromKeychain)
                keychain_->remove(QString::fromLatin1(kKeychainService), address_);
            fromKeychain = false;
        }
        // 28P01: the server refused a password (a kept, typed or password-file one).
        password = askPassword_ ? askPassword_(address_, login.state == QLatin1String("28P01")) : std::nullopt;
        if (!password) {
            loginRefusal_ = CKError(CKErrorNotAuthenticated,
                                    QStringLiteral("Sync needs the cloud server's password. Start the app again to "
                                                   "enter it."));
            return loginRefusal_;
        }
        typed = true;
    }
    // Only a typed password is written to the keychain; a kept one that still works is just
    // remembered for reconnects.
    if (password) {
        refusedTyped_ = 0;
        password_ = password;
        if (typed && keychain_
            && keychain_->write(QString::fromLatin1(kKeychainService), address_, *password) != SecretStore::Status::Ok)
            qWarning("The cloud server's password could not be kept in the keychain; it will be asked again.");
    }
    // A login whose schema cannot be used is closed, so isOpen() stays false and the next begin()
    // tries again.
    if (auto error = checkSchema()) {
        close();
        return error;
    }
    // Without a context there is nothing to deliver wake-ups to; listen() starts listening later
    // if it is called.
    if (context_)
        startListening();
    return std::nullopt;
}

// The schema is the administrator's: the app reads what is there and refuses what it cannot use.
CKResult CKPostgresConnection::checkSchema()
{
    Rows rows;
    // One row: the login's role, whether schema "nummo" exists, whether the login may use it, and
    // whether it may read schema_info, which is NULL when that table is missing. The booleans come
    // back from exec() as 1 or 0.
    if (auto error = exec("SELECT current_user, n.oid IS NOT NULL, n.oid IS NOT NULL AND has_schema_privilege(n.oid, 'USAGE'), "
                          "(SELECT has_table_privilege(c.oid, 'SELECT') FROM pg_class c "
                          " WHERE c.relnamespace = n.oid AND c.relname = 'schema_info') "
                          "FROM (SELECT (SELECT oid FROM pg_namespace WHERE nspname = 'nummo') AS oid) AS n",
                          {}, &rows))
        return error;
    if (rows.empty())
        return CKError(CKErrorInternalError);
    role_ = rows[0][0].toString();
    // A missing schema also makes the third and fourth columns false or NULL, so this test comes
    // first and reports missing rather than not permitted.
    if (rows[0][1].toLongLong() == 0 || rows[0][3].isNull())
        return CKError(CKErrorServerSetupNeeded, kSetupMissing);
    if (rows[0][2].toLongLong() == 0 || rows[0][3].toLongLong() == 0)
        return CKError(CKErrorServerSetupNeeded, kSetupNotUser);
    // exec() appends to rows, so the list is emptied before each reuse.
    rows.clear();
    if (auto error = exec("SELECT max(version) FROM nummo.schema_info", {}, &rows))
        return error;
    // An empty schema_info counts as version 0 and is reported as older.
    const int version = rows.empty() || rows[0][0].isNull() ? 0 : rows[0][0].toInt();
    if (version > kSchemaVersion)
        return CKError(CKErrorIncompatibleVersion, QStringLiteral("The cloud server's data is of a newer version."));
    if (version < kSchemaVersion)
        return CKError(CKErrorServerSetupNeeded, kSetupOlder);
    // Unqualified table names in later statements now resolve inside nummo.
    if (auto error = simple("SET search_path TO nummo"))
        return error;
    // Statements are prepared once per connection, often while the user's rows are few; a
    // plan kept from then would walk a whole zone once it is large. Plan each run instead.
    if (auto error = simple("SET plan_cache_mode = force_custom_plan"))
        return error;
    // The user's row holds the random epoch the wake-up channel comes from.
    if (auto error = exec("INSERT INTO users (owner, seq, epoch, purged_seq) VALUES ($1, 0, $2, 0) "
                          "ON CONFLICT (owner) DO NOTHING",
                          {role_, QUuid::createUuid().toString(QUuid::WithoutBraces)}))
        return error;
    rows.clear();
    if (auto error = exec("SELECT epoch FROM users WHERE owner = $1", {role_}, &rows))
        return error;
    if (rows.empty())
        return CKError(CKErrorInternalError);
    channel_ = channelFor(rows[0][0].toString());
    return std::nullopt;
}

CKError CKPostgresConnection::errorFromResult(void *resultPtr)
{
    auto *result = static_cast<PGresult *>(resultPtr);
    // A broken connection is reported as lost whatever SQLSTATE the result carries.
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK)
        return CKError(CKErrorNetworkFailure, kLost);
    // A null result gives an empty state, which ends as "?" in the fallback message.
    const QString state = result ? QString::fromLatin1(PQresultErrorField(result, PG_DIAG_SQLSTATE)) : QString();
    // 57P01-57P03: the server is stopping or restarting.
    if (state.startsWith(QStringLiteral("08")) || state.startsWith(QStringLiteral("57P")))
        return CKError(CKErrorNetworkFailure, kLost);
    if (state == QStringLiteral("53100")) {
        // The warning is printed only on the change into Full; repeated disk-full errors stay
        // quiet.
        if (writeProblem() != WriteProblem::Full)
            qWarning("Nummo: the cloud server's disk is full; sync stops until there is room again");
        noteWriteProblem(WriteProblem::Full);
        return CKError(CKErrorQuotaExceeded, QStringLiteral("The cloud server's disk is full."));
    }
    // Serialization failures, deadlocks and lock timeouts are reported as busy, which the caller
    // can retry.
    if (state == QStringLiteral("40001") || state == QStringLiteral("40P01") || state == QStringLiteral("55P03"))
        return CKError(CKErrorZoneBusy, QStringLiteral("The cloud server is busy."));
    if (state.startsWith(QStringLiteral("28")))
        return CKError(CKErrorNotAuthenticated, QStringLiteral("The cloud server refused the login."));
    // The administrator's setup was taken away or never finished for this login.
    if (state == QStringLiteral("42501"))
        return CKError(CKErrorServerSetupNeeded, kSetupNotUser);
    if (state == QStringLiteral("42P01") || state == QStringLiteral("3F000"))
        return CKError(CKErrorServerSetupNeeded, kSetupMissing);
    return CKError(CKErrorInternalError,
                   QStringLiteral("The cloud server failed (%1).").arg(state.isEmpty() ? QStringLiteral("?") : state));
}

CKResult CKPostgresConnection::simple(const char *sql)
{
    if (!conn_)
        return CKError(CKErrorNetworkUnavailable);
    // Runs unprepared text with no parameters; used for transaction control, settings and LISTEN.
    PGresult *result = PQexec(conn_, sql);
    const auto status = PQresultStatus(result);
    CKResult error;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        error = errorFromResult(result);
    PQclear(result);
    // Notifications that arrived with the reply are gathered here, as after every exec().
    collectNotifications();
    if (error && error->code() == CKErrorNetworkFailure)
        lost();
    return error;
}

CKResult CKPostgresConnection::begin(bool write)
{
    // Remembered so that commit() knows whether a successful commit shows the server takes writes
    // again.
    writing_ = write;
    // A read transaction gets one snapshot, so all its statements see the same committed state.
    const char *sql = write ? "BEGIN" : "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY";
    if (!isOpen())
        if (auto error = open())
            return error;
    CKResult error = simple(sql);
    // Only a network failure is retried, and only once: lost() has already closed the connection,
    // so open() reconnects.
    if (error && error->code() == CKErrorNetworkFailure) {
        // Broken while idle (a server restart): nothing was sent yet, so one new connection.
        if (auto again = open())
            return again;
        error = simple(sql);
    }
    return error;
}

CKResult CKPostgresConnection::commit()
{
    CKResult error = simple("COMMIT");
    // writing_ is cleared only after a successful COMMIT, because && skips the exchange on error;
    // the "writes again" warning appears only when a problem had been noted.
    if (!error && std::exchange(writing_, false) && writeProblem() != WriteProblem::None) {
        qWarning("Nummo: the cloud server takes writes again");
        noteWriteProblem(WriteProblem::None);
    }
    return error;
}

void CKPostgresConnection::rollback()
{
    // An idle session has nothing to undo; a failed or open transaction is rolled back.
    if (conn_ && PQtransactionStatus(conn_) != PQTRANS_IDLE)
        simple("ROLLBACK");
}

CKResult CKPostgresConnection::lockUser(const QString &epochIfNew)
{
    // An empty argument means a fresh random epoch; it is used only if the user's row does not
    // exist yet.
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
    // The cache is keyed by the pointer, not the text: the same string literal reuses its
    // statement, while equal text at another address is prepared again.
    QByteArray name = prepared_.value(sql);
    if (name.isEmpty()) {
        name = "nm" + QByteArray::number(++nextStatement_);
        // A list of names comes as one JSON array, "json_each($n) AS alias" in SQLite's words.
        QByteArray text(sql);
        static const QRegularExpression jsonEach(QStringLiteral("json_each\\((\\$\\d+)\\) AS (\\w+)"));
        // Example: "json_each($2) AS n" becomes "json_array_elements_text($2::json) AS n(value)",
        // so n.value works as it does in SQLite.
        if (text.contains("json_each("))
            text = QString::fromUtf8(text)
                       .replace(jsonEach, QStringLiteral("json_array_elements_text(\\1::json) AS \\2(value)"))
                       .toUtf8();
        // No parameter types are given, so the server infers them from the statement.
        PGresult *prep = PQprepare(conn_, name.constData(), text.constData(), 0, nullptr);
        const bool ok = PQresultStatus(prep) == PGRES_COMMAND_OK;
        CKResult error;
        if (!ok)
            error = errorFromResult(prep);
        PQclear(prep);
        if (!ok) {
            if (error->code() == CKErrorNetworkFailure)
                lost();
            return error;
        }
        // A statement whose PREPARE failed is not cached and is prepared again on its next use.
        prepared_.insert(sql, name);
    }
    // The byte arrays keep each parameter's bytes alive until PQexecPrepared has sent them.
    std::vector<QByteArray> storage(params.size());
    std::vector<const char *> values(params.size());
    std::vector<int> lengths(params.size()), formats(params.size());
    for (size_t i = 0; i < params.size(); ++i) {
        const QVariant &v = params[i];
        // An invalid or null QVariant becomes SQL NULL; its length and format stay 0.
        if (!v.isValid() || v.isNull()) {
            values[i] = nullptr;
            continue;
        }
        // Byte arrays go in binary form (format 1) with their exact length; strings go as UTF-8
        // text; any other type goes as the decimal text of toLongLong().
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
    // The final 1 asks for every result column in binary form, which is why the switch below
    // decodes by column type.
    PGresult *result = PQexecPrepared(conn_, name.constData(), int(params.size()), values.data(), lengths.data(),
                                      formats.data(), 1);
    const auto status = PQresultStatus(result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        CKError error = errorFromResult(result);
        PQclear(result);
        if (error.code() == CKErrorNetworkFailure)
            lost();
        return error;
    }
    if (rows && status == PGRES_TUPLES_OK) {
        const int n = PQntuples(result), m = PQnfields(result);
        // Rows are appended to what the caller passed in, never replacing it.
        rows->reserve(rows->size() + size_t(n));
        for (int r = 0; r < n; ++r) {
            Row row;
            row.reserve(size_t(m));
            for (int c = 0; c < m; ++c) {
                // A NULL column becomes an invalid QVariant, which callers test with isNull().
                if (PQgetisnull(result, r, c)) {
                    row.emplace_back();
                    continue;
                }
                const char *data = PQgetvalue(result, r, c);
                const int len = PQgetlength(result, r, c);
                switch (PQftype(result, c)) {
                // The 8-, 4- and 2-byte integer columns arrive big-endian and all widen to qint64;
                // the boolean column is one byte, read as 1 or 0.
                case 20: row.emplace_back(qint64(qFromBigEndian<qint64>(data))); break;
                case 23: row.emplace_back(qint64(qFromBigEndian<qint32>(data))); break;
                case 21: row.emplace_back(qint64(qFromBigEndian<qint16>(data))); break;
                case 16: row.emplace_back(qint64(data[0] ? 1 : 0)); break;
                case 17: row.emplace_back(QByteArray(data, len)); break;
                // Every other column type is taken as UTF-8 text.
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

// Does nothing until checkSchema() has set the channel; inside a transaction the notification goes
// out only at commit.
void CKPostgresConnection::announce(const QString &)
{
    // Nothing but a wake-up: the listeners fetch what changed.
    if (!channel_.isEmpty())
        exec("SELECT pg_notify($1, '')", {channel_});
}

void CKPostgresConnection::listen(QObject *context, std::function<void(const QString &)> onAnnounce,
                                  std::function<void()> onLost)
{
    context_ = context;
    onAnnounce_ = std::move(onAnnounce);
    onLost_ = std::move(onLost);
    // Once the context is destroyed, later calls to lost() and collectNotifications() skip their
    // queued calls, and the notifier is removed with it.
    QObject::connect(context_, &QObject::destroyed, [this] {
        context_ = nullptr;
        delete notifier_;
        notifier_ = nullptr;
    });
    // If the connection is not open yet, open() starts listening after the next successful login.
    if (isOpen())
        startListening();
}

void CKPostgresConnection::startListening()
{
    const QByteArray sql = "LISTEN " + channel_.toLatin1();
    // No channel yet, or a failed LISTEN (simple() returns the error), leaves the old notifier, if
    // any, in place.
    if (channel_.isEmpty() || simple(sql.constData()))
        return;
    if (notifier_) {
        notifier_->setEnabled(false);
        notifier_->deleteLater();
    }
    // Parented to the context, so it goes away with it; a reconnect builds a new one because the
    // socket changes.
    notifier_ = new QSocketNotifier(PQsocket(conn_), QSocketNotifier::Read, context_);
    QObject::connect(notifier_, &QSocketNotifier::activated, context_, [this] {
        if (!conn_)
            return;
        // End of input while idle: the server went away.
        if (!PQconsumeInput(conn_) || PQstatus(conn_) != CONNECTION_OK) {
            lost();
            return;
        }
        collectNotifications();
    });
}

void CKPostgresConnection::collectNotifications()
{
    if (!conn_)
        return;
    bool other = false;
    // All pending notifications are drained and freed, even when every one came from this session.
    while (PGnotify *note = PQnotifies(conn_)) {
        other = other || note->be_pid != backendPid_; // this connection's own commits wake nobody here
        PQfreemem(note);
    }
    // Example: three NOTIFYs from other sessions before the event loop runs give a single
    // onAnnounce_ call; further ones while it is pending add nothing.
    if (!other || wakePending_ || !context_)
        return;
    wakePending_ = true;
    // Delivered from the event loop, never from inside a statement; one for all that came.
    QMetaObject::invokeMethod(
        context_,
        [this] {
            wakePending_ = false;
            if (onAnnounce_)
                onAnnounce_(QString());
        },
        Qt::QueuedConnection);
}

#endif

} // namespace nm

/*
 * Implements Database over SQLite with one Connection per thread and canonical file path, kept in
 * thread storage. Open reads user_version before writing anything and refuses newer, damaged or
 * unwritable files. It writes WAL mode, tables and the version only when something is missing, and
 * its integrity check may run later on a thread of its own (FileChecks) that writes wait for. A
 * write transaction notes the changed keys of each class. commitWrite shows these notes to the
 * commit observers, commits, and then delivers them to the watchers. Queries render filters, sorts
 * and link joins into SQL.
 */
#include "Database.h"

#include "CommitObserver.h"

#include "Predicate.h"
#include "WatcherHub.h"
#include "WriteAccess.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QStringEncoder>
#include <QThread>
#include <QThreadStorage>
#include <QVarLengthArray>
#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <array>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <iterator>
#include <unordered_map>
#include <unordered_set>

namespace nm::db {

namespace detail {

namespace {

// The net state of a key within one transaction. Gone is an insert undone by a later delete;
// changeSetOf reports it in no list.
enum ChangeState { Gone = 0, Inserted = 1, Modified = 2, Deleted = 3 };

// Keys touched in a transaction, in first-touch order, with their net change. The index by key
// is made when first needed: a run of fresh inserts (no deletion before them) cannot repeat a
// key, so a bulk insert never hashes its keys.
struct ClassChanges {
    // Keys as given (a primary key, or a rowid for a class without one). states[i] is the net
    // ChangeState of order[i].
    std::vector<QVariant> order;
    std::vector<int> states; // parallel to order
    // QVariant keys are compared through toString(), so an integer 5 and the text "5" share one
    // entry.
    QHash<QString, int> index; // key -> place in order, while indexed
    bool indexed = false;
    // Set by a delete, or by raw SQL through rawWrites. From then on even fresh inserts go through
    // the index, since a key deleted earlier can be inserted again.
    bool deletions = false; // a key was deleted in this transaction
};

// The SQLite column type of a property. Dates are stored as milliseconds, hence INTEGER. A link
// column takes the type of its target's primary key, found recursively, or INTEGER for a rowid
// link to a class without a key.
const char *columnType(const Property &p)
{
    switch (p.kind) {
    case PropertyKind::Integer:
    case PropertyKind::Boolean:
    case PropertyKind::Date:
        return "INTEGER";
    case PropertyKind::Double:
        return "REAL";
    case PropertyKind::Text:
        return "TEXT";
    case PropertyKind::Bytes:
        return "BLOB";
    case PropertyKind::Link: {
        const ClassSchema *t = p.linkTarget();
        return t->hasPrimaryKey() ? columnType(*t->primaryKey()) : "INTEGER";
    }
    }
    return "";
}

// The kinds that are never NULL in a column: applySchema gives them 0 when a new column has no
// default.
bool isNumericKind(PropertyKind k)
{
    return k == PropertyKind::Integer || k == PropertyKind::Boolean || k == PropertyKind::Double;
}

} // namespace

// A cached prepared statement. busy is set while a Stmt holds it, so a nested use of the same SQL
// prepares a temporary statement instead of resetting one that is still stepping.
struct StmtEntry {
    sqlite3_stmt *stmt = nullptr;
    bool busy = false;
};

// A prepared statement borrowed from the connection's cache (or a temporary one when the
// cached one is in use further up the stack); reset and unbound on release.
class Stmt {
public:
    // An empty Stmt reads as false; every prepare failure returns one, after the error has been
    // recorded.
    Stmt() = default;
    Stmt(sqlite3_stmt *s, StmtEntry *entry) : s_(s), entry_(entry) {}
    // Moving empties the source, so only one destructor resets the statement; move assignment is
    // deleted.
    Stmt(Stmt &&o) noexcept : s_(o.s_), entry_(o.entry_) { o.s_ = nullptr; }
    Stmt &operator=(Stmt &&) = delete;
    ~Stmt()
    {
        // The reset ends the statement's read, and clearing the bindings keeps values from leaking
        // into its next use. A cached statement is then only marked free, while a temporary one is
        // finalised.
        if (!s_)
            return;
        sqlite3_reset(s_);
        sqlite3_clear_bindings(s_);
        if (entry_)
            entry_->busy = false;
        else
            sqlite3_finalize(s_);
    }
    sqlite3_stmt *get() const { return s_; }
    explicit operator bool() const { return s_; }

private:
    sqlite3_stmt *s_ = nullptr;
    StmtEntry *entry_ = nullptr;
};

// The integrity checks that run after a file's open (Configuration::checkInBackground), one
// thread each, by canonical path. While one runs, every write to its file waits for it. A check
// stopped (at quit) finds nothing: its file counts as neither sound nor damaged, so its writes
// fail and its log is never copied in.
class FileChecks {
public:
    // A single process-wide instance, shared by Database::open, every connection's writes and the
    // Database static helpers.
    static FileChecks &shared()
    {
        static FileChecks checks;
        return checks;
    }
    // Waits for checks still running, so no check thread outlives the object it writes its finding
    // to.
    ~FileChecks() { joinAll(); }

    // Checks path's file on a read-only connection of its own thread, after any earlier check
    // of path has ended; onChecked gets the finding there (not when stopped).
    void start(const QString &path, std::function<void(const DbError &)> onChecked);
    // A check at the open itself replaces any earlier one: a damaged file is refused there.
    void forget(const QString &path)
    {
        // The join comes first: a finishing check thread re-creates its entry through
        // byPath_[path], so erasing before it ends could bring a finding back.
        joinOne(path);
        std::lock_guard lock(mutex_);
        byPath_.erase(path);
    }
    // The finding for path (None when sound or never checked); with wait, after its check ends.
    DbError result(const QString &path, bool wait, bool *pending = nullptr)
    {
        // A path never checked, or forgotten, reads as sound and not pending.
        std::unique_lock lock(mutex_);
        auto it = byPath_.find(path);
        if (it == byPath_.end()) {
            if (pending)
                *pending = false;
            return DbError();
        }
        // Waits on done_, which the check thread signals after it clears pending and stores the
        // finding.
        if (wait)
            done_.wait(lock, [&] { return !it->second.pending; });
        if (pending)
            *pending = it->second.pending;
        // A check still pending reads as None; callers that must tell it from sound pass pending.
        return it->second.pending ? DbError() : it->second.result;
    }
    // Interrupts every running check; each ends at once as stopped.
    void stopAll()
    {
        // Each pending check is marked stopped and its open connection, if any, is interrupted.
        // held_ is woken so a check paused in progress() returns and sees stopped.
        std::lock_guard lock(mutex_);
        for (auto &[path, e] : byPath_) {
            if (!e.pending)
                continue;
            e.state->stopped = true;
            if (e.state->db)
                sqlite3_interrupt(e.state->db);
        }
        held_.notify_all();
    }
    // For tests. While on, a check's first progress call waits inside its statement until hold is
    // turned off or the check is stopped.
    void hold(bool on)
    {
        std::lock_guard lock(mutex_);
        holding_ = on;
        held_.notify_all();
    }
    // Moves the threads out under the lock and joins outside it, because each finishing thread
    // takes mutex_ to store its finding.
    void joinAll()
    {
        std::vector<std::thread> threads;
        {
            std::lock_guard lock(mutex_);
            for (auto &[path, e] : byPath_)
                if (e.thread.joinable())
                    threads.push_back(std::move(e.thread));
        }
        for (std::thread &t : threads)
            t.join();
    }

private:
    // What stopAll() reaches of a running check (its connection while it is open).
    struct State {
        // The state is shared with the check thread. db is set only while the checking connection
        // is open, under mutex_, so stopAll never interrupts a closed handle.
        FileChecks *owner = nullptr;
        sqlite3 *db = nullptr;
        std::atomic<bool> stopped{false};
        bool held = false; // the check waited once for a hold (tests)
    };
    // pending runs from start() until the thread has stored result. thread stays joinable until
    // joinOne or joinAll takes it.
    struct Entry {
        bool pending = false;
        DbError result;
        std::thread thread;
        std::shared_ptr<State> state;
    };
    DbError run(const QString &path, State &state);
    // SQLite's progress callback on the checking connection: a stopped check ends; while
    // checks are held (tests) the first call waits, inside the running statement.
    static int progress(void *state);
    // Takes the thread out under the lock and joins outside it; the entry and its finding stay.
    void joinOne(const QString &path)
    {
        std::thread old;
        {
            std::lock_guard lock(mutex_);
            auto it = byPath_.find(path);
            if (it != byPath_.end())
                old = std::move(it->second.thread);
        }
        if (old.joinable())
            old.join();
    }
    std::mutex mutex_;
    std::condition_variable done_;
    std::condition_variable held_;
    bool holding_ = false;
    std::map<QString, Entry> byPath_;
};

// One SQLite handle to one file, used on one thread. It holds the statement cache, the schema
// caches, the change notes of the open write transaction and the error of the last call. Its
// methods report failure by returning false after fail() has set error.
class Connection {
public:
    Database *owner = nullptr;
    sqlite3 *db = nullptr;
    Configuration config;
    QString path;
    WatcherHub *hub = nullptr;
    DbError error;
    // Set by beginWrite and cleared by resetTransaction at commit or cancel; writeObject and the
    // delete and update calls require it.
    bool inWrite = false;
    // Set by fail() within a write. From then on commitWrite rolls back and reports the first
    // error, and savepoint calls refuse to go on.
    bool writeFailed = false;
    bool opening = true; // the open's own checks and set-up wait the configured time
    // The file's integrity check has passed (or none guards it): writes and checkpoints may go on.
    bool fileSound = false;
    bool rawWrites = false; // execute() ran in this transaction: any row may be gone
    // The open savepoint's copy of the change notes.
    bool inSavepoint = false;
    bool savedRawWrites = false;
    // A copy of pending taken at beginSavepoint, brought back by rollbackToSavepoint.
    QHash<QString, ClassChanges> savedPending;
    QStringList savedPendingOrder;
    // The operation code of the last row change, from the update hook. writeObject zeroes it
    // before a step and checks for SQLITE_INSERT after it to tell a new row from an upsert that
    // updated.
    int lastOp = 0;
    // Prepared statements by SQL text. WriteSlot and prepare() keep pointers to the entries, which
    // stays sound because unordered_map elements keep their address when the map grows.
    std::unordered_map<QString, StmtEntry> stmts;
    struct WriteSlot {
        bool planned = false;
        QString sql;
        StmtEntry *entry = nullptr;
    };
    // Write statements per class (see writeSql).
    std::unordered_map<const ClassSchema *, std::array<WriteSlot, 4>> writeSlots;
    // Schemas ensured for writes, by address: a cheaper test than the name set, and cleared
    // together with it.
    std::unordered_set<const ClassSchema *> ensuredSchemas; // ensured, by schema (writes)
    // A reused UTF-8 buffer that bindRow binds texts from without copying them, with
    // SQLITE_STATIC.
    QByteArray rowText;
    QStringEncoder utf8{QStringConverter::Utf8, QStringConverter::Flag::Stateless};
    // Compiled predicates keyed by class name, a newline and the predicate text, kept for the
    // connection's life.
    QHash<QString, std::shared_ptr<const Predicate>> predicates;
    // Class names whose tables, columns and indexes are known complete on this connection. Cleared
    // on rollback, since tables made in a transaction go with it.
    QSet<QString> ensured;
    // The column list of each class as selectList builds it, dropped when applySchema changes the
    // table.
    QHash<QString, QString> selectLists;
    // The change notes of the open write transaction, by class; pendingOrder keeps the order of
    // the classes' first change.
    QHash<QString, ClassChanges> pending;
    QStringList pendingOrder;
    // Keys of link targets already known to have a row, so linkValue looks each one up once per
    // transaction.
    QHash<QString, QSet<QString>> knownKeys; // link targets known to be stored, this transaction

    // Every cached statement is finalised before the close, so sqlite3_close_v2 can close the
    // handle at once.
    ~Connection()
    {
        for (auto &[sql, e] : stmts)
            sqlite3_finalize(e.stmt);
        // Only a connection past its open whose file was never found sound still has the
        // no-checkpoint guard on. It lifts the guard when the check has meanwhile ended with no
        // finding, without waiting for a check still running.
        if (db && !opening && !fileSound) {
            // A file found sound meanwhile may have its log copied in at close (a refused one
            // never).
            bool pending = true;
            if (!FileChecks::shared().result(path, false, &pending) && !pending)
                sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
        }
        if (db)
            sqlite3_close_v2(db);
    }

    // Waits for the file's integrity check; false (its finding) when the file is damaged.
    bool awaitSoundFile()
    {
        // The answer is kept in fileSound, so only the first write waits. A file never checked
        // reads as sound. A sound finding also lifts the no-checkpoint guard that open set.
        if (fileSound)
            return true;
        const DbError found = FileChecks::shared().result(path, true);
        if (found)
            return fail(found.code, found.message);
        fileSound = true;
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
        return true;
    }

    // Bad predicates and nesting errors leave the transaction usable. Any other error inside a
    // write marks it failed, so commitWrite rolls it back.
    bool fail(DbError::Code code, const QString &message)
    {
        error = DbError{code, message};
        if (inWrite && code != DbError::BadPredicate && code != DbError::NestedTransaction)
            writeFailed = true;
        return false;
    }
    // A failure of rc that is the system refusing a write (SQLite's read-only, permission and
    // cannot-open codes, or an I/O error the system gave for a permission or a read-only file
    // system): the part of the file that cannot be written, with the system's reason.
    std::optional<DbError> refusedWrite(int rc) const
    {
        // rc & 0xff keeps the primary code. Read-only, permission and cannot-open codes always
        // count as refusals; an I/O error counts only when the system errno was a refusal.
        const int primary = rc & 0xff;
        const int system = sqlite3_system_errno(db);
        if (primary != SQLITE_READONLY && primary != SQLITE_PERM && primary != SQLITE_CANTOPEN
            && !(primary == SQLITE_IOERR && isRefusedWriteErrno(system)))
            return std::nullopt;
        // A part of the file or folder found unwritable is preferred as the reason, then the errno
        // of the file itself. When neither holds, rc is not treated as a refusal.
        if (auto part = unwritablePartOfDatabase(path))
            return notWritableError(*part);
        if (isRefusedWriteErrno(system))
            return notWritableError(writeRefusalOf(path, system));
        return std::nullopt;
    }
    // fail() for SQLite's rc, a refused write said as such (and noted for the file).
    bool failRc(int rc, const QString &message)
    {
        // A refusal is recorded for the file, so Database::writeRefusal can report it, until the
        // next successful commit clears it.
        if (auto refused = refusedWrite(rc)) {
            noteWriteRefusal(path, *refused);
            fail(DbError::NotWritable, message + QStringLiteral(": ") + refused->message);
            error.file = refused->file;
            error.reason = refused->reason;
            return false;
        }
        return fail(codeOf(rc), message);
    }
    // SQLITE_NOTADB counts as damage, like SQLITE_CORRUPT; every code other than these and
    // constraint failures is a plain Sql error.
    static DbError::Code codeOf(int rc)
    {
        switch (rc & 0xff) {
        case SQLITE_CONSTRAINT:
            return DbError::Constraint;
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            return DbError::Damaged;
        default:
            return DbError::Sql;
        }
    }
    bool failSql(const QString &what)
    {
        // Reads the error code and message the handle holds now, so it must run before another
        // call on the connection.
        return failRc(sqlite3_errcode(db), what + QStringLiteral(": ") + QString::fromUtf8(sqlite3_errmsg(db)));
    }
    void clearError() { error = DbError(); }
    // A read starts with no error, unless it runs in a write that has failed already (whose
    // error the commit reports).
    void beginRead()
    {
        // Outside a failed write the error of an earlier call is cleared, so lastError() describes
        // this read only.
        if (!writeFailed)
            clearError();
    }

    // The first use of an SQL text creates its empty cache entry here.
    Stmt prepare(const QString &sql) { return prepare(stmts[sql], sql); }

    // The same with the cache entry of sql found already (entries never move).
    Stmt prepare(StmtEntry &e, const QString &sql)
    {
        // A free cached statement is lent out. A busy one means the same SQL is still stepping
        // further up the stack, so a temporary statement is prepared and finalised at release.
        if (e.stmt && !e.busy) {
            e.busy = true;
            return Stmt(e.stmt, &e);
        }
        const QByteArray utf8 = sql.toUtf8();
        sqlite3_stmt *s = nullptr;
        // Only an empty entry keeps the new statement, prepared as PERSISTENT because it stays for
        // the connection's life.
        const bool cache = !e.stmt;
        if (sqlite3_prepare_v3(db, utf8.constData(), int(utf8.size()), cache ? SQLITE_PREPARE_PERSISTENT : 0, &s, nullptr)
            != SQLITE_OK) {
            failSql(QStringLiteral("prepare")); // the empty entry stays: a later call tries again
            return Stmt();
        }
        if (cache) {
            e.stmt = s;
            e.busy = true;
            return Stmt(s, &e);
        }
        return Stmt(s, nullptr);
    }

    // Steps through and discards every result row; any end other than SQLITE_DONE is recorded
    // through failSql.
    bool exec(const QString &sql)
    {
        Stmt s = prepare(sql);
        if (!s)
            return false;
        int rc;
        while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE)
            return failSql(sql);
        return true;
    }

    // Runs a statement outside the cache (transaction control, pragmas, DDL).
    bool execOnce(const char *sql)
    {
        // sqlite3_exec runs every statement in the text, uncached. Its message is freed here, and
        // the failure goes through failRc so refusals to write are reported as such.
        char *msg = nullptr;
        if (sqlite3_exec(db, sql, nullptr, nullptr, &msg) != SQLITE_OK) {
            const QString m = QString::fromUtf8(msg ? msg : "");
            sqlite3_free(msg);
            return failRc(sqlite3_errcode(db), QString::fromLatin1(sql) + QStringLiteral(": ") + m);
        }
        return true;
    }

    // *ok is false when the prepare fails or no row comes back. Nothing is recorded in error, so
    // callers that care read sqlite3_errcode themselves, as open does.
    qint64 scalar(const char *sql, bool *ok)
    {
        sqlite3_stmt *s = nullptr;
        *ok = false;
        if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK)
            return 0;
        qint64 v = 0;
        if (sqlite3_step(s) == SQLITE_ROW) {
            v = sqlite3_column_int64(s, 0);
            *ok = true;
        }
        sqlite3_finalize(s);
        return v;
    }

    // An empty string when the prepare fails or no row comes back.
    QString scalarText(const char *sql)
    {
        sqlite3_stmt *s = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK)
            return {};
        QString v;
        if (sqlite3_step(s) == SQLITE_ROW)
            v = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, 0)));
        sqlite3_finalize(s);
        return v;
    }

    // PRAGMA quick_check of the file: DbError::Damaged with its first finding, None when sound.
    DbError checkFile()
    {
        // quick_check(1) stops at the first problem. A sound file yields the single row "ok", and
        // a failed prepare or step is reported as damage with SQLite's message.
        sqlite3_stmt *s = nullptr;
        QString finding;
        if (sqlite3_prepare_v2(db, "PRAGMA quick_check(1)", -1, &s, nullptr) != SQLITE_OK) {
            finding = QString::fromUtf8(sqlite3_errmsg(db));
        } else if (sqlite3_step(s) == SQLITE_ROW) {
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(s, 0));
            const QString line = QString::fromUtf8(text ? text : "");
            if (line != QLatin1String("ok"))
                finding = line;
        } else {
            finding = QString::fromUtf8(sqlite3_errmsg(db));
        }
        sqlite3_finalize(s);
        if (finding.isEmpty())
            return DbError();
        return DbError{DbError::Damaged, QStringLiteral("%1 is damaged: %2").arg(path, finding)};
    }

    // --- binding and reading

    static void bindText(sqlite3_stmt *s, int i, const QString &text)
    {
        // SQLITE_TRANSIENT makes SQLite copy the text, since the UTF-8 buffer is a temporary.
        const QByteArray u = text.toUtf8();
        sqlite3_bind_text(s, i, u.constData(), int(u.size()), SQLITE_TRANSIENT);
    }

    // Binds a predicate argument already in storage form: null, integer, double, bytes as a blob
    // (or as text when rawText is set), and anything else as its string.
    static void bindBound(sqlite3_stmt *s, int i, const BoundValue &b)
    {
        const QVariant &v = b.value;
        switch (v.typeId()) {
        case QMetaType::UnknownType:
            sqlite3_bind_null(s, i);
            break;
        case QMetaType::LongLong:
            sqlite3_bind_int64(s, i, v.toLongLong());
            break;
        case QMetaType::Double:
            sqlite3_bind_double(s, i, v.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray bytes = v.toByteArray();
            if (b.rawText)
                sqlite3_bind_text(s, i, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
            else
                sqlite3_bind_blob(s, i, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
            break;
        }
        default:
            bindText(s, i, v.toString());
        }
    }

    // Binds a property value of an object in its storage form.
    static void bindProperty(sqlite3_stmt *s, int i, const Property &p, const QVariant &v)
    {
        // Numbers are bound as they are, and a false or 0 is never turned into NULL.
        switch (p.kind) {
        case PropertyKind::Integer:
            sqlite3_bind_int64(s, i, v.toLongLong());
            return;
        case PropertyKind::Boolean:
            sqlite3_bind_int(s, i, v.toBool() ? 1 : 0);
            return;
        case PropertyKind::Double:
            sqlite3_bind_double(s, i, v.toDouble());
            return;
        case PropertyKind::Text: {
            const QString t = v.toString();
            // A null text in a non-nullable column stores the default value, or an empty string
            // when the default is null too, so the column never holds NULL.
            if (t.isNull()) {
                if (p.nullable)
                    sqlite3_bind_null(s, i);
                else
                    bindText(s, i, p.defaultValue.toString().isNull() ? QStringLiteral("") : p.defaultValue.toString());
                return;
            }
            bindText(s, i, t);
            return;
        }
        case PropertyKind::Date: {
            // A valid date is stored as milliseconds since the epoch, so its time zone is not
            // kept; an invalid date is stored as NULL.
            const QDateTime d = v.toDateTime();
            if (d.isValid())
                sqlite3_bind_int64(s, i, d.toMSecsSinceEpoch());
            else
                sqlite3_bind_null(s, i);
            return;
        }
        case PropertyKind::Bytes: {
            const QByteArray b = v.toByteArray();
            if (b.isNull())
                sqlite3_bind_null(s, i);
            else
                sqlite3_bind_blob(s, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
            return;
        }
        case PropertyKind::Link:
            break;
        }
        // A link value has already been turned into the target's key or a rowid: null, a text key
        // or an integer.
        if (v.isNull())
            sqlite3_bind_null(s, i);
        else if (v.typeId() == QMetaType::QString)
            bindText(s, i, v.toString());
        else
            sqlite3_bind_int64(s, i, v.toLongLong());
    }

    // The inverse of bindProperty. Links are not read here: readObject handles them. A link kind
    // yields a null QVariant.
    static QVariant readColumn(sqlite3_stmt *s, int c, const Property &p)
    {
        const bool isNull = sqlite3_column_type(s, c) == SQLITE_NULL;
        switch (p.kind) {
        case PropertyKind::Integer:
            // A NULL number reads as the property's default, or zero without one; with default 7,
            // a NULL Integer column yields 7.
            if (isNull)
                return p.defaultValue.isValid() ? p.defaultValue : QVariant(qint64(0));
            return QVariant(qint64(sqlite3_column_int64(s, c)));
        case PropertyKind::Boolean:
            if (isNull)
                return p.defaultValue.isValid() ? p.defaultValue : QVariant(false);
            return QVariant(sqlite3_column_int64(s, c) != 0);
        case PropertyKind::Double:
            if (isNull)
                return p.defaultValue.isValid() ? p.defaultValue : QVariant(0.0);
            return QVariant(sqlite3_column_double(s, c));
        case PropertyKind::Text: {
            // A NULL text reads as null for a nullable property, otherwise as the property's
            // default value.
            if (isNull)
                return p.nullable ? QVariant() : p.defaultValue;
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(s, c));
            return QVariant(QString::fromUtf8(text, sqlite3_column_bytes(s, c)));
        }
        case PropertyKind::Date:
            if (isNull)
                return QVariant();
            return QVariant(QDateTime::fromMSecsSinceEpoch(sqlite3_column_int64(s, c)));
        case PropertyKind::Bytes: {
            if (isNull)
                return QVariant();
            // A zero-length blob gives a null pointer. The "" fallback turns it into an empty,
            // non-null array, kept apart from a NULL column.
            const auto *blob = static_cast<const char *>(sqlite3_column_blob(s, c));
            return QVariant(QByteArray(blob ? blob : "", sqlite3_column_bytes(s, c)));
        }
        case PropertyKind::Link:
            break;
        }
        return QVariant();
    }

    // --- schema

    const QString &selectList(const ClassSchema &schema)
    {
        // t.rowid comes first, then every stored property in declaration order. readObject depends
        // on this, taking its columns from 1 on in the same order.
        auto it = selectLists.find(schema.className);
        if (it != selectLists.end())
            return *it;
        QString list = QStringLiteral("t.rowid");
        for (const Property &p : schema.properties)
            if (p.stored)
                list += QStringLiteral(", t.") + quoteIdentifier(p.name);
        return *selectLists.insert(schema.className, list);
    }

    // The names go into SQL, quoted, so the class name and each stored property name must be plain
    // identifiers.
    bool checkNames(const ClassSchema &schema)
    {
        if (!isPlainIdentifier(schema.className))
            return fail(DbError::Sql, QStringLiteral("bad class name '%1'").arg(schema.className));
        for (const Property &p : schema.properties)
            if (p.stored && !isPlainIdentifier(p.name))
                return fail(DbError::Sql, QStringLiteral("bad property name '%1'").arg(p.name));
        return true;
    }

    // Columns the table lacks (all stored ones when there is no table), and missing indexes.
    bool missingParts(const ClassSchema &schema, bool *tableExists, std::vector<const Property *> *missing)
    {
        Stmt s = prepare(QStringLiteral("SELECT name FROM pragma_table_info(?1)"));
        if (!s)
            return false;
        bindText(s.get(), 1, schema.className);
        QSet<QString> have;
        while (sqlite3_step(s.get()) == SQLITE_ROW)
            have.insert(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s.get(), 0))));
        *tableExists = !have.isEmpty();
        for (const Property &p : schema.properties)
            if (p.stored && !have.contains(p.name))
                missing->push_back(&p);
        return true;
    }

    bool applySchema(const ClassSchema &schema, bool tableExists, const std::vector<const Property *> &missing)
    {
        const QString table = quoteIdentifier(schema.className);
        // Only the primary-key column carries a constraint, NOT NULL PRIMARY KEY; the other
        // columns are unconstrained.
        if (!tableExists) {
            QString sql = QStringLiteral("CREATE TABLE ") + table + QStringLiteral(" (");
            bool first = true;
            for (const Property &p : schema.properties) {
                if (!p.stored)
                    continue;
                if (!first)
                    sql += QStringLiteral(", ");
                first = false;
                sql += quoteIdentifier(p.name) + u' ' + QLatin1String(columnType(p));
                if (p.primaryKey)
                    sql += QStringLiteral(" NOT NULL PRIMARY KEY");
            }
            sql += u')';
            if (!execOnce(sql.toUtf8().constData()))
                return false;
        } else {
            for (const Property *p : missing) {
                // SQLite cannot add a primary-key column to an existing table, so that change
                // fails here.
                if (p->primaryKey)
                    return fail(DbError::Sql, QStringLiteral("cannot add primary key '%1' to %2").arg(p->name, schema.className));
                const QString sql = QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" ADD COLUMN ") +
                                    quoteIdentifier(p->name) + u' ' + QLatin1String(columnType(*p));
                if (!execOnce(sql.toUtf8().constData()))
                    return false;
                // Existing rows get the property's default; numbers are never NULL.
                QVariant def = p->defaultValue;
                // For example, a new Integer column with no default gets 0 in every existing row,
                // and readColumn never meets NULL there.
                if (!def.isValid() && isNumericKind(p->kind))
                    def = qint64(0);
                if (def.isValid()) {
                    Stmt s = prepare(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") + quoteIdentifier(p->name) +
                                     QStringLiteral(" = ?1"));
                    if (!s)
                        return false;
                    bindProperty(s.get(), 1, *p, def);
                    if (sqlite3_step(s.get()) != SQLITE_DONE)
                        return failSql(QStringLiteral("default of new column"));
                }
            }
        }
        // One index per indexed or link column, named <class>_<property>. IF NOT EXISTS keeps the
        // statement harmless on tables that have it, and missingIndex looks for the same names.
        for (const Property &p : schema.properties) {
            if (needsIndex(p)) {
                const QString sql = QStringLiteral("CREATE INDEX IF NOT EXISTS ") +
                                    quoteIdentifier(schema.className + u'_' + p.name) + QStringLiteral(" ON ") + table +
                                    u'(' + quoteIdentifier(p.name) + u')';
                if (!execOnce(sql.toUtf8().constData()))
                    return false;
            }
        }
        // New columns change the column list, so the cached text is dropped and rebuilt on next
        // use.
        selectLists.remove(schema.className);
        return true;
    }

    // The primary key has SQLite's own index, so it never gets one of these.
    static bool needsIndex(const Property &p) { return p.stored && (p.indexed || p.isLink()) && !p.primaryKey; }

    // Whether an index that applySchema makes is not in the file yet.
    bool missingIndex(const ClassSchema &schema, bool *missingAny)
    {
        *missingAny = false;
        // Stops at the first missing index with *missingAny set. false means the list could not be
        // read.
        Stmt s = prepare(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?1"));
        if (!s)
            return false;
        for (const Property &p : schema.properties) {
            if (!needsIndex(p))
                continue;
            sqlite3_reset(s.get());
            bindText(s.get(), 1, schema.className + u'_' + p.name);
            const int rc = sqlite3_step(s.get());
            if (rc == SQLITE_DONE) {
                *missingAny = true;
                return true;
            }
            if (rc != SQLITE_ROW)
                return failSql(QStringLiteral("index list"));
        }
        return true;
    }

    // True when the file has everything ensureClass would make for schema and the classes it
    // links to (reads only); those are then ensured on this connection.
    bool classComplete(const ClassSchema &schema, int depth = 0)
    {
        // Cycles of links are cut by depth: a class more than four hops away counts as complete.
        if (depth > 4 || ensured.contains(schema.className))
            return true;
        for (const Property &p : schema.properties)
            if (p.stored && p.isLink() && !classComplete(*p.linkTarget(), depth + 1))
                return false;
        bool exists = false, indexMissing = false;
        std::vector<const Property *> missing;
        // Any read failure counts as incomplete, so open takes its writing path. open clears the
        // error this leaves behind.
        if (!checkNames(schema) || !missingParts(schema, &exists, &missing) || !exists || !missing.empty() ||
            !missingIndex(schema, &indexMissing) || indexMissing)
            return false;
        ensured.insert(schema.className); // as ensureClass leaves it
        return true;
    }

    // Makes the class's table, missing columns and indexes, and those of the classes it links to,
    // then marks the class ensured on this connection.
    bool ensureClass(const ClassSchema &schema, int depth = 0)
    {
        if (ensured.contains(schema.className))
            return true;
        if (depth > 4)
            return true;
        if (!checkNames(schema))
            return false;
        // Marked before the recursion, so a link back to this class returns at once; every failure
        // path below removes the mark again.
        ensured.insert(schema.className); // links may point back
        for (const Property &p : schema.properties)
            if (p.stored && p.isLink() && !ensureClass(*p.linkTarget(), depth + 1)) {
                ensured.remove(schema.className);
                return false;
            }
        bool exists = false;
        std::vector<const Property *> missing;
        if (!missingParts(schema, &exists, &missing)) {
            ensured.remove(schema.className);
            return false;
        }
        bool indexMissing = false;
        if (!missingIndex(schema, &indexMissing)) {
            ensured.remove(schema.className);
            return false;
        }
        if (exists && missing.empty() && !indexMissing)
            return true;
        bool ok;
        // Inside a write transaction the changes join it. Outside one, the file check is awaited
        // and a transaction of its own is opened. The missing parts are read again under its lock,
        // since another connection may have added them meanwhile.
        if (inWrite) {
            ok = applySchema(schema, exists, missing);
        } else {
            ok = awaitSoundFile() && execOnce("BEGIN IMMEDIATE");
            if (ok) {
                missing.clear();
                ok = missingParts(schema, &exists, &missing) && applySchema(schema, exists, missing);
                // On failure the ROLLBACK runs and ok stays false.
                ok = ok ? execOnce("COMMIT") : (execOnce("ROLLBACK"), false);
            }
        }
        if (!ok)
            ensured.remove(schema.className);
        return ok;
    }

    // --- changes

    // freshInsert: the row did not exist before this statement inserted it.
    void record(const QString &className, const QVariant &key, ChangeState op, bool freshInsert = false)
    {
        // A class is added to pendingOrder when it first changes, which fixes the order in which
        // observers and watchers hear about classes.
        auto cit = pending.find(className);
        if (cit == pending.end()) {
            cit = pending.insert(className, ClassChanges());
            pendingOrder.append(className);
        }
        ClassChanges &c = *cit;
        // Raw SQL marks deletions as well, since execute() may have removed any row.
        if (op == Deleted || rawWrites)
            c.deletions = true;
        // The fast path: with no deletion in this transaction, a fresh insert cannot repeat a
        // listed key, so it is appended without hashing, which keeps bulk inserts cheap.
        if (freshInsert && !c.deletions && !c.indexed) {
            c.order.push_back(key);
            c.states.push_back(op);
            return;
        }
        // The first change that needs a lookup builds the index over every key appended so far.
        if (!c.indexed) {
            c.index.reserve(qsizetype(c.order.size()) + 1);
            for (size_t i = 0; i < c.order.size(); ++i)
                c.index.insert(c.order[i].toString(), int(i));
            c.indexed = true;
        }
        const QString k = key.toString();
        auto it = c.index.find(k);
        if (it == c.index.end()) {
            c.index.insert(k, int(c.order.size()));
            c.order.push_back(key);
            c.states.push_back(op);
            return;
        }
        int &s = c.states[size_t(*it)];
        // Net effects: insert then modify stays Inserted; insert then delete becomes Gone; delete
        // then insert becomes Modified; modify then delete becomes Deleted; Gone then insert
        // becomes Inserted.
        switch (op) {
        case Inserted:
            s = (s == Deleted || s == Modified) ? Modified : Inserted;
            break;
        case Modified:
            s = (s == Inserted) ? Inserted : Modified;
            break;
        case Deleted:
            s = (s == Inserted || s == Gone) ? Gone : Deleted;
            break;
        default:
            break;
        }
    }

    // Ends the transaction's bookkeeping after a commit or a rollback; beginWrite also calls it,
    // so each transaction starts with empty notes.
    void resetTransaction()
    {
        // The shared link cache is dropped at every transaction boundary; the next read outside a
        // write rebuilds it against the current data version.
        dropSharedLinks();
        inWrite = false;
        writeFailed = false;
        rawWrites = false;
        inSavepoint = false;
        savedPending.clear();
        savedPendingOrder.clear();
        pending.clear();
        pendingOrder.clear();
        knownKeys.clear();
    }

    // --- links

    struct LinkCache {
        // Per-read caches of linked objects, one map per property index, from key text to the
        // loaded object, or null when the row is missing.
        std::vector<std::unordered_map<QString, std::shared_ptr<void>>> byProperty;
        bool sharedChecked = false; // the connection's cache was checked against the file
    };

    // Linked objects (of classes with a primary key) read outside write transactions, kept
    // across queries while the file's data version stays the same: a commit by any connection
    // changes it and empties the cache.
    std::unordered_map<const ClassSchema *, std::unordered_map<QString, std::shared_ptr<void>>> sharedLinks;
    // The data version the shared cache belongs to; sharedLinksValid is false until it has been
    // read.
    unsigned int sharedLinksVersion = 0;
    bool sharedLinksValid = false;
    // When a class's shared cache reaches this many entries it is emptied before the next one goes
    // in.
    static constexpr size_t kSharedLinksPerClass = 4096;

    // Called while a statement reads (its read transaction holds the current version).
    void checkSharedLinks()
    {
        // The data version changes whenever any connection commits to the file. A version that
        // cannot be read turns the shared cache off until the next check.
        unsigned int version = 0;
        if (sqlite3_file_control(db, "main", SQLITE_FCNTL_DATA_VERSION, &version) != SQLITE_OK) {
            dropSharedLinks();
            return;
        }
        if (!sharedLinksValid || version != sharedLinksVersion) {
            sharedLinks.clear();
            sharedLinksVersion = version;
            sharedLinksValid = true;
        }
    }
    void dropSharedLinks()
    {
        sharedLinks.clear();
        sharedLinksValid = false;
    }

    // Reads one row by primary key, or by rowid for a class without one, into out. It returns
    // false with no error when the row is absent, and with an error when the read fails.
    bool loadOne(const ClassSchema &schema, const QVariant &key, bool byRowid, void *out, int depth)
    {
        if (!ensureClass(schema))
            return false;
        const QString where = byRowid ? QStringLiteral("t.rowid") : QStringLiteral("t.") + quoteIdentifier(schema.primaryKey()->name);
        Stmt s = prepare(QStringLiteral("SELECT ") + selectList(schema) + QStringLiteral(" FROM ") +
                         quoteIdentifier(schema.className) + QStringLiteral(" AS t WHERE ") + where + QStringLiteral(" = ?1"));
        if (!s)
            return false;
        if (byRowid)
            sqlite3_bind_int64(s.get(), 1, key.toLongLong());
        else
            bindProperty(s.get(), 1, *schema.primaryKey(), key);
        const int rc = sqlite3_step(s.get());
        if (rc != SQLITE_ROW) {
            if (rc != SQLITE_DONE)
                failSql(QStringLiteral("read"));
            return false;
        }
        LinkCache cache;
        readObject(schema, s.get(), out, cache, depth);
        return true;
    }

    // markLoaded runs before the values are set.
    void readObject(const ClassSchema &schema, sqlite3_stmt *s, void *out, LinkCache &cache, int depth)
    {
        if (schema.markLoaded)
            schema.markLoaded(out);
        // Column 0 is the rowid, so the properties start at column 1, in selectList's order.
        int col = 1;
        for (size_t i = 0; i < schema.properties.size(); ++i) {
            const Property &p = schema.properties[i];
            if (!p.stored)
                continue;
            if (!p.isLink()) {
                p.set(out, readColumn(s, col++, p));
                continue;
            }
            const int c = col++;
            // A NULL column means no link. Links more than three levels down are left empty as
            // well, which also ends cycles.
            if (sqlite3_column_type(s, c) == SQLITE_NULL || depth >= 3) {
                p.clearLink(out);
                continue;
            }
            const ClassSchema &target = *p.linkTarget();
            const bool byRowid = !target.hasPrimaryKey();
            const QVariant key = byRowid ? QVariant(qint64(sqlite3_column_int64(s, c)))
                                         : readColumn(s, c, *target.primaryKey());
            if (cache.byProperty.size() < schema.properties.size())
                cache.byProperty.resize(schema.properties.size());
            const QString k = key.toString();
            // Only top-level links to keyed classes outside a write use the connection-wide cache.
            // The others use this read's cache per property, so within one fetch each linked row
            // is read once per key.
            const bool shared = !byRowid && depth == 0 && !inWrite;
            // The data version is checked once per read, on its first shared link.
            if (shared && !cache.sharedChecked) {
                checkSharedLinks();
                cache.sharedChecked = true;
            }
            auto &slot = shared && sharedLinksValid ? sharedLinks[&target] : cache.byProperty[i];
            auto it = slot.find(k);
            if (it == slot.end()) {
                std::shared_ptr<void> obj = target.create();
                // A missing linked row is cached as null, so it is not read again and the link is
                // cleared.
                if (!loadOne(target, key, byRowid, obj.get(), depth + 1))
                    obj.reset();
                // Only the shared cache is bounded; a per-read cache lives as long as the fetch.
                if (&slot != &cache.byProperty[i] && slot.size() >= kSharedLinksPerClass)
                    slot.clear();
                it = slot.emplace(k, std::move(obj)).first;
            }
            if (it->second)
                target.assign(p.emplaceLink(out), it->second.get());
            else
                p.clearLink(out);
        }
    }

    // --- writes

    // Whether the key is stored; false and *failed (when given) on a read error.
    bool keyExists(const ClassSchema &schema, const QVariant &key, bool *failed = nullptr)
    {
        // Keyed classes only, since the statement filters on the primary-key column.
        Stmt s = prepare(QStringLiteral("SELECT 1 FROM ") + quoteIdentifier(schema.className) + QStringLiteral(" WHERE ") +
                         quoteIdentifier(schema.primaryKey()->name) + QStringLiteral(" = ?1"));
        if (!s)
            return false;
        bindProperty(s.get(), 1, *schema.primaryKey(), key);
        const int rc = sqlite3_step(s.get());
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
            failSql(QStringLiteral("read"));
            if (failed)
                *failed = true;
        }
        return rc == SQLITE_ROW;
    }

    // The value to store in a link column; inserts unsaved linked objects.
    bool linkValue(const ClassSchema &schema, const Property &p, const void *object, const QVariant &ownerKey,
                   bool update, QVariant *out)
    {
        *out = QVariant();
        // *out gets the link column's value: null for no link, or for a keyed target whose key is
        // null; that key, once a row for it is sure to exist; or, for a target without a key, the
        // rowid of its row, written in place or new.
        const void *linked = p.getLink(object);
        if (!linked)
            return true;
        const ClassSchema &target = *p.linkTarget();
        if (target.hasPrimaryKey()) {
            const QVariant key = target.primaryKeyValue(linked);
            if (key.isNull() || (key.typeId() == QMetaType::QString && key.toString().isNull()))
                return true;
            // knownKeys saves the lookup when many owners in one transaction link to the same key.
            auto &known = knownKeys[target.className];
            const QString k = key.toString();
            if (!known.contains(k)) {
                if (!ensureClass(target))
                    return false;
                bool failed = false;
                // An existing linked row is left as it is; only a missing one is inserted, with a
                // plain insert.
                if (!keyExists(target, key, &failed) && (failed || !writeObject(target, linked, false, nullptr)))
                    return false;
                known.insert(k);
            }
            *out = key;
            return true;
        }
        // A class without a primary key: the owner keeps its one linked row, updated in place.
        qint64 existing = 0;
        // On update, the owner's current link rowid is read so the linked row is rewritten in
        // place. Without it, each save of the owner would add a new linked row.
        if (update && schema.hasPrimaryKey()) {
            Stmt s = prepare(QStringLiteral("SELECT ") + quoteIdentifier(p.name) + QStringLiteral(" FROM ") +
                             quoteIdentifier(schema.className) + QStringLiteral(" WHERE ") +
                             quoteIdentifier(schema.primaryKey()->name) + QStringLiteral(" = ?1"));
            if (!s)
                return false;
            bindProperty(s.get(), 1, *schema.primaryKey(), ownerKey);
            if (sqlite3_step(s.get()) == SQLITE_ROW && sqlite3_column_type(s.get(), 0) != SQLITE_NULL)
                existing = sqlite3_column_int64(s.get(), 0);
        }
        qint64 rowid = 0;
        // existing is 0 for a new owner or no earlier link, and then writeObject inserts a new
        // row.
        if (!writeObject(target, linked, false, &rowid, existing))
            return false;
        *out = rowid;
        return true;
    }

    // A column with an index of its own (kept in step with applySchema).
    static bool hasIndex(const Property &p) { return p.stored && !p.primaryKey && (p.indexed || p.isLink()); }

    // The text of a Text property as stored: null only when nullable.
    static const QString &storedText(const Property &p, const QString &t, QString &scratch)
    {
        // Returns the text itself, or a default kept in scratch; the reference stays valid until
        // scratch changes.
        if (!t.isNull() || p.nullable)
            return t;
        scratch = p.defaultValue.toString().isNull() ? QStringLiteral("") : p.defaultValue.toString();
        return scratch;
    }

    // Binds the stored properties of object to s as ?1, ?2 ... in property order (links from
    // links); with keyAndIndexed, only the primary key and the indexed columns. Texts are
    // bound in place from rowText, which stays untouched until the next row is bound.
    void bindRow(sqlite3_stmt *s, const ClassSchema &schema, const void *object, const QVariant *links, bool keyAndIndexed)
    {
        // Room is sized first because texts are bound by pointer into rowText, which must not move
        // while binding. Each UTF-16 unit takes at most 3 UTF-8 bytes: texts of 10 and 4 units
        // need at most 42 bytes.
        auto wanted = [&](const Property &p) { return p.stored && (!keyAndIndexed || p.primaryKey || hasIndex(p)); };
        QString scratch;
        qsizetype room = 0;
        for (const Property &p : schema.properties)
            if (wanted(p) && p.kind == PropertyKind::Text && p.address)
                room += 3 * storedText(p, *static_cast<const QString *>(p.address(object)), scratch).size();
        if (rowText.size() < room)
            rowText.resize(room);
        char *next = rowText.data();
        // n counts every stored property, so parameter numbers match writeSql's ?n even when
        // keyAndIndexed skips columns.
        int n = 0;
        for (size_t i = 0; i < schema.properties.size(); ++i) {
            const Property &p = schema.properties[i];
            if (!p.stored)
                continue;
            ++n;
            if (!wanted(p))
                continue;
            if (p.isLink()) {
                bindProperty(s, n, p, links[i]);
            } else if (!p.address) {
                bindProperty(s, n, p, p.get(object));
            } else if (p.kind == PropertyKind::Text) {
                const QString &t = storedText(p, *static_cast<const QString *>(p.address(object)), scratch);
                if (t.isNull()) {
                    sqlite3_bind_null(s, n);
                    continue;
                }
                // Each text is encoded right after the previous one in rowText, and the pointer
                // moves past it.
                char *end = utf8.appendToBuffer(next, t);
                sqlite3_bind_text(s, n, next, int(end - next), SQLITE_STATIC);
                next = end;
            } else if (p.kind == PropertyKind::Date) {
                const auto &d = *static_cast<const QDateTime *>(p.address(object));
                if (d.isValid())
                    sqlite3_bind_int64(s, n, d.toMSecsSinceEpoch());
                else
                    sqlite3_bind_null(s, n);
            } else if (p.kind == PropertyKind::Bytes) {
                const auto &b = *static_cast<const QByteArray *>(p.address(object));
                if (b.isNull())
                    sqlite3_bind_null(s, n);
                else // the object outlives the statement's run
                    sqlite3_bind_blob(s, n, b.constData(), int(b.size()), SQLITE_STATIC);
            } else {
                bindProperty(s, n, p, p.get(object));
            }
        }
    }

    // The SQL of a write statement of a class: insert, upsert, rewrite by rowid, or the rewrite
    // of an existing row's indexed columns when one of them changed (empty when it has none).
    static QString writeSql(const ClassSchema &schema, int kind)
    {
        // Kinds: 0 insert; 1 insert with ON CONFLICT update on the primary key; 2 update of every
        // non-key column by rowid; 3 update of the indexed columns by key when one differs.
        const QString table = quoteIdentifier(schema.className);
        QString cols, params, sets, indexedSets, indexedDiffer, keyCondition;
        int n = 0;
        for (const Property &p : schema.properties) {
            if (!p.stored)
                continue;
            ++n;
            const QString c = quoteIdentifier(p.name);
            const QString param = u'?' + QString::number(n);
            cols += (cols.isEmpty() ? QString() : QStringLiteral(", ")) + c;
            params += (params.isEmpty() ? QString() : QStringLiteral(", ")) + param;
            if (p.primaryKey) {
                keyCondition = c + QStringLiteral(" = ") + param;
                continue;
            }
            // The upsert leaves indexed columns alone: assigning even an unchanged value
            // rewrites the column's index entry.
            if (kind != 1 || !hasIndex(p))
                sets += (sets.isEmpty() ? QString() : QStringLiteral(", ")) + c + QStringLiteral(" = ") + param;
            // Index and link columns go into the kind 3 statement, both the SET list and the test
            // for a difference.
            if (hasIndex(p)) {
                indexedSets += (indexedSets.isEmpty() ? QString() : QStringLiteral(", ")) + c + QStringLiteral(" = ") + param;
                // IS NOT compares NULLs as values, so a NULL replaced by NULL counts as unchanged
                // and a NULL replaced by a value as changed.
                indexedDiffer += (indexedDiffer.isEmpty() ? QString() : QStringLiteral(" OR ")) + c +
                                 QStringLiteral(" IS NOT ") + param;
            }
        }
        switch (kind) {
        case 0:
            return QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + cols + QStringLiteral(") VALUES (") +
                   params + u')';
        case 1: {
            QString sql = writeSql(schema, 0);
            if (schema.hasPrimaryKey()) {
                // A class without a primary key gets a plain insert for kind 1. When only key and
                // indexed columns exist, the conflict does NOTHING and writeObject's kind 3 write
                // handles the indexed columns.
                sql += QStringLiteral(" ON CONFLICT(") + quoteIdentifier(schema.primaryKey()->name) + QStringLiteral(") DO ");
                sql += sets.isEmpty() ? QStringLiteral("NOTHING") : QStringLiteral("UPDATE SET ") + sets;
            }
            return sql;
        }
        case 2:
            // The rowid is the parameter after the last stored property, as n + 1.
            return QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") + sets + QStringLiteral(" WHERE rowid = ?") +
                   QString::number(n + 1);
        default:
            // Empty when the class has no key or no indexed columns; writeObject then skips the
            // second write.
            if (indexedSets.isEmpty() || keyCondition.isEmpty())
                return QString();
            return QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") + indexedSets + QStringLiteral(" WHERE ") +
                   keyCondition + QStringLiteral(" AND (") + indexedDiffer + u')';
        }
    }

    // The SQL of each kind is built once per schema and connection.
    WriteSlot &writeSlot(const ClassSchema &schema, int kind)
    {
        WriteSlot &slot = writeSlots[&schema][size_t(kind)];
        if (!slot.planned) {
            slot.sql = writeSql(schema, kind);
            slot.planned = true;
        }
        return slot;
    }

    // The cached statement of a write kind of a class (see writeSql).
    Stmt writeStatement(const ClassSchema &schema, int kind)
    {
        // The cache entry is looked up once and remembered in the slot, so later writes skip the
        // hash of the SQL text.
        WriteSlot &slot = writeSlot(schema, kind);
        if (!slot.entry)
            slot.entry = &stmts[slot.sql];
        return prepare(*slot.entry, slot.sql);
    }

    // Tried once per schema while it stays ensured. The set is cleared whenever ensured is, on
    // rollback and on a savepoint rollback.
    bool ensureClassOnce(const ClassSchema &schema)
    {
        if (ensuredSchemas.count(&schema))
            return true;
        if (!ensureClass(schema))
            return false;
        ensuredSchemas.insert(&schema);
        return true;
    }

    // Inserts (or upserts by primary key); with updateRowid, rewrites that row of a class
    // without a primary key (falling back to an insert when it is gone).
    bool writeObject(const ClassSchema &schema, const void *object, bool update, qint64 *rowidOut, qint64 updateRowid = 0)
    {
        // Needs an open write transaction. Linked rows are written first, then the row itself; the
        // change is noted as Inserted or Modified. rowidOut gets the row's rowid.
        if (!inWrite)
            return fail(DbError::NotInTransaction, QStringLiteral("write outside a write transaction"));
        if (!ensureClassOnce(schema))
            return false;
        QVariant key;
        if (schema.hasPrimaryKey()) {
            key = schema.primaryKeyValue(object);
            if (key.isNull() || (key.typeId() == QMetaType::QString && key.toString().isNull()))
                return fail(DbError::Constraint, QStringLiteral("%1 without a primary key value").arg(schema.className));
        }
        // Link values first: they may write other rows.
        QVarLengthArray<QVariant, 24> links(qsizetype(schema.properties.size()));
        // links is indexed like schema.properties, and its entries for non-link properties stay
        // null.
        for (size_t i = 0; i < schema.properties.size(); ++i) {
            const Property &p = schema.properties[i];
            if (p.stored && p.isLink() && !linkValue(schema, p, object, key, update, &links[qsizetype(i)]))
                return false;
        }
        // A rowid rewrite applies only to classes without a key; a keyed class is always written
        // by key.
        const bool rewrite = updateRowid > 0 && !schema.hasPrimaryKey();
        Stmt s = writeStatement(schema, rewrite ? 2 : update ? 1 : 0);
        if (!s)
            return false;
        bindRow(s.get(), schema, object, links.constData(), false);
        if (rewrite)
            sqlite3_bind_int64(s.get(), sqlite3_bind_parameter_count(s.get()), updateRowid);
        // Zeroed so that an upsert that does NOTHING, which fires no hook, reads as not inserted.
        lastOp = 0;
        if (sqlite3_step(s.get()) != SQLITE_DONE) {
            // On a plain insert, a constraint failure of a keyed class is reported as a duplicate
            // key.
            if (!update && schema.hasPrimaryKey() && (sqlite3_errcode(db) & 0xff) == SQLITE_CONSTRAINT)
                return fail(DbError::Constraint,
                            QStringLiteral("%1 with primary key %2 exists already").arg(schema.className, key.toString()));
            return failSql(QStringLiteral("write %1").arg(schema.className));
        }
        if (rewrite) {
            // No row changed means the old row is gone, so a new one is inserted and its rowid
            // returned instead.
            if (sqlite3_changes(db) == 0) // the old row is gone: insert a new one
                return writeObject(schema, object, false, rowidOut);
            if (rowidOut)
                *rowidOut = updateRowid;
            record(schema.className, updateRowid, Modified);
            return true;
        }
        const qint64 rowid = sqlite3_last_insert_rowid(db);
        if (rowidOut)
            *rowidOut = rowid;
        if (!schema.hasPrimaryKey()) {
            record(schema.className, rowid, Inserted, true);
            return true;
        }
        // The hook reports an INSERT only when the upsert made a new row; an update reports
        // UPDATE, and DO NOTHING reports nothing.
        const bool inserted = lastOp == SQLITE_INSERT;
        if (!inserted && update) {
            // The row existed: its indexed columns are written only when one of them changed.
            if (!writeSlot(schema, 3).sql.isEmpty()) {
                Stmt ix = writeStatement(schema, 3);
                if (!ix)
                    return false;
                bindRow(ix.get(), schema, object, links.constData(), true);
                if (sqlite3_step(ix.get()) != SQLITE_DONE)
                    return failSql(QStringLiteral("write %1").arg(schema.className));
            }
        }
        // A new key joins knownKeys only for classes already linked to in this transaction.
        if (inserted) {
            auto known = knownKeys.find(schema.className);
            if (known != knownKeys.end())
                known->insert(key.toString());
        }
        // Only a real insert takes the fast path of record; an updated key may already be listed.
        record(schema.className, key, inserted ? Inserted : Modified, inserted);
        return true;
    }

    // Installed at open; it keeps only the operation code, which writeObject reads after each
    // step.
    static void updateHook(void *self, int op, const char *, const char *, sqlite3_int64)
    {
        static_cast<Connection *>(self)->lastOp = op;
    }

    // --- queries

    struct Rendered {
        // The parts of a query's SQL, kept apart so select, count, delete and update can each
        // build their own statement around them.
        QString from;   // FROM ... [joins]
        QString where;  // condition or empty
        QString order;  // ORDER BY ...
        std::vector<BoundValue> values;

        // "SELECT columns FROM ... [WHERE ...] [ORDER BY ...]"
        QString select(const QString &columns, bool ordered = true) const
        {
            // Without ordered the ORDER BY is left out, as count and the delete subquery need.
            QString sql = QStringLiteral("SELECT ") + columns + from;
            if (!where.isEmpty())
                sql += QStringLiteral(" WHERE ") + where;
            if (ordered)
                sql += QStringLiteral(" ORDER BY ") + order;
            return sql;
        }
    };

    // A failed compile is recorded and not cached, so it is tried again next time.
    std::shared_ptr<const Predicate> compiled(const ClassSchema &schema, const QString &text)
    {
        const QString key = schema.className + u'\n' + text;
        auto it = predicates.find(key);
        if (it != predicates.end())
            return *it;
        DbError e;
        auto p = Predicate::compile(schema, text, &e);
        if (!p) {
            fail(e.code, e.message);
            return nullptr;
        }
        predicates.insert(key, p);
        return p;
    }

    // Filters are joined by AND in order. The link joins of predicates and sorts are collected
    // once each, and t.rowid ends every ORDER BY, so equal sort keys come back in table order.
    bool render(const QuerySpec &q, Rendered &r, QStringList joins = {})
    {
        const ClassSchema &schema = *q.schema();
        if (!ensureClass(schema))
            return false;
        QString where;
        for (const auto &f : q.filters()) {
            auto p = compiled(schema, f.predicate);
            if (!p)
                return false;
            for (const QString &j : p->joins())
                if (!joins.contains(j))
                    joins.append(j);
            if (!where.isEmpty())
                where += QStringLiteral(" AND ");
            DbError e;
            if (!p->render(f.arguments, where, r.values, &e))
                return fail(e.code, e.message + QStringLiteral(" in \"%1\"").arg(f.predicate));
        }
        QString order;
        for (const auto &sd : q.sorts()) {
            QString join;
            DbError e;
            const QString col = Predicate::columnFor(schema, sd.keyPath, &join, &e);
            if (col.isEmpty())
                return fail(DbError::BadPredicate, QStringLiteral("sort: ") + e.message);
            if (!join.isEmpty() && !joins.contains(join))
                joins.append(join);
            order += col + (sd.ascending ? QStringLiteral(" ASC, ") : QStringLiteral(" DESC, "));
        }
        order += QStringLiteral("t.rowid");
        r.from = QStringLiteral(" FROM ") + quoteIdentifier(schema.className) + QStringLiteral(" AS t");
        for (const QString &j : joins) {
            // Each join is a link property name. Its target is LEFT JOINed under the alias
            // "j_<name>", so owners without a link still match; a target without a key is joined
            // on its rowid.
            const Property *link = schema.property(j);
            const ClassSchema &target = *link->linkTarget();
            if (!ensureClass(target))
                return false;
            const QString alias = QStringLiteral("\"j_%1\"").arg(j);
            r.from += QStringLiteral(" LEFT JOIN ") + quoteIdentifier(target.className) + QStringLiteral(" AS ") + alias +
                      QStringLiteral(" ON ") + alias + u'.' +
                      (target.hasPrimaryKey() ? quoteIdentifier(target.primaryKey()->name) : QStringLiteral("rowid")) +
                      QStringLiteral(" = t.") + quoteIdentifier(j);
        }
        r.where = where;
        r.order = order;
        return true;
    }

    // Values are bound as ?1, ?2 ... in the order the predicates rendered them.
    static void bindAll(sqlite3_stmt *s, const std::vector<BoundValue> &values)
    {
        for (size_t i = 0; i < values.size(); ++i)
            bindBound(s, int(i) + 1, values[i]);
    }
};

// Waits for any earlier check of path, marks the entry pending with a fresh state, and starts the
// thread; the entry keeps the state so stopAll can reach the connection.
void FileChecks::start(const QString &path, std::function<void(const DbError &)> onChecked)
{
    joinOne(path);
    std::lock_guard lock(mutex_);
    Entry &e = byPath_[path];
    e.pending = true;
    e.result = DbError();
    e.state = std::make_shared<State>();
    e.state->owner = this;
    // The thread takes path and onChecked by value and the state by shared pointer, and finds its
    // entry again by path under the lock.
    e.thread = std::thread([this, path, state = e.state, onChecked = std::move(onChecked)] {
        DbError found = run(path, *state);
        // Whatever a stopped check saw says nothing about the file.
        if (state->stopped)
            found = DbError{DbError::Sql, QStringLiteral("the check of %1 was stopped").arg(path)};
        {
            std::lock_guard lock(mutex_);
            Entry &done = byPath_[path];
            done.pending = false;
            done.result = found;
        }
        done_.notify_all();
        // onChecked runs after the finding is stored and the waiters are woken, and without the
        // lock held.
        if (onChecked && !state->stopped)
            onChecked(found);
    });
}

// A separate read-only connection, so the check never writes; it has its own busy timeout of ten
// seconds.
DbError FileChecks::run(const QString &path, State &state)
{
    Connection reader;
    reader.path = path;
    const QByteArray name = path.toUtf8();
    if (sqlite3_open_v2(name.constData(), &reader.db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
        return DbError{DbError::OpenFailed,
                       QStringLiteral("cannot check %1: %2").arg(path, QString::fromUtf8(sqlite3_errmsg(reader.db)))};
    sqlite3_busy_timeout(reader.db, 10000);
    // The check reads every page once: a small page cache is as quick and keeps memory down.
    sqlite3_exec(reader.db, "PRAGMA cache_size=-64", nullptr, nullptr, nullptr);
    {
        // db is set under the lock after stopped is tested, so stopAll either finds the check
        // stopped here or reaches its connection with an interrupt.
        std::lock_guard lock(mutex_);
        if (state.stopped)
            return DbError();
        state.db = reader.db;
        // Every 1000 steps (the check of the pages is one step), every step while held.
        sqlite3_progress_handler(reader.db, holding_ ? 1 : 1000, &FileChecks::progress, &state);
    }
    const DbError found = reader.checkFile();
    std::lock_guard lock(mutex_);
    state.db = nullptr; // closed below: no interrupt may reach it any more
    return found;
}

// Waits on its first call only, and only while holding_ is on.
int FileChecks::progress(void *p)
{
    auto &state = *static_cast<State *>(p);
    if (!state.held) {
        state.held = true;
        FileChecks &owner = *state.owner;
        std::unique_lock lock(owner.mutex_);
        owner.held_.wait(lock, [&] { return !owner.holding_ || state.stopped; });
    }
    // A non-zero return makes SQLite stop the statement as interrupted, so a stopped check ends at
    // its next progress call.
    return state.stopped ? 1 : 0;
}

} // namespace detail

using detail::Connection;

namespace {

struct ThreadDatabases {
    std::vector<std::unique_ptr<Database>> list;
};

// Each thread's connections, closed as the thread finishes: a QThread's before wait() on it
// returns (a thread_local would close them after, while the waiter goes on into the quit and the
// static destructors), the main thread's with the application object.
ThreadDatabases &threadDatabases()
{
    // Each thread's list is made on first use and handed to QThreadStorage, which deletes it,
    // closing its databases, when the thread ends.
    static auto *storage = new QThreadStorage<ThreadDatabases *>; // threads may end after main()
    ThreadDatabases *mine = storage->localData();
    if (!mine) {
        mine = new ThreadDatabases;
        storage->setLocalData(mine);
    }
    return *mine;
}

// An absolute, cleaned path. It is the key for connections, observers, file checks and refusals,
// so each must use the same form.
QString canonical(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

using ObserverList = std::vector<std::shared_ptr<CommitObserver>>;

// any lets commits skip the mutex while no observer is registered anywhere.
struct CommitObservers {
    QMutex mutex;
    QHash<QString, ObserverList> byPath;
    std::atomic<bool> any{false};
};

CommitObservers &commitObservers()
{
    // Made once and never deleted, so it lasts to the end of the process.
    static auto *observers = new CommitObservers;
    return *observers;
}

ObserverList commitObserversFor(const QString &path)
{
    CommitObservers &o = commitObservers();
    // The acquire load pairs with the release stores in add and remove.
    if (!o.any.load(std::memory_order_acquire))
        return {};
    QMutexLocker lock(&o.mutex);
    return o.byPath.value(path);
}

// Gone keys fall through to the default case and appear in no list.
ChangeSet changeSetOf(const detail::ClassChanges &changes)
{
    ChangeSet set;
    for (size_t i = 0; i < changes.order.size(); ++i) {
        const QVariant &key = changes.order[i];
        switch (changes.states[i]) {
        case detail::Inserted:
            set.insertions.append(key);
            break;
        case detail::Modified:
            set.modifications.append(key);
            break;
        case detail::Deleted:
            set.deletions.append(key);
            break;
        default:
            break;
        }
    }
    return set;
}

} // namespace

void addCommitObserver(const QString &path, std::shared_ptr<CommitObserver> observer)
{
    // A null observer is ignored.
    if (!observer)
        return;
    CommitObservers &o = commitObservers();
    QMutexLocker lock(&o.mutex);
    o.byPath[canonical(path)].push_back(std::move(observer));
    o.any.store(true, std::memory_order_release);
}

void removeCommitObserver(const QString &path, const CommitObserver *observer)
{
    CommitObservers &o = commitObservers();
    QMutexLocker lock(&o.mutex);
    const QString key = canonical(path);
    auto it = o.byPath.find(key);
    if (it != o.byPath.end()) {
        std::erase_if(*it, [observer](const auto &p) { return p.get() == observer; });
        if (it->empty())
            o.byPath.erase(it);
    }
    // any is recomputed, so commits skip the lock again once the last observer is gone.
    o.any.store(!o.byPath.isEmpty(), std::memory_order_release);
}

Database::Database(std::unique_ptr<detail::Connection> connection) : c_(std::move(connection))
{
    // The connection keeps a back pointer to its Database; Database owns it through c_.
    c_->owner = this;
}

Database::~Database() = default;

Database *Database::defaultDatabase(DbError *error)
{
    return open(Configuration::defaultConfiguration(), error);
}

namespace {
// Counts the InteractiveWait objects alive on this thread.
thread_local int interactiveWaits = 0;

bool onGuiThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// SQLite's busy handler: waits in growing steps until the lock frees or this thread's limit has
// passed (then the statement fails with SQLITE_BUSY).
int waitWhileBusy(void *connection, int count)
{
    // Each call sleeps the next step, capped by what is left of the limit. Calls 0 to 11 sleep 1,
    // 2, 5 ... 100 ms, 328 ms in all, and later ones 100 ms each. With a 50 ms limit the waits are
    // 1, 2, 5, 10, 15, then 17, and the next call gives up.
    static constexpr int steps[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
    constexpr int stepCount = int(std::size(steps));
    const auto *c = static_cast<const detail::Connection *>(connection);
    const int configured = c->config.busyTimeoutMs;
    // The shorter interactive limit applies on the GUI thread or inside an InteractiveWait, but
    // never while the connection is opening.
    const int limit = !c->opening && InteractiveWait::isActive() ? std::min(configured, kInteractiveBusyMs) : configured;
    int waited = 0;
    // waited is the time slept by the earlier calls, rebuilt from count since the handler keeps no
    // state.
    for (int i = 0; i < std::min(count, stepCount); ++i)
        waited += steps[i];
    if (count > stepCount)
        waited += (count - stepCount) * steps[stepCount - 1];
    const int step = std::min(steps[std::min(count, stepCount - 1)], limit - waited);
    if (step <= 0)
        return 0;
    sqlite3_sleep(step);
    return 1;
}
} // namespace

InteractiveWait::InteractiveWait()
{
    ++interactiveWaits;
}

InteractiveWait::~InteractiveWait()
{
    --interactiveWaits;
}

bool InteractiveWait::isActive()
{
    // The GUI thread counts as interactive even without an InteractiveWait.
    return interactiveWaits > 0 || onGuiThread();
}

Database *Database::open(const Configuration &configuration, DbError *error)
{
    // An empty path stays empty and is refused below.
    const QString path = configuration.path.isEmpty() ? QString() : canonical(configuration.path);
    ThreadDatabases &mine = threadDatabases();
    // A second open of the same file on this thread returns the existing Database with its first
    // configuration.
    for (const auto &d : mine.list)
        if (d->c_->path == path)
            return d.get();

    auto c = std::make_unique<Connection>();
    c->config = configuration;
    c->path = path;
    auto refuse = [&](DbError::Code code, const QString &message) -> Database * {
        if (error)
            *error = DbError{code, message};
        return nullptr;
    };
    // A file or folder the system does not let this process write is said as such, never as
    // damage or as a file that cannot be opened.
    auto refuseWrite = [&](const DbError &refused) -> Database * {
        noteWriteRefusal(path, refused);
        if (error)
            *error = refused;
        return nullptr;
    };
    if (path.isEmpty())
        return refuse(DbError::OpenFailed, QStringLiteral("no database path"));
    // The folder is created first, so a new file can be made in it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    mendDatabaseLogModes(path);
    if (auto refused = unwritablePartOfDatabase(path))
        return refuseWrite(notWritableError(*refused));
    const QByteArray file = path.toUtf8();
    // NOMUTEX: the connection is used from its own thread only.
    if (sqlite3_open_v2(file.constData(), &c->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr)
        != SQLITE_OK) {
        if (auto refused = c->refusedWrite(sqlite3_errcode(c->db)))
            return refuseWrite(*refused);
        return refuse(DbError::OpenFailed, QStringLiteral("cannot open %1: %2").arg(path, QString::fromUtf8(sqlite3_errmsg(c->db))));
    }
    // The handler gets the connection so it can read the configured timeout and whether the open
    // is still going on.
    sqlite3_busy_handler(c->db, &waitWhileBusy, c.get());
    // Extended result codes are off, so the codes read back are primary codes.
    sqlite3_extended_result_codes(c->db, 0);
    // Until the checks pass, closing must not copy the log into the file (a refused file, and its
    // log, stay exactly as they were for the user to keep).
    sqlite3_db_config(c->db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    // SQLite opens a file it may not write read-only, without a word.
    if (sqlite3_db_readonly(c->db, "main") == 1)
        return refuseWrite(notWritableError(unwritablePartOfDatabase(path).value_or(writeRefusalOf(path, EACCES))));

    // Read the version before anything writes to the file.
    bool ok = false;
    // The version is read while nothing is written yet, so a newer or damaged file is refused
    // untouched.
    const int version = int(c->scalar("PRAGMA user_version", &ok));
    if (!ok) {
        if (auto refused = c->refusedWrite(sqlite3_errcode(c->db)))
            return refuseWrite(*refused);
        // A file SQLite does not recognise (SQLITE_NOTADB: an overwritten header) is damage too.
        const bool damaged = Connection::codeOf(sqlite3_errcode(c->db)) == DbError::Damaged;
        return refuse(damaged ? DbError::Damaged : DbError::OpenFailed,
                      QStringLiteral("%1 is not a database: %2").arg(path, QString::fromUtf8(sqlite3_errmsg(c->db))));
    }
    // A newer file is refused before anything is written to it.
    if (version > configuration.schemaVersion)
        return refuse(DbError::SchemaTooNew, QStringLiteral("%1 has schema version %2, newer than %3")
                                                 .arg(path).arg(version).arg(configuration.schemaVersion));
    // The open writes only when it has something to write: not to a file of this version in
    // write-ahead mode with every table, column and index there. The check of such a file may
    // run after the open.
    bool complete = version == configuration.schemaVersion &&
                    c->scalarText("PRAGMA journal_mode").compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0;
    // complete needs this version, WAL mode and every configured class with all its tables,
    // columns and indexes; classComplete only reads.
    for (const ClassSchema *schema : configuration.classes)
        complete = complete && c->classComplete(*schema);
    // Reads in classComplete may have left an error, which has no bearing on the open.
    c->clearError();
    // A background check is used only for a complete file, since otherwise the open itself writes.
    const bool checkLater = configuration.quickCheck && configuration.checkInBackground && complete;
    if (configuration.quickCheck && !checkLater) {
        // A check at the open replaces any earlier background finding for the file.
        detail::FileChecks::shared().forget(path);
        const DbError damage = c->checkFile();
        if (damage)
            return refuse(damage.code, damage.message);
    }

    // Every write (the open's own below too) waits for the file's check and lifts the
    // no-checkpoint guard once it has passed.
    auto refuseWith = [&](const DbError &e, DbError::Code otherwise) -> Database * {
        if (e.code == DbError::NotWritable)
            return refuseWrite(e);
        return refuse(otherwise, e.message);
    };
    // WAL mode is set only when the open writes; a complete file is in WAL mode already.
    if (!complete && !c->execOnce("PRAGMA journal_mode=WAL"))
        return refuseWith(c->error, DbError::OpenFailed);
    if (!c->execOnce("PRAGMA synchronous=NORMAL"))
        return refuseWith(c->error, DbError::OpenFailed);
    // The update hook reports each row change, which writeObject reads through lastOp.
    sqlite3_update_hook(c->db, &Connection::updateHook, c.get());
    // Connections to one file share one hub, which orders their commits and delivers their changes
    // to watchers.
    c->hub = &detail::WatcherHub::forPath(path);

    std::unique_ptr<Database> db(new Database(std::move(c)));
    Connection &cc = *db->c_;
    // Nothing to write: the background check, if any, starts and the open returns at once, before
    // the check ends.
    if (complete) {
        if (checkLater)
            detail::FileChecks::shared().start(path, configuration.onChecked);
        cc.clearError();
        cc.opening = false;
        mine.list.push_back(std::move(db));
        return mine.list.back().get();
    }
    // beginWrite also waits for the file's check, and takes the write lock before the version is
    // read again.
    if (!db->beginWrite())
        return refuseWith(cc.error, cc.error.code);
    // Another connection may have upgraded the file meanwhile.
    const int current = int(cc.scalar("PRAGMA user_version", &ok));
    // A failed read leaves good false, so the write is cancelled and reported below.
    bool good = ok;
    if (good && current > configuration.schemaVersion) {
        db->cancelWrite();
        return refuse(DbError::SchemaTooNew, QStringLiteral("%1 has schema version %2, newer than %3")
                                                 .arg(path).arg(current).arg(configuration.schemaVersion));
    }
    // Tables are completed before the migration runs, so the migration can use every configured
    // class.
    for (const ClassSchema *schema : configuration.classes)
        good = good && cc.ensureClass(*schema);
    if (good && current != configuration.schemaVersion) {
        // A new file (version 0) gets its tables and the version but no migration.
        if (current > 0 && configuration.migration && !configuration.migration(*db, current)) {
            const QString why = cc.error ? cc.error.message : QStringLiteral("the migration step failed");
            db->cancelWrite();
            return refuse(DbError::MigrationFailed, why);
        }
        // The version is set only after the migration succeeded, inside the same transaction.
        const QByteArray pragma = "PRAGMA user_version = " + QByteArray::number(configuration.schemaVersion);
        good = cc.execOnce(pragma.constData());
    }
    if (!good) {
        const DbError e = cc.error;
        db->cancelWrite();
        return refuseWith(e, e ? e.code : DbError::OpenFailed);
    }
    // A failed commit has already been rolled back by commitWrite.
    if (!db->commitWrite())
        return refuseWith(cc.error, cc.error.code);
    cc.clearError();
    cc.opening = false;
    mine.list.push_back(std::move(db));
    return mine.list.back().get();
}

void Database::closeThreadDatabases()
{
    // Clearing the list destroys this thread's Database objects and closes their connections.
    threadDatabases().list.clear();
}

DbError Database::fileCheck(const QString &path, bool wait, bool *pending)
{
    // The path is made canonical, matching the key the check was started with.
    return detail::FileChecks::shared().result(canonical(path), wait, pending);
}

void Database::finishFileChecks()
{
    detail::FileChecks::shared().joinAll();
}

void Database::stopFileChecks()
{
    // Stops the checks first and then waits for their threads, so the join does not wait for a
    // whole check.
    detail::FileChecks::shared().stopAll();
    detail::FileChecks::shared().joinAll();
}

void Database::holdFileChecksForTesting(bool hold)
{
    detail::FileChecks::shared().hold(hold);
}

// The refusal last noted for the canonical path, which a successful commit clears.
std::optional<DbError> Database::writeRefusal(const QString &path)
{
    return lastWriteRefusal(canonical(path));
}

const Configuration &Database::configuration() const
{
    return c_->config;
}

const DbError &Database::lastError() const
{
    return c_->error;
}

// Read on each call; 0 when the read fails.
int Database::schemaVersion() const
{
    bool ok = false;
    return int(c_->scalar("PRAGMA user_version", &ok));
}

sqlite3 *Database::handle() const
{
    return c_->db;
}

bool Database::beginWrite()
{
    // Transactions do not nest: a second begin fails without touching the open one.
    if (c_->inWrite)
        return c_->fail(DbError::NestedTransaction, QStringLiteral("a write transaction is open already"));
    c_->clearError();
    if (!c_->awaitSoundFile())
        return false;
    // IMMEDIATE takes the write lock at once, so a busy file fails here, after the busy handler
    // has waited, rather than at a later statement.
    if (!c_->exec(QStringLiteral("BEGIN IMMEDIATE"))) // prepared once per connection
        return false;
    // Leftover notes are cleared, so the transaction starts with none.
    c_->resetTransaction();
    c_->inWrite = true;
    return true;
}

// Commits the open write. A transaction with a failed write is rolled back instead and reports
// that write's error, prefixed "rolled back: ".
bool Database::commitWrite(const std::vector<const NotificationToken *> &skip)
{
    Connection &c = *c_;
    if (!c.inWrite)
        return c.fail(DbError::NotInTransaction, QStringLiteral("commit without a write transaction"));
    if (c.writeFailed) {
        const DbError e = c.error;
        cancelWrite();
        c.error = e;
        c.error.message = QStringLiteral("rolled back: ") + e.message;
        return false;
    }
    // The hub's commit mutex puts this file's commits in order across connections: observers and
    // watchers hear them in commit order.
    QMutexLocker order(&c.hub->commitMutex());
    ObserverList observers = commitObserversFor(c.path);
    if (!observers.empty()) {
        std::vector<CommitObserver::ClassChanges> all;
        for (const QString &className : c.pendingOrder) {
            ChangeSet set = changeSetOf(c.pending[className]);
            if (!set.isEmpty())
                all.push_back({className, std::move(set)});
        }
        // A transaction whose notes net to nothing is not shown to observers, and didCommit is
        // skipped for it as well.
        if (all.empty())
            observers.clear();
        // Observers see the uncommitted changes inside the transaction, so they can read the
        // changed objects.
        for (const auto &observer : observers)
            observer->willCommit(*this, all, skip);
        // Reads made by the observers leave no error behind for the commit.
        c.clearError();
    }
    // A failed COMMIT tells observers false, then rolls back and keeps the commit's error.
    if (!c.exec(QStringLiteral("COMMIT"))) {
        const DbError e = c.error;
        for (const auto &observer : observers)
            observer->didCommit(false);
        // Released before cancelWrite, so the rollback does not hold up other commits.
        order.unlock();
        cancelWrite();
        c.error = e;
        return false;
    }
    for (const auto &observer : observers)
        observer->didCommit(true);
    // A successful commit shows the file is writable again, so its recorded refusal is cleared.
    clearWriteRefusal(c.path);
    std::vector<const detail::Watcher *> skipped;
    // Watchers whose tokens are in skip get no delivery for this commit.
    for (const NotificationToken *t : skip)
        if (t && t->id())
            skipped.push_back(t->id());
    // Watchers are served after COMMIT and still under the commit mutex, so deliveries keep commit
    // order.
    for (const QString &className : c.pendingOrder) {
        const ChangeSet set = changeSetOf(c.pending[className]);
        if (!set.isEmpty())
            c.hub->deliver(className, set, skipped);
    }
    order.unlock();
    c.resetTransaction();
    return true;
}

void Database::cancelWrite()
{
    if (!c_->inWrite)
        return;
    // Autocommit already on means SQLite has ended the transaction itself, so no ROLLBACK is sent.
    if (!sqlite3_get_autocommit(c_->db))
        sqlite3_exec(c_->db, "ROLLBACK", nullptr, nullptr, nullptr);
    c_->resetTransaction();
    c_->ensured.clear(); // tables made in the transaction are gone again
    c_->ensuredSchemas.clear();
    c_->selectLists.clear();
}

bool Database::inWriteTransaction() const
{
    return c_->inWrite;
}

bool Database::write(const std::function<void()> &block, const std::vector<const NotificationToken *> &skip)
{
    // If block calls cancelWrite, inWrite is false afterwards and write returns false without
    // committing.
    if (!beginWrite())
        return false;
    block();
    if (!c_->inWrite)
        return false;
    return commitWrite(skip);
}

// One savepoint level only, named nm_step. It keeps a copy of the notes so a rollback to it can
// bring them back.
bool Database::beginSavepoint()
{
    Connection &c = *c_;
    if (!c.inWrite)
        return c.fail(DbError::NotInTransaction, QStringLiteral("savepoint without a write transaction"));
    if (c.inSavepoint)
        return c.fail(DbError::NestedTransaction, QStringLiteral("a savepoint is open already"));
    // After a failed write no savepoint is taken, and lastError still holds that write's error.
    if (c.writeFailed)
        return false;
    if (!c.exec(QStringLiteral("SAVEPOINT nm_step")))
        return false;
    c.inSavepoint = true;
    c.savedPending = c.pending;
    c.savedPendingOrder = c.pendingOrder;
    c.savedRawWrites = c.rawWrites;
    return true;
}

bool Database::releaseSavepoint()
{
    Connection &c = *c_;
    if (!c.inSavepoint)
        return c.fail(DbError::NotInTransaction, QStringLiteral("no savepoint to release"));
    // In a failed write the savepoint stays open; only rollbackToSavepoint can clear the failure.
    if (c.writeFailed || !c.exec(QStringLiteral("RELEASE nm_step")))
        return false;
    c.inSavepoint = false;
    c.savedPending.clear();
    c.savedPendingOrder.clear();
    return true;
}

bool Database::rollbackToSavepoint()
{
    Connection &c = *c_;
    if (!c.inSavepoint)
        return c.fail(DbError::NotInTransaction, QStringLiteral("no savepoint to roll back to"));
    // The failure is cleared so the ROLLBACK TO and RELEASE themselves are not counted against the
    // transaction.
    const DbError cause = c.error;
    const bool failed = c.writeFailed;
    c.writeFailed = false;
    // ROLLBACK TO leaves the savepoint open, so RELEASE ends it. If either fails, the whole
    // transaction is marked failed.
    if (!c.exec(QStringLiteral("ROLLBACK TO nm_step")) || !c.exec(QStringLiteral("RELEASE nm_step"))) {
        c.writeFailed = true;
        return false;
    }
    c.inSavepoint = false;
    c.pending = std::move(c.savedPending);
    c.pendingOrder = std::move(c.savedPendingOrder);
    c.rawWrites = c.savedRawWrites;
    c.savedPending.clear();
    c.savedPendingOrder.clear();
    // Rows and tables written since may be gone again.
    c.knownKeys.clear();
    c.ensured.clear();
    c.ensuredSchemas.clear();
    c.selectLists.clear();
    // The transaction may go on and commit, but the caller can still see why the step was undone.
    if (failed)
        c.error = cause; // still readable for the caller's report
    return true;
}

// update selects the upsert; without it an existing key fails as a duplicate.
bool Database::addObject(const ClassSchema &schema, const void *object, bool update)
{
    return c_->writeObject(schema, object, update, nullptr);
}

bool Database::removeObject(const ClassSchema &schema, const void *object)
{
    Connection &c = *c_;
    if (!c.inWrite)
        return c.fail(DbError::NotInTransaction, QStringLiteral("delete outside a write transaction"));
    // Rows of classes without a key cannot be named one by one; removeMatching deletes them.
    if (!schema.hasPrimaryKey())
        return c.fail(DbError::Constraint, QStringLiteral("%1 has no primary key; delete it through a query").arg(schema.className));
    if (!c.ensureClass(schema))
        return false;
    const QVariant key = schema.primaryKeyValue(object);
    detail::Stmt s = c.prepare(QStringLiteral("DELETE FROM ") + quoteIdentifier(schema.className) + QStringLiteral(" WHERE ") +
                               quoteIdentifier(schema.primaryKey()->name) + QStringLiteral(" = ?1"));
    if (!s)
        return false;
    Connection::bindProperty(s.get(), 1, *schema.primaryKey(), key);
    if (sqlite3_step(s.get()) != SQLITE_DONE)
        return c.failSql(QStringLiteral("delete"));
    // A key that matched no row leaves no note.
    if (sqlite3_changes(c.db) > 0) {
        c.record(schema.className, key, detail::Deleted);
        c.knownKeys[schema.className].remove(key.toString());
    }
    return true;
}

int Database::removeMatching(const QuerySpec &query, int limit)
{
    Connection &c = *c_;
    if (!c.inWrite) {
        c.fail(DbError::NotInTransaction, QStringLiteral("delete outside a write transaction"));
        return -1;
    }
    Connection::Rendered r;
    if (!c.render(query, r))
        return -1;
    const ClassSchema &schema = *query.schema();
    const QString keyCol = schema.hasPrimaryKey() ? quoteIdentifier(schema.primaryKey()->name) : QStringLiteral("rowid");
    // Deletes through a rowid subquery, so the filters' joins and a LIMIT apply, and RETURNING
    // yields each removed key for the change notes. With limit 2, at most two matching rows go; a
    // negative limit means no limit.
    const QString sql = QStringLiteral("DELETE FROM ") + quoteIdentifier(schema.className) +
                        QStringLiteral(" WHERE rowid IN (") + r.select(QStringLiteral("t.rowid"), false) +
                        (limit >= 0 ? QStringLiteral(" LIMIT ") + QString::number(limit) : QString()) +
                        QStringLiteral(") RETURNING ") + keyCol;
    detail::Stmt s = c.prepare(sql);
    if (!s)
        return -1;
    Connection::bindAll(s.get(), r.values);
    // Keys are gathered first and noted only after the statement ends without error.
    std::vector<QVariant> keys;
    int rc;
    while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
        if (schema.hasPrimaryKey())
            keys.push_back(Connection::readColumn(s.get(), 0, *schema.primaryKey()));
        else
            keys.push_back(QVariant(qint64(sqlite3_column_int64(s.get(), 0))));
    }
    if (rc != SQLITE_DONE) {
        c.failSql(QStringLiteral("delete"));
        return -1;
    }
    // Removed keys leave knownKeys, so a later link to them writes the row again.
    for (const QVariant &k : keys) {
        c.record(schema.className, k, detail::Deleted);
        c.knownKeys[schema.className].remove(k.toString());
    }
    return int(keys.size());
}

// Reads the named properties of every match, passes them through change, and writes back only the
// rows whose values change. It returns the number of matches, or -1 on error.
int Database::updateMatching(const QuerySpec &query, const QStringList &names, const PropertyChange &change)
{
    Connection &c = *c_;
    if (!c.inWrite) {
        c.fail(DbError::NotInTransaction, QStringLiteral("update outside a write transaction"));
        return -1;
    }
    const ClassSchema &schema = *query.schema();
    std::vector<const Property *> props;
    QString columns, sets;
    for (const QString &name : names) {
        const Property *p = schema.property(name);
        // Only stored, non-key, non-link properties can be updated.
        if (!p || !p->stored || p->primaryKey || p->isLink()) {
            c.fail(DbError::Sql, QStringLiteral("cannot update '%1' of %2").arg(name, schema.className));
            return -1;
        }
        props.push_back(p);
        columns += QStringLiteral(", t.") + quoteIdentifier(p->name);
        sets += (sets.isEmpty() ? QString() : QStringLiteral(", ")) + quoteIdentifier(p->name) + QStringLiteral(" = ?") +
                QString::number(props.size());
    }
    if (props.empty()) {
        c.fail(DbError::Sql, QStringLiteral("no properties to update of %1").arg(schema.className));
        return -1;
    }
    Connection::Rendered r;
    if (!c.render(query, r))
        return -1;
    const Property *keyProperty = schema.primaryKey();
    const QString keyColumn = keyProperty ? QStringLiteral("t.") + quoteIdentifier(keyProperty->name) : QStringLiteral("t.rowid");

    // Read first, then write: no statement reads the table while it changes.
    struct Match {
        // The key is the primary key, or the rowid for a class without one, as noted in the
        // changes.
        qint64 rowid;
        QVariant key;
        QVariantList values;
    };
    std::vector<Match> matches;
    {
        detail::Stmt s = c.prepare(r.select(QStringLiteral("t.rowid, ") + keyColumn + columns));
        if (!s)
            return -1;
        Connection::bindAll(s.get(), r.values);
        int rc;
        while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
            Match m;
            m.rowid = sqlite3_column_int64(s.get(), 0);
            m.key = keyProperty ? Connection::readColumn(s.get(), 1, *keyProperty) : QVariant(m.rowid);
            for (size_t i = 0; i < props.size(); ++i)
                m.values.append(Connection::readColumn(s.get(), int(i) + 2, *props[i]));
            matches.push_back(std::move(m));
        }
        if (rc != SQLITE_DONE) {
            c.failSql(QStringLiteral("query"));
            return -1;
        }
    }
    // Rows that get the same new values are written together, in table order, through
    // "rowid IN (...)" lists of a few fixed lengths (a short list repeats its last rowid).
    // Rows whose values stay as they are need no write.
    constexpr int kLongestList = 512;
    // With two properties, ?1 and ?2 hold the new values and the rowids take ?3 onwards.
    const int firstRowid = int(props.size()) + 1;
    auto writeRun = [&](const QVariantList &values, const std::vector<qint64> &rowids) {
        for (size_t at = 0; at < rowids.size(); at += kLongestList) {
            const int n = int(std::min<size_t>(kLongestList, rowids.size() - at));
            // The length is rounded up to a power of two, so at most ten statement shapes are
            // cached: 5 rowids use a list of 8, whose last three repeat the fifth rowid.
            int length = 1;
            while (length < n)
                length *= 2;
            QString list;
            for (int i = 0; i < length; ++i)
                list += (i ? QStringLiteral(", ?") : QStringLiteral("?")) + QString::number(firstRowid + i);
            detail::Stmt s = c.prepare(QStringLiteral("UPDATE ") + quoteIdentifier(schema.className) + QStringLiteral(" SET ") +
                                       sets + QStringLiteral(" WHERE rowid IN (") + list + u')');
            if (!s)
                return false;
            for (size_t i = 0; i < props.size(); ++i)
                Connection::bindProperty(s.get(), int(i) + 1, *props[i], values[qsizetype(i)]);
            for (int i = 0; i < length; ++i)
                sqlite3_bind_int64(s.get(), firstRowid + i, rowids[at + size_t(std::min(i, n - 1))]);
            if (sqlite3_step(s.get()) != SQLITE_DONE)
                return c.failSql(QStringLiteral("update %1").arg(schema.className));
        }
        return true;
    };
    QVariantList runValues;
    std::vector<qint64> run;
    for (const Match &m : matches) {
        const QVariantList values = change(m.values);
        // change must return one value per property; any other count ends the update with an
        // error.
        if (values.size() != qsizetype(props.size())) {
            c.fail(DbError::Sql, QStringLiteral("update of %1: %2 values for %3 properties")
                                     .arg(schema.className).arg(values.size()).arg(props.size()));
            return -1;
        }
        // Unchanged rows are not written, but they are still counted and noted below.
        if (values == m.values)
            continue;
        // Consecutive matches with equal new values form one run, and a different value writes the
        // run so far. Values alternating A, B, A make three runs.
        if (!run.empty() && values != runValues) {
            if (!writeRun(runValues, run))
                return -1;
            run.clear();
        }
        runValues = values;
        run.push_back(m.rowid);
    }
    if (!run.empty() && !writeRun(runValues, run))
        return -1;
    // Each match is reported as addOrUpdate of it would be, whether its values changed or not.
    for (const Match &m : matches)
        c.record(schema.className, m.key, detail::Modified);
    return int(matches.size());
}

// make returns the object for the next row, or nullptr to stop with success. Links of all rows in
// this fetch share one LinkCache.
bool Database::fetch(const QuerySpec &query, const std::function<void *()> &make, int limit)
{
    Connection &c = *c_;
    c.beginRead();
    Connection::Rendered r;
    if (!c.render(query, r))
        return false;
    const ClassSchema &schema = *query.schema();
    // A negative limit means no LIMIT.
    QString sql = r.select(c.selectList(schema));
    if (limit >= 0)
        sql += QStringLiteral(" LIMIT ") + QString::number(limit);
    detail::Stmt s = c.prepare(sql);
    if (!s)
        return false;
    Connection::bindAll(s.get(), r.values);
    Connection::LinkCache cache;
    int rc;
    while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
        void *out = make();
        if (!out)
            return true; // the caller has read enough
        c.readObject(schema, s.get(), out, cache, 0);
    }
    if (rc != SQLITE_DONE)
        return c.failSql(QStringLiteral("query"));
    return true;
}

bool Database::fetchValues(const QuerySpec &query, const QStringList &keyPaths, std::vector<QVariantList> &out)
{
    // Collects every row; the visitor never stops early.
    return fetchValues(query, keyPaths, [&out](const QVariantList &row) {
        out.push_back(row);
        return true;
    });
}

namespace {

// The columns of key paths (properties or one link hop) of a query's class, with the joins they
// need and the property each is read as (null: a link without a primary key, read as rowid).
struct KeyPathColumns {
    // columns, joins and props are parallel: props[i] decides how column i is read.
    QStringList columns;
    QStringList joins;
    std::vector<const Property *> props;

    bool add(const ClassSchema &schema, const QString &path, DbError *error)
    {
        QString join;
        const QString col = Predicate::columnFor(schema, path, &join, error);
        if (col.isEmpty())
            return false;
        if (!join.isEmpty() && !joins.contains(join))
            joins.append(join);
        const QStringList parts = path.split(u'.');
        // A two-part path goes through a link of the query's class, and its last part is a
        // property of the link's target. columnFor has already checked the path.
        const ClassSchema *owner = parts.size() == 2 ? schema.property(parts[0])->linkTarget() : &schema;
        const Property *p = owner->property(parts.last());
        // A link is read as its target's key, or as a rowid (a null entry) when the target has
        // none.
        if (p->isLink()) {
            const ClassSchema *target = p->linkTarget();
            p = target->hasPrimaryKey() ? target->primaryKey() : nullptr;
        }
        props.push_back(p);
        columns.append(col);
        return true;
    }

    // Dates come in UTC: the same instants without a local time's time-zone check per value.
    void read(sqlite3_stmt *s, QVariantList &row) const
    {
        // The columns of the select are the key paths in order, so column i is key path i.
        for (size_t i = 0; i < props.size(); ++i) {
            const int col = int(i);
            QVariant &value = row[qsizetype(i)];
            if (!props[i])
                value = QVariant(qint64(sqlite3_column_int64(s, col)));
            else if (props[i]->kind == PropertyKind::Date && sqlite3_column_type(s, col) != SQLITE_NULL)
                value = QVariant(QDateTime::fromMSecsSinceEpoch(sqlite3_column_int64(s, col), Qt::UTC));
            else
                value = Connection::readColumn(s, col, *props[i]);
        }
    }
};

// Runs the query for the columns of key paths, each result row handed to step (false stops).
bool stepKeyPaths(Connection &c, const QuerySpec &query, const QStringList &keyPaths,
                  const std::function<bool(sqlite3_stmt *, const KeyPathColumns &)> &step)
{
    // The key paths are checked before the query is rendered, and their joins are passed to render
    // so each link is joined once.
    c.beginRead();
    KeyPathColumns k;
    for (const QString &path : keyPaths) {
        DbError e;
        if (!k.add(*query.schema(), path, &e))
            return c.fail(DbError::BadPredicate, QStringLiteral("values: ") + e.message);
    }
    // No key paths means nothing to query: the step is never called and the result is success.
    if (k.columns.isEmpty())
        return true;
    Connection::Rendered r;
    if (!c.render(query, r, k.joins))
        return false;
    detail::Stmt s = c.prepare(r.select(k.columns.join(QStringLiteral(", "))));
    if (!s)
        return false;
    Connection::bindAll(s.get(), r.values);
    int rc;
    while ((rc = sqlite3_step(s.get())) == SQLITE_ROW)
        if (!step(s.get(), k))
            return true;
    if (rc != SQLITE_DONE)
        return c.failSql(QStringLiteral("query"));
    return true;
}

} // namespace

bool Database::fetchValues(const QuerySpec &query, const QStringList &keyPaths,
                           const std::function<bool(const QVariantList &)> &visit)
{
    // One row list is reused, so visit must copy any row it keeps.
    QVariantList row(keyPaths.size());
    return stepKeyPaths(*c_, query, keyPaths, [&](sqlite3_stmt *s, const KeyPathColumns &k) {
        k.read(s, row);
        return visit(row);
    });
}

bool Database::fetchRows(const QuerySpec &query, const QStringList &keyPaths,
                         const std::function<bool(const RowView &)> &visit)
{
    // The RowView is valid only during the call; its columns follow keyPaths.
    return stepKeyPaths(*c_, query, keyPaths, [&](sqlite3_stmt *s, const KeyPathColumns &) { return visit(RowView(s)); });
}

bool RowView::isNull(int column) const
{
    return sqlite3_column_type(s_, column) == SQLITE_NULL;
}

qint64 RowView::integer(int column) const
{
    return sqlite3_column_int64(s_, column);
}

QByteArrayView RowView::text(int column) const
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(s_, column));
    // A NULL column yields a null view; the view points into SQLite's row, valid until the next
    // step.
    return text ? QByteArrayView(text, sqlite3_column_bytes(s_, column)) : QByteArrayView();
}

int Database::count(const QuerySpec &query)
{
    Connection &c = *c_;
    c.beginRead();
    Connection::Rendered r;
    if (!c.render(query, r))
        return 0;
    // Counting needs no ORDER BY. On any error the count is 0 with lastError set.
    detail::Stmt s = c.prepare(r.select(QStringLiteral("COUNT(*)"), false));
    if (!s)
        return 0;
    Connection::bindAll(s.get(), r.values);
    if (sqlite3_step(s.get()) != SQLITE_ROW) {
        c.failSql(QStringLiteral("count"));
        return 0;
    }
    return int(sqlite3_column_int64(s.get(), 0));
}

bool Database::objectForPrimaryKey(const ClassSchema &schema, const QVariant &key, void *out)
{
    c_->beginRead();
    // A class without a key, or a null key, returns false without a lookup.
    if (!schema.hasPrimaryKey() || key.isNull())
        return false;
    return c_->loadOne(schema, key, false, out, 0);
}

bool Database::containsKey(const ClassSchema &schema, const QVariant &key)
{
    Connection &c = *c_;
    c.beginRead();
    if (!schema.hasPrimaryKey())
        return c.fail(DbError::Constraint, QStringLiteral("%1 has no primary key").arg(schema.className));
    // A null key is never stored, so the answer is false without a lookup.
    if (key.isNull() || !c.ensureClass(schema))
        return false;
    return c.keyExists(schema, key);
}

NotificationToken Database::observe(const ClassSchema &schema, ChangeCallback callback, QThread *deliverOn)
{
    // The table is ensured so the class exists before anything is written to it.
    c_->ensureClass(schema);
    return NotificationToken(c_->hub->add(schema.className, std::move(callback), deliverOn));
}

bool Database::ensureClass(const ClassSchema &schema)
{
    return c_->ensureClass(schema);
}

bool Database::checkPredicate(const ClassSchema &schema, const QString &predicate, const QVariantList &arguments)
{
    // Compiles and renders the predicate with its arguments into throwaway SQL, only to check
    // them; errors go to lastError.
    auto p = c_->compiled(schema, predicate);
    if (!p)
        return false;
    QString sql;
    std::vector<BoundValue> values;
    DbError e;
    if (!p->render(arguments, sql, values, &e))
        return c_->fail(e.code, e.message);
    return true;
}

bool Database::execute(const QString &sql, const QVariantList &parameters)
{
    Connection &c = *c_;
    // Raw SQL may change any row without a note. From here on every class's later inserts go
    // through the index, since a deleted key may come back.
    if (c.inWrite) {
        c.rawWrites = true;
        for (auto &changes : c.pending)
            changes.deletions = true;
    }
    detail::Stmt s = c.prepare(sql);
    if (!s)
        return false;
    // A read-only statement runs at once; a writing one outside a transaction first waits for the
    // file's check.
    if (!c.inWrite && !sqlite3_stmt_readonly(s.get()) && !c.awaitSoundFile())
        return false;
    // Parameters are put into storage form: bools and integers as integers, floats as doubles,
    // dates as milliseconds (null when invalid), anything else as given.
    for (int i = 0; i < parameters.size(); ++i) {
        const QVariant &v = parameters[i];
        BoundValue b;
        switch (v.typeId()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            b.value = v.toLongLong();
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            b.value = v.toDouble();
            break;
        case QMetaType::QDateTime:
            b.value = v.toDateTime().isValid() ? QVariant(v.toDateTime().toMSecsSinceEpoch()) : QVariant();
            break;
        default:
            b.value = v;
        }
        Connection::bindBound(s.get(), i + 1, b);
    }
    int rc;
    while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE)
        return c.failSql(QStringLiteral("execute"));
    return true;
}

// --- QuerySpec

void QuerySpec::addFilter(const QString &predicate, QVariantList arguments)
{
    filters_.push_back({predicate, std::move(arguments)});
}

bool QuerySpec::isValid() const
{
    return !error();
}

DbError QuerySpec::error() const
{
    DbError e;
    // A QuerySpec with no database or class is invalid before any filter is checked.
    if (!db_ || !schema_) {
        e.code = DbError::OpenFailed;
        e.message = QStringLiteral("no database");
        return e;
    }
    // The first failing filter or sort decides the error; the filters' failures come through the
    // database's lastError.
    for (const auto &f : filters_) {
        if (!db_->checkPredicate(*schema_, f.predicate, f.arguments))
            return db_->lastError();
    }
    for (const auto &s : sorts_) {
        if (Predicate::columnFor(*schema_, s.keyPath, nullptr, &e).isEmpty())
            return e;
    }
    return e;
}

int QuerySpec::count(DbError *error) const
{
    if (!db_) {
        if (error)
            *error = DbError{DbError::OpenFailed, QStringLiteral("no database")};
        return 0;
    }
    // lastError() is read right after the count, so it describes this call.
    const int n = db_->count(*this);
    if (error)
        *error = db_->lastError();
    return n;
}

} // namespace nm::db

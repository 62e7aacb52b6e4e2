#pragma once
// The object database: one SQLite file per configuration, WAL mode, one connection per thread
// (opened on first use, closed when the thread ends: a QThread's before wait() on it returns, the
// main thread's with the application object). A Database* belongs to the thread that got it;
// never hand it to another thread (hand values or ThreadSafeReference instead).
//
//   auto *db = nm::db::Database::defaultDatabase();
//   db->write([&] { db->addOrUpdate(record); });
//   auto day = db->query<NMSingleRecordModel>("dayStr == %@ AND deleted == false", key)
//                  .sorted("createdTime", false).all();
//   auto token = db->observe<NMSingleRecordModel>([](const nm::db::ChangeSet &c) { ... });
//   db->beginWrite(); db->addOrUpdate(fromCloud); db->commitWrite({&token});
//
// Writes happen only inside a write transaction (BEGIN IMMEDIATE); transactions do not nest.
// A failed commit rolls back and returns false; nothing is half-written.

#include "ClassSchema.h"
#include "Configuration.h"
#include "DbError.h"
#include "NotificationToken.h"
#include "Query.h"
#include "ThreadSafeReference.h"

#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct sqlite3;
class QThread;

namespace nm::db {

namespace detail {
class Connection;
}

// A write made while a window waits for it never waits long for another program's lock: on the
// GUI thread, and on a thread while an InteractiveWait lives there, a locked file fails the
// write (DbError::Sql, busy) after kInteractiveBusyMs instead of the configuration's busyTimeoutMs
// (opening a connection always waits that long).
inline constexpr int kInteractiveBusyMs = 750;
class InteractiveWait {
public:
    InteractiveWait();
    ~InteractiveWait();
    InteractiveWait(const InteractiveWait &) = delete;
    InteractiveWait &operator=(const InteractiveWait &) = delete;
    // Whether this thread's writes wait at most kInteractiveBusyMs.
    static bool isActive();
};

class Database {
public:
    // The calling thread's connection to the default configuration's file; nullptr when it
    // cannot be opened (error filled in when given).
    static Database *defaultDatabase(DbError *error = nullptr);
    // The calling thread's connection to configuration.path (one per thread and path).
    static Database *open(const Configuration &configuration, DbError *error = nullptr);
    // Closes the calling thread's connections (tests; threads close theirs when they end).
    // Any Database* of this thread is invalid afterwards.
    static void closeThreadDatabases();
    // The finding of the integrity check that runs after the open of path's file
    // (Configuration::checkInBackground): DbError::None when sound or when none ran. With wait,
    // once it has ended; otherwise pending (when given) says whether it still runs.
    static DbError fileCheck(const QString &path, bool wait, bool *pending = nullptr);
    // Waits for every check that runs after an open (before the process ends).
    static void finishFileChecks();
    // Ends every check that runs after an open at once (sqlite3_interrupt): a quit does not wait
    // for a check of a large book. A stopped check finds nothing: writes to its file fail until
    // it is opened again, and nothing of it is reported to Configuration::onChecked.
    static void stopFileChecks();
    // Tests: while held, a check that starts waits inside its running statement until released
    // or stopped.
    static void holdFileChecksForTesting(bool hold);
    // The part of path's file the system last refused to write (an open or a write of this
    // process found it; DbError::NotWritable), until a write to the file succeeds again.
    static std::optional<DbError> writeRefusal(const QString &path);

    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    const Configuration &configuration() const;
    const DbError &lastError() const;
    int schemaVersion() const; // PRAGMA user_version of the file

    // --- write transactions
    bool beginWrite(); // false (NestedTransaction) when one is open already
    // Commits; watchers whose tokens are listed do not hear of this commit.
    bool commitWrite(const std::vector<const NotificationToken *> &skip = {});
    void cancelWrite();
    bool inWriteTransaction() const;
    // begin, block, commit. False when begin or commit failed or the block cancelled.
    bool write(const std::function<void()> &block, const std::vector<const NotificationToken *> &skip = {});
    // One savepoint at a time inside the open write transaction. Rolling back to it undoes the
    // writes made since (and their change notes) and clears a failure they caused, so the
    // transaction can go on and commit what came before.
    bool beginSavepoint();
    bool releaseSavepoint(); // false (and no release) when a write since the savepoint failed
    bool rollbackToSavepoint();

    // --- typed operations (T has static schema())
    // Inserts; fails (Constraint) when the primary key exists already.
    template <class T> bool add(const T &object) { return addObject(T::schema(), &object, false); }
    // Inserts, or updates the stored object with the same primary key in place (keeps its
    // rowid, so its place in insertion order).
    template <class T> bool addOrUpdate(const T &object) { return addObject(T::schema(), &object, true); }
    template <class T> bool addOrUpdate(const std::vector<T> &objects)
    {
        for (const auto &o : objects)
            if (!addObject(T::schema(), &o, true))
                return false;
        return true;
    }
    // Sets the named properties (plain ones: not the primary key, not links) of every object
    // the query matches: change gets their current values, in the query's order, and returns
    // the new ones. Only those columns of the rows whose values change are written, so other
    // columns and their index entries stay untouched. Each match counts as modified (also one
    // whose values stayed), as addOrUpdate of it would. The number of matches, or -1 on error
    // (the write fails; a malformed query fails only the call, as for removeAll).
    using PropertyChange = std::function<QVariantList(const QVariantList &current)>;
    template <class T> int updateAll(const Query<T> &query, const QStringList &names, const PropertyChange &change)
    {
        return updateMatching(query.plan(), names, change);
    }
    // Deletes the stored object with the object's primary key (true also when none was stored).
    template <class T> bool remove(const T &object) { return removeObject(T::schema(), &object); }
    // Deletes every object the query matches (at most limit of them, when limit >= 0); the
    // number deleted, or -1 on error.
    template <class T> int removeAll(const Query<T> &query, int limit = -1) { return removeMatching(query.plan(), limit); }

    template <class T> Query<T> objects() { return Query<T>(this); }
    template <class T, class... Args> Query<T> query(const QString &predicate, const Args &...args)
    {
        return Query<T>(this).filter(predicate, args...);
    }
    // The stored object with that primary key; none when there is none or on error (error,
    // when given, tells the two apart).
    template <class T> std::optional<T> object(const QVariant &primaryKey, DbError *error = nullptr)
    {
        T out = makeForReading<T>();
        const bool found = objectForPrimaryKey(T::schema(), primaryKey, &out);
        if (error)
            *error = found ? DbError() : lastError();
        if (!found)
            return std::nullopt;
        return out;
    }
    // Whether an object with the object's primary key is stored; false with lastError() set
    // on error.
    template <class T> bool contains(const T &object) { return containsKey(T::schema(), T::schema().primaryKeyValue(&object)); }
    // deliverOn: the thread (running an event loop) that hears the changes; this one when null.
    template <class T> NotificationToken observe(ChangeCallback callback, QThread *deliverOn = nullptr)
    {
        return observe(T::schema(), std::move(callback), deliverOn);
    }

    // --- untyped core (objects are of schema's class)
    bool addObject(const ClassSchema &schema, const void *object, bool update);
    bool removeObject(const ClassSchema &schema, const void *object);
    int removeMatching(const QuerySpec &query, int limit = -1);
    int updateMatching(const QuerySpec &query, const QStringList &names, const PropertyChange &change);
    // Reads matching objects into objects made by make(); false on error. A null from make()
    // ends the read there (not an error). Every read starts with no error; lastError()
    // afterwards is the read's own.
    bool fetch(const QuerySpec &query, const std::function<void *()> &make, int limit = -1);
    int count(const QuerySpec &query); // 0 with lastError() set on error
    bool containsKey(const ClassSchema &schema, const QVariant &key);
    // Reads the given key paths (properties or one link hop) of the matching objects.
    bool fetchValues(const QuerySpec &query, const QStringList &keyPaths, std::vector<QVariantList> &out);
    bool fetchValues(const QuerySpec &query, const QStringList &keyPaths,
                     const std::function<bool(const QVariantList &)> &visit);
    bool fetchRows(const QuerySpec &query, const QStringList &keyPaths, const std::function<bool(const RowView &)> &visit);
    bool objectForPrimaryKey(const ClassSchema &schema, const QVariant &key, void *out);
    NotificationToken observe(const ClassSchema &schema, ChangeCallback callback, QThread *deliverOn = nullptr);
    // Creates or completes the class's table (done automatically on first use).
    bool ensureClass(const ClassSchema &schema);
    // Compiles a predicate for a class (cached); false and lastError() when malformed.
    bool checkPredicate(const ClassSchema &schema, const QString &predicate, const QVariantList &arguments);

    // --- raw access, for migration steps: sql is fixed text, values are bound (?1, ?2 ...).
    bool execute(const QString &sql, const QVariantList &parameters = {});
    sqlite3 *handle() const;

private:
    explicit Database(std::unique_ptr<detail::Connection> connection);
    friend class detail::Connection;
    std::unique_ptr<detail::Connection> c_;
};

namespace detail {
inline void reportRead(Database *db, bool ok, DbError *error)
{
    if (!error)
        return;
    if (!db) {
        *error = DbError{DbError::OpenFailed, QStringLiteral("no database")};
        return;
    }
    *error = ok ? DbError() : db->lastError();
}
} // namespace detail

template <class T> std::optional<T> Query<T>::first(DbError *error) const
{
    std::optional<T> out;
    Database *db = spec_.database();
    if (!db) {
        detail::reportRead(db, false, error);
        return out;
    }
    T value = makeForReading<T>();
    bool made = false;
    const bool ok = db->fetch(spec_, [&]() -> void * { made = true; return &value; }, 1);
    detail::reportRead(db, ok, error);
    if (made && ok)
        out = std::move(value);
    return out;
}

template <class T> std::vector<T> Query<T>::all(DbError *error) const
{
    std::vector<T> out;
    Database *db = spec_.database();
    if (!db) {
        detail::reportRead(db, false, error);
        return out;
    }
    // Each element is filled completely before the next one is made.
    const bool ok = db->fetch(spec_, [&]() -> void * {
        if constexpr (std::is_constructible_v<T, ForReading>)
            out.emplace_back(ForReading{});
        else
            out.emplace_back();
        return &out.back();
    });
    detail::reportRead(db, ok, error);
    if (!ok)
        out.clear();
    return out;
}

template <class T> std::vector<QVariantList> Query<T>::values(const QStringList &keyPaths, DbError *error) const
{
    std::vector<QVariantList> out;
    Database *db = spec_.database();
    const bool ok = db && db->fetchValues(spec_, keyPaths, out);
    detail::reportRead(db, ok, error);
    if (!ok)
        out.clear();
    return out;
}

template <class T>
bool Query<T>::forEachRow(const QStringList &keyPaths, const std::function<bool(const RowView &)> &visit,
                          DbError *error) const
{
    Database *db = spec_.database();
    const bool ok = db && db->fetchRows(spec_, keyPaths, visit);
    detail::reportRead(db, ok, error);
    return ok;
}

template <class T>
bool Query<T>::forEachValues(const QStringList &keyPaths, const std::function<bool(const QVariantList &)> &visit,
                             DbError *error) const
{
    Database *db = spec_.database();
    const bool ok = db && db->fetchValues(spec_, keyPaths, visit);
    detail::reportRead(db, ok, error);
    return ok;
}

template <class T> std::optional<T> ThreadSafeReference<T>::resolve(Database &db) const
{
    if (key_.isNull())
        return std::nullopt;
    return db.object<T>(key_);
}

} // namespace nm::db

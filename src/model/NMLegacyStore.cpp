/*
 * Keeps the old book in an SQLite file with a day table, a record table and a table of deleted
 * record names. Every access runs on one serial queue, whose thread owns a thread_local Connection
 * opened lazily by connection(). That connection creates or widens the tables, builds indexes and
 * caches prepared statements by their SQL text. Reads and most writes wait on the queue with sync;
 * replaceQueued and removeWhere hand their work over with async. Every entry point that changes
 * the file bumps g_legacyStoreGeneration before handing work over, so cached reads elsewhere can
 * tell they are stale. Rows map to columns by position through the column arrays and the
 * From/Values helpers.
 */
#include "NMLegacyStore.h"

#include "Folders.h"
#include "SharedQueues.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <atomic>
#include <cmath>
#include <memory>
#include <sqlite3.h>

namespace {

// The key column comes first. dayFrom reads these by index and dayValues lists every column after
// the key, so the three must stay in the same order.
const char *const kDayColumns[] = {"dayAccountId", "day", "date", "incomeNumber", "outNumber"};
// recordFrom reads all 14 columns by index 0 to 13, and recordValues gives the 13 columns after
// recordId. replaceSql drops index 0 when inserting without a key.
const char *const kRecordColumns[] = {"recordId",       "createdTime", "md5",         "number",     "remark",
                                      "titleTag",       "customTitleTag", "tagIconName", "expression", "isTagCustom",
                                      "positive",       "syncStatus",  "location",    "dayAccountId"};

struct TableSpec {
    const char *name;
    const char *create;
    // Columns added to a table an earlier version made without them.
    std::vector<std::pair<const char *, const char *>> columns;
};

// Built once. Its create statement and column list describe the same columns, so an older file
// missing any of them is widened by ensureTable.
const TableSpec &daySpec()
{
    static const TableSpec spec{NMLegacyStore::kDayTable,
                                "CREATE TABLE IF NOT EXISTS bg_nummobookModel (dayAccountId INTEGER PRIMARY KEY "
                                "AUTOINCREMENT, day TEXT, date REAL, incomeNumber REAL, outNumber REAL)",
                                {{"day", "TEXT"}, {"date", "REAL"}, {"incomeNumber", "REAL"}, {"outNumber", "REAL"}}};
    return spec;
}

const TableSpec &recordSpec()
{
    static const TableSpec spec{
        NMLegacyStore::kRecordTable,
        "CREATE TABLE IF NOT EXISTS bg_nummobookCellModel (recordId INTEGER PRIMARY KEY AUTOINCREMENT, createdTime "
        "REAL, md5 TEXT, number TEXT, remark TEXT, titleTag TEXT, customTitleTag TEXT, tagIconName TEXT, expression "
        "TEXT, isTagCustom INTEGER, positive INTEGER, syncStatus TEXT, location TEXT, dayAccountId INTEGER)",
        {{"createdTime", "REAL"},   {"md5", "TEXT"},         {"number", "TEXT"},     {"remark", "TEXT"},
         {"titleTag", "TEXT"},      {"customTitleTag", "TEXT"}, {"tagIconName", "TEXT"}, {"expression", "TEXT"},
         {"isTagCustom", "INTEGER"}, {"positive", "INTEGER"},  {"syncStatus", "TEXT"}, {"location", "TEXT"},
         {"dayAccountId", "INTEGER"}}};
    return spec;
}

const TableSpec &deletedSpec()
{
    static const TableSpec spec{NMLegacyStore::kDeletedTable,
                                "CREATE TABLE IF NOT EXISTS bg_nummobookDeletedCellModel (recordName TEXT PRIMARY KEY)",
                                {}};
    return spec;
}

// The open file; lives on the store's queue thread and closes when that thread ends.
class Connection {
public:
    // Takes ownership of db. The destructor finalizes every cached statement and then closes the
    // handle.
    Connection(sqlite3 *db, QString path) : db_(db), path_(std::move(path)) {}
    ~Connection()
    {
        for (sqlite3_stmt *s : std::as_const(statements_))
            sqlite3_finalize(s);
        sqlite3_close_v2(db_);
    }
    const QString &path() const { return path_; }
    sqlite3 *db() const { return db_; }

    // A cached, reset statement; nullptr when it does not compile.
    sqlite3_stmt *statement(const QString &sql)
    {
        // A cached statement is reset and its bindings cleared before reuse, so no row state or
        // value from an earlier call remains.
        auto it = statements_.find(sql);
        if (it != statements_.end()) {
            sqlite3_reset(*it);
            sqlite3_clear_bindings(*it);
            return *it;
        }
        sqlite3_stmt *s = nullptr;
        const QByteArray utf8 = sql.toUtf8();
        // A statement that fails to compile is not cached and is compiled again on the next call.
        if (sqlite3_prepare_v2(db_, utf8.constData(), int(utf8.size()), &s, nullptr) != SQLITE_OK) {
            qWarning("Old store: a statement failed to compile: %s", sqlite3_errmsg(db_));
            sqlite3_finalize(s);
            return nullptr;
        }
        statements_.insert(sql, s);
        return s;
    }
    // Used for schema and transaction control. It runs without a callback, and the SQLite error
    // text stays readable through sqlite3_errmsg.
    bool exec(const char *sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

private:
    sqlite3 *db_;
    QString path_;
    // Keyed by the exact SQL text. Queries whose clauses differ, even only in spacing, are
    // compiled and kept separately.
    QHash<QString, sqlite3_stmt *> statements_;
};

// Each thread has its own slot. Only the queue's thread calls connection(), so only that slot is
// ever filled.
thread_local std::unique_ptr<Connection> t_connection;

// Only ever incremented and compared for equality, so relaxed ordering is enough.
std::atomic<quint64> g_legacyStoreGeneration{0};

// A change is handed over: cached reads of the store are stale from now on.
void legacyStoreChanged()
{
    g_legacyStoreGeneration.fetch_add(1, std::memory_order_relaxed);
}

// Every store operation in this file goes through this one serial queue.
nm::SerialQueue &queue()
{
    return nm::sharedQueue(QString::fromLatin1(NMLegacyStore::kQueueLabel));
}

bool ensureTable(Connection &c, const TableSpec &spec)
{
    if (!c.exec(spec.create))
        return false;
    QSet<QString> present;
    sqlite3_stmt *info = c.statement(QStringLiteral("PRAGMA table_info(%1)").arg(QString::fromLatin1(spec.name)));
    if (!info)
        return false;
    while (sqlite3_step(info) == SQLITE_ROW)
        present.insert(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(info, 1))));
    sqlite3_reset(info);
    for (const auto &[name, type] : spec.columns) {
        if (present.contains(QString::fromLatin1(name)))
            continue;
        const QByteArray sql = QByteArray("ALTER TABLE ") + spec.name + " ADD COLUMN " + name + " " + type;
        if (!c.exec(sql.constData()))
            return false;
    }
    return true;
}

// The connection to the current file; with create false a missing file gives nullptr.
// Runs on the store's queue only.
Connection *connection(bool create)
{
    const QString path = NMLegacyStore::filePath();
    const bool exists = QFileInfo(path).isFile();
    // When the path has moved or the file was removed, the old handle is dropped. The generation
    // is bumped so cached identity sets are read again.
    if (t_connection && (t_connection->path() != path || !exists)) {
        t_connection.reset();
        legacyStoreChanged();
    }
    if (t_connection)
        return t_connection.get();
    // Readers pass create false, so a missing file is reported as absent rather than made empty.
    if (!exists && !create)
        return nullptr;
    sqlite3 *db = nullptr;
    // No SQLite mutex is requested because only the queue's thread uses the handle.
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr) != SQLITE_OK) {
        qWarning("Old store: cannot open the file: %s", db ? sqlite3_errmsg(db) : "out of memory");
        sqlite3_close_v2(db);
        return nullptr;
    }
    // Waits up to 2000 ms when another connection holds a lock, instead of failing at once.
    sqlite3_busy_timeout(db, 2000);
    auto c = std::make_unique<Connection>(db, path);
    // Lookups by day and by md5 run once per day or downloaded record: without an index each
    // would read the whole table.
    if (!ensureTable(*c, daySpec()) || !ensureTable(*c, recordSpec()) || !ensureTable(*c, deletedSpec())
        || !c->exec("CREATE INDEX IF NOT EXISTS nm_cell_by_day ON bg_nummobookCellModel (dayAccountId)")
        || !c->exec("CREATE INDEX IF NOT EXISTS nm_cell_by_md5 ON bg_nummobookCellModel (md5)")
        || !c->exec("CREATE INDEX IF NOT EXISTS nm_day_by_key ON bg_nummobookModel (day)")) {
        // On this path c is destroyed on return, which closes the handle, so the next call tries
        // to open the file again.
        qWarning("Old store: the tables cannot be made: %s", sqlite3_errmsg(db));
        return nullptr;
    }
    t_connection = std::move(c);
    return t_connection.get();
}

// Example: a moment 1500 ms after the epoch is stored as 1.5.
double secondsOf(const QDateTime &date)
{
    return double(date.toMSecsSinceEpoch()) / 1000.0;
}

bool bind(sqlite3_stmt *s, int index, const QVariant &value)
{
    // A null text counts as NULL too (QVariant(QString()) is not null in Qt 6).
    if (value.isNull() || (value.typeId() == QMetaType::QString && value.toString().isNull()))
        return sqlite3_bind_null(s, index) == SQLITE_OK;
    // Bool and integer types are bound as 64-bit integers, and floating types as doubles. A date
    // is bound as seconds, or NULL when invalid. Anything else is bound as UTF-8 text, copied by
    // SQLite because the buffer is local.
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return sqlite3_bind_int64(s, index, value.toLongLong()) == SQLITE_OK;
    case QMetaType::Double:
    case QMetaType::Float:
        return sqlite3_bind_double(s, index, value.toDouble()) == SQLITE_OK;
    case QMetaType::QDateTime: {
        const QDateTime date = value.toDateTime();
        return date.isValid() ? sqlite3_bind_double(s, index, secondsOf(date)) == SQLITE_OK
                              : sqlite3_bind_null(s, index) == SQLITE_OK;
    }
    default: {
        const QByteArray utf8 = value.toString().toUtf8();
        return sqlite3_bind_text(s, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT) == SQLITE_OK;
    }
    }
}

bool bindAll(sqlite3_stmt *s, const QVariantList &values)
{
    for (int i = 0; i < values.size(); ++i)
        if (!bind(s, i + 1, values.at(i)))
            return false;
    return true;
}

// Maps each SQLite storage class to a QVariant. NULL gives an invalid QVariant, which text, date
// and flag treat as absent.
QVariant column(sqlite3_stmt *s, int i)
{
    switch (sqlite3_column_type(s, i)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(s, i)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(s, i));
    case SQLITE_TEXT:
        return QVariant(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, i)),
                                          sqlite3_column_bytes(s, i)));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char *>(sqlite3_column_blob(s, i)), sqlite3_column_bytes(s, i)));
    default:
        return {};
    }
}

QString text(const QVariant &v)
{
    return v.isNull() ? QString() : v.toString();
}
// Rejects NULL, non-numeric, non-finite and values larger than 1e13 seconds. That bound keeps
// seconds times 1000 inside qint64 before llround.
QDateTime date(const QVariant &v)
{
    bool ok = false;
    const double seconds = v.toDouble(&ok);
    if (v.isNull() || !ok || !std::isfinite(seconds) || std::fabs(seconds) > 1e13)
        return {};
    const QDateTime moment = QDateTime::fromMSecsSinceEpoch(qint64(std::llround(seconds * 1000.0)));
    // Day keys have four-digit years: a moment outside them is no date.
    const int year = moment.date().year();
    return year >= 1 && year <= 9999 ? moment : QDateTime();
}
// NULL and 0 both read as false.
bool flag(const QVariant &v)
{
    return !v.isNull() && v.toLongLong() != 0;
}
// A row id as stored. SQLite's are signed and a negative one names a row as well as any: it
// comes back whole through qint64(id), so the row can be found and deleted again.
quint64 id(const QVariant &v)
{
    return quint64(v.toLongLong());
}

// Runs a SELECT of columns from table with clause; false when it failed.
template <class Row>
bool select(Connection &c, const char *table, const char *const *columns, int count, const QString &clause,
            const QVariantList &arguments, const std::function<Row(const QVariantList &)> &make, std::vector<Row> &out)
{
    QStringList names;
    for (int i = 0; i < count; ++i)
        names << QString::fromLatin1(columns[i]);
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(names.join(QLatin1Char(',')), QString::fromLatin1(table));
    if (!clause.isEmpty())
        sql += QLatin1Char(' ') + clause;
    sqlite3_stmt *s = c.statement(sql);
    if (!s || !bindAll(s, arguments))
        return false;
    int rc;
    QVariantList values;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        values.clear();
        for (int i = 0; i < count; ++i)
            values << column(s, i);
        out.push_back(make(values));
    }
    // The reset ends the read so the cached statement can be reused.
    sqlite3_reset(s);
    return rc == SQLITE_DONE;
}

// Indexes follow kDayColumns.
NMDayAccount dayFrom(const QVariantList &v)
{
    NMDayAccount d{NMDayAccount::ForReading{}};
    d.dayAccountId = id(v[0]);
    d.day = text(v[1]);
    d.date = date(v[2]);
    d.incomeNumber = v[3].toDouble();
    d.outNumber = v[4].toDouble();
    return d;
}

NMAccountRecord recordFrom(const QVariantList &v)
{
    NMAccountRecord r{NMAccountRecord::ForReading{}};
    r.recordId = id(v[0]);
    r.createdTime = date(v[1]);
    r.md5 = text(v[2]);
    r.number = text(v[3]);
    r.remark = text(v[4]);
    r.titleTag = text(v[5]);
    r.customTitleTag = text(v[6]);
    r.tagIconName = text(v[7]);
    r.expression = text(v[8]);
    r.isTagCustom = flag(v[9]);
    r.positive = flag(v[10]);
    r.syncStatus = text(v[11]);
    r.location = text(v[12]);
    r.dayAccountId = id(v[13]);
    return r;
}

// Excludes the key, so the same list serves an insert and, with the key prepended by save, a
// replace.
QVariantList dayValues(const NMDayAccount &d)
{
    return {d.day, d.date, d.incomeNumber, d.outNumber};
}

QVariantList recordValues(const NMAccountRecord &r)
{
    return {r.createdTime, r.md5,        r.number,      r.remark,   r.titleTag, r.customTitleTag, r.tagIconName,
            r.expression,  r.isTagCustom, r.positive,   r.syncStatus, r.location, qint64(r.dayAccountId)};
}

// Runs a statement to its end; false on failure.
bool run(Connection &c, const QString &sql, const QVariantList &values)
{
    sqlite3_stmt *s = c.statement(sql);
    if (!s || !bindAll(s, values))
        return false;
    const int rc = sqlite3_step(s);
    sqlite3_reset(s);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
        qWarning("Old store: a statement failed: %s", sqlite3_errmsg(c.db()));
        return false;
    }
    return true;
}

// Example for the day table with withKey false: "REPLACE INTO bg_nummobookModel
// (day,date,incomeNumber,outNumber) VALUES (?,?,?,?)". Leaving the key out lets AUTOINCREMENT
// choose it.
QString replaceSql(const char *table, const char *const *columns, int count, bool withKey)
{
    QStringList names;
    QStringList marks;
    for (int i = withKey ? 0 : 1; i < count; ++i) {
        names << QString::fromLatin1(columns[i]);
        marks << QStringLiteral("?");
    }
    return QStringLiteral("REPLACE INTO %1 (%2) VALUES (%3)")
        .arg(QString::fromLatin1(table), names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
}

// Inserts without key and returns the new row id (0 on failure), on the queue.
quint64 insert(const char *table, const char *const *columns, int count, const QVariantList &values)
{
    legacyStoreChanged();
    quint64 newId = 0;
    queue().sync([&] {
        Connection *c = connection(true);
        if (c && run(*c, replaceSql(table, columns, count, false), values))
            newId = quint64(sqlite3_last_insert_rowid(c->db()));
    });
    return newId;
}

// Returns before the write runs. Failure is only logged, so callers learn nothing of it. The table
// and column pointers captured here point to static arrays.
void replaceQueued(const char *table, const char *const *columns, int count, const QVariantList &values)
{
    legacyStoreChanged();
    queue().async([table, columns, count, values] {
        Connection *c = connection(true);
        if (!c || !run(*c, replaceSql(table, columns, count, true), values))
            qWarning("Old store: a row could not be saved");
    });
}

// Waits for the delete. A missing file counts as success because there is nothing to remove.
bool removeByKey(const char *table, const char *keyColumn, const QVariant &key)
{
    legacyStoreChanged();
    bool ok = true;
    queue().sync([&] {
        Connection *c = connection(false);
        if (c)
            ok = run(*c, QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(QString::fromLatin1(table),
                                                                          QString::fromLatin1(keyColumn)),
                     {key});
    });
    return ok;
}

// Every key of set must name a non-key column; any other name returns false before anything runs.
// Example: {"remark": x} on the record table gives "UPDATE bg_nummobookCellModel SET remark = ?
// WHERE recordId = ?". Unlike removal, a missing file answers false.
bool updateByKey(const char *table, const char *keyColumn, const char *const *columns, int count, quint64 key,
                 const QVariantMap &set)
{
    if (set.isEmpty())
        return true;
    QStringList allowed;
    for (int i = 1; i < count; ++i)
        allowed << QString::fromLatin1(columns[i]);
    QStringList assignments;
    QVariantList values;
    for (auto it = set.begin(); it != set.end(); ++it) {
        if (!allowed.contains(it.key()))
            return false;
        assignments << it.key() + QStringLiteral(" = ?");
        values << it.value();
    }
    values << qint64(key);
    legacyStoreChanged();
    const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                            .arg(QString::fromLatin1(table), assignments.join(QLatin1Char(',')),
                                 QString::fromLatin1(keyColumn));
    bool ok = false;
    queue().sync([&] {
        Connection *c = connection(false);
        ok = c && run(*c, sql, values);
    });
    return ok;
}

// A missing file gives no rows with ok true. A failed read gives no rows with ok false, never a
// partial list.
template <class Row>
std::vector<Row> query(const char *table, const char *const *columns, int count, const QString &clause,
                       const QVariantList &arguments, Row (*make)(const QVariantList &), bool *ok)
{
    std::vector<Row> rows;
    bool good = true;
    queue().sync([&] {
        Connection *c = connection(false);
        if (c)
            good = select<Row>(*c, table, columns, count, clause, arguments, make, rows);
    });
    if (!good)
        rows.clear();
    if (ok)
        *ok = good;
    return rows;
}

NMAccountDeletedRecord deletedFrom(const QVariantList &v)
{
    return NMAccountDeletedRecord(text(v[0]));
}

const char *const kDeletedColumns[] = {"recordName"};

// One transaction around body; rolled back when body fails.
bool transaction(Connection &c, const std::function<bool()> &body)
{
    if (!c.exec("BEGIN IMMEDIATE"))
        return false;
    if (!body()) {
        c.exec("ROLLBACK");
        return false;
    }
    if (!c.exec("COMMIT")) {
        c.exec("ROLLBACK");
        return false;
    }
    return true;
}

} // namespace

// The file lives in the documents folder. connection() compares this path on every use to notice a
// change.
QString NMLegacyStore::filePath()
{
    return nm::Folders::documents() + QLatin1Char('/') + QString::fromLatin1(kFileName);
}

bool NMLegacyStore::fileExists()
{
    return QFileInfo(filePath()).isFile();
}

// clause is appended to the SELECT as it stands, and arguments bind its placeholders in order.
std::vector<NMDayAccount> NMLegacyStore::days(const QString &clause, const QVariantList &arguments, bool *ok)
{
    return query<NMDayAccount>(kDayTable, kDayColumns, int(std::size(kDayColumns)), clause, arguments, &dayFrom, ok);
}

std::vector<NMAccountRecord> NMLegacyStore::records(const QString &clause, const QVariantList &arguments, bool *ok)
{
    return query<NMAccountRecord>(kRecordTable, kRecordColumns, int(std::size(kRecordColumns)), clause, arguments,
                                  &recordFrom, ok);
}

std::vector<NMAccountDeletedRecord> NMLegacyStore::deletedRecords(const QString &clause,
                                                                  const QVariantList &arguments, bool *ok)
{
    return query<NMAccountDeletedRecord>(kDeletedTable, kDeletedColumns, 1, clause, arguments, &deletedFrom, ok);
}

// Runs the read on the store's queue and delivers the rows on the main thread. A failed read
// delivers an empty list.
void NMLegacyStore::daysAsync(const QString &clause, const QVariantList &arguments,
                              std::function<void(std::vector<NMDayAccount>)> completion)
{
    queue().async([clause, arguments, completion = std::move(completion)] {
        auto rows = days(clause, arguments);
        nm::runOnMainThread([completion, rows = std::move(rows)] { completion(rows); });
    });
}

void NMLegacyStore::recordsAsync(const QString &clause, const QVariantList &arguments,
                                 std::function<void(std::vector<NMAccountRecord>)> completion)
{
    queue().async([clause, arguments, completion = std::move(completion)] {
        auto rows = records(clause, arguments);
        nm::runOnMainThread([completion, rows = std::move(rows)] { completion(rows); });
    });
}

// Opens without creating. A missing file or a failed statement answers false.
bool NMLegacyStore::hasDayRow()
{
    bool found = false;
    queue().sync([&] {
        Connection *c = connection(false);
        if (!c)
            return;
        sqlite3_stmt *s = c->statement(QStringLiteral("SELECT 1 FROM bg_nummobookModel LIMIT 1"));
        if (s) {
            found = sqlite3_step(s) == SQLITE_ROW;
            sqlite3_reset(s);
        }
    });
    return found;
}

// A day with an id is replaced on the queue, and true is returned before the write runs. A new day
// is inserted synchronously and gets its id, which stays 0 when the insert failed.
bool NMLegacyStore::save(NMDayAccount &day)
{
    if (day.dayAccountId != 0) {
        replaceQueued(kDayTable, kDayColumns, int(std::size(kDayColumns)),
                      QVariantList{qint64(day.dayAccountId)} + dayValues(day));
        return true;
    }
    day.dayAccountId = insert(kDayTable, kDayColumns, int(std::size(kDayColumns)), dayValues(day));
    return day.dayAccountId != 0;
}

// Same rule as for days: an existing id is replaced on the queue, and a new record waits for its
// id.
bool NMLegacyStore::save(NMAccountRecord &record)
{
    if (record.recordId != 0) {
        replaceQueued(kRecordTable, kRecordColumns, int(std::size(kRecordColumns)),
                      QVariantList{qint64(record.recordId)} + recordValues(record));
        return true;
    }
    record.recordId = insert(kRecordTable, kRecordColumns, int(std::size(kRecordColumns)), recordValues(record));
    return record.recordId != 0;
}

// recordName is the table's primary key, so saving the same name again replaces its row.
void NMLegacyStore::save(const NMAccountDeletedRecord &row)
{
    replaceQueued(kDeletedTable, kDeletedColumns, 1, {row.recordName});
}

bool NMLegacyStore::remove(const NMDayAccount &day)
{
    return removeByKey(kDayTable, "dayAccountId", qint64(day.dayAccountId));
}

bool NMLegacyStore::remove(const NMAccountRecord &record)
{
    return removeByKey(kRecordTable, "recordId", qint64(record.recordId));
}

bool NMLegacyStore::remove(const NMAccountDeletedRecord &row)
{
    return removeByKey(kDeletedTable, "recordName", row.recordName);
}

bool NMLegacyStore::updateDay(quint64 dayAccountId, const QVariantMap &set)
{
    return updateByKey(kDayTable, "dayAccountId", kDayColumns, int(std::size(kDayColumns)), dayAccountId, set);
}

bool NMLegacyStore::updateRecord(quint64 recordId, const QVariantMap &set)
{
    return updateByKey(kRecordTable, "recordId", kRecordColumns, int(std::size(kRecordColumns)), recordId, set);
}

// Only the three store tables are accepted; any other name does nothing. clause is appended to the
// DELETE as given, and the delete runs later on the queue with failures only logged.
void NMLegacyStore::removeWhere(const QString &table, const QString &clause, const QVariantList &arguments)
{
    if (table != QLatin1String(kDayTable) && table != QLatin1String(kRecordTable)
        && table != QLatin1String(kDeletedTable))
        return;
    legacyStoreChanged();
    queue().async([table, clause, arguments] {
        Connection *c = connection(false);
        if (!c)
            return;
        QString sql = QStringLiteral("DELETE FROM ") + table;
        if (!clause.isEmpty())
            sql += QLatin1Char(' ') + clause;
        if (!run(*c, sql, arguments))
            qWarning("Old store: rows could not be deleted");
    });
}

// The synchronous form: it waits and reports failure. An unknown table returns false, and a
// missing file returns true.
bool NMLegacyStore::removeRows(const QString &table, const QString &clause, const QVariantList &arguments)
{
    if (table != QLatin1String(kDayTable) && table != QLatin1String(kRecordTable)
        && table != QLatin1String(kDeletedTable))
        return false;
    legacyStoreChanged();
    bool ok = true;
    queue().sync([&] {
        Connection *c = connection(false);
        if (!c)
            return;
        QString sql = QStringLiteral("DELETE FROM ") + table;
        if (!clause.isEmpty())
            sql += QLatin1Char(' ') + clause;
        ok = run(*c, sql, arguments);
    });
    return ok;
}

// Inside one transaction, this loads the names into a per-connection temp table and deletes
// synchronized records whose md5 is among them. It then deletes every day row left with no
// records, whichever list emptied it, and empties the temp table. Any failed step rolls back the
// whole operation.
bool NMLegacyStore::deleteSynchronizedRecordsIn(const QStringList &md5s)
{
    legacyStoreChanged();
    bool ok = true;
    queue().sync([&] {
        Connection *c = connection(false);
        if (!c)
            return;
        ok = c->exec("CREATE TEMP TABLE IF NOT EXISTS nm_names (name TEXT PRIMARY KEY)")
             && transaction(*c, [&] {
                    if (!c->exec("DELETE FROM temp.nm_names"))
                        return false;
                    for (const QString &name : md5s)
                        if (!run(*c, QStringLiteral("INSERT OR IGNORE INTO temp.nm_names (name) VALUES (?)"),
                                 {name}))
                            return false;
                    return run(*c,
                               QStringLiteral("DELETE FROM bg_nummobookCellModel WHERE syncStatus = ? AND "
                                              "md5 IN (SELECT name FROM temp.nm_names)"),
                               {QString::fromLatin1(NMAccountRecord::kSynchronized)})
                           && run(*c,
                                  QStringLiteral("DELETE FROM bg_nummobookModel WHERE NOT EXISTS (SELECT 1 FROM "
                                                 "bg_nummobookCellModel r WHERE r.dayAccountId = "
                                                 "bg_nummobookModel.dayAccountId)"),
                                  {})
                           && c->exec("DELETE FROM temp.nm_names");
                });
    });
    return ok;
}

// In one transaction, this reads each record row to check its sync state. A synchronized row gets
// a deletion row under its record name before it is deleted. A day row is removed only when no
// record still refers to it, so days holding rows that were not converted stay. ?1 binds the same
// day id twice.
bool NMLegacyStore::deleteConvertedRows(const std::vector<quint64> &recordIds, const std::vector<quint64> &dayIds)
{
    legacyStoreChanged();
    bool ok = true;
    queue().sync([&] {
        Connection *c = connection(false);
        if (!c)
            return;
        ok = transaction(*c, [&] {
            for (quint64 recordId : recordIds) {
                std::vector<NMAccountRecord> rows;
                if (!select<NMAccountRecord>(*c, kRecordTable, kRecordColumns, int(std::size(kRecordColumns)),
                                             QStringLiteral("WHERE recordId = ?"), {qint64(recordId)}, &recordFrom,
                                             rows))
                    return false;
                for (const NMAccountRecord &row : rows) {
                    if (row.isSynchronized()
                        && !run(*c, QStringLiteral("REPLACE INTO bg_nummobookDeletedCellModel (recordName) VALUES (?)"),
                                {row.recordName()}))
                        return false;
                    if (!run(*c, QStringLiteral("DELETE FROM bg_nummobookCellModel WHERE recordId = ?"),
                             {qint64(recordId)}))
                        return false;
                }
            }
            for (quint64 dayId : dayIds)
                if (!run(*c,
                         QStringLiteral("DELETE FROM bg_nummobookModel WHERE dayAccountId = ?1 AND NOT EXISTS "
                                        "(SELECT 1 FROM bg_nummobookCellModel WHERE dayAccountId = ?1)"),
                         {qint64(dayId)}))
                    return false;
            return true;
        });
    });
    return ok;
}

// An empty task on the serial queue returns only after every task queued before it, including
// queued writes, has run.
void NMLegacyStore::flush()
{
    queue().sync([] {});
}

// Closes the handle on the queue's own thread, because the connection is thread_local there. The
// next access opens the file again.
void NMLegacyStore::close()
{
    queue().sync([] { t_connection.reset(); });
    legacyStoreChanged();
}

quint64 NMLegacyStore::generation()
{
    return g_legacyStoreGeneration.load(std::memory_order_relaxed);
}

#include "NMSyncOutbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

NMSyncOutbox::NMSyncOutbox(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
        return;
    }
    sqlite3_busy_timeout(db_, 5000);
    sqlite3_exec(db_, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    // As durable as the book it mirrors (same mode): survives a crash of the app, and no flush
    // to disk on every hand-over.
    sqlite3_exec(db_, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    sqlite3_exec(db_,
                 "CREATE TABLE IF NOT EXISTS pending (type TEXT NOT NULL, name TEXT NOT NULL, gen INTEGER NOT NULL,"
                 " PRIMARY KEY (type, name))",
                 nullptr, nullptr, nullptr);
    sqlite3_exec(db_, "CREATE TABLE IF NOT EXISTS whole (type TEXT NOT NULL, name TEXT NOT NULL, PRIMARY KEY (type, name))",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT type, name FROM whole", -1, &stmt, nullptr) == SQLITE_OK)
        while (sqlite3_step(stmt) == SQLITE_ROW)
            whole_[QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)))].insert(
                QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 1))));
    sqlite3_finalize(stmt);
    stmt = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT type, name, gen FROM pending", -1, &stmt, nullptr) == SQLITE_OK) {
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            const qint64 gen = sqlite3_column_int64(stmt, 2);
            entries_[QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)))].insert(
                QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 1))), gen);
            generation_ = std::max(generation_, gen);
        }
    }
    sqlite3_finalize(stmt);
}

NMSyncOutbox::~NMSyncOutbox()
{
    if (db_)
        sqlite3_close_v2(db_);
}

namespace {

// Runs sql once per name inside the open transaction; false at the first failure.
bool execEach(sqlite3 *db, const char *sql, const QString &type, const QStringList &names, qint64 generation)
{
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK)
        return false;
    bool ok = true;
    const QByteArray t = type.toUtf8();
    for (const QString &name : names) {
        const QByteArray n = name.toUtf8();
        sqlite3_bind_text(stmt, 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 2, n.constData(), int(n.size()), SQLITE_TRANSIENT);
        if (sqlite3_bind_parameter_count(stmt) >= 3)
            sqlite3_bind_int64(stmt, 3, generation);
        ok = sqlite3_step(stmt) == SQLITE_DONE;
        sqlite3_reset(stmt);
        if (!ok)
            break;
    }
    sqlite3_finalize(stmt);
    return ok;
}

bool begin(sqlite3 *db) { return sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK; }

bool commit(sqlite3 *db, bool ok)
{
    if (ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK)
        return true;
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
}

} // namespace

bool NMSyncOutbox::exec(const char *sql, const QString &type, const QStringList &names, qint64 generation)
{
    if (!db_ || !begin(db_))
        return saved(false);
    return saved(commit(db_, execEach(db_, sql, type, names, generation)));
}

bool NMSyncOutbox::saved(bool ok)
{
    if (!ok && !unsaved_)
        qWarning("Nummo: the sync outbox could not be written; kept in memory until it can");
    if (!ok)
        unsaved_ = true;
    return ok;
}

void NMSyncOutbox::catchUp()
{
    if (!unsaved_ || !db_ || !begin(db_))
        return;
    bool ok = sqlite3_exec(db_, "DELETE FROM pending", nullptr, nullptr, nullptr) == SQLITE_OK
        && sqlite3_exec(db_, "DELETE FROM whole", nullptr, nullptr, nullptr) == SQLITE_OK;
    for (auto it = entries_.cbegin(); ok && it != entries_.cend(); ++it) {
        // Grouped by generation, each name with the generation of its last hand-over.
        QHash<qint64, QStringList> byGeneration;
        for (auto e = it->cbegin(); e != it->cend(); ++e)
            byGeneration[e.value()].append(e.key());
        for (auto g = byGeneration.cbegin(); ok && g != byGeneration.cend(); ++g)
            ok = execEach(db_, "INSERT INTO pending (type, name, gen) VALUES (?1, ?2, ?3)", it.key(), g.value(), g.key());
    }
    for (auto it = whole_.cbegin(); ok && it != whole_.cend(); ++it)
        ok = execEach(db_, "INSERT INTO whole (type, name) VALUES (?1, ?2)", it.key(), QStringList(it->cbegin(), it->cend()), 0);
    if (commit(db_, ok)) {
        unsaved_ = false;
        qInfo("Nummo: the sync outbox is written again");
    }
}

bool NMSyncOutbox::isSaved() const
{
    std::lock_guard lock(mutex_);
    return !unsaved_;
}

qint64 NMSyncOutbox::add(const QString &type, const QStringList &names)
{
    std::lock_guard lock(mutex_);
    catchUp();
    const qint64 generation = ++generation_;
    if (names.isEmpty())
        return generation;
    auto &entries = entries_[type];
    for (const QString &name : names)
        entries.insert(name, generation);
    exec("INSERT INTO pending (type, name, gen) VALUES (?1, ?2, ?3) ON CONFLICT (type, name) DO UPDATE SET gen = ?3",
         type, names, generation);
    return generation;
}

void NMSyncOutbox::remove(const QString &type, const QStringList &names, qint64 generation)
{
    std::lock_guard lock(mutex_);
    catchUp();
    auto it = entries_.find(type);
    if (it == entries_.end())
        return;
    QStringList done;
    for (const QString &name : names) {
        auto entry = it->find(name);
        if (entry != it->end() && *entry <= generation) {
            it->erase(entry);
            done.append(name);
        }
    }
    if (it->isEmpty())
        entries_.erase(it);
    if (!done.isEmpty())
        exec("DELETE FROM pending WHERE type = ?1 AND name = ?2 AND gen <= ?3", type, done, generation);
}

void NMSyncOutbox::forget(const QString &type, const QStringList &names)
{
    std::lock_guard lock(mutex_);
    catchUp();
    auto it = entries_.find(type);
    if (it == entries_.end())
        return;
    for (const QString &name : names)
        it->remove(name);
    if (it->isEmpty())
        entries_.erase(it);
    exec("DELETE FROM pending WHERE type = ?1 AND name = ?2", type, names, 0);
}

QHash<QString, QSet<QString>> NMSyncOutbox::pending() const
{
    std::lock_guard lock(mutex_);
    QHash<QString, QSet<QString>> out;
    for (auto it = entries_.cbegin(); it != entries_.cend(); ++it) {
        QSet<QString> &names = out[it.key()];
        for (auto e = it->cbegin(); e != it->cend(); ++e)
            names.insert(e.key());
    }
    return out;
}

bool NMSyncOutbox::contains(const QString &type, const QString &name) const
{
    std::lock_guard lock(mutex_);
    const auto it = entries_.constFind(type);
    return it != entries_.cend() && it->contains(name);
}

bool NMSyncOutbox::isEmpty() const
{
    std::lock_guard lock(mutex_);
    return entries_.isEmpty();
}

bool NMSyncOutbox::addWhole(const QHash<QString, QStringList> &names)
{
    std::lock_guard lock(mutex_);
    catchUp();
    if (!db_ || !begin(db_))
        return false;
    bool ok = true;
    for (auto it = names.cbegin(); ok && it != names.cend(); ++it)
        ok = execEach(db_, "INSERT OR IGNORE INTO whole (type, name) VALUES (?1, ?2)", it.key(), it.value(), 0);
    if (!commit(db_, ok))
        return false;
    for (auto it = names.cbegin(); it != names.cend(); ++it)
        if (!it.value().isEmpty())
            whole_[it.key()].unite(QSet<QString>(it.value().cbegin(), it.value().cend()));
    return true;
}

bool NMSyncOutbox::containsWhole(const QString &type, const QString &name) const
{
    std::lock_guard lock(mutex_);
    const auto it = whole_.constFind(type);
    return it != whole_.cend() && it->contains(name);
}

bool NMSyncOutbox::hasWhole() const
{
    std::lock_guard lock(mutex_);
    return !whole_.isEmpty();
}

bool NMSyncOutbox::settleWhole(const QString &type, const QStringList &names)
{
    std::lock_guard lock(mutex_);
    catchUp();
    auto it = whole_.find(type);
    if (it == whole_.end() || names.isEmpty())
        return true;
    if (!exec("DELETE FROM whole WHERE type = ?1 AND name = ?2", type, names, 0))
        return false;
    for (const QString &name : names)
        it->remove(name);
    if (it->isEmpty())
        whole_.erase(it);
    return true;
}

bool NMSyncOutbox::promoteWhole()
{
    std::lock_guard lock(mutex_);
    catchUp();
    if (whole_.isEmpty())
        return true;
    if (!db_ || !begin(db_))
        return false;
    const qint64 generation = generation_ + 1;
    bool ok = true;
    for (auto it = whole_.cbegin(); ok && it != whole_.cend(); ++it)
        ok = execEach(db_,
                      "INSERT INTO pending (type, name, gen) VALUES (?1, ?2, ?3) ON CONFLICT (type, name) DO UPDATE SET gen = ?3",
                      it.key(), QStringList(it->cbegin(), it->cend()), generation);
    ok = ok && sqlite3_exec(db_, "DELETE FROM whole", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!commit(db_, ok))
        return false;
    generation_ = generation;
    for (auto it = whole_.cbegin(); it != whole_.cend(); ++it) {
        auto &entries = entries_[it.key()];
        for (const QString &name : *it)
            entries.insert(name, generation);
    }
    whole_.clear();
    return true;
}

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
    sqlite3_stmt *stmt = nullptr;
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

void NMSyncOutbox::exec(const char *sql, const QString &type, const QStringList &names, qint64 generation)
{
    if (!db_)
        return;
    sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr) == SQLITE_OK) {
        const QByteArray t = type.toUtf8();
        for (const QString &name : names) {
            const QByteArray n = name.toUtf8();
            sqlite3_bind_text(stmt, 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(stmt, 2, n.constData(), int(n.size()), SQLITE_TRANSIENT);
            if (sqlite3_bind_parameter_count(stmt) >= 3)
                sqlite3_bind_int64(stmt, 3, generation);
            sqlite3_step(stmt);
            sqlite3_reset(stmt);
        }
    }
    sqlite3_finalize(stmt);
    sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
}

qint64 NMSyncOutbox::add(const QString &type, const QStringList &names)
{
    std::lock_guard lock(mutex_);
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

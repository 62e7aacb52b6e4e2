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
    sqlite3_exec(db_, "CREATE TABLE IF NOT EXISTS outbox (type TEXT NOT NULL, name TEXT NOT NULL, PRIMARY KEY (type, name))",
                 nullptr, nullptr, nullptr);
}

NMSyncOutbox::~NMSyncOutbox()
{
    if (db_)
        sqlite3_close_v2(db_);
}

void NMSyncOutbox::exec(const char *sql, const QString &type, const QStringList &names)
{
    if (!db_ || names.isEmpty())
        return;
    std::lock_guard lock(mutex_);
    sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr) == SQLITE_OK) {
        const QByteArray t = type.toUtf8();
        for (const QString &name : names) {
            const QByteArray n = name.toUtf8();
            sqlite3_bind_text(stmt, 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(stmt, 2, n.constData(), int(n.size()), SQLITE_TRANSIENT);
            sqlite3_step(stmt);
            sqlite3_reset(stmt);
        }
    }
    sqlite3_finalize(stmt);
    sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
}

void NMSyncOutbox::add(const QString &type, const QStringList &names)
{
    exec("INSERT OR IGNORE INTO outbox (type, name) VALUES (?1, ?2)", type, names);
}

void NMSyncOutbox::remove(const QString &type, const QStringList &names)
{
    exec("DELETE FROM outbox WHERE type = ?1 AND name = ?2", type, names);
}

QHash<QString, QSet<QString>> NMSyncOutbox::pending() const
{
    QHash<QString, QSet<QString>> out;
    if (!db_)
        return out;
    std::lock_guard lock(mutex_);
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT type, name FROM outbox", -1, &stmt, nullptr) != SQLITE_OK)
        return out;
    while (sqlite3_step(stmt) == SQLITE_ROW)
        out[QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)))].insert(
            QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 1))));
    sqlite3_finalize(stmt);
    return out;
}

bool NMSyncOutbox::isEmpty() const { return pending().isEmpty(); }

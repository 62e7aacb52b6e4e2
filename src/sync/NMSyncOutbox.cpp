#include "NMSyncOutbox.h"

#include "KeptAside.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

namespace {

const char *const kTables[] = {
    "CREATE TABLE IF NOT EXISTS pending (type TEXT NOT NULL, name TEXT NOT NULL, gen INTEGER NOT NULL,"
    " PRIMARY KEY (type, name))",
    "CREATE TABLE IF NOT EXISTS whole (type TEXT NOT NULL, name TEXT NOT NULL, PRIMARY KEY (type, name))",
    // "whole_push": the whole book is owed (this file replaced a damaged one).
    "CREATE TABLE IF NOT EXISTS marks (name TEXT PRIMARY KEY)",
};

sqlite3 *openFile(const QString &path)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, 5000);
    return db;
}

// Whether SQLite finds the file damaged: not a database, or its check fails. Reads only.
bool isDamaged(sqlite3 *db)
{
    sqlite3_stmt *stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check(1)", -1, &stmt, nullptr);
    bool whole = false;
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(stmt);
        whole = rc == SQLITE_ROW && qstrcmp(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)), "ok") == 0;
    }
    sqlite3_finalize(stmt);
    if (whole)
        return false;
    rc &= 0xff;
    // Anything else (busy, unreadable) is no finding about the file.
    return rc == SQLITE_ROW || rc == SQLITE_CORRUPT || rc == SQLITE_NOTADB;
}

// A new outbox owing the whole push, written whole beside path (no log left) before it
// replaces anything.
bool writeReplacement(const QString &file)
{
    QFile::remove(file);
    sqlite3 *db = openFile(file);
    if (!db)
        return false;
    bool ok = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
    for (const char *sql : kTables)
        ok = ok && sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    ok = ok && sqlite3_exec(db, "INSERT INTO marks (name) VALUES ('whole_push'); COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    ok = sqlite3_close(db) == SQLITE_OK && ok;
    if (!ok)
        QFile::remove(file);
    return ok;
}

// Beside the outbox: the whole book is owed, noted where the outbox itself could not note it
// (its file could not be written or put in place).
QString owedMarkerPath(const QString &path) { return path + QStringLiteral("-wholepush"); }

// Creates the marker and flushes it and its folder; false when it could not.
bool writeOwedMarker(const QString &path)
{
    const QString marker = owedMarkerPath(path);
    const int fd = ::open(QFile::encodeName(marker).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    bool ok = ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    const int folder = ::open(QFile::encodeName(QFileInfo(marker).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ok = ::fsync(folder) == 0 && ok;
        ::close(folder);
    }
    return ok;
}

// Moves the damaged outbox at path and its log aside under a dated name and puts a new one
// owing the whole push in its place; where it went, or empty when it could not be moved. The
// new one may still wait beside path (its rename failed): the next open puts it in place.
QString replaceDamaged(const QString &path)
{
    const QString fresh = path + QStringLiteral(".new");
    const QString wal = path + QStringLiteral("-wal");
    const QString suffix = nm::freeKeptAsideSuffix(QDateTime::currentDateTime(), {path, wal});
    const QString aside = nm::keptAsideName(path, suffix);
    if (!writeReplacement(fresh))
        return {};
    // The log belongs to the damaged file: it goes with it, or nothing moves.
    nm::KeptAsideMoves moves;
    if (!moves.move(wal, nm::keptAsideName(wal, suffix)) || !moves.move(path, aside)) {
        moves.undo();
        QFile::remove(fresh);
        return {};
    }
    QFile::remove(path + QStringLiteral("-shm"));
    // Cut short here (or refused), the next open puts it in place.
    QFile::rename(fresh, path);
    return aside;
}

} // namespace

NMSyncOutbox::NMSyncOutbox(const QString &path) : path_(path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QString fresh = path + QStringLiteral(".new");
    // A replacement cut short: the new outbox goes into place, or (the damaged one still there)
    // is made again.
    if (QFileInfo::exists(fresh)) {
        if (QFileInfo::exists(path))
            QFile::remove(fresh);
        else if (!QFile::rename(fresh, path)) {
            workFromMemoryOwingWhole(QStringLiteral("a new one cannot be put in place"));
            return;
        }
    }
    // What a session could not write into its file, a whole push pays.
    owesWhole_ = QFileInfo::exists(owedMarkerPath(path));
    db_ = openFile(path);
    if (!db_)
        return;
    // Checked before anything is written to it.
    if (isDamaged(db_)) {
        // Closed as it is: its log is not copied into it.
        sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        sqlite3_close_v2(db_);
        db_ = nullptr;
        const QString aside = replaceDamaged(path);
        if (aside.isEmpty()) {
            workFromMemoryOwingWhole(QStringLiteral("it is damaged and cannot be replaced"));
            return;
        }
        // Never an empty outbox in place of the new one that owes the whole push.
        if (!QFileInfo::exists(path)) {
            workFromMemoryOwingWhole(
                QStringLiteral("it was damaged (kept as %1) and a new one cannot be put in place").arg(aside));
            return;
        }
        qWarning("Nummo: the sync outbox was damaged; kept as %s, a new one is made and the whole book will be sent",
                 qPrintable(aside));
        db_ = openFile(path);
        if (!db_) {
            owesWhole_ = true;
            return;
        }
    }
    sqlite3_exec(db_, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    // As durable as the book it mirrors (same mode): survives a crash of the app, and no flush
    // to disk on every hand-over.
    sqlite3_exec(db_, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    for (const char *sql : kTables)
        sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT 1 FROM marks WHERE name = 'whole_push'", -1, &stmt, nullptr) == SQLITE_OK)
        owesWhole_ = owesWhole_ || sqlite3_step(stmt) == SQLITE_ROW;
    sqlite3_finalize(stmt);
    stmt = nullptr;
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

void NMSyncOutbox::workFromMemoryOwingWhole(const QString &why)
{
    owesWhole_ = true;
    unsaved_ = true;
    noteOwed();
    qWarning("Nummo: the sync outbox %s cannot be used: %s; this session keeps it in memory and the whole book "
             "will be sent%s",
             qPrintable(path_), qPrintable(why), owedNoted_ ? "" : " (if the app ends first, nothing notes that it is owed)");
}

void NMSyncOutbox::noteOwed()
{
    if (!owedNoted_)
        owedNoted_ = writeOwedMarker(path_);
}

void NMSyncOutbox::clearOwed()
{
    if (!owedNoted_ && !QFileInfo::exists(owedMarkerPath(path_)))
        return;
    if (QFile::remove(owedMarkerPath(path_)) || !QFileInfo::exists(owedMarkerPath(path_)))
        owedNoted_ = false;
}

bool NMSyncOutbox::saved(bool ok)
{
    if (ok)
        return true;
    // A kill before the file catches up would lose what only the memory holds: the whole book
    // is owed from now on, noted beside the file.
    noteOwed();
    if (!unsaved_) {
        unsaved_ = true;
        if (owedNoted_)
            qWarning("Nummo: the sync outbox could not be written; kept in memory until it can, and the whole book "
                     "will be sent if the app ends first");
        else
            qWarning("Nummo: the sync outbox could not be written, nor the note beside it; kept in memory until it "
                     "can, and lost if the app ends first");
    }
    return false;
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
    ok = ok && sqlite3_exec(db_, owesWhole_ ? "INSERT OR IGNORE INTO marks (name) VALUES ('whole_push')" : "DELETE FROM marks",
                            nullptr, nullptr, nullptr) == SQLITE_OK;
    if (commit(db_, ok)) {
        unsaved_ = false;
        // The file holds everything again, the whole push it may owe included.
        clearOwed();
        qInfo("Nummo: the sync outbox is written again");
    }
}

bool NMSyncOutbox::isSaved() const
{
    std::lock_guard lock(mutex_);
    return !unsaved_;
}

bool NMSyncOutbox::owesWholePush() const
{
    std::lock_guard lock(mutex_);
    return owesWhole_;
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
    // Recorded, the whole push pays what a replaced file owed.
    bool ok = sqlite3_exec(db_, "DELETE FROM marks WHERE name = 'whole_push'", nullptr, nullptr, nullptr) == SQLITE_OK;
    for (auto it = names.cbegin(); ok && it != names.cend(); ++it)
        ok = execEach(db_, "INSERT OR IGNORE INTO whole (type, name) VALUES (?1, ?2)", it.key(), it.value(), 0);
    if (!commit(db_, ok))
        return false;
    owesWhole_ = false;
    for (auto it = names.cbegin(); it != names.cend(); ++it)
        if (!it.value().isEmpty())
            whole_[it.key()].unite(QSet<QString>(it.value().cbegin(), it.value().cend()));
    if (!unsaved_)
        clearOwed();
    return true;
}

bool NMSyncOutbox::containsWhole(const QString &type, const QString &name) const
{
    std::lock_guard lock(mutex_);
    const auto it = whole_.constFind(type);
    return it != whole_.cend() && it->contains(name);
}

QHash<QString, QSet<QString>> NMSyncOutbox::whole() const
{
    std::lock_guard lock(mutex_);
    return whole_;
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

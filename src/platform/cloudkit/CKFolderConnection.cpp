#include "CKFolderConnection.h"

#include "CKFileReplace.h"
#include "DatabaseFileAccess.h"
#include "KeptAside.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QRegularExpression>
#include <QUuid>
#include <sqlite3.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <utility>

namespace nm {

namespace {

const char *const kSchema[] = {
    "CREATE TABLE users (owner TEXT PRIMARY KEY, seq INTEGER NOT NULL, epoch TEXT NOT NULL, purged_seq INTEGER NOT NULL)",
    "CREATE TABLE zones (owner TEXT NOT NULL, zone TEXT NOT NULL, deleted INTEGER NOT NULL, created_seq INTEGER NOT NULL,"
    " changed_seq INTEGER NOT NULL, user_deleted_seq INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (owner, zone))",
    "CREATE TABLE records (owner TEXT NOT NULL, zone TEXT NOT NULL, name TEXT NOT NULL, type TEXT NOT NULL,"
    " data BLOB NOT NULL, seq INTEGER NOT NULL, PRIMARY KEY (owner, zone, name))",
    "CREATE INDEX records_by_seq ON records (owner, zone, seq)",
    "CREATE INDEX records_by_type ON records (owner, zone, type, name)",
    "CREATE TABLE tombstones (owner TEXT NOT NULL, zone TEXT NOT NULL, name TEXT NOT NULL, type TEXT NOT NULL,"
    " seq INTEGER NOT NULL, at_ms INTEGER NOT NULL, PRIMARY KEY (owner, zone, name))",
    "CREATE INDEX tombstones_by_seq ON tombstones (owner, zone, seq)",
    "CREATE INDEX tombstones_by_age ON tombstones (owner, at_ms)",
    "CREATE TABLE subscriptions (owner TEXT NOT NULL, id TEXT NOT NULL, PRIMARY KEY (owner, id))",
    "CREATE TABLE assets (owner TEXT NOT NULL, id TEXT NOT NULL, zone TEXT NOT NULL, bytes BLOB NOT NULL,"
    " PRIMARY KEY (owner, id))",
};

// From version 1: the zones' mark of the user's deletion; zones deleted until then were deleted
// by the user (the app's erase was the only way).
const char *const kToVersion2[] = {
    "ALTER TABLE zones ADD COLUMN user_deleted_seq INTEGER NOT NULL DEFAULT 0",
    "UPDATE zones SET user_deleted_seq = changed_seq WHERE deleted = 1",
};

// "$1" placeholders become SQLite's "?1".
QByteArray toSqlite(const char *sql)
{
    QByteArray text(sql);
    text.replace('$', '?');
    // Change pages walk the sequence index; without statistics SQLite may pick the primary key.
    text.replace("FROM records WHERE owner = ?1 AND zone = ?2 AND seq", "FROM records INDEXED BY records_by_seq WHERE owner = ?1 AND zone = ?2 AND seq");
    text.replace("FROM tombstones WHERE owner = ?1 AND zone = ?2 AND seq",
                 "FROM tombstones INDEXED BY tombstones_by_seq WHERE owner = ?1 AND zone = ?2 AND seq");
    return text;
}

CKError damagedError() { return CKError(CKErrorInternalError, QStringLiteral("The cloud store file is damaged.")); }

// SQLite's lock of the log index that whoever copies the log into the file holds meanwhile.
constexpr int kCheckpointLock = 1;
// Frames in the log after which this connection copies it into the file (SQLite's automatic
// checkpoint, made here so that the file is looked at first).
constexpr int kCheckpointFrames = 8192;

// Whether a process other than this one holds a lock on the file of device and inode (every
// connection that uses a log index holds one on it for as long as it has it open). True when
// that cannot be told.
bool lockedByAnotherProcess(quint64 device, quint64 inode)
{
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return true;
    // "1: POSIX  ADVISORY  READ 1234 08:01:5678 128 128": the pid before the file.
    const QByteArray file = QString::asprintf("%02x:%02x:%llu", major(dev_t(device)), minor(dev_t(device)),
                                              static_cast<unsigned long long>(inode))
                                .toLatin1();
    const QByteArray self = QByteArray::number(::getpid());
    for (const QByteArray &line : locks.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        for (qsizetype i = 1; i < fields.size(); ++i)
            if (fields[i] == file && fields[i - 1] != self)
                return true;
    }
    return false;
}

int countLogFrames(void *connection, sqlite3 *, const char *, int frames)
{
    *static_cast<int *>(connection) = frames;
    return SQLITE_OK;
}

} // namespace

CKFolderConnection::CKFolderConnection(const QString &folder, const QString &user)
    : folder_(folder), owner_(fileStem(user))
{
}

CKFolderConnection::~CKFolderConnection() { closeChecked(); }

QString CKFolderConnection::fileStem(const QString &user)
{
    return QString::fromLatin1(QCryptographicHash::hash(user.toUtf8(), QCryptographicHash::Sha256).toHex().left(32));
}

QString CKFolderConnection::databasePath() const { return folder_ + QLatin1Char('/') + owner_ + QStringLiteral(".nummocloud"); }
QString CKFolderConnection::announcementPath() const { return folder_ + QLatin1Char('/') + owner_ + QStringLiteral(".announce"); }

void CKFolderConnection::close()
{
    for (sqlite3_stmt *s : std::as_const(statements_))
        sqlite3_finalize(s);
    statements_.clear();
    if (db_)
        sqlite3_close_v2(db_);
    db_ = nullptr;
    inTransaction_ = false;
}

CKError CKFolderConnection::errorFromCode(int rc) const
{
    const QString text = db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QString();
    switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: {
        CKError error(CKErrorZoneBusy, QStringLiteral("The cloud folder is busy."));
        return error;
    }
    case SQLITE_FULL: return CKError(CKErrorQuotaExceeded, QStringLiteral("The cloud folder's disk is full."));
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_READONLY:
    case SQLITE_PERM: return CKError(CKErrorNetworkUnavailable, QStringLiteral("The cloud folder cannot be used."));
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return damagedError();
    default: return CKError(CKErrorInternalError, text);
    }
}

CKError CKFolderConnection::failed(int rc)
{
    const CKError error = errorFromCode(rc);
    const int primary = rc & 0xff;
    if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB)
        return refuseDamaged();
    if (primary == SQLITE_FULL) {
        noteRefusedWrites(WriteProblem::Full, {});
    } else if (primary == SQLITE_READONLY || primary == SQLITE_PERM || primary == SQLITE_CANTOPEN
               || primary == SQLITE_IOERR) {
        const int system = db_ ? sqlite3_system_errno(db_) : 0;
        if (auto refusal = unwritablePartOfDatabase(databasePath()))
            noteRefusedWrites(WriteProblem::NotWritable, *refusal);
        else if (isRefusedWriteErrno(system))
            noteRefusedWrites(WriteProblem::NotWritable, writeRefusalOf(databasePath(), system));
    }
    return error;
}

void CKFolderConnection::noteRefusedWrites(WriteProblem problem, const WriteRefusal &refusal)
{
    if (problem == writeProblem() && refusal == writeRefusal())
        return;
    if (problem == WriteProblem::Full)
        qWarning("Nummo: the disk of the cloud store %s is full; sync stops until there is room again",
                 qPrintable(databasePath()));
    else if (problem == WriteProblem::NotWritable)
        qWarning("Nummo: the cloud store cannot be written: %s: %s; sync stops until it can", qPrintable(refusal.part),
                 qPrintable(refusal.reason));
    else
        qWarning("Nummo: the cloud store %s can be written again", qPrintable(databasePath()));
    noteWriteProblem(problem, refusal);
}

CKFolderConnection::FileStamp CKFolderConnection::stamp() const
{
    struct stat info {};
    if (::stat(QFile::encodeName(databasePath()).constData(), &info) != 0)
        return {};
    return {qint64(info.st_size), qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec, quint64(info.st_ino)};
}

CKFolderConnection::LogFiles CKFolderConnection::logFiles() const
{
    LogFiles files;
    struct stat info {};
    if (::lstat(QFile::encodeName(databasePath() + QStringLiteral("-wal")).constData(), &info) == 0)
        files.wal = quint64(info.st_ino);
    if (::lstat(QFile::encodeName(databasePath() + QStringLiteral("-shm")).constData(), &info) == 0)
        files.shm = quint64(info.st_ino);
    return files;
}

QString CKFolderConnection::damageMarkPath() const { return folder_ + QLatin1Char('/') + owner_ + QStringLiteral(".damaged"); }

std::optional<CKFolderConnection::FileStamp> CKFolderConnection::damageMark() const
{
    QFile mark(damageMarkPath());
    if (!mark.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QList<QByteArray> fields = mark.read(200).trimmed().split(' ');
    if (fields.size() != 3)
        return std::nullopt;
    return FileStamp{fields[1].toLongLong(), fields[2].toLongLong(), fields[0].toULongLong()};
}

std::optional<std::pair<CKFolderConnection::FileStamp, CKFolderConnection::CheckpointMark>>
CKFolderConnection::stampBetweenCheckpoints()
{
    // The log index is SQLite's shared memory, whose layout is part of SQLite's file format:
    // the log's frames at byte 16, its salts at bytes 32 and 36, the frames copied into the file
    // at byte 96.
    // Only a connection in the log's mode has the index open (a look would open it otherwise).
    Rows mode;
    if (!db_ || exec("PRAGMA journal_mode", {}, &mode) || mode.empty() || mode[0][0].toString() != QLatin1String("wal"))
        return std::nullopt;
    sqlite3_file *file = nullptr;
    if (sqlite3_file_control(db_, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file
        || !file->pMethods || file->pMethods->iVersion < 2 || !file->pMethods->xShmMap || !file->pMethods->xShmLock)
        return std::nullopt;
    volatile void *map = nullptr;
    if (file->pMethods->xShmMap(file, 0, 32 * 1024, 0, &map) != SQLITE_OK || !map)
        return std::nullopt;
    // A checkpoint writes the file first and moves its mark after: looked at between two.
    bool locked = false;
    for (int waited = 0; waited < 2000 && !locked; waited += 5) {
        locked = file->pMethods->xShmLock(file, kCheckpointLock, 1, SQLITE_SHM_LOCK | SQLITE_SHM_EXCLUSIVE) == SQLITE_OK;
        if (!locked)
            sqlite3_sleep(5);
    }
    if (!locked)
        return std::nullopt;
    const auto *words = static_cast<const volatile quint32 *>(map);
    const CheckpointMark mark{words[8], words[9], words[4], words[24]};
    const FileStamp now = stamp();
    file->pMethods->xShmLock(file, kCheckpointLock, 1, SQLITE_SHM_UNLOCK | SQLITE_SHM_EXCLUSIVE);
    return std::pair(now, mark);
}

CKFolderConnection::FileCheck CKFolderConnection::checkOpenedFile()
{
    const FileStamp now = stamp();
    if (const auto mark = damageMark(); mark && *mark == now)
        return FileCheck::Damaged;
    if (now.inode != opened_.inode || now.size < 0)
        return FileCheck::Replaced;
    // The same file may have been written in place: by a checkpoint (of any instance, which
    // moves the log's checkpoint mark), or by something else.
    const auto looked = stampBetweenCheckpoints();
    if (!looked)
        return now == opened_ ? FileCheck::Same : FileCheck::Unknown;
    const auto &[file, mark] = *looked;
    if (file.inode != opened_.inode || file.size < 0)
        return FileCheck::Replaced;
    if (file != opened_ && !mark.checkpointedSince(openedMark_))
        return FileCheck::Replaced;
    opened_ = file;
    openedMark_ = mark;
    return FileCheck::Same;
}

CKResult CKFolderConnection::leaveFileIfNotOpened()
{
    if (!db_)
        return std::nullopt;
    switch (checkOpenedFile()) {
    case FileCheck::Damaged:
        return refuseDamaged();
    case FileCheck::Replaced:
        qWarning("Nummo: the cloud store file %s was replaced while in use; this device's log of the earlier file is "
                 "kept aside and the new file is opened",
                 qPrintable(databasePath()));
        closeChecked(false);
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

void CKFolderConnection::closeChecked(bool checkpoint)
{
    if (!db_)
        return;
    const FileCheck check = checkpoint ? checkOpenedFile() : FileCheck::Replaced;
    if (check != FileCheck::Same) {
        // What is in the log stays there, for the file it belongs to.
        sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        if (check != FileCheck::Unknown)
            oldLog_ = openedLog_;
    }
    close();
    if (check == FileCheck::Damaged && !damaged_)
        damaged_ = stamp();
    keepOldLogAside();
}

bool CKFolderConnection::keepOldLogAside()
{
    if (!oldLog_)
        return true;
    const LogFiles now = logFiles();
    const QString wal = databasePath() + QStringLiteral("-wal"), shm = databasePath() + QStringLiteral("-shm");
    const bool walThere = oldLog_->wal && now.wal == oldLog_->wal, shmThere = oldLog_->shm && now.shm == oldLog_->shm;
    if (!walThere && !shmThere) {
        oldLog_.reset();
        return true;
    }
    struct stat info {};
    if (shmThere && (::lstat(QFile::encodeName(shm).constData(), &info) != 0 || lockedByAnotherProcess(info.st_dev, info.st_ino)))
        return false; // another instance still uses it: it goes aside once none does
    const QString suffix = freeKeptAsideSuffix(QDateTime::currentDateTime(), {wal, shm});
    KeptAsideMoves moves;
    QString why;
    if ((walThere && !moves.move(wal, keptAsideName(wal, suffix), &why))
        || (shmThere && !moves.move(shm, keptAsideName(shm, suffix), &why))) {
        moves.undo();
        qWarning("Nummo: %s", qPrintable(why));
        return false;
    }
    qWarning("Nummo: the log of the earlier cloud store file is kept as %s", qPrintable(keptAsideName(wal, suffix)));
    oldLog_.reset();
    return true;
}

CKError CKFolderConnection::refuseDamaged()
{
    if (!damaged_)
        qWarning("Nummo: the cloud store file %s is damaged; it is left as it is", qPrintable(databasePath()));
    damaged_ = stamp();
    // The other instances refuse it too, rather than copy their log into it at their close.
    replaceFileUnflushed(damageMarkPath(), QByteArray::number(damaged_->inode) + ' ' + QByteArray::number(damaged_->size)
                                                + ' ' + QByteArray::number(damaged_->modifiedNs) + '\n');
    // What this connection wrote since the open stays in the log beside the file; the log goes
    // aside with it once no instance uses it, so that a backup put back is not read with it.
    if (db_)
        sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    close();
    oldLog_ = logFiles();
    keepOldLogAside();
    return damagedError();
}

CKResult CKFolderConnection::simple(const char *sql)
{
    if (!db_)
        return damaged_ ? damagedError() : CKError(CKErrorNetworkUnavailable, QStringLiteral("The cloud folder cannot be used."));
    char *message = nullptr;
    const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &message);
    sqlite3_free(message);
    return rc == SQLITE_OK ? CKResult() : CKResult(failed(rc));
}

CKResult CKFolderConnection::open()
{
    closeChecked();
    // The same damaged file is not read again (found so here, or by another instance); a
    // replaced or changed one is looked at afresh.
    const FileStamp now = stamp();
    const auto mark = damageMark();
    if (mark && *mark == now) {
        if (!damaged_)
            qWarning("Nummo: the cloud store file %s is damaged; it is left as it is", qPrintable(databasePath()));
        damaged_ = now;
    }
    if (damaged_) {
        if (now == *damaged_) {
            keepOldLogAside();
            return damagedError();
        }
        damaged_.reset();
    }
    if (mark)
        QFile::remove(damageMarkPath());
    // The log of the file that was there before is not read with this one.
    if (!keepOldLogAside())
        return CKError(CKErrorNetworkUnavailable, QStringLiteral("The cloud store file was replaced while another "
                                                                 "instance still uses its log."));
    // The store file is made 0600 (in a folder made 0700) before SQLite opens it; its log files
    // take the same mode. Files or a folder the system does not let this user write are said so.
    if (makePrivateFolder(folder_)) {
        mendDatabaseLogModes(databasePath());
        if (auto refusal = unwritablePartOfDatabase(databasePath())) {
            noteRefusedWrites(WriteProblem::NotWritable, *refusal);
            return CKError(CKErrorNetworkUnavailable, QStringLiteral("The cloud folder cannot be used."));
        }
    }
    if (!QFileInfo(folder_).isDir() || !QFileInfo(folder_).isWritable() || !makePrivateFile(databasePath()))
        return CKError(CKErrorNetworkUnavailable, QStringLiteral("The cloud folder cannot be used."));
    const QByteArray path = QFile::encodeName(databasePath());
    int rc = sqlite3_open_v2(path.constData(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    if (rc != SQLITE_OK) {
        CKError error = failed(rc);
        close();
        return error;
    }
    sqlite3_busy_timeout(db_, 5000);
    // Check what the file is before anything writes to it.
    auto refuse = [this](const CKError &error) {
        close();
        return error;
    };
    Rows rows;
    if (auto error = exec("PRAGMA user_version", {}, &rows))
        return refuse(*error);
    const int version = rows.empty() ? 0 : rows[0][0].toInt();
    if (version > kSchemaVersion)
        return refuse(CKError(CKErrorIncompatibleVersion, QStringLiteral("The cloud store file is of a newer version.")));
    if (version == 0) {
        Rows tables;
        if (auto error = exec("SELECT COUNT(*) FROM sqlite_master", {}, &tables))
            return refuse(*error);
        if (!tables.empty() && tables[0][0].toLongLong() != 0)
            return refuseDamaged();
    }
    if (version == 1) {
        // About to get the column of layout 2: a file whose zones table is not the first
        // layout's is refused.
        Rows columns;
        if (auto error = exec("SELECT group_concat(name, ',') FROM (SELECT name FROM pragma_table_info('zones') ORDER BY cid)", {},
                              &columns))
            return refuse(*error);
        if (columns.empty() || columns[0][0].toString() != QLatin1String("owner,zone,deleted,created_seq,changed_seq"))
            return refuseDamaged();
    }
    Rows mode;
    if (auto error = exec("PRAGMA journal_mode", {}, &mode))
        return refuse(*error);
    if (version < kSchemaVersion || mode.empty() || mode[0][0].toString() != QLatin1String("wal")) {
        // The open is about to write the file (its layout, then its journal mode): one SQLite
        // cannot read whole is refused before anything is written to it. Once per file at most
        // (a store of the current layout is in the log's mode).
        Rows check;
        if (auto error = exec("PRAGMA integrity_check(1)", {}, &check))
            return refuse(*error);
        if (check.size() != 1 || check[0][0].toString() != QLatin1String("ok"))
            return refuseDamaged();
    }
    if (version < kSchemaVersion) {
        // Before the switch to the log: a step that fails rolls back, and the file stays as it
        // was.
        if (auto error = simple("BEGIN IMMEDIATE"))
            return refuse(*error);
        Rows again;
        exec("PRAGMA user_version", {}, &again);
        // Another instance may have won the race.
        const int now = again.empty() ? 0 : again[0][0].toInt();
        std::vector<const char *> steps;
        if (now == 0)
            steps.assign(std::begin(kSchema), std::end(kSchema));
        else if (now == 1)
            steps.assign(std::begin(kToVersion2), std::end(kToVersion2));
        const QByteArray stampVersion = "PRAGMA user_version=" + QByteArray::number(kSchemaVersion);
        if (now < kSchemaVersion)
            steps.push_back(stampVersion.constData());
        for (const char *sql : steps)
            if (auto error = simple(sql)) {
                simple("ROLLBACK");
                return refuse(*error);
            }
        if (auto error = simple("COMMIT")) {
            simple("ROLLBACK");
            return refuse(*error);
        }
    }
    if (auto error = simple("PRAGMA journal_mode=WAL"))
        return refuse(*error);
    simple("PRAGMA synchronous=NORMAL");
    // A request of 400 records touches pages all over the name indexes: keep them in memory,
    // and let the log grow between checkpoints so each page is copied back once per many
    // commits rather than after each.
    simple("PRAGMA cache_size=-16384");
    // The log is copied into the file by this connection itself (commit()), after a look that
    // the file is still the one opened.
    sqlite3_wal_hook(db_, &countLogFrames, &logFrames_);
    // Files an earlier version made open to other local users are narrowed to the user's alone.
    for (const QString &file : {databasePath(), databasePath() + QStringLiteral("-wal"), databasePath() + QStringLiteral("-shm")})
        if (QFile::exists(file) && (QFile::permissions(file) & ~(QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                                 | QFileDevice::ReadUser | QFileDevice::WriteUser)))
            QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (!QFile::exists(announcementPath()))
        announce(QString());
    opened_ = stamp();
    openedLog_ = logFiles();
    if (const auto looked = stampBetweenCheckpoints()) {
        opened_ = looked->first;
        openedMark_ = looked->second;
    }
    return std::nullopt;
}

CKResult CKFolderConnection::begin(bool write)
{
    if (auto error = leaveFileIfNotOpened())
        return error;
    if (!db_)
        if (auto error = open())
            return error;
    if (auto error = simple(write ? "BEGIN IMMEDIATE" : "BEGIN"))
        return error;
    inTransaction_ = true;
    writing_ = write;
    return std::nullopt;
}

CKResult CKFolderConnection::commit()
{
    inTransaction_ = false;
    if (auto error = simple("COMMIT")) {
        simple("ROLLBACK");
        return error;
    }
    // A write went in: whatever kept writes out is gone.
    if (std::exchange(writing_, false))
        noteRefusedWrites(WriteProblem::None, {});
    if (logFrames_ >= kCheckpointFrames && checkOpenedFile() == FileCheck::Same) {
        logFrames_ = 0;
        sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    }
    return std::nullopt;
}

void CKFolderConnection::rollback()
{
    if (db_ && !sqlite3_get_autocommit(db_))
        simple("ROLLBACK");
    inTransaction_ = false;
}

CKResult CKFolderConnection::lockUser(const QString &epochIfNew)
{
    // BEGIN IMMEDIATE already holds the file's write lock.
    const QString epoch = epochIfNew.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces) : epochIfNew;
    return exec("INSERT INTO users (owner, seq, epoch, purged_seq) VALUES ($1, 0, $2, 0) ON CONFLICT (owner) DO NOTHING",
                {owner_, epoch});
}

CKResult CKFolderConnection::exec(const char *sql, const std::vector<QVariant> &params, Rows *rows)
{
    if (!db_)
        return damaged_ ? damagedError() : CKError(CKErrorNetworkUnavailable, QStringLiteral("The cloud folder cannot be used."));
    sqlite3_stmt *stmt = statements_.value(sql);
    if (!stmt) {
        const QByteArray text = toSqlite(sql);
        const int rc = sqlite3_prepare_v3(db_, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT, &stmt,
                                          nullptr);
        if (rc != SQLITE_OK)
            return failed(rc);
        statements_.insert(sql, stmt);
    }
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    for (size_t i = 0; i < params.size(); ++i) {
        const QVariant &v = params[i];
        const int index = int(i) + 1;
        switch (v.typeId()) {
        case QMetaType::QString: {
            const QByteArray utf8 = v.toString().toUtf8();
            sqlite3_bind_text(stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
            break;
        }
        case QMetaType::QByteArray: {
            const QByteArray bytes = v.toByteArray();
            sqlite3_bind_blob(stmt, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
            break;
        }
        case QMetaType::UnknownType: sqlite3_bind_null(stmt, index); break;
        default: sqlite3_bind_int64(stmt, index, v.toLongLong()); break;
        }
    }
    for (;;) {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW) {
            sqlite3_reset(stmt);
            return failed(rc);
        }
        if (!rows)
            continue;
        Row row;
        const int n = sqlite3_column_count(stmt);
        row.reserve(size_t(n));
        for (int c = 0; c < n; ++c) {
            switch (sqlite3_column_type(stmt, c)) {
            case SQLITE_INTEGER: row.emplace_back(qint64(sqlite3_column_int64(stmt, c))); break;
            case SQLITE_FLOAT: row.emplace_back(sqlite3_column_double(stmt, c)); break;
            case SQLITE_TEXT:
                row.emplace_back(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, c)),
                                                   sqlite3_column_bytes(stmt, c)));
                break;
            case SQLITE_BLOB:
                row.emplace_back(QByteArray(static_cast<const char *>(sqlite3_column_blob(stmt, c)),
                                            sqlite3_column_bytes(stmt, c)));
                break;
            default: row.emplace_back(); break;
            }
        }
        rows->push_back(std::move(row));
    }
    sqlite3_reset(stmt);
    return std::nullopt;
}

namespace {

// Announcements kept in the file, newest first: a reader that wakes after several writers
// still sees each of them.
constexpr int kAnnouncementsKept = 32;
constexpr qint64 kAnnouncementBytes = 64 * 1024;

QList<QByteArray> announcementLines(const QByteArray &content)
{
    QList<QByteArray> lines = content.split('\n');
    lines.removeAll(QByteArray());
    return lines;
}

QByteArray readAnnouncements(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(kAnnouncementBytes) : QByteArray();
}

} // namespace

void CKFolderConnection::announce(const QString &instanceID)
{
    // Written aside and renamed over the old one, so readers never see half a file. Only a
    // signal: not worth a flush to disk on every commit (the store file holds the data). The
    // folder is locked while the file is read and replaced, so that no writer drops another's
    // line.
    const int folder = ::open(QFile::encodeName(folder_).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0)
        ::flock(folder, LOCK_EX);
    QList<QByteArray> lines = announcementLines(readAnnouncements(announcementPath()));
    lines.prepend(instanceID.toUtf8() + ' ' + QByteArray::number(++announced_) + ' '
                  + QUuid::createUuid().toByteArray(QUuid::WithoutBraces));
    while (lines.size() > kAnnouncementsKept)
        lines.removeLast();
    replaceFileUnflushed(announcementPath(), lines.join('\n'));
    if (folder >= 0)
        ::close(folder);
}

void CKFolderConnection::listen(QObject *context, std::function<void(const QString &)> onAnnounce,
                                std::function<void()>)
{
    auto *watcher = new QFileSystemWatcher(context);
    const QString path = announcementPath();
    // The newest line seen.
    auto last = std::make_shared<QByteArray>(announcementLines(readAnnouncements(path)).value(0));
    auto check = [watcher, path, last, onAnnounce] {
        // The file is replaced on every write: watch the new one.
        if (!watcher->files().contains(path) && QFile::exists(path))
            watcher->addPath(path);
        const QList<QByteArray> lines = announcementLines(readAnnouncements(path));
        if (lines.isEmpty() || lines.first() == *last)
            return;
        // Every writer since the last look, once each; an unknown one (empty) when lines may
        // have gone between the looks.
        QStringList writers;
        bool found = false;
        for (const QByteArray &line : lines) {
            if ((found = line == *last))
                break;
            const QString writer = QString::fromUtf8(line.left(line.indexOf(' ')));
            if (!writers.contains(writer))
                writers.append(writer);
        }
        if (!found && (!last->isEmpty() || lines.size() >= kAnnouncementsKept) && !writers.contains(QString()))
            writers.append(QString());
        *last = lines.first();
        for (const QString &writer : writers)
            onAnnounce(writer);
    };
    QObject::connect(watcher, &QFileSystemWatcher::fileChanged, context, check);
    QObject::connect(watcher, &QFileSystemWatcher::directoryChanged, context, check);
    watcher->addPath(folder_);
    if (QFile::exists(path))
        watcher->addPath(path);
}

} // namespace nm

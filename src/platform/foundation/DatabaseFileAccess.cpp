/*
 * Decides whether this process may write an SQLite database by asking access() about its folder,
 * the file, then its -wal and -shm files, stopping at the first refusal. A refusal is returned as
 * the part plus the system's error text. mendDatabaseLogModes separately restores the owner's read
 * and write bits on log files left read-only.
 */
#include "DatabaseFileAccess.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace nm {

namespace {
// access() of part: 0 when allowed, else errno.
int accessError(const QString &part, int mode)
{
    // errno is read right after the failed call, before any other call can overwrite it.
    return ::access(QFile::encodeName(part).constData(), mode) == 0 ? 0 : errno;
}
} // namespace

bool isRefusedWriteErrno(int error) { return error == EACCES || error == EPERM || error == EROFS; }

WriteRefusal writeRefusalOf(const QString &part, int error)
{
    return {part, QString::fromLocal8Bit(std::strerror(error))};
}

namespace {
// The file at part, when it exists and this process may not write it.
std::optional<WriteRefusal> unwritableExistingFile(const QString &part)
{
    // A file that is not there yet yields no refusal; only an existing file is tested for W_OK.
    if (QFileInfo::exists(part))
        if (const int e = accessError(part, W_OK); isRefusedWriteErrno(e))
            return writeRefusalOf(part, e);
    return std::nullopt;
}
} // namespace

std::optional<WriteRefusal> unwritablePartOfFile(const QString &path)
{
    const QString folder = QFileInfo(path).absolutePath();
    // A folder that is not there is no permission problem: the open makes it, or says why.
    if (QFileInfo::exists(folder))
        if (const int e = accessError(folder, W_OK | X_OK); isRefusedWriteErrno(e))
            return writeRefusalOf(folder, e);
    return unwritableExistingFile(path);
}

std::optional<WriteRefusal> unwritablePartOfDatabase(const QString &path)
{
    if (auto refused = unwritablePartOfFile(path))
        return refused;
    // The log files are checked only after the folder and the main file, in the order -wal then
    // -shm, and only when they exist.
    for (const QString &part : {path + QStringLiteral("-wal"), path + QStringLiteral("-shm")})
        if (auto refused = unwritableExistingFile(part))
            return refused;
    return std::nullopt;
}

void mendDatabaseLogModes(const QString &path)
{
    struct stat file {};
    // Nothing is touched unless the database can be stat'ed, has its owner write bit set, and
    // belongs to the effective user.
    if (::stat(QFile::encodeName(path).constData(), &file) != 0 || !(file.st_mode & S_IWUSR) || file.st_uid != ::geteuid())
        return;
    for (const QString &part : {path + QStringLiteral("-wal"), path + QStringLiteral("-shm")}) {
        const QByteArray name = QFile::encodeName(part);
        struct stat log {};
        // lstat keeps a symlink from being followed. Non-regular files, other users' files and
        // files already readable and writable by their owner are skipped.
        if (::lstat(name.constData(), &log) != 0 || !S_ISREG(log.st_mode) || log.st_uid != ::geteuid()
            || (log.st_mode & (S_IRUSR | S_IWUSR)) == (S_IRUSR | S_IWUSR))
            continue;
        // Masking with 07777 keeps the existing permission bits without the file type, then adds
        // owner read and write: 0444 becomes 0644.
        if (::chmod(name.constData(), (log.st_mode & 07777) | S_IRUSR | S_IWUSR) == 0)
            qWarning("Nummo: %s was left read-only while its database was; it may be written again", name.constData());
    }
}

} // namespace nm

/*
 * Mounts a size-limited tmpfs on a folder for tests of a full disk, fills it with numbered filler
 * files and frees them again, and reports free space, the files that are not fillers and the
 * SQLite integrity of a file. Mounting needs root; otherwise the reason is kept in whyNot and
 * every later fill returns false.
 */
#include "SmallDisk.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace nmtest {

SmallDisk::SmallDisk(const QString &folder, qint64 bytes) : folder_(QDir(folder).absolutePath())
{
    if (::geteuid() != 0) {
        whyNot_ = QStringLiteral("mounting a small tmpfs needs root (the CI runs as root)");
        return;
    }
    if (!QDir().mkpath(folder_)) {
        whyNot_ = QStringLiteral("cannot make ") + folder_;
        return;
    }
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
    // size caps the mount at bytes, and mode=0700 leaves its root to the owner.
    if (::mount("tmpfs", QFile::encodeName(folder_).constData(), "tmpfs", 0, options.constData()) != 0) {
        whyNot_ = QStringLiteral("mount failed: ") + QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    mounted_ = true;
}

SmallDisk::~SmallDisk()
{
    // MNT_DETACH unmounts lazily, so files still open in the folder do not keep it mounted; a
    // failure only warns.
    if (mounted_ && ::umount2(QFile::encodeName(folder_).constData(), MNT_DETACH) != 0)
        qWarning("small disk: %s stays mounted: %s", qPrintable(folder_), std::strerror(errno));
}

bool SmallDisk::fill()
{
    if (!mounted_)
        return false;
    // Each call takes a new filler name, so the disk can be filled again after space is freed;
    // release removes every one of them.
    const QByteArray name = QFile::encodeName(folder_ + QStringLiteral("/.filler%1").arg(fillers_++));
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno == ENOSPC;
    // Big blocks first, then single bytes for what is left of a page.
    const QByteArray block(4096, 'f');
    while (::write(fd, block.constData(), size_t(block.size())) == block.size()) {
    }
    while (::write(fd, "f", 1) == 1) {
    }
    // Both loops stop on a short or failed write; only ENOSPC counts as full.
    const bool full = errno == ENOSPC;
    ::close(fd);
    return full;
}

void SmallDisk::release()
{
    for (int i = 0; i < fillers_; ++i)
        QFile::remove(folder_ + QStringLiteral("/.filler%1").arg(i));
    fillers_ = 0;
}

qint64 SmallDisk::freeBytes() const
{
    struct statvfs s {};
    if (::statvfs(QFile::encodeName(folder_).constData(), &s) != 0)
        return -1;
    // Free bytes available to unprivileged users, or -1 when statvfs fails.
    return qint64(s.f_bavail) * qint64(s.f_frsize);
}

QStringList SmallDisk::files() const
{
    QStringList names = QDir(folder_).entryList(QDir::Files | QDir::Hidden | QDir::System);
    names.removeIf([](const QString &name) { return name.startsWith(QLatin1String(".filler")); });
    return names;
}

QString integrityOf(const QString &path)
{
    sqlite3 *db = nullptr;
    QString result = QStringLiteral("cannot open");
    // Opened read-only so the check cannot change the file; only the first result row is returned,
    // and a failed prepare leaves "cannot open".
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr) == SQLITE_OK
            && sqlite3_step(stmt) == SQLITE_ROW)
            result = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
        sqlite3_finalize(stmt);
    }
    // Runs even when opening failed, since sqlite3_open_v2 may still hand back a handle that must
    // be released.
    sqlite3_close_v2(db);
    return result;
}

} // namespace nmtest

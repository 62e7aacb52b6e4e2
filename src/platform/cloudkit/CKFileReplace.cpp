/*
 * Replaces files by writing a temporary and renaming it, and creates folders and files with
 * owner-only modes from their creation, using POSIX calls.
 */
#include "CKFileReplace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nm {

bool replaceFileUnflushed(const QString &path, const QByteArray &bytes)
{
    QTemporaryFile file(path + QStringLiteral(".XXXXXX"));
    if (!file.open())
        return false;
    // After a short write or a failed flush the old file stays, and the temporary is removed when
    // file goes out of scope.
    const bool written = file.write(bytes) == bytes.size() && file.flush();
    file.close();
    if (!written || std::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(path).constData()) != 0)
        return false;
    // The rename already moved the temporary's name away, so removing it on destruction is
    // switched off.
    file.setAutoRemove(false);
    return true;
}

bool makePrivateFolder(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir())
        return true;
    const QString parent = info.absolutePath();
    if (!QDir().mkpath(parent))
        return false;
    // Made with the mode already narrowed, never open to others for a moment.
    if (::mkdir(QFile::encodeName(info.absoluteFilePath()).constData(), 0700) != 0 && errno != EEXIST)
        return false;
    // Checked again because EEXIST may mean a file, not a folder, holds the name.
    return QFileInfo(path).isDir();
}

bool makePrivateFile(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    // EEXIST means a file was already there; it keeps its own mode.
    return errno == EEXIST;
}

} // namespace nm

/*
 * Builds dated names beside files, picks a timestamp suffix that none of the given files uses yet,
 * and records each rename. This lets a failed later step put the files back.
 */
#include "KeptAside.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace nm {

QString keptAsideName(const QString &path, const QString &suffix)
{
    const QFileInfo info(path);
    // completeBaseName stops at the last dot, so "x.sqlite-wal" splits into "x" and "sqlite-wal"
    // and becomes "x-20261214-093005.sqlite-wal".
    return info.dir().filePath(info.completeBaseName() + suffix + (info.suffix().isEmpty() ? QString() : u'.' + info.suffix()));
}

QString freeKeptAsideSuffix(const QDateTime &now, const QStringList &paths)
{
    const QString stamp = now.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    // With n = 1 the suffix is just the stamp; from n = 2 it becomes "-stamp-2", "-stamp-3" and so
    // on, until one is free.
    for (int n = 1;; ++n) {
        const QString suffix = u'-' + stamp + (n > 1 ? u'-' + QString::number(n) : QString());
        bool free = true;
        for (const QString &path : paths)
            free = free && !QFileInfo::exists(keptAsideName(path, suffix));
        if (free)
            return suffix;
    }
}

bool KeptAsideMoves::move(const QString &from, const QString &to, QString *why)
{
    // A dangling symlink does not count as existing but is still moved.
    if (!QFileInfo::exists(from) && !QFileInfo(from).isSymLink())
        return true;
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
        if (why)
            *why = QStringLiteral("cannot move %1 aside: %2").arg(from, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    done_.emplace_back(from, to);
    return true;
}

void KeptAsideMoves::undo()
{
    // Undoing in reverse order handles chained moves. Rename failures are ignored, and the list is
    // cleared so a second undo does nothing.
    for (auto it = done_.rbegin(); it != done_.rend(); ++it)
        ::rename(QFile::encodeName(it->second).constData(), QFile::encodeName(it->first).constData());
    done_.clear();
}

} // namespace nm

/*
 * Each folder is a standard writable location, or a home-based fallback, joined with the app name
 * or group and created with its parents. The resources folder is instead looked up through an
 * environment variable, then an installed share folder, then a build-time path.
 */
#include "Folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace nm::Folders {

namespace {
QString ensure(const QString &path)
{
    QDir().mkpath(path);
    return path;
}
QString genericOrHome(QStandardPaths::StandardLocation loc, const char *fallback)
{
    QString base = QStandardPaths::writableLocation(loc);
    // When Qt reports no writable location, the fallback is used: "/home/u" with "/.local/share"
    // gives "/home/u/.local/share".
    if (base.isEmpty())
        base = QDir::homePath() + QLatin1String(fallback);
    return base;
}
} // namespace

QString documents()
{
    return ensure(genericOrHome(QStandardPaths::GenericDataLocation, "/.local/share") + "/" + kAppName);
}

QString caches()
{
    return ensure(genericOrHome(QStandardPaths::GenericCacheLocation, "/.cache") + "/" + kAppName);
}

QString sharedGroup()
{
    return ensure(genericOrHome(QStandardPaths::GenericDataLocation, "/.local/share") + "/" + kAppGroup);
}

QString config()
{
    return ensure(genericOrHome(QStandardPaths::GenericConfigLocation, "/.config") + "/" + kAppName);
}

QString sharedConfig()
{
    return ensure(genericOrHome(QStandardPaths::GenericConfigLocation, "/.config") + "/" + kAppGroup);
}

QString resources()
{
    // NM_RESOURCE_DIR wins over everything and is returned without checking that it exists.
    const QString env = qEnvironmentVariable("NM_RESOURCE_DIR");
    if (!env.isEmpty())
        return env;
    // applicationDirPath needs an application instance; before one exists the installed location
    // is skipped. For example, "/usr/bin/../share/nummo" is cleaned to "/usr/share/nummo".
    if (QCoreApplication::instance()) {
        const QString installed = QCoreApplication::applicationDirPath() + "/../share/nummo";
        if (QFileInfo::exists(installed))
            return QDir::cleanPath(installed);
    }
#ifdef NM_BUILD_SHARE_DIR
    return QStringLiteral(NM_BUILD_SHARE_DIR);
#else
    // Empty when nothing was found and no build folder was compiled in.
    return {};
#endif
}

} // namespace nm::Folders

/*
 * Finds the app program and starts it detached with the given arguments. appProgram tries, in
 * order, a test override, a file named Nummo in the running program's folder (only once a
 * QCoreApplication exists, since that folder comes from it), and the build-tree path when
 * NM_APP_BUILD_PATH is defined. Each candidate must be an executable regular file. startApp writes
 * every failure to stderr and returns false.
 */
#include "AppLauncher.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <cstdio>
#include <mutex>

namespace nm {

namespace {

// Guards programOverride: appProgram reads it and setAppProgramForTesting writes it, both under
// this lock.
std::mutex programMutex;
QString programOverride;

bool isProgram(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

} // namespace

QString AppLauncher::appProgram()
{
    {
        std::lock_guard lock(programMutex);
        if (!programOverride.isEmpty())
            return programOverride;
    }
    if (QCoreApplication::instance()) {
        const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/Nummo");
        if (isProgram(beside))
            return beside;
    }
#ifdef NM_APP_BUILD_PATH
    if (isProgram(QStringLiteral(NM_APP_BUILD_PATH)))
        return QStringLiteral(NM_APP_BUILD_PATH);
#endif
    return {};
}

bool AppLauncher::startApp(const QStringList &arguments)
{
    const QString program = appProgram();
    if (program.isEmpty()) {
        std::fprintf(stderr, "Nummo could not be started: the program was not found\n");
        return false;
    }
    if (!QProcess::startDetached(program, arguments)) {
        std::fprintf(stderr, "Nummo could not be started: %s\n", qPrintable(program));
        return false;
    }
    return true;
}

void AppLauncher::setAppProgramForTesting(const QString &path)
{
    std::lock_guard lock(programMutex);
    programOverride = path;
}

} // namespace nm

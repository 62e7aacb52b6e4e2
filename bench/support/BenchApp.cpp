/*
 * Runs the app's benchmarks: runAppBenchmarks gives the process a temporary profile, starts an
 * offscreen QApplication, opens the default database with or without the generated book, then
 * hands control to the benchmark library and shuts the app down afterwards. With
 * NM_BENCH_FILL_BOOK set, the same executable instead only writes the book and exits. statusKb
 * reads memory figures from /proc, and resetProcessState returns the shared objects to a fresh
 * state between starts.
 */
#include "BenchApp.h"

#include "AnimationManager.h"
#include "BookDatabase.h"
#include "LocalTimeZone.h"
#include "NMCacheManager.h"
#include "NMDatabase.h"
#include "NMGobalModel.h"
#include "NMRecordStore.h"
#include "NMThirdPartService.h"
#include "NummoStartup.h"
#include "PhoneWindow.h"
#include "ThemeManager.h"
#include "UserDefaults.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>
#include <optional>

namespace nmbench {

double statusKb(const char *field, long long pid)
{
    // pid 0 reads this process's own status file; a file that cannot be opened, such as for a
    // process that no longer exists, gives 0.
    QFile status(pid ? QStringLiteral("/proc/%1/status").arg(pid) : QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // A line such as "VmRSS:\t  1234 kB" with the field "VmRSS:" skips the field and one more
    // character, trims to "1234 kB" and returns 1234; a field that is not found gives 0.
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field)) + 1).trimmed().split(' ').value(0).toDouble();
    return 0;
}

void resetProcessState()
{
    nm::AnimationManager::shared().reset(false);
    nm::ThemeManager::sharedInstance().reset();
    NMRecordStore::sharedInstance().reset();
    NMGobalModel::resetShared();
    NMCacheManager::resetShared();
    nm::NMThirdPartService::resetForTesting();
    nm::UserDefaults::resetShared();
}

int runAppBenchmarks(int argc, char **argv, const RunOptions &options)
{
    nm::pinLocalTimeZone(); // as the app does first
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The child that writes the book inherits the folders of its parent.
    const bool filler = qEnvironmentVariableIsSet("NM_BENCH_FILL_BOOK");
    // Declared before the application, so the temporary folder outlives it and is removed only
    // when this function returns; the filler child uses its parent's folders and makes none of its
    // own.
    std::optional<QTemporaryDir> dir;
    if (!filler) {
        dir.emplace();
        for (const char *var : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
            const QString path = dir->path() + "/" + var;
            QDir().mkpath(path);
            qputenv(var, path.toUtf8());
        }
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Nummo"));
    std::unique_ptr<nm::AppDelegate> noDelegate;
    if (filler) {
        const bool opened = NMDatabase::configureDefault();
        if (opened)
            fillDefaultDatabaseWithBook();
        nm::shutdownApp(noDelegate);
        return opened ? 0 : 1;
    }
    if (options.book == Book::InChild) {
        QProcess fill;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("NM_BENCH_FILL_BOOK"), QStringLiteral("1"));
        fill.setProcessEnvironment(env);
        fill.start(QCoreApplication::applicationFilePath(), {});
        // Waits with no time limit; a child that fails to start, crashes or exits nonzero ends the
        // run with status 1 before any benchmark.
        if (!fill.waitForFinished(-1) || fill.exitStatus() != QProcess::NormalExit || fill.exitCode() != 0)
            return 1;
    } else if (!NMDatabase::configureDefault()) {
        return 1;
    }
    if (options.book == Book::Here) {
        fillDefaultDatabaseWithBook();
        // The shared record store is reset after the fill, so the first benchmark finds it as
        // after a reset rather than as the writing left it.
        NMRecordStore::sharedInstance().reset();
    }
    nm::loadBundledFonts();
    if (options.beforeRun)
        options.beforeRun();
    // The benchmark flags are parsed only here, after QApplication has taken its own arguments out
    // of argc and argv.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (options.beforeShutdown)
        options.beforeShutdown();
    nm::shutdownApp(noDelegate);
    return 0;
}

} // namespace nmbench

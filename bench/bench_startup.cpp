// Start-up to the first painted home screen on a generated book of 100,000 records, offscreen,
// with the app's real start-up code (database, theme, window, home screen), and the memory it
// takes. Each round starts from the state a new process has (the book's file stays warm in the
// system's file cache, as on a second start of the day).

#include "AnimationManager.h"
#include "AppDelegate.h"
#include "BookDatabase.h"
#include "Database.h"
#include "NMBackgroundWorker.h"
#include "NMCacheManager.h"
#include "NMDatabase.h"
#include "NMGobalModel.h"
#include "NMHomeViewController.h"
#include "NMRecordStore.h"
#include "NMThirdPartService.h"
#include "NMWidgetDataWriter.h"
#include "NummoStartup.h"
#include "PhoneWindow.h"
#include "ThemeManager.h"
#include "UserDefaults.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>
#include <optional>

namespace {

// Kilobytes of a field of /proc/self/status ("VmRSS", "VmHWM").
double statusKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field)) + 1).trimmed().split(' ').value(0).toDouble();
    return 0;
}

// Notes the first paint of any part of the home screen (its header, receipt or day page); the
// entrance animation that then slides the day's list out is designed motion, not start-up.
class FirstPaint : public QObject {
public:
    bool painted = false;
    nm::AppDelegate *delegate = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!painted && event->type() == QEvent::Paint && delegate) {
            auto *home = qobject_cast<nm::NMHomeViewController *>(delegate->rootViewController());
            for (QObject *o = watched; home && o; o = o->parent()) {
                if (o == home->view()) {
                    painted = true;
                    break;
                }
            }
        }
        return false;
    }
};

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

void BM_StartupToFirstPaintedHomePage(benchmark::State &state)
{
    double rssGrowthKb = 0;
    int rounds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        resetProcessState();
        const double before = statusKb("VmRSS:");
        FirstPaint watcher;
        qApp->installEventFilter(&watcher);
        state.ResumeTiming();

        auto delegate = nm::makeAppDelegate();
        watcher.delegate = delegate.get();
        delegate->didFinishLaunching();
        QElapsedTimer guard;
        guard.start();
        while (!watcher.painted && guard.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);

        state.PauseTiming();
        if (!watcher.painted)
            state.SkipWithError("the home page was never painted");
        rssGrowthKb += statusKb("VmRSS:") - before;
        ++rounds;
        qApp->removeEventFilter(&watcher);
        nm::closeApp(delegate);
        state.ResumeTiming();
    }
    state.counters["rss_growth_MB"] = rssGrowthKb / std::max(1, rounds) / 1024.0;
    state.counters["peak_rss_MB"] = statusKb("VmHWM:") / 1024.0;
}
BENCHMARK(BM_StartupToFirstPaintedHomePage)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The book is written by a child into the folders of this process (the child inherits
    // them), so that the measured starts open the big book.
    const bool filler = qEnvironmentVariableIsSet("NM_BENCH_FILL_BOOK");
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
    if (filler) {
        // The child that writes the book, so that its memory does not count.
        if (!NMDatabase::configureDefault())
            return 1;
        nmbench::fillDefaultDatabaseWithBook();
        NMRecordStore::sharedInstance().reset();
        NMBackgroundWorker::sharedInstance().start([] { nm::db::Database::closeThreadDatabases(); });
        nm::db::Database::closeThreadDatabases();
        NMBackgroundWorker::sharedInstance().stop();
        nm::UserDefaults::resetShared();
        return 0;
    }
    QProcess fill;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("NM_BENCH_FILL_BOOK"), QStringLiteral("1"));
    fill.setProcessEnvironment(env);
    fill.start(QCoreApplication::applicationFilePath(), {});
    if (!fill.waitForFinished(-1) || fill.exitCode() != 0)
        return 1;
    nm::loadBundledFonts();
    std::printf("process before the first start: %.1f MB resident (Qt, fonts)\n", statusKb("VmRSS:") / 1024.0);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::unique_ptr<nm::AppDelegate> closed;
    nm::shutdownApp(closed);
    return 0;
}

// Start-up to the first painted home screen on a generated book of 100,000 records, offscreen,
// with the app's real start-up code (database, theme, window, home screen), and the memory it
// takes. Each round starts from the state a new process has (the book's file stays warm in the
// system's file cache, as on a second start of the day).

#include "AnimationManager.h"
#include "AppDelegate.h"
#include "BenchApp.h"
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
#include <QElapsedTimer>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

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

void BM_StartupToFirstPaintedHomePage(benchmark::State &state)
{
    double rssGrowthKb = 0;
    int rounds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        nmbench::resetProcessState();
        const double before = nmbench::statusKb("VmRSS:");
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
        rssGrowthKb += nmbench::statusKb("VmRSS:") - before;
        ++rounds;
        qApp->removeEventFilter(&watcher);
        nm::closeApp(delegate);
        state.ResumeTiming();
    }
    state.counters["rss_growth_MB"] = rssGrowthKb / std::max(1, rounds) / 1024.0;
    state.counters["peak_rss_MB"] = nmbench::statusKb("VmHWM:") / 1024.0;
}
BENCHMARK(BM_StartupToFirstPaintedHomePage)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char **argv)
{
    nmbench::RunOptions options;
    options.book = nmbench::Book::InChild;
    options.beforeRun = [] {
        std::printf("process before the first start: %.1f MB resident (Qt, fonts)\n", nmbench::statusKb("VmRSS:") / 1024.0);
    };
    return nmbench::runAppBenchmarks(argc, argv, options);
}

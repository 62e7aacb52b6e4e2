// The settings screen on a generated book of 100,000 records: the summary of the book (on a
// worker thread, as the screen runs it) and opening the screen to its first paint, offscreen.

#include "AnimationManager.h"
#include "BenchApp.h"
#include "BookDatabase.h"
#include "Database.h"
#include "NMDatabase.h"
#include "NMRecordStore.h"
#include "NMSettingController.h"
#include "NMSettingSummary.h"
#include "PhoneWindow.h"
#include "ThemeManager.h"
#include "WindowHost.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <benchmark/benchmark.h>

namespace {

// Each iteration starts a new thread and waits for it, so figures is never written by two threads
// at once. The counters report the last run.
void BM_SettingsSummary(benchmark::State &state)
{
    NMSettingSummary figures;
    for (auto _ : state) {
        // A fresh thread with its own connection, as the summary queue has.
        QThread *thread = QThread::create([&figures] {
            // With no default database, figures keeps its previous value.
            if (auto *db = nm::db::Database::defaultDatabase())
                figures = NMSettingSummary::compute(*db);
            // The thread's own connections are closed before it ends.
            nm::db::Database::closeThreadDatabases();
        });
        thread->start();
        thread->wait();
        delete thread;
    }
    state.counters["entries"] = double(figures.entries);
    state.counters["days"] = double(figures.days);
}
BENCHMARK(BM_SettingsSummary)->Unit(benchmark::kMillisecond)->Iterations(10);

// Installed on the whole application, this marks painted once a paint event reaches the target or
// any widget inside it. It returns false, so every event is still delivered.
class FirstPaint : public QObject {
public:
    QWidget *target = nullptr;
    bool painted = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!painted && target && event->type() == QEvent::Paint) {
            for (auto *w = qobject_cast<QWidget *>(watched); w; w = w->parentWidget())
                if (w == target) {
                    painted = true;
                    break;
                }
        }
        return false;
    }
};

// The host window is shown once before the loop. Each iteration times making the controller,
// placing its view in the host and showing it, until the first paint.
void BM_OpenSettingsToFirstPaint(benchmark::State &state)
{
    nm::WindowHost host;
    host.resize(375, 667);
    host.show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        FirstPaint watcher;
        qApp->installEventFilter(&watcher);
        auto *settings = new nm::NMSettingController;
        QWidget *view = settings->view();
        watcher.target = view;
        view->setParent(&host);
        view->setGeometry(host.rect());
        view->show();
        QElapsedTimer guard;
        guard.start();
        // The 5,000 ms guard ends the wait if no paint comes; the run is then reported as an
        // error.
        while (!watcher.painted && guard.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // Removing the filter, deleting the controller and handling the events this leaves are
        // untimed.
        state.PauseTiming();
        if (!watcher.painted)
            state.SkipWithError("the settings screen was never painted");
        qApp->removeEventFilter(&watcher);
        delete settings;
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenSettingsToFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char **argv)
{
    nmbench::RunOptions options;
    options.book = nmbench::Book::Here;
    options.beforeRun = [] { nm::AnimationManager::shared().reset(false); };
    return nmbench::runAppBenchmarks(argc, argv, options);
}

// The widgets on a generated book of 100,000 records: the app's writer, whole (the month's
// records, the amounts, the budget figures of a period starting on the 15th, and both batches
// with their reload requests, each on disk before the next); one refresh of the budget tile; the
// peak memory of a tile process.

#include "BenchApp.h"
#include "BookDatabase.h"
#include "GlanceWindow.h"
#include "NMCacheManager.h"
#include "NMWidgetDataWriter.h"
#include "UserDefaults.h"
#include "WidgetData.h"
#include "WidgetRendering.h"

#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QThread>
#include <benchmark/benchmark.h>
#include <csignal>

using namespace nm;

namespace {

// One write as the writer's queue runs it, on the book's "today".
void BM_WriterFigures(benchmark::State &state)
{
    if (!nmbench::fillDefaultDatabaseWithBudget(15)) {
        state.SkipWithError("the budget was not stored");
        return;
    }
    const QString symbol = NMCacheManager::sharedInstance().currencySymbol();
    for (auto _ : state)
        NMWidgetDataWriter::write(nmbench::kBookNow, symbol);
    const auto records = NMWidgetDataWriter::monthRecords(nmbench::kBookNow.toString(QStringLiteral("yyyyMM")));
    state.counters["monthRecords"] = double(records.size());
}
// Wall time: the batches are written by the suite's own thread while this one waits.
BENCHMARK(BM_WriterFigures)->Unit(benchmark::kMillisecond)->UseRealTime();

// The figures the budget tile reads, in the profile's suite.
void writeFigures()
{
    auto &suite = UserDefaults::appGroup();
    suite.setValues({{kWidgetBudgetRestKey, QStringLiteral("$750.00")},
                     {kWidgetBudgetProgressKey, QStringLiteral("0.25")},
                     {kWidgetBudgetDurKey, QStringLiteral("01,15 - 02,15")},
                     {QStringLiteral("nm_widgetBudgetKey"), QStringLiteral("$1000.00")}});
    suite.flush();
}

// Read the suite, lay the tile out and paint it off screen.
void BM_BudgetTileRefresh(benchmark::State &state)
{
    writeFigures();
    GlanceWindow window(GlanceKind::Budget);
    QImage image(window.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        window.refresh();
        nm_render(&window, &image, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_BudgetTileRefresh)->Unit(benchmark::kMillisecond);

bool catchesTerm(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/status").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGTERM - 1)) & 1;
    }
    return false;
}

// The peak resident memory of a budget tile process once it has shown and settled.
void BM_TileProcessPeakMemory(benchmark::State &state)
{
    qint64 peakKb = -1;
    for (auto _ : state) {
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(NM_GLANCE_BINARY), {QStringLiteral("--kind"), QStringLiteral("budget")});
        if (!program.waitForStarted()) {
            state.SkipWithError("Nummoglance did not start");
            return;
        }
        const qint64 pid = program.processId();
        QElapsedTimer timer;
        timer.start();
        // Quit signals are handled just before the window is made; then the peak settles.
        while (!catchesTerm(pid) && timer.elapsed() < 30000)
            QThread::msleep(10);
        int still = 0;
        while (still < 5 && timer.elapsed() < 30000) {
            QThread::msleep(100);
            const qint64 now = qint64(nmbench::statusKb("VmHWM:", pid));
            still = now == peakKb ? still + 1 : 0;
            peakKb = now;
        }
        ::kill(pid_t(pid), SIGTERM);
        program.waitForFinished(30000);
    }
    state.counters["peak_MB"] = double(peakKb) / 1024.0;
}
BENCHMARK(BM_TileProcessPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    return nmbench::runAppBenchmarks(argc, argv);
}

// The widget programs: one refresh of the budget tile and the peak memory of a tile process.

#include "GlanceWindow.h"
#include "PhoneWindow.h"
#include "SharedQueues.h"
#include "UserDefaults.h"
#include "WidgetData.h"
#include "WidgetRendering.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>
#include <csignal>
#include <cstdio>

using namespace nm;

namespace {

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

// One field of /proc/<pid>/status in kB, or -1.
qint64 statusField(qint64 pid, const QByteArray &field)
{
    QFile file(QStringLiteral("/proc/%1/status").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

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
            const qint64 now = statusField(pid, "VmHWM");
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
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir dir;
    qputenv("XDG_CONFIG_HOME", (dir.path() + QStringLiteral("/config")).toUtf8());
    {
        QApplication app(argc, argv);
        loadBundledFonts();
        writeFigures();
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        UserDefaults::resetShared();
        stopSharedQueues();
    }
    return 0;
}

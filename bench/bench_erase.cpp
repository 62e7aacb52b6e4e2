// Erase Local Data on a large book (1,000,000 records by default; NM_BENCH_ERASE_RECORDS sets
// another size), as the popup runs it: the erase on its queue writing in pieces on the database
// worker, the GUI thread following the book's changes as the home screen does. Prints the
// erase's time, the longest the GUI thread went without running its 20 ms timer, the longest
// another block queued on the worker waited, and the peak memory during the erase.
//
// NM_BENCH_ERASE_FILL=N bench_erase only writes a book of N records into the default database
// of the folders its XDG variables name (a profile for trying the app), and exits.

#include "BenchApp.h"
#include "Database.h"
#include "NMBackgroundWorker.h"
#include "NMBookChangeMonitor.h"
#include "NMCategoryModel.h"
#include "NMDatabase.h"
#include "NMEraseLocalData.h"
#include "NMNummoModel.h"
#include "NMSingleRecordModel.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <atomic>
#include <thread>

namespace {

int bookSize()
{
    const int size = qEnvironmentVariableIntValue("NM_BENCH_ERASE_RECORDS");
    return size > 0 ? size : 1000000;
}

// size records over size / 100 days in 20 categories, 20,000 to a transaction.
bool writeBook(int size)
{
    nm::db::Database *db = nm::db::Database::defaultDatabase();
    if (!db)
        return false;
    std::vector<NMCategoryModel> categories;
    for (int i = 0; i < 20; ++i)
        categories.push_back(NMCategoryModel::create(QStringLiteral("Category %1").arg(i), 1, QStringLiteral("#00AA00")));
    bool ok = db->write([&] {
        for (const auto &c : categories)
            db->addOrUpdate(c);
    });
    const QDate first(2000, 1, 1);
    for (int from = 0; ok && from < size; from += 20000) {
        ok = db->write([&] {
            for (int i = from; i < std::min(size, from + 20000); ++i) {
                const QDate date = first.addDays(i / 100);
                NMSingleRecordModel r;
                r.md5 = QString::fromLatin1(QCryptographicHash::hash(QByteArray::number(i), QCryptographicHash::Md5).toHex().toUpper());
                r.categoryModel = categories[size_t(i % 20)];
                r.categoryTitle = r.categoryModel->title;
                r.number = QString::number(i % 997 + 1) + QStringLiteral(".50");
                r.remark = QStringLiteral("record %1").arg(i);
                r.dayStr = date.toString(QStringLiteral("yyyyMMdd"));
                r.accountName = QStringLiteral("DEFAULT");
                r.createdTime = QDateTime(date, QTime(12, 0)).addSecs(i % 100);
                db->addOrUpdate(r);
                if (i % 100 == 0) {
                    NMNummoModel day;
                    day.dayStr = r.dayStr;
                    day.accountName = QStringLiteral("DEFAULT");
                    day.createdTime = r.createdTime;
                    db->addOrUpdate(day);
                }
            }
        });
    }
    return ok;
}

// The book, written by a child process so that its memory does not count.
bool fillInChild(int size)
{
    QProcess fill;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("NM_BENCH_ERASE_FILL"), QString::number(size));
    fill.setProcessEnvironment(env);
    fill.setProcessChannelMode(QProcess::ForwardedChannels);
    fill.start(QCoreApplication::applicationFilePath(), {});
    return fill.waitForFinished(-1) && fill.exitStatus() == QProcess::NormalExit && fill.exitCode() == 0;
}

void BM_EraseLocalData(benchmark::State &state)
{
    const int size = bookSize();
    for (auto _ : state) {
        state.PauseTiming();
        if (!fillInChild(size)) {
            state.SkipWithError("the book could not be written");
            break;
        }
        // The home screen's way of following the book.
        nm::NMBookChangeMonitor monitor({&NMSingleRecordModel::schema(), &NMNummoModel::schema(), &NMCategoryModel::schema()});
        int changes = 0;
        monitor.setHandler([&](const nm::NMBookChangeMonitor::Change &) {
            ++changes;
            return true;
        });
        // The peak from here on.
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (clear.open(QIODevice::WriteOnly))
            clear.write("5");
        clear.close();
        const double before = nmbench::statusKb("VmRSS:");
        QElapsedTimer clock;
        qint64 last = 0;
        qint64 longest = 0;
        QTimer ping;
        ping.setInterval(20);
        QObject::connect(&ping, &QTimer::timeout, [&] {
            longest = std::max(longest, clock.elapsed() - last);
            last = clock.elapsed();
        });
        // Another block queued on the database worker now and then, as a sync's page or a read
        // would be: how long it waits.
        std::atomic<bool> erasing{true};
        std::atomic<qint64> longestWorkerWait{0};
        std::thread queued([&] {
            while (erasing) {
                QElapsedTimer wait;
                wait.start();
                NMBackgroundWorker::sharedInstance().start([] {});
                longestWorkerWait = std::max<qint64>(longestWorkerWait, wait.elapsed());
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
        NMEraseLocalData::Result result;
        QEventLoop loop;
        state.ResumeTiming();
        clock.start();
        ping.start();
        NMEraseLocalData::start({}, [&](const NMEraseLocalData::Result &r) {
            result = r;
            loop.quit();
        });
        loop.exec();
        state.PauseTiming();
        erasing = false;
        queued.join();
        // What the end hands to the GUI thread afterwards (the monitor's gathered change).
        QTimer::singleShot(1500, &loop, &QEventLoop::quit);
        loop.exec();
        ping.stop();
        if (!result.ok)
            state.SkipWithError("the erase failed");
        state.counters["erased"] = double(result.erased);
        state.counters["longest_gui_gap_ms"] = double(longest);
        state.counters["longest_worker_wait_ms"] = double(longestWorkerWait);
        state.counters["rss_before_mb"] = before / 1024;
        state.counters["peak_rss_mb"] = nmbench::statusKb("VmHWM:") / 1024;
        state.counters["book_changes"] = changes;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_EraseLocalData)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    const int fill = qEnvironmentVariableIntValue("NM_BENCH_ERASE_FILL");
    if (fill > 0) {
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("Nummo"));
        const bool ok = NMDatabase::configureDefault() && writeBook(fill);
        nm::db::Database::closeThreadDatabases();
        return ok ? 0 : 1;
    }
    return nmbench::runAppBenchmarks(argc, argv);
}

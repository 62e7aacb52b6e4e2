// The conversion of an old store into an empty book: the generated 100,000-record book written
// as "NummoDB.db" (one record in a hundred with a photo), converted day by day into the object
// database on the background worker, then the old rows deleted. Peak memory is reported as the
// counter max_rss_mb.

#include "BookGenerator.h"
#include "Database.h"
#include "Folders.h"
#include "LegacyFixture.h"
#include "NMBackgroundWorker.h"
#include "NMDatabase.h"
#include "NMLegacyConversion.h"
#include "NMLegacyStore.h"
#include "SharedQueues.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace {

// ru_maxrss counts kilobytes on Linux, so dividing by 1024 gives megabytes; it is the process's
// peak since start, so it also covers generating the book and writing the old store, not only the
// conversion.
double maxRssMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// Writes the generated book as an old store; false when a write failed.
bool writeOldStore()
{
    const auto book = nmbench::generateBook();
    const QString folder = nm::Folders::documents();
    legacyfixture::OldStoreWriter w(folder + QStringLiteral("/NummoDB.db"));
    QHash<QString, qint64> days;
    QByteArray photo = legacyfixture::jpegBytes(7);
    w.begin();
    int index = 0;
    for (const auto &g : book) {
        const QDateTime created = QDateTime::fromMSecsSinceEpoch(g.createdTimeMs);
        // operator[] inserts a zero for a day not seen yet, so addDay runs only for the first
        // record of each day, and later records of that day reuse the stored id through this
        // reference.
        qint64 &day = days[g.dayStr];
        if (day == 0)
            day = w.addDay(g.dayStr, created);
        legacyfixture::OldRecord r;
        r.dayId = day;
        r.createdTime = created;
        r.md5 = g.md5;
        r.number = g.number;
        r.remark = g.remark;
        r.titleTag = g.categoryKey;
        r.customTitleTag = g.tag;
        r.tagIconName = g.categoryKey.mid(7);
        r.expression = g.expression;
        r.positive = g.positive;
        // Indexes 0, 3, 6, … are marked not synchronized and the rest synchronized, so one record
        // in three is left unsynchronized.
        r.syncStatus = index % 3 ? QStringLiteral("synchronized") : QStringLiteral("notSynchronized");
        w.addRecord(r);
        // Indexes 0, 100, 200, … get a photo; a failed photo write returns before commit, leaving
        // the batch unfinished.
        if (index % 100 == 0 && !legacyfixture::writeOldPhoto(folder, g.md5, photo))
            return false;
        ++index;
    }
    return w.commit() && w.ok();
}

void BM_ConvertTheWholeOldStore(benchmark::State &state)
{
    for (auto _ : state) {
        if (!writeOldStore()) {
            state.SkipWithError("the old store could not be written");
            return;
        }
        QElapsedTimer timer;
        timer.start();
        // Only the conversion and the deletion of old rows are timed; writing the store is outside
        // the timer, and its duration is handed to SetIterationTime because the benchmark uses
        // manual time.
        const NMLegacyConversionResult result = NMLegacyConversion::convert();
        const bool deleted = NMLegacyConversion::deleteConvertedRows(result);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        if (!result.succeeded || !deleted) {
            state.SkipWithError(qPrintable(QStringLiteral("conversion failed: ") + result.error));
            return;
        }
        state.counters["records"] = result.recordsConverted;
        state.counters["days"] = result.daysConverted;
    }
    state.counters["max_rss_mb"] = maxRssMb();
}

} // namespace

BENCHMARK(BM_ConvertTheWholeOldStore)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Nummo"));
    QTemporaryDir home;
    // The profile folders must point into the temporary directory before configureDefault, so the
    // database and the old store land there; home is destroyed only when main returns.
    for (const char *var : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        qputenv(var, (home.path() + QLatin1Char('/') + QString::fromLatin1(var)).toUtf8());
    NMDatabase::configureDefault();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Runs after all benchmarks, closing the old store before the worker and shared queues are
    // stopped.
    NMLegacyStore::close();
    NMBackgroundWorker::sharedInstance().stop();
    nm::stopSharedQueues();
    return 0;
}

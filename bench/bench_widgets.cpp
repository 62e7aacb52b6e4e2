// The widgets' figures on a generated book of 100,000 records: the app's writer, whole (the
// month's records, the amounts, the budget figures of a period starting on the 15th, and both
// batches with their reload requests, each on disk before the next).

#include "BenchApp.h"
#include "BookDatabase.h"
#include "NMCacheManager.h"
#include "NMWidgetDataWriter.h"

#include <benchmark/benchmark.h>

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
        nm::NMWidgetDataWriter::write(nmbench::kBookNow, symbol);
    const auto records = nm::NMWidgetDataWriter::monthRecords(nmbench::kBookNow.toString(QStringLiteral("yyyyMM")));
    state.counters["monthRecords"] = double(records.size());
}
// Wall time: the batches are written by the suite's own thread while this one waits.
BENCHMARK(BM_WriterFigures)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return nmbench::runAppBenchmarks(argc, argv);
}

// Statistics on a generated book of 100,000 records: a month's and a year's ranking (the
// period's query, the groups' exact sums, shares, order, total text and column widths) and
// the per-day list of the top row, for balance and cost, grouped by category or by tag.

#include "BenchApp.h"
#include "BookDatabase.h"
#include "Database.h"
#include "NMCacheManager.h"
#include "NMDatabase.h"
#include "NMDateUtil.h"
#include "NMStatsDataSource.h"
#include "PhoneWindow.h"

#include <QApplication>
#include <benchmark/benchmark.h>

namespace {

// The book's month or year around its middle, stored as the custom period.
void storePeriod(bool year)
{
    const QDateTime now = nmbench::kBookNow;
    const QDateTime begin = year ? NMDateUtil::nm_dateOfYearStart(now) : NMDateUtil::nm_dateOfMonthStart(now);
    const QDateTime end = year ? NMDateUtil::nm_dateOfYearEnd(now) : NMDateUtil::nm_dateOfMonthEnd(now);
    QVariantMap m{{"date", begin}, {"format", year ? "yyyy" : "MM/yyyy"}, {"beginTime", begin}, {"endTime", end}};
    NMCacheManager::sharedInstance().setObject(m, NMCacheManager::customeDateCacheKey());
}

// args: year (0 month, 1 year), status (0 balance, 2 cost), tags (0 off, 1 on)
void BM_Statistics(benchmark::State &state)
{
    nmbench::fillDefaultDatabaseWithBook();
    const bool year = state.range(0) != 0;
    const int status = int(state.range(1));
    const bool tags = state.range(2) != 0;
    storePeriod(year);
    nm::db::Database &db = *nm::db::Database::defaultDatabase();
    size_t rows = 0, dayRecords = 0;
    for (auto _ : state) {
        const NMStatsDataSource::Result r = NMStatsDataSource::compute(db, 0, status, tags);
        const NMStatisticBarLayout layout = NMStatsDataSource::layoutFor(r.widestCents, r.maxCount);
        benchmark::DoNotOptimize(layout.numberFrame);
        rows = r.bars.size();
        if (!r.bars.empty()) {
            const auto days = NMStatsDataSource::recordsByDay(db, r.bars.front().key, 0, status, tags);
            dayRecords = 0;
            for (const auto &d : days)
                dayRecords += d.size();
        }
    }
    state.counters["rows"] = double(rows);
    state.counters["top_row_records"] = double(dayRecords);
}
BENCHMARK(BM_Statistics)
    ->ArgNames({"year", "status", "tags"})
    ->ArgsProduct({{0, 1}, {0, 2}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return nmbench::runAppBenchmarks(argc, argv);
}

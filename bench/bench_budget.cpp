// The budget figures on a generated book of 100,000 records: the figures of a calendar month
// and of a period starting on the 15th (read from the database, summed in cents, grouped by
// category and day), and the home budget button's refresh (the figures computed on the budget
// queue and applied to the button on the main thread).

#include "AnimationManager.h"
#include "BenchApp.h"
#include "BookDatabase.h"
#include "Database.h"
#include "NMBudgetButton.h"
#include "NMBudgetInfo.h"

#include "NMDatabase.h"
#include "PhoneWindow.h"

#include <QApplication>
#include <benchmark/benchmark.h>

namespace {

void figures(benchmark::State &state, qint64 startDay, const QDate &today)
{
    if (!nmbench::fillDefaultDatabaseWithBudget(startDay)) {
        state.SkipWithError("the budget was not stored");
        return;
    }
    nm::db::Database *db = nm::db::Database::defaultDatabase();
    quint64 records = 0, rounds = 0;
    for (auto _ : state) {
        const NMBudgetInfo info = NMBudgetInfo::compute(*db, today);
        records += info.transactionsCount;
        ++rounds;
        benchmark::DoNotOptimize(info.expenseOfMonthCents);
    }
    state.counters["records"] = double(records) / double(std::max<quint64>(1, rounds));
}

// The last day of a 30-day calendar month: the whole month is read.
void BM_FiguresCalendarMonth(benchmark::State &state) { figures(state, 0, QDate(2022, 6, 30)); }
BENCHMARK(BM_FiguresCalendarMonth)->Unit(benchmark::kMillisecond);

// The last day of a period from 15 May to 14 June.
void BM_FiguresStartDay15(benchmark::State &state) { figures(state, 15, QDate(2022, 6, 14)); }
BENCHMARK(BM_FiguresStartDay15)->Unit(benchmark::kMillisecond);

// The button's refresh from the call to the applied result (today's period of the book).
void BM_ButtonRefresh(benchmark::State &state)
{
    if (!nmbench::fillDefaultDatabaseWithBudget(0)) {
        state.SkipWithError("the budget was not stored");
        return;
    }
    nm::AnimationManager::shared().reset(true);
    nm::NMBudgetButton button;
    button.resize(44, 78);
    for (auto _ : state) {
        const quint64 generation = button.refresh();
        while (button.appliedGeneration() != generation)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}
BENCHMARK(BM_ButtonRefresh)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return nmbench::runAppBenchmarks(argc, argv);
}

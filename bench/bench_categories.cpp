// Category management on a generated book of 100,000 records: loading the category list
// screen's rows, renaming the category with the most records, and deleting a category with
// its records (restored between runs, untimed).

#include "AnimationManager.h"
#include "BenchApp.h"
#include "BookDatabase.h"
#include "Database.h"
#include "NMBackgroundWorker.h"
#include "NMCategoryEditing.h"
#include "NMCategoryHelper.h"
#include "NMCategoryListController.h"
#include "NMDatabase.h"
#include "NMRecordStore.h"
#include "NMSingleRecordModel.h"
#include "NMSortableTableView.h"
#include "PhoneWindow.h"
#include "WindowHost.h"

#include <QApplication>
#include <QDir>
#include <QHash>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// The live category with the most records, and how many it has.
std::pair<NMCategoryModel, int> busiestCategory()
{
    // Scans every category not marked deleted and counts its live records; the start of -1 lets
    // even a category with no records win, the strict comparison keeps the first of equal counts,
    // and with no categories at all the result is a default model with -1.
    nm::db::Database *db = nm::db::Database::defaultDatabase();
    std::pair<NMCategoryModel, int> best{{}, -1};
    for (const NMCategoryModel &c : db->query<NMCategoryModel>("deleted == false").all()) {
        const int n = NMCategoryEditing::liveRecordCount(c.primaryID);
        if (n > best.second)
            best = {c, n};
    }
    return best;
}

void BM_LoadCategoryList(benchmark::State &state)
{
    nm::WindowHost host;
    host.resize(375, 667);
    auto *list = new NMCategoryListController;
    host.setRootViewController(list);
    // Builds the view before the loop, so the timed rounds measure only the reload of the rows.
    list->view();
    for (auto _ : state)
        list->refreshCategory();
    // The row count after the last reload, not an average over the rounds.
    state.counters["rows"] = double(list->tableView()->rowCount());
}
BENCHMARK(BM_LoadCategoryList)->Unit(benchmark::kMillisecond)->Iterations(50);

void BM_RenameBusiestCategory(benchmark::State &state)
{
    const auto [category, count] = busiestCategory();
    // Drops the first character of the stored colour, so "#00AA00" would be passed as "00AA00".
    const QString hex = category.colorString.mid(1);
    bool renamed = false;
    for (auto _ : state) {
        // Each run moves every record that shows the category's title to the other name.
        const QString name = renamed ? QStringLiteral("Busiest") : QStringLiteral("Renamed");
        if (!NMCategoryEditing::saveCategoryHere(category.primaryID, name, hex, category.iconName, category.way, category.way))
            state.SkipWithError("rename failed");
        // Alternating the names makes each round a real rename: "Renamed", then "Busiest", then
        // "Renamed" again.
        renamed = !renamed;
    }
    state.counters["records"] = count;
}
BENCHMARK(BM_RenameBusiestCategory)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_DeleteCategoryWithRecords(benchmark::State &state)
{
    nm::db::Database *db = nm::db::Database::defaultDatabase();
    const auto [category, count] = busiestCategory();
    // Taken once before the loop, with no filter on deleted, so every round can put the same
    // category, records and order back.
    const std::vector<NMSingleRecordModel> records =
        db->query<NMSingleRecordModel>("categoryModel.primaryID == %@", category.primaryID).all();
    const NMCategoryOrderModel order = NMCategoryHelper::categoryOrderModel();
    for (auto _ : state) {
        if (!NMCategoryEditing::deleteCategoryHere(category.primaryID))
            state.SkipWithError("delete failed");
        // The restore runs with the clock paused and in one write, so the next round deletes the
        // same data again and only the delete is timed.
        state.PauseTiming();
        db->write([&] {
            db->addOrUpdate(category);
            for (const auto &r : records)
                db->addOrUpdate(r);
            db->addOrUpdate(order);
        });
        state.ResumeTiming();
    }
    state.counters["records"] = count;
}
BENCHMARK(BM_DeleteCategoryWithRecords)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    nmbench::RunOptions options;
    options.book = nmbench::Book::Here;
    options.beforeRun = [] { nm::AnimationManager::shared().reset(false); };
    return nmbench::runAppBenchmarks(argc, argv, options);
}

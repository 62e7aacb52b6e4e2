// The home screen's day pages on a generated book of 100,000 records: preparing one day page
// (the day store's toggle with its query and totals, the row layouts, the visible rows) and
// paging forward 30 days on the real screen (with the header's week chart, whose totals are
// read once per week).

#include "AnimationManager.h"
#include "BenchApp.h"
#include "BookDatabase.h"
#include "Database.h"
#include "NMBackgroundWorker.h"
#include "NMCacheManager.h"
#include "NMBaseNavigationController.h"
#include "NMCategoryModel.h"
#include "NMDatabase.h"
#include "NMDateUtil.h"
#include "NMHomeViewController.h"
#include "NMHomeViewProxy.h"
#include "NMNummobookTableView.h"
#include "NMRecordStore.h"
#include "NMRecycleView.h"
#include "NMSingleRecordModel.h"
#include "PhoneWindow.h"
#include "SoundEffectManager.h"
#include "UserDefaults.h"
#include "WindowHost.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

const QDateTime &kNow = nmbench::kBookNow;

void fillBook() { nmbench::fillDefaultDatabaseWithBook(); }

// One day page: toggle the store to the day, lay out its rows and show the visible ones.
void BM_PrepareOneDayPage(benchmark::State &state)
{
    fillBook();
    nm::NMHomeViewProxy proxy;
    nm::NMNummobookTableView table(QRect(0, 0, 375, 470));
    table.setDataSource(&proxy);
    NMRecordStore store;
    int n = 0, rows = 0;
    for (auto _ : state) {
        // A different day every time, so nothing is warm from the last round.
        store.actionToggleDate(NMDateUtil::nm_date(kNow, -(n++ % 1000)));
        table.setNummobookModel(store.dayAccountOfCurrentDate());
        table.reloadData();
        rows += int(table.dataList().size());
        benchmark::DoNotOptimize(store.dayAccountOfCurrentDate()->balance);
    }
    state.counters["rows_per_page"] = double(rows) / double(std::max(1, n));
}
BENCHMARK(BM_PrepareOneDayPage)->Unit(benchmark::kMillisecond);

// Thirty page changes on the home screen (each prepares the incoming and the current page).
void BM_PageForward30Days(benchmark::State &state)
{
    fillBook();
    nm::AnimationManager::shared().reset(true);
    nm::NMHomeViewController::setNowForTesting([] { return kNow; });
    nm::WindowHost host;
    host.resize(375, 667);
    auto *home = new nm::NMHomeViewController;
    host.setRootViewController(nm::NMBaseNavigationController::navigationControllerWithRootController(home, true));
    host.show();
    QCoreApplication::processEvents();
    nm::AnimationManager::shared().advance(3.0); // the entrance animation
    int direction = 1;
    for (auto _ : state) {
        for (int i = 0; i < 30; ++i) {
            home->recycleView()->scrollToNeighbour(direction);
            nm::AnimationManager::shared().advance(0.3);
        }
        direction = -direction; // back and forth over the same month
    }
    nm::NMHomeViewController::setNowForTesting({});
}
BENCHMARK(BM_PageForward30Days)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return nmbench::runAppBenchmarks(argc, argv);
}

// The month calendar on a generated book of 100,000 records: the subtitles of one month page
// (the 42 days the calendar draws, each a day balance read from the database) and the
// offscreen paint of that page.

#include "AnimationManager.h"
#include "BenchApp.h"
#include "BookDatabase.h"
#include "Database.h"
#include "MonthCalendarView.h"
#include "NMBackgroundWorker.h"
#include "NMCacheManager.h"
#include "NMCalendarPickerController.h"
#include "NMDatabase.h"
#include "NMGobalModel.h"
#include "NMRecordStore.h"
#include "PhoneWindow.h"
#include "SoundEffectManager.h"
#include "UserDefaults.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

const QDateTime &kNow = nmbench::kBookNow;

void fillBook()
{
    nmbench::fillDefaultDatabaseWithBook();
    NMCacheManager::setDayRecordsProvider(&NMCacheManager::databaseDayRecords);
}

// The subtitles of the 42 days of one page, a different month every round.
void BM_MonthPageSubtitles(benchmark::State &state)
{
    fillBook();
    nm::MonthCalendarView calendar;
    int n = 0, shown = 0, pages = 0;
    for (auto _ : state) {
        const QDate page = kNow.date().addMonths(-(n++ % 96));
        for (const QDate &d : calendar.datesOfPage(page))
            shown += nm::NMCalendarPickerController::subtitleForDate(d).isEmpty() ? 0 : 1;
        ++pages;
    }
    state.counters["subtitles_per_page"] = double(shown) / double(std::max(1, pages));
}
BENCHMARK(BM_MonthPageSubtitles)->Unit(benchmark::kMillisecond);

// The paint of one month page of the picker's calendar into an image (subtitles already read).
void BM_PaintMonthPage(benchmark::State &state)
{
    fillBook();
    nm::AnimationManager::shared().reset(true);
    QWidget host;
    host.resize(375, 667);
    nm::NMCalendarPickerController picker(&host);
    nm::MonthCalendarView *calendar = picker.calendar();
    calendar->selectDate(kNow.date());
    QImage image(calendar->size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    calendar->render(&image); // reads the subtitles once
    for (auto _ : state) {
        image.fill(Qt::transparent);
        calendar->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_PaintMonthPage)->Unit(benchmark::kMillisecond);

// A fresh page as the user meets it: the subtitles read and the page painted.
void BM_TurnToMonthAndPaint(benchmark::State &state)
{
    fillBook();
    nm::AnimationManager::shared().reset(true);
    QWidget host;
    host.resize(375, 667);
    nm::NMCalendarPickerController picker(&host);
    nm::MonthCalendarView *calendar = picker.calendar();
    QImage image(calendar->size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    int n = 0;
    for (auto _ : state) {
        calendar->setCurrentPage(kNow.date().addMonths(-(n++ % 96)), false);
        calendar->reloadData();
        image.fill(Qt::transparent);
        calendar->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_TurnToMonthAndPaint)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    nmbench::RunOptions options;
    options.beforeShutdown = [] { NMCacheManager::setDayRecordsProvider(nullptr); };
    return nmbench::runAppBenchmarks(argc, argv, options);
}

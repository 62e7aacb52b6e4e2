// The photo loader over a generated pictures folder: 5,000 small JPEGs in 50 folders and 30
// photos of 12 megapixels. The album list cold (a new library walks the folder) and cached; the
// first screen of 28 thumbnails cold and from the disk cache (a new library, empty memory); one
// album's photo list.
// Goals: album list cold < 1.5 s, cached < 1 ms; 28 thumbnails cold < 300 ms, disk cache < 30 ms.

#include "FolderPhotoLibrary.h"
#include "NMPhotoManager.h"
#include "PhotoModel.h"
#include "SharedQueues.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace nm;

namespace {

// The generated pictures folder, set by main before any benchmark runs; every library made by
// freshLibrary walks it.
QString gRoot;
// The thumbnail disk cache; the cold thumbnail benchmark deletes it each iteration, while the
// disk-cache benchmark keeps it across libraries.
QString gCache;

// Writes 30 photos of 4000 x 3000 and then 50 folders of 100 small photos, so 5,030 files in all.
void generate(const QString &root)
{
    // Large photos first, so that they are the oldest; the first screen shows small ones.
    QImage large(4000, 3000, QImage::Format_RGB32);
    QDir().mkpath(root + "/Camera");
    // Photo i gets a modification time of i - 400 days from now: i = 0 is 400 days back and i = 29
    // is 371 days back. The small photos keep the time they were written, so they are all newer.
    for (int i = 0; i < 30; ++i) {
        QPainter p(&large);
        p.fillRect(large.rect(), QColor::fromHsv(i * 12 % 360, 160, 200));
        p.setPen(QPen(Qt::white, 40));
        for (int k = 0; k < 40; ++k)
            p.drawLine(k * 100, 0, 4000 - k * 100, 3000);
        p.end();
        const QString path = QStringLiteral("%1/Camera/IMG_%2.jpg").arg(root).arg(i, 4, 10, QLatin1Char('0'));
        large.save(path, "JPEG", 85);
        QFile f(path);
        // The file is opened before its time is set because setFileTime works only on an open
        // file.
        f.open(QIODevice::ReadWrite);
        f.setFileTime(QDateTime::currentDateTime().addDays(-400 + i), QFileDevice::FileModificationTime);
    }
    QImage small(320, 240, QImage::Format_RGB32);
    for (int folder = 0; folder < 50; ++folder) {
        const QString dir = QStringLiteral("%1/Folder%2").arg(root).arg(folder, 2, 10, QLatin1Char('0'));
        QDir().mkpath(dir);
        for (int i = 0; i < 100; ++i) {
            small.fill(QColor::fromHsv((folder * 7 + i * 3) % 360, 120, 220));
            small.save(QStringLiteral("%1/p%2.jpg").arg(dir).arg(i, 3, 10, QLatin1Char('0')), "JPEG", 85);
        }
    }
}

// The album list is taken from the handler, so this returns it only if the handler has run by the
// time getAllAlbumModel returns; otherwise the list is empty.
NMPhotoManager::AlbumList buildAlbums()
{
    NMPhotoManager::AlbumList albums;
    NMPhotoManager::sharedManager().getAllAlbumModel(false, false, nullptr,
                                                     [&](const NMPhotoManager::AlbumList &list) { albums = list; });
    return albums;
}

NMPhotoManager::PhotoList photosOf(const NMPhotoAlbumModel::Ptr &album)
{
    NMPhotoManager::PhotoList photos;
    NMPhotoManager::sharedManager().getPhotoListWithAlbumModel(
        album, [&](const NMPhotoManager::PhotoList &list, const NMPhotoManager::PhotoList &, const NMPhotoAlbumModel::Ptr &) {
            photos = list;
        });
    return photos;
}

// A new shared library over the same folder and cache, with the manager's album and temporary
// lists emptied, so the next album walk starts with nothing held in memory. The empty synchronous
// task on the load queue makes setup wait on that queue before timing resumes.
void freshLibrary()
{
    PhotoLibrary::setShared(std::make_shared<FolderPhotoLibrary>(gRoot, gCache));
    auto &manager = NMPhotoManager::sharedManager();
    manager.removeAllAlbums();
    manager.removeAllTempList();
    manager.loadAssetsQueue().sync([] {});
}

// Asks for the default thumbnails of photos and waits for every one.
void loadThumbnails(const NMPhotoManager::PhotoList &photos)
{
    // Each handler call counts one photo down, and events are processed until all have answered.
    // An empty list returns at once; a request that never answers keeps this waiting.
    int pending = int(photos.size());
    for (const auto &photo : photos)
        photo->requestThumbImage([&](const QImage &, const PhotoModel::Ptr &) { --pending; });
    while (pending > 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

// The new library is made with timing paused, so only the walk of the folder is measured.
void BM_AlbumListCold(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        freshLibrary();
        state.ResumeTiming();
        benchmark::DoNotOptimize(buildAlbums());
    }
}
BENCHMARK(BM_AlbumListCold)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_AlbumListCached(benchmark::State &state)
{
    // The first walk happens here, outside the loop, so every timed call finds the albums already
    // built.
    freshLibrary();
    buildAlbums();
    for (auto _ : state)
        benchmark::DoNotOptimize(buildAlbums());
}
BENCHMARK(BM_AlbumListCached)->Unit(benchmark::kMicrosecond);

void BM_PhotoListOfAllPhotos(benchmark::State &state)
{
    freshLibrary();
    const auto albums = buildAlbums();
    for (auto _ : state)
        benchmark::DoNotOptimize(photosOf(albums.first()));
    state.counters["photos"] = double(albums.first()->count());
}
BENCHMARK(BM_PhotoListOfAllPhotos)->Unit(benchmark::kMillisecond);

// state.range(0): 0 = the newest 28 photos (small), 1 = 28 of the 12-megapixel photos.
NMPhotoManager::PhotoList firstScreen(bool large)
{
    const auto albums = buildAlbums();
    const auto all = photosOf(albums.first());
    // With 5,030 photos, the large case is mid(5002), the last 28 entries, and the small case is
    // the first 28.
    return large ? all.mid(all.size() - 28) : all.mid(0, 28);
}

void BM_FirstScreenThumbnailsCold(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        // Deleting the cache forces every thumbnail to be made from its photo.
        QDir(gCache).removeRecursively();
        freshLibrary();
        const auto screen = firstScreen(state.range(0));
        state.ResumeTiming();
        loadThumbnails(screen);
    }
}
BENCHMARK(BM_FirstScreenThumbnailsCold)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FirstScreenThumbnailsFromDisk(benchmark::State &state)
{
    // An untimed run fills the disk cache for this argument. Each iteration then starts with a new
    // library, so its memory is empty but the files on disk remain.
    freshLibrary();
    loadThumbnails(firstScreen(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        freshLibrary();
        const auto screen = firstScreen(state.range(0));
        state.ResumeTiming();
        loadThumbnails(screen);
    }
}
// Arg 0 or 1 reaches firstScreen as state.range(0), read as false or true.
BENCHMARK(BM_FirstScreenThumbnailsFromDisk)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char **argv)
{
    // The offscreen platform is chosen before QApplication is made, so no display is needed. The
    // temporary folder, with its photos and cache, is deleted when dir goes out of scope at the
    // end of main.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    gRoot = dir.path() + QStringLiteral("/Pictures");
    gCache = dir.path() + QStringLiteral("/cache");
    QElapsedTimer timer;
    timer.start();
    generate(gRoot);
    fprintf(stderr, "generated the pictures folder in %lld ms\n", static_cast<long long>(timer.elapsed()));

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // The manager is emptied and its load queue synced before the library is shut down and the
    // shared queues are stopped.
    auto &manager = NMPhotoManager::sharedManager();
    manager.removeAllAlbums();
    manager.removeAllTempList();
    manager.loadAssetsQueue().sync([] {});
    PhotoLibrary::shutdownShared();
    stopSharedQueues();
    return 0;
}

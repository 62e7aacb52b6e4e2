// Viewing and editing large photos from a pictures folder: the paging cell's high-definition
// image of a 48-megapixel photo (asked, decoded scaled on the library's workers, shown) and the
// crop-and-rotate editor's crop of a 12-megapixel photo (read at full size, turned and cut off
// the GUI thread, handed back as the model's preview image).
// The photo browser: a click on a 48-megapixel photo to the first frame of its opening (the
// thumb picture shown), then the full image decoded scaled off the GUI thread.
// Goals: the page's full image < 400 ms with < 40 MB held per open page; the crop < 400 ms;
// the browser's first frame < 60 ms.

#include "AnimationManager.h"
#include "FolderPhotoLibrary.h"
#include "KQPhotoGroupView.h"
#include "NMFlowDetailImageView.h"
#include "PhotoCropEditor.h"
#include "PhotoCropView.h"
#include "PhotoModel.h"
#include "PhotoPagingCell.h"
#include "SharedQueues.h"
#include "WidgetRendering.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace nm;

namespace {

QString gRoot;

// A photo with detail everywhere, so the JPEG is about as large as a camera's.
bool writePhoto(const QString &path, int w, int h)
{
    QImage image(w, h, QImage::Format_RGB888);
    QPainter p(&image);
    p.fillRect(image.rect(), QColor(40, 110, 170));
    p.setPen(QPen(QColor(240, 220, 120), 9));
    for (int k = 0; k < 80; ++k)
        p.drawLine(k * w / 80, 0, w - k * w / 80, h);
    p.end();
    return image.save(path, "JPEG", 88);
}

PhotoModel::Ptr photo(const QString &name, int w, int h)
{
    PhotoAsset asset;
    asset.localIdentifier = name;
    asset.filePath = gRoot + QLatin1Char('/') + name;
    asset.mediaType = PhotoAssetMediaType::Image;
    asset.pixelWidth = w;
    asset.pixelHeight = h;
    auto model = PhotoModel::photoModelWithAsset(asset);
    QImage thumb(160, 120, QImage::Format_RGB32);
    thumb.fill(Qt::gray);
    model->setThumbPhoto(thumb);
    return model;
}

void spinUntil(const std::function<bool()> &done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

void BM_PageFullImage48MP(benchmark::State &state)
{
    auto model = photo(QStringLiteral("large48.jpg"), 8000, 6000);
    qint64 held = 0;
    QSize shown;
    for (auto _ : state) {
        PhotoPagingCell cell;
        cell.resize(375, 667);
        cell.setModel(model); // the thumbnail shows at once
        cell.requestHighDefinitionImage();
        spinUntil([&] { return cell.hasHighDefinitionImage(); });
        held = cell.heldImageBytes();
        shown = cell.displayedImage().size();
    }
    state.counters["held_MB"] = double(held) / (1024.0 * 1024.0);
    state.counters["width"] = shown.width();
    state.counters["height"] = shown.height();
}
BENCHMARK(BM_PageFullImage48MP)->Unit(benchmark::kMillisecond)->Iterations(5);

// The click as the record detail handles it: the stored photo read, its size from the
// header, the card's picture shown at once and the full image left to the loader.
void BM_BrowserFirstFrame48MP(benchmark::State &state)
{
    QFile file(gRoot + QStringLiteral("/large48.jpg"));
    if (!file.open(QIODevice::ReadOnly)) {
        state.SkipWithError("no photo");
        return;
    }
    const QByteArray stored = file.readAll();
    AnimationManager::shared().setManualClock(true); // the opening is stepped, not waited for
    QWidget screen;
    screen.setAutoFillBackground(true);
    screen.resize(375, 667);
    auto *thumb = new NMFlowDetailImageView(&screen);
    thumb->setGeometry(15, 150, 345, 258);
    thumb->setImage(NMFlowDetailImageView::decodeScaled(stored, thumb->size(), 2));
    screen.show();
    QElapsedTimer full;
    double fullMs = 0;
    qint64 held = 0;
    for (auto _ : state) {
        const QByteArray bytes = stored;
        NMPhotoBrowserItem item;
        item.thumbView = thumb;
        item.thumbImage = thumb->image();
        item.largeImageSize = NMFlowDetailImageView::imageSize(bytes);
        item.largeImageLoader = [bytes](const QSize &most) { return NMFlowDetailImageView::decodeScaled(bytes, most, 1); };
        QPointer<KQPhotoGroupView> browser = KQPhotoGroupView::create({KQPhotoGroupItem::make(item)});
        browser->presentFromView(thumb, &screen, true, {});
        benchmark::DoNotOptimize(nm_grab(&screen)); // the first frame
        state.PauseTiming();
        full.start();
        AnimationManager::shared().advance(1.0);
        KQPhotoGroupCell *cell = browser->cellForPage(0);
        spinUntil([&] { return cell->hasLargeImage(); });
        fullMs = full.nsecsElapsed() / 1e6;
        held = cell->heldImageBytes();
        browser->dismissAnimated(false, {});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    AnimationManager::shared().setManualClock(false);
    state.counters["full_image_ms"] = fullMs;
    state.counters["held_MB"] = double(held) / (1024.0 * 1024.0);
}
BENCHMARK(BM_BrowserFirstFrame48MP)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_EditorCrop12MP(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto model = photo(QStringLiteral("photo12.jpg"), 4000, 3000);
        PhotoCropEditor editor(model);
        editor.view()->resize(375, 667);
        editor.cropView()->turnClockwise();
        editor.cropView()->setNormalizedCrop(QRectF(0.1, 0.2, 0.6, 0.5));
        bool got = false;
        editor.setDidGetPhotoHandler([&](const PhotoModel::Ptr &) { got = true; });
        state.ResumeTiming();
        editor.confirm();
        spinUntil([&] { return got; });
        state.counters["width"] = model->previewPhoto().width();
        state.counters["height"] = model->previewPhoto().height();
    }
}
BENCHMARK(BM_EditorCrop12MP)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    gRoot = dir.path() + QStringLiteral("/Pictures");
    if (!QDir().mkpath(gRoot) || !writePhoto(gRoot + QStringLiteral("/large48.jpg"), 8000, 6000)
        || !writePhoto(gRoot + QStringLiteral("/photo12.jpg"), 4000, 3000)) {
        fprintf(stderr, "could not write the photos\n");
        return 1;
    }
    PhotoLibrary::setShared(std::make_shared<FolderPhotoLibrary>(gRoot, dir.path() + QStringLiteral("/cache")));

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    PhotoLibrary::shutdownShared();
    stopSharedQueues();
    return 0;
}

/*
 * Tests for PhotoPagingCell, run on the fake library and hand-stepped animation clock that
 * PhotoKitTest installs, plus static checks of PhotoZoomState::fitToWidth. Each fixture test
 * builds a 375 × 667 cell, gives it a PhotoModel, and watches the cell's public state while the
 * library answers. That state is the displayed image, request and download flags, zoom scale and
 * content offset. Loading and zoom answers arrive later, so tests either pump events with
 * nmtest::waitUntil or advance the clock with step. The large-photo test replaces the shared fake
 * with a FolderPhotoLibrary, and the base TearDown clears it again.
 */
#include "PhotoKitTestSupport.h"

#include "FolderPhotoLibrary.h"
#include "PhotoPagingCell.h"
#include "PhotoThumbnailCache.h"
#include "PhotoZoomState.h"
#include "TestSupport.h"

#include <QMutex>
#include <QTest>
#include <QThread>
#include <QWheelEvent>

using namespace nm;
using photokittest::solid;

namespace {

class PhotoPagingCellTest : public photokittest::PhotoKitTest {
protected:
    // The cell is built only after the base SetUp has reset the animation clock and made the fake
    // library shared.
    void SetUp() override
    {
        PhotoKitTest::SetUp();
        cell = std::make_unique<PhotoPagingCell>();
        // The page size 375 × 667 is repeated as literals in the size checks of the later tests.
        cell->resize(375, 667);
        cell->show();
    }
    void TearDown() override
    {
        // The cell is destroyed before the base TearDown unsets the shared library and processes
        // deferred deletes.
        cell.reset();
        PhotoKitTest::TearDown();
    }

    // The library holds a full image in the given colour, while the thumbnail is gray at a tenth
    // of the size (120 × 90 by default). The centre colour therefore tells which of the two is on
    // screen.
    PhotoModel::Ptr photoWithThumb(const QString &id, QColor full, QSize size = {1200, 900})
    {
        auto model = addPhoto(id, solid(size, full));
        model->setThumbPhoto(solid(size / 10, Qt::gray));
        return model;
    }
    // The colour is sampled at the centre pixel, so it does not depend on how the image is scaled
    // or placed.
    QColor shownColor() const { return cell->displayedImage().pixelColor(cell->displayedImage().rect().center()); }
    void wheel(int delta, QPointF at)
    {
        // A vertical angle delta of 120 is one wheel notch. The event is sent synchronously, so
        // the zoom has changed when this returns.
        QWheelEvent e(at, cell->mapToGlobal(at), {}, QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
        QApplication::sendEvent(cell.get(), &e);
    }
    void drag(QPoint from, QPoint to)
    {
        QTest::mousePress(cell.get(), Qt::LeftButton, {}, from);
        // The four moves land at quarter points of the path, with 0.02 s of clock between them.
        // For a drag of (-80, -60), each step moves (-20, -15).
        for (int i = 1; i <= 4; ++i) {
            step(0.02);
            QTest::mouseMove(cell.get(), from + (to - from) * i / 4);
        }
        QTest::mouseRelease(cell.get(), Qt::LeftButton, {}, to);
        QCoreApplication::processEvents();
    }

    std::unique_ptr<PhotoPagingCell> cell;
};

TEST_F(PhotoPagingCellTest, ThumbnailShowsAtOnceAndTheHighDefinitionImageReplacesIt)
{
    auto model = photoWithThumb("a", Qt::blue);
    int finished = 0;
    cell->setImageDownloadCompletedHandler([&] { ++finished; });
    cell->setModel(model);
    // The thumbnail is shown synchronously, straight from the model.
    EXPECT_EQ(cell->displayedImage(), model->thumbPhoto()) << "no wait for the library";
    EXPECT_FALSE(cell->hasHighDefinitionImage());

    cell->requestHighDefinitionImage();
    EXPECT_TRUE(cell->isRequesting());
    EXPECT_FALSE(cell->hasHighDefinitionImage()) << "answered later, never inside the call";
    // The high-definition result arrives through the event loop, so this waits for it. Afterwards
    // the centre is blue rather than the thumbnail's gray.
    ASSERT_TRUE(nmtest::waitUntil([&] { return cell->hasHighDefinitionImage(); }));
    EXPECT_EQ(shownColor(), QColor(Qt::blue));
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(cell->isRequesting());

    cell->requestHighDefinitionImage(); // already held: nothing asked again
    EXPECT_FALSE(cell->isRequesting());
}

TEST_F(PhotoPagingCellTest, WithoutAThumbnailOneIsRequested)
{
    // The model has no thumbnail, so the cell asks the library for one. The fake library answers
    // with the asset's own dark green image, which counts as a thumbnail and not as high
    // definition.
    auto model = addPhoto("bare", solid({300, 200}, Qt::darkGreen));
    cell->setModel(model);
    EXPECT_TRUE(cell->displayedImage().isNull());
    ASSERT_TRUE(nmtest::waitUntil([&] { return !cell->displayedImage().isNull(); }));
    EXPECT_FALSE(cell->hasHighDefinitionImage());
    EXPECT_EQ(shownColor(), QColor(Qt::darkGreen));
}

TEST_F(PhotoPagingCellTest, NewModelOrCancelDropsTheRunningRequest)
{
    struct Case {
        const char *name;
        bool newModel; // else a plain cancel
    };
    // The same cell serves both cases, so asset ids get the case name to stay distinct.
    for (const Case &c : {Case{"new model", true}, Case{"cancel", false}}) {
        SCOPED_TRACE(c.name);
        auto first = photoWithThumb(QString("first-%1").arg(c.name), Qt::red);
        auto second = photoWithThumb(QString("second-%1").arg(c.name), Qt::green);
        int finished = 0;
        cell->setImageDownloadCompletedHandler([&] { ++finished; });
        cell->setModel(first);
        cell->requestHighDefinitionImage();
        // Counting against the earlier total keeps the check right on the second pass, after the
        // first pass's cancellation.
        const int cancelledBefore = library->cancelledRequests().size();
        if (c.newModel)
            cell->setModel(second);
        else
            cell->cancelRequest();
        EXPECT_EQ(library->cancelledRequests().size(), cancelledBefore + 1);
        EXPECT_FALSE(cell->isRequesting());
        // Several event-loop passes give any queued reply from the fake library a chance to
        // arrive, so a late answer would show up as a high-definition image or a completion call.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        EXPECT_FALSE(cell->hasHighDefinitionImage()) << "no stale image";
        EXPECT_EQ(finished, 0);
        EXPECT_EQ(cell->model(), c.newModel ? second : first);
        EXPECT_EQ(cell->displayedImage(), (c.newModel ? second : first)->thumbPhoto());
    }
}

TEST_F(PhotoPagingCellTest, CloudPhotoReportsItsDownloadWithTheCell)
{
    // Passing true marks the asset as in the cloud, which makes the fake library hold the request
    // as a pending download to be driven by hand.
    auto model = addPhoto("cloud", solid({800, 600}, Qt::magenta), true);
    model->setThumbPhoto(solid({80, 60}, Qt::gray));
    PhotoPagingCell *reported = nullptr;
    cell->setICloudSyncCompletedHandler([&](PhotoPagingCell *c) { reported = c; });
    cell->setModel(model);
    cell->requestHighDefinitionImage();
    ASSERT_EQ(library->pendingDownloads().size(), 1);
    const PhotoImageRequestID id = library->pendingDownloads().first();
    QCoreApplication::processEvents(); // the download's start
    library->driveDownloadProgress(id, 0.5);
    EXPECT_TRUE(cell->isDownloading());
    EXPECT_DOUBLE_EQ(cell->downloadProgress(), 0.5);
    // The checks follow finishDownload without pumping events, so the sync handler and the image
    // must be delivered inside that call.
    library->finishDownload(id);
    EXPECT_EQ(reported, cell.get());
    EXPECT_TRUE(cell->hasHighDefinitionImage());
    EXPECT_FALSE(cell->isDownloading());
}

TEST_F(PhotoPagingCellTest, DoubleClickTogglesBetweenOneAndThreeTimes)
{
    cell->setModel(photoWithThumb("z", Qt::blue));
    int scrolled = 0;
    cell->setScrollHandler([&] { ++scrolled; });
    // The click is off the image centre by (60, 20), so the zoom has a focal point to scroll to.
    // That scroll is why the scroll handler must fire.
    const QPoint at = cell->imageRect().center().toPoint() + QPoint(60, 20);
    QTest::mouseDClick(cell.get(), Qt::LeftButton, {}, at);
    // Half a second of clock lets the zoom animation reach its end value.
    step(0.5);
    EXPECT_DOUBLE_EQ(cell->zoomScale(), PhotoZoomState::kMaximumScale);
    EXPECT_GT(scrolled, 0);
    QTest::mouseDClick(cell.get(), Qt::LeftButton, {}, at);
    step(0.5);
    EXPECT_DOUBLE_EQ(cell->zoomScale(), 1.0);
    EXPECT_EQ(cell->contentOffset(), QPointF());
}

TEST_F(PhotoPagingCellTest, WheelAndPinchZoomAboutThePointerWithinOneToThree)
{
    cell->setModel(photoWithThumb("w", Qt::blue));
    const QPointF at = cell->imageRect().center() + QPointF(80, 40);
    // The photo point under the pointer stays under it.
    const QPointF photoPoint = (at - cell->imageRect().topLeft()) / cell->zoomScale();
    wheel(120, at);
    EXPECT_GT(cell->zoomScale(), 1.0);
    const QPointF after = cell->imageRect().topLeft() + photoPoint * cell->zoomScale();
    EXPECT_NEAR(after.x(), at.x(), 0.01);
    // Still shorter than the page: centred on that axis.
    EXPECT_NEAR(cell->imageRect().center().y(), cell->height() / 2.0, 0.01);

    struct Case {
        int delta;
        int times;
        qreal expected;
    };
    // Twenty notches each way go past both limits, so the scale must stop at exactly 3 and 1.
    for (const Case &c : {Case{120, 20, 3.0}, Case{-120, 20, 1.0}}) {
        for (int i = 0; i < c.times; ++i)
            wheel(c.delta, at);
        EXPECT_DOUBLE_EQ(cell->zoomScale(), c.expected) << "clamped";
    }
    // Taller and wider than the page, the point under the pointer holds on both axes.
    const QPointF mid(at.x(), cell->height() / 2.0);
    // At scale 3 the image is about 1125 × 843, larger than the page on both axes. The pointer
    // anchoring can therefore be checked vertically too.
    cell->setZoomScale(3.0, mid, false);
    const QPointF deep = (mid - cell->imageRect().topLeft()) / cell->zoomScale();
    wheel(-120, mid);
    EXPECT_LT(cell->zoomScale(), 3.0);
    const QPointF held = cell->imageRect().topLeft() + deep * cell->zoomScale();
    EXPECT_NEAR(held.x(), mid.x(), 0.01);
    EXPECT_NEAR(held.y(), mid.y(), 0.01);
    cell->resetZoomScale();

    // A pinch value of 0.5 taken from scale 1 must give 1.5.
    QNativeGestureEvent pinch(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 2, at,
                              at, cell->mapToGlobal(at), 0.5, {}, 0);
    QApplication::sendEvent(cell.get(), &pinch);
    EXPECT_DOUBLE_EQ(cell->zoomScale(), 1.5);
    cell->resetZoomScale();
    EXPECT_DOUBLE_EQ(cell->zoomScale(), 1.0);
}

TEST_F(PhotoPagingCellTest, DragPansOnlyWhenZoomed)
{
    cell->setModel(photoWithThumb("p", Qt::blue)); // 4:3, fits the page's width
    const QPoint centre = cell->rect().center();
    // At zoom 1 the 375 × 281 image fits inside the page, so a drag must not move the content.
    drag(centre, centre + QPoint(-80, -60));
    EXPECT_EQ(cell->contentOffset(), QPointF()) << "at zoom 1 the page does not move";

    cell->setZoomScale(3.0, centre, false);
    const QPointF before = cell->contentOffset();
    drag(centre, centre + QPoint(-80, -60));
    // Moving the finger up and left raises both offset components, bringing the right and lower
    // parts of the photo into view.
    EXPECT_GT(cell->contentOffset().x(), before.x());
    EXPECT_GT(cell->contentOffset().y(), before.y());
    // Far beyond the edge: held at the photo's corner.
    drag(centre, centre + QPoint(-3000, -3000));
    // The second far drag starts where the first stopped, so it shows the clamp holds when the
    // content is already at its edge.
    drag(centre, centre + QPoint(-3000, -3000));
    const QRectF image = cell->imageRect();
    EXPECT_NEAR(image.right(), cell->width(), 0.01);
    EXPECT_NEAR(image.bottom(), cell->height(), 0.01);
}

TEST_F(PhotoPagingCellTest, LargePhotoIsDecodedScaledOffTheGuiThread)
{
    // An 8000 × 6000 JPEG in a pictures folder.
    const QString root = nmtest::testRoot() + "/Pictures";
    ASSERT_TRUE(QDir().mkpath(root));
    const QString path = root + "/large.jpg";
    {
        QImage big(8000, 6000, QImage::Format_RGB888);
        big.fill(QColor(30, 120, 200));
        ASSERT_TRUE(big.save(path, "JPEG", 80));
    }
    // The base fixture's fake library is replaced with a folder library reading the real file. The
    // base TearDown unsets it again.
    auto folder = std::make_shared<FolderPhotoLibrary>(root, nmtest::testRoot() + "/thumbs");
    PhotoLibrary::setShared(folder);
    QMutex mutex;
    QList<std::pair<QThread *, QSize>> decodes;
    // The observer may run on a worker thread, so each record is appended under the mutex.
    PhotoThumbnailCache::setDecodeObserver([&](const QImage &image) {
        QMutexLocker lock(&mutex);
        decodes.append({QThread::currentThread(), image.size()});
    });
    PhotoAsset asset;
    asset.localIdentifier = "large.jpg";
    asset.filePath = path;
    asset.mediaType = PhotoAssetMediaType::Image;
    asset.pixelWidth = 8000;
    asset.pixelHeight = 6000;
    auto model = PhotoModel::photoModelWithAsset(asset);
    model->setThumbPhoto(solid({160, 120}, Qt::gray));

    cell->setModel(model);
    cell->requestHighDefinitionImage();
    EXPECT_FALSE(cell->hasHighDefinitionImage());
    // A 60-second limit allows for decoding a 48-megapixel JPEG.
    ASSERT_TRUE(nmtest::waitUntil([&] { return cell->hasHighDefinitionImage(); }, 60000));
    // The observer is removed before the checks, so later decodes cannot change the list.
    PhotoThumbnailCache::setDecodeObserver({});

    const QSize held = cell->displayedImage().size();
    const qreal dpr = cell->devicePixelRatioF();
    // The held image is bounded by the page at maximum zoom 3, in device pixels. At dpr 1 that is
    // at most 1125 × 2001, far below the 8000 × 6000 source, which would need about 183 MiB as
    // 32-bit pixels.
    EXPECT_LE(held.width(), 3 * 375 * dpr);
    EXPECT_LE(held.height(), 3 * 667 * dpr);
    EXPECT_GE(held.width(), 375 * dpr) << "still sharp at zoom 1";
    EXPECT_LT(cell->heldImageBytes(), 40LL * 1024 * 1024);
    QMutexLocker lock(&mutex);
    ASSERT_EQ(decodes.size(), 1);
    EXPECT_NE(decodes.first().first, QThread::currentThread()) << "decoded on a worker";
    // The one recorded decode must already be at the held size, which shows the scaling happened
    // during decoding.
    EXPECT_EQ(decodes.first().second, held);
    folder->stop();
}

TEST_F(PhotoPagingCellTest, ScreenshotsFitAndZoomed)
{
    auto model = addPhoto("shot", photokittest::quadrants(1200, 900));
    model->setThumbPhoto(photokittest::quadrants(120, 90));
    cell->setModel(model);
    cell->requestHighDefinitionImage();
    ASSERT_TRUE(nmtest::waitUntil([&] { return cell->hasHighDefinitionImage(); }));
    photokittest::writePng(cell.get(), "photokit_cell_fit");
    // The zoom is about a point up and left of centre, so the zoomed screenshot shows the red
    // quadrant enlarged.
    cell->setZoomScale(2.0, cell->imageRect().center() + QPointF(-40, -30), false);
    photokittest::writePng(cell.get(), "photokit_cell_zoomed");
}

struct FitCase {
    QSizeF image;
    QSizeF expected;
};

TEST(PhotoZoomStateTest, FitToWidthTopAlignsTallPhotosAndCentresOthers)
{
    const QSizeF page(375, 667);
    // For the wide photo, 375 · 3000 / 4000 = 281.25, which floors to 281. For the tall photo, 375
    // · 4000 / 1000 = 1500. An empty size gives the page size.
    for (const FitCase &c : {FitCase{{4000, 3000}, {375, 281}},     // wide: height W·h/w, floored
                             FitCase{{1000, 4000}, {375, 1500}},    // tall: keeps its height
                             FitCase{{375, 668}, {375, 667}},       // 1 point over: the page's
                             FitCase{{0, 0}, {375, 667}}}) {
        SCOPED_TRACE(QString("%1x%2").arg(c.image.width()).arg(c.image.height()).toStdString());
        EXPECT_EQ(PhotoZoomState::fitToWidth(c.image, page), c.expected);
    }
    PhotoZoomState tall;
    tall.setViewport(page);
    tall.setBaseSize(PhotoZoomState::fitToWidth({1000, 4000}, page));
    // A photo taller than the page starts at its top edge and scrolls vertically.
    EXPECT_EQ(tall.imageRect().topLeft(), QPointF(0, 0));
    EXPECT_TRUE(tall.canScrollVertically());
    PhotoZoomState wide;
    wide.setViewport(page);
    wide.setBaseSize(PhotoZoomState::fitToWidth({4000, 3000}, page));
    // The wide photo, 281 high, is centred at 667 / 2 = 333.5 and cannot scroll vertically.
    EXPECT_DOUBLE_EQ(wide.imageRect().center().y(), 667 / 2.0);
    EXPECT_FALSE(wide.canScrollVertically());
}

} // namespace

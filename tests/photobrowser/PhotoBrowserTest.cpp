/*
 * Exercises the photo group browser on its own, over a plain 375 × 667 window with a row of
 * coloured thumb widgets standing for photos on screen. Each item pairs a thumb with a solid full
 * image, so a test can tell by colour and size which picture a page shows. open creates a browser,
 * counts openings and dismissals, presents it from one thumb and runs the opening to its end. The
 * tests then drive clicks, wheel, drags and keys, stepping the animation clock to check frames,
 * zoom, paging, closing thresholds and memory. A QPointer, read after deferred deletes are
 * flushed, shows whether closing deleted the browser.
 */
#include "AnimationManager.h"
#include "KQPhotoGroupView.h"
#include "NMPageControl.h"
#include "PanGestureRecognizer.h"
#include "ScrollViewExtensions.h"
#include "TestSupport.h"
#include "WindowHost.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

using namespace nm;

namespace {

// Returns an RGB32 image of a single colour, standing for a full photo or a thumb image.
QImage solid(QSize size, QColor color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// A small photo view on the screen.
class ThumbView : public QWidget {
public:
    ThumbView(QColor color, QWidget *parent) : QWidget(parent), color_(color) {}

protected:
    // Paints only its colour, so a single pixel of a window snapshot tells whether the thumb was
    // drawn.
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), color_); }

private:
    QColor color_;
};

class PhotoBrowserTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // reset(true) here is paired with reset(false) in TearDown, and the tests move animation
        // time only with step.
        AnimationManager::shared().reset(true);
        host = std::make_unique<WindowHost>();
        // 375 × 667 is the page size that the frame expectations below are worked from.
        host->resize(375, 667);
        screen = new QWidget(host.get());
        screen->setAutoFillBackground(true);
        screen->setGeometry(host->rect());
        host->show();
    }
    void TearDown() override
    {
        host.reset();
        // Deleting the host takes the screen and the thumbs with it. Flushing deferred deletes
        // then removes any object still waiting on deleteLater before the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        AnimationManager::shared().reset(false);
    }
    void step(double seconds) { AnimationManager::shared().advance(seconds); }

    // count thumbs in a row near the top; photo i of size sizes[i % n].
    QList<KQPhotoGroupItem::Ptr> makeItems(int count, QList<QSize> sizes = {{1200, 900}})
    {
        QList<KQPhotoGroupItem::Ptr> items;
        for (int i = 0; i < count; ++i) {
            // Thumb i sits in column i % 5 and row i / 5 of a 70-point grid, each 60 × 45, so
            // thumb 1 is at (85, 100) and thumb 2 at (155, 100). Its hue is i × 30 at saturation
            // 200 and value 220. The full image uses the same hue at full saturation and value, so
            // thumb and photo differ in colour.
            auto *thumb = new ThumbView(QColor::fromHsv(i * 30 % 360, 200, 220), screen);
            thumb->setGeometry(15 + (i % 5) * 70, 100 + (i / 5) * 70, 60, 45);
            thumb->show();
            thumbs << thumb;
            NMPhotoBrowserItem item;
            item.thumbView = thumb;
            // sizes repeats when it is shorter than count; the default gives every photo 1200 ×
            // 900.
            const QSize size = sizes[i % sizes.size()];
            item.largeImage = solid(size, QColor::fromHsv(i * 30 % 360, 255, 255));
            item.largeImageSize = size;
            items << KQPhotoGroupItem::make(item);
        }
        return items;
    }
    // Opens a browser of items from thumb index `from` and lets the opening end.
    KQPhotoGroupView *open(const QList<KQPhotoGroupItem::Ptr> &items, int from = 0)
    {
        auto *browser = KQPhotoGroupView::create(items);
        // browserGuard clears itself when the browser is deleted, which is how the tests see that
        // closing has finished.
        browserGuard = browser;
        browser->setDismissCompletion([this] { ++dismissed; });
        // thumbs.value(from) yields null for an index past the list instead of failing.
        browser->presentFromView(thumbs.value(from), screen, true, [this] { ++opened; });
        // One second lets the opening animation end, so the browser is presented when this
        // returns.
        step(1.0);
        return browser;
    }
    // A vertical drag on the browser's current page, dy points over `seconds`, in 10 moves.
    void dragBy(KQPhotoGroupView *browser, qreal dy, double seconds)
    {
        // The drag starts at (187, 300), near the horizontal middle of the 375-wide page.
        QWidget *page = browser->cellForPage(browser->currentPage());
        const QPointF a(187, 300);
        // The page moves with the drag; the pointer's screen positions do not follow it.
        const QPointF origin = page->mapToGlobal(QPointF(0, 0));
        auto send = [page, origin](QEvent::Type type, QPointF pos, Qt::MouseButtons buttons) {
            QMouseEvent e(type, page->mapFromGlobal(origin + pos), origin + pos, Qt::LeftButton, buttons, Qt::NoModifier);
            QCoreApplication::sendEvent(page, &e);
        };
        send(QEvent::MouseButtonPress, a, Qt::LeftButton);
        // Ten moves of dy / 10 each come one after every seconds / 10 of animation time, so the
        // drag's speed is dy / seconds. For example, 120 over 1 s is 120 points a second, and 40
        // over 0.03 s is about 1333.
        for (int i = 1; i <= 10; ++i) {
            step(seconds / 10);
            send(QEvent::MouseMove, a + QPointF(0, dy * i / 10), Qt::LeftButton);
        }
        // The release carries no button and ends the drag at the full dy.
        send(QEvent::MouseButtonRelease, a + QPointF(0, dy), Qt::NoButton);
    }

    std::unique_ptr<WindowHost> host;
    QWidget *screen = nullptr;
    QList<QWidget *> thumbs;
    QPointer<KQPhotoGroupView> browserGuard;
    // These count dismiss completions and present completions, through the callbacks installed in
    // open.
    int dismissed = 0;
    int opened = 0;
};

TEST_F(PhotoBrowserTest, EmptyItemsGiveNoBrowserAndANullContainerShowsNothing)
{
    // An empty item list gives no browser at all.
    EXPECT_EQ(KQPhotoGroupView::create({}), nullptr);
    auto *browser = KQPhotoGroupView::create(makeItems(1));
    // With no container the browser never shows and the opening callback never runs. Because it
    // was never presented, the test deletes it itself.
    browser->presentFromView(thumbs[0], nullptr, true, [this] { ++opened; });
    step(1);
    EXPECT_FALSE(browser->isVisible());
    EXPECT_EQ(opened, 0);
    delete browser;
}

// The photo grows out of the thumb it was opened from, onto the blurred screen, and shrinks
// back into it.
TEST_F(PhotoBrowserTest, OpensFromTheThumbAndClosesIntoIt)
{
    auto items = makeItems(3);
    auto *browser = KQPhotoGroupView::create(items);
    browserGuard = browser;
    browser->setDismissCompletion([this] { ++dismissed; });
    browser->presentFromView(thumbs[1], screen, true, [this] { ++opened; });
    // Opened from thumb 1, the browser starts on page 1 and covers the whole container.
    EXPECT_EQ(browser->fromItemIndex(), 1);
    EXPECT_EQ(browser->currentPage(), 1);
    EXPECT_EQ(browser->geometry(), screen->rect());
    KQPhotoGroupCell *cell = browser->cellForPage(1);
    ASSERT_TRUE(cell);
    // First frame: the thumb's picture in the thumb's place, nothing blurred yet.
    EXPECT_TRUE(cell->inTransition());
    // This is thumb 1's rectangle: x = 15 + 70, y = 100, size 60 × 45.
    EXPECT_EQ(cell->transitionImageFrame(), QRectF(15 + 70, 100, 60, 45));
    EXPECT_FALSE(cell->displayedImage().isNull());
    EXPECT_EQ(browser->blurAlpha(), 0);
    EXPECT_FALSE(browser->isPresented());
    // The screen pictured with and without the source thumb.
    const QPoint inThumb(15 + 70 + 30, 100 + 20);
    const QRgb thumbColor = QColor::fromHsv(30, 200, 220).rgb();
    // (115, 120) is the middle of thumb 1. snapshotImage shows its colour there and the
    // hidden-thumb snapshot does not; the latter is the background while opening from this thumb.
    EXPECT_EQ(browser->snapshotImage().pixel(inThumb), thumbColor);
    EXPECT_NE(browser->snapshotImageHideFromView().pixel(inThumb), thumbColor);
    EXPECT_EQ(browser->backgroundImage(), browser->snapshotImageHideFromView());
    step(1);
    EXPECT_TRUE(browser->isPresented());
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(browser->blurAlpha(), 1);
    EXPECT_FALSE(cell->inTransition());
    EXPECT_TRUE(cell->hasLargeImage());
    // 1200 × 900 at the full width of 375 is 281.25 high, kept as 281, and is centred at (667 −
    // 281) / 2 = 193.
    EXPECT_EQ(cell->imageFrame(), QRectF(0, (667 - 281) / 2.0, 375, 281));

    browser->dismissAnimated(true, {});
    // At 0.2 seconds into closing, the picture already sits in thumb 1's rectangle, and the
    // browser still exists.
    step(0.2);
    ASSERT_TRUE(browserGuard);
    EXPECT_EQ(cell->transitionImageFrame(), QRectF(15 + 70, 100, 60, 45));
    step(0.5);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(browserGuard);
    EXPECT_EQ(dismissed, 1);
}

// A photo taller than the page starts at full width from its top; a wide one is centred.
TEST_F(PhotoBrowserTest, TallPhotosAreTopAlignedAndWideOnesCentred)
{
    struct Case {
        const char *name;
        QSize photo;
        QRectF frame;
    };
    // Each case is scaled to the full width of 375. 400 × 2000 becomes 375 × 1875, taller than
    // 667, so it starts at the top. 1600 × 900 becomes 375 × 210.9, kept as 210, and is centred.
    // 375 × 667 fills the page exactly.
    const Case cases[] = {
        {"tall", {400, 2000}, {0, 0, 375, 1875}},
        {"wide", {1600, 900}, {0, (667 - 210) / 2.0, 375, 210}},
        {"page shaped", {375, 667}, {0, 0, 375, 667}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto *browser = open(makeItems(1, {c.photo}));
        KQPhotoGroupCell *cell = browser->cellForPage(0);
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->imageFrame(), c.frame);
        // Closing without animation still deletes through deferred deletion, so the flush is what
        // clears the guard.
        browser->dismissAnimated(false, {});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(browserGuard);
    }
}

TEST_F(PhotoBrowserTest, DoubleClickZoomsInAndOutAndASingleClickCloses)
{
    auto *browser = open(makeItems(1));
    KQPhotoGroupCell *cell = browser->cellForPage(0);
    const QPoint at(100, 300);
    // QTest leaves out the release that ends a real double click.
    auto doubleClick = [&] {
        QTest::mouseDClick(cell, Qt::LeftButton, {}, at);
        QTest::mouseRelease(cell, Qt::LeftButton, {}, at);
    };
    doubleClick();
    // 0.6 seconds lets the zoom animation end: the first double click zooms to 3 and the second
    // returns to 1.
    step(0.6);
    EXPECT_DOUBLE_EQ(cell->zoomScale(), 3.0);
    EXPECT_TRUE(browser->isPresented()) << "a double click is no single click";
    // The point clicked came to the middle (as far as the photo reaches).
    EXPECT_GT(cell->zoomState().offset().x(), 0);
    doubleClick();
    step(0.6);
    EXPECT_DOUBLE_EQ(cell->zoomScale(), 1.0);
    EXPECT_TRUE(browserGuard);
    EXPECT_TRUE(browser->isPresented());

    // A single click does not close at once: 0.2 seconds later the browser is still presented, and
    // it closes only after a longer wait. This keeps the first click of a double click from
    // closing the browser.
    QTest::mouseClick(cell, Qt::LeftButton, {}, at);
    step(0.2);
    EXPECT_TRUE(browser->isPresented()) << "waits for a second click";
    step(1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(browserGuard);
    EXPECT_EQ(dismissed, 1);
}

TEST_F(PhotoBrowserTest, WheelZoomsAboutThePointer)
{
    auto *browser = open(makeItems(1));
    KQPhotoGroupCell *cell = browser->cellForPage(0);
    const QPointF at(100, 333);
    // An angle delta of 480, four notches of 120, zooms from 1 to 2 about the point (100, 333).
    QWheelEvent e(at, cell->mapToGlobal(at), {}, QPoint(0, 480), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(cell, &e);
    EXPECT_DOUBLE_EQ(cell->zoomScale(), 2.0);
}

// Slow drags of up to 120 points spring back; longer ones and fast flicks close, in their
// direction.
TEST_F(PhotoBrowserTest, DragToCloseThresholds)
{
    struct Case {
        const char *name;
        qreal dy;
        double seconds;
        bool closes;
        int direction; // of the closing slide: +1 down, −1 up
    };
    // A slow drag of 120 points springs back while 121 closes, which places the distance limit
    // just above 120. A 40-point drag over 0.03 s is short but fast enough to close.
    const Case cases[] = {
        {"120 down slowly springs back", 120, 1.0, false, 0},
        {"120 up slowly springs back", -120, 1.0, false, 0},
        {"121 down closes down", 121, 1.0, true, +1},
        {"121 up closes up", -121, 1.0, true, -1},
        {"fast flick down closes down", 40, 0.03, true, +1},
        {"fast flick up closes up", -40, 0.03, true, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        dismissed = 0;
        auto *browser = open(makeItems(1));
        dragBy(browser, c.dy, c.seconds);
        if (!c.closes) {
            EXPECT_TRUE(browser->isPresented());
            step(0.6);
            // After springing back, the pager returns to y = 0 and the blur to full strength.
            EXPECT_EQ(browser->scrollView()->y(), 0);
            EXPECT_DOUBLE_EQ(browser->blurAlpha(), 1.0);
            browser->dismissAnimated(false, {});
        } else {
            EXPECT_FALSE(browser->isPresented());
            // The pager's y is read now and again 0.04 s later; movement in the drag's direction
            // shows that the closing slide goes that way.
            const int y0 = browser->scrollView()->y();
            step(0.04);
            if (c.direction > 0)
                EXPECT_GT(browser->scrollView()->y(), y0);
            else
                EXPECT_LT(browser->scrollView()->y(), y0);
            step(0.5);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(browserGuard);
        EXPECT_EQ(dismissed, 1);
    }
}

TEST_F(PhotoBrowserTest, PageDotsOnlyForSeveralPhotos)
{
    auto *one = open(makeItems(1));
    // isVisibleTo checks the pager's visibility relative to the browser, whatever the state of the
    // window.
    EXPECT_FALSE(one->pager()->isVisibleTo(one));
    one->dismissAnimated(false, {});
    auto *three = open(makeItems(3));
    EXPECT_TRUE(three->pager()->isVisibleTo(three));
    EXPECT_EQ(three->pager()->count(), 3);
}

// Paging through ten photos keeps at most three pages, each showing its own photo.
TEST_F(PhotoBrowserTest, AtMostThreePagesWhilePagingThroughTen)
{
    auto items = makeItems(10);
    auto *browser = open(items);
    // The cell count is sampled every sixtieth of a second while each Right key pages, and it must
    // never exceed three.
    int most = int(browser->cells().size());
    for (int page = 1; page < 10; ++page) {
        QTest::keyClick(browser, Qt::Key_Right);
        for (int i = 0; i < 20; ++i) {
            step(1.0 / 60);
            most = std::max(most, int(browser->cells().size()));
        }
        EXPECT_EQ(browser->currentPage(), page);
        EXPECT_EQ(browser->pager()->currentIndex(), page);
        KQPhotoGroupCell *cell = browser->cellForPage(page);
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->item(), items[page]);
        EXPECT_EQ(cell->geometry().topLeft(), QPoint(10, 0)) << "in the pager, which lies 10 points left";
    }
    EXPECT_LE(most, 3);
    // Cells with a negative page hold no page. After the last page, only pages 9 and 8 remain
    // assigned.
    int live = 0;
    for (KQPhotoGroupCell *cell : browser->cells())
        live += cell->page() >= 0 ? 1 : 0;
    EXPECT_EQ(live, 2) << "the last page and the one before";
}

TEST_F(PhotoBrowserTest, SidewaysDragPages)
{
    auto *browser = open(makeItems(3));
    QWidget *page = browser->cellForPage(0);
    const QPointF origin = page->mapToGlobal(QPointF(0, 0));
    // The drag runs from (300, 300) to (100, 310), 200 points left and 10 down, in eight moves
    // over 0.4 s.
    const QPointF a(300, 300), b(100, 310);
    auto send = [&](QEvent::Type type, QPointF pos, Qt::MouseButtons buttons) {
        QMouseEvent e(type, page->mapFromGlobal(origin + pos), origin + pos, Qt::LeftButton, buttons, {});
        QCoreApplication::sendEvent(page, &e);
    };
    send(QEvent::MouseButtonPress, a, Qt::LeftButton);
    for (int i = 1; i <= 8; ++i) {
        step(0.05);
        send(QEvent::MouseMove, a + (b - a) * i / 8, Qt::LeftButton);
    }
    // While the button is held, the content follows the pointer by exactly 200.
    EXPECT_DOUBLE_EQ(browser->contentOffsetX(), 200);
    send(QEvent::MouseButtonRelease, b, Qt::NoButton);
    step(0.5);
    EXPECT_EQ(browser->currentPage(), 1);
    // After release the browser settles on page 1 at an offset of 395, which is the distance from
    // one page to the next here.
    EXPECT_DOUBLE_EQ(browser->contentOffsetX(), 395);
    EXPECT_EQ(browser->scrollView()->y(), 0) << "a sideways drag does not close";
    EXPECT_TRUE(browser->isPresented());
}

// Closing from another page than the one opened shrinks into that page's own thumb over the
// screen with the first thumb in place.
TEST_F(PhotoBrowserTest, ClosingFromAnotherPageShrinksIntoItsThumb)
{
    auto *browser = open(makeItems(3), 0);
    // Jumping to page 2 without animation makes thumb 2 the closing target.
    browser->scrollToPage(2, false);
    KQPhotoGroupCell *cell = browser->cellForPage(2);
    ASSERT_TRUE(cell);
    browser->dismissAnimated(true, {});
    step(0.2);
    // Thumb 2 is at x = 15 + 140. Because the browser was opened from thumb 0, the background is
    // the full snapshot with every thumb drawn.
    EXPECT_EQ(cell->transitionImageFrame(), QRectF(15 + 140, 100, 60, 45));
    EXPECT_EQ(browser->backgroundImage(), browser->snapshotImage());
    step(0.5);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(browserGuard);
}

// Escape closes the browser, the overlay on top, and nothing under it.
TEST_F(PhotoBrowserTest, EscapeClosesTheBrowser)
{
    auto *browser = open(makeItems(1));
    // The browser is the host's topmost overlay; performBackAction closes it and reports that it
    // handled the action.
    EXPECT_EQ(host->topmostOverlay(), browser);
    EXPECT_TRUE(host->performBackAction());
    EXPECT_EQ(host->topmostOverlay(), nullptr);
    step(0.5);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(browserGuard);
    EXPECT_EQ(dismissed, 1);
    // The screen under the browser stays shown.
    EXPECT_TRUE(screen->isVisible());
}

// The drag to close is named for the interactive dismissal of presented screens, and the
// pager and its pages are flagged so that dismissal leaves them alone.
TEST_F(PhotoBrowserTest, GesturesAreMarkedForTheInteractiveDismissal)
{
    auto *browser = open(makeItems(2));
    EXPECT_EQ(browser->panGesture()->nm_name(), "KQPhotoGroupView");
    EXPECT_TRUE(multiScrollViewsDisable(browser->scrollView()));
    for (KQPhotoGroupCell *cell : browser->cells())
        EXPECT_TRUE(multiScrollViewsDisable(cell));
}

// Only the full image decodes through the loader, off the GUI thread, at no more than the
// deepest zoom shows; the thumb image shows until then.
TEST_F(PhotoBrowserTest, TheLoaderDecodesAScaledFullImage)
{
    // The full image is 8000 × 6000, known only by its size and a loader. The loader records the
    // size it was asked for and the thread it ran on.
    auto *thumb = new ThumbView(Qt::gray, screen);
    thumb->setGeometry(20, 20, 80, 60);
    thumb->show();
    QSize asked;
    Qt::HANDLE loaderThread = nullptr;
    NMPhotoBrowserItem item;
    item.thumbView = thumb;
    item.thumbImage = solid({80, 60}, Qt::gray);
    item.largeImageSize = {8000, 6000};
    item.largeImageLoader = [&](const QSize &most) {
        asked = most;
        loaderThread = QThread::currentThreadId();
        return solid(most, Qt::red);
    };
    auto *browser = KQPhotoGroupView::create({KQPhotoGroupItem::make(item)});
    browserGuard = browser;
    browser->presentFromView(thumb, screen, true, {});
    KQPhotoGroupCell *cell = browser->cellForPage(0);
    // Until the loader's result arrives, the cell shows the grey thumb image.
    EXPECT_EQ(cell->displayedImage().pixelColor(5, 5), QColor(Qt::gray));
    step(1);
    ASSERT_TRUE(nmtest::waitUntil([&] { return cell->hasLargeImage(); }));
    EXPECT_NE(loaderThread, QThread::currentThreadId());
    // The requested size is 3 × 375 = 1125 wide and 1125 × 6000 / 8000 = 843.75, kept as 843,
    // high.
    EXPECT_EQ(asked, QSize(1125, 843)) << "3 × the page width, at the photo's aspect";
    // 40 << 20 is 40 MiB. The 1125 × 843 RGB32 result is about 3.8 MB, whereas the full 8000 ×
    // 6000 image at four bytes a pixel would be 192 MB.
    EXPECT_LE(cell->heldImageBytes(), qint64(40) << 20);
}

} // namespace

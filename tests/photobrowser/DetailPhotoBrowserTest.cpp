/*
 * Drives the home screen end to end: a food record is filed with a generated JPEG, its detail
 * screen is opened, and a click on its thumbnail opens the photo browser. The tests check how the
 * browser opens, loads the full photo, closes back into the thumbnail, and reacts to Escape and to
 * the record's deletion. The fixture registers the detail screen and the photo group browser
 * before each test and registers an empty browser maker afterwards. Animations move only through
 * step, and deferred deletes are flushed before a QPointer is checked to see whether the browser
 * is gone.
 */
#include "HomeTestSupport.h"

#include "KQPhotoGroupView.h"
#include "NMCreamAsset.h"
#include "NMFlowDetailContentView.h"
#include "NMFlowDetailImageView.h"
#include "NavigationController.h"

#include <QBuffer>
#include <QPointer>

using namespace nm;

namespace {

// Paints a diagonal gradient with a pale disc so the photo has real content, then returns it
// encoded as JPEG at quality 90; w and h are the pixel size of the decoded photo.
QByteArray jpegOf(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, w, h);
    g.setColorAt(0, QColor(230, 120, 40));
    g.setColorAt(1, QColor(40, 90, 200));
    p.fillRect(image.rect(), g);
    p.setBrush(QColor(250, 240, 200));
    p.drawEllipse(QPointF(w * 0.7, h * 0.3), w * 0.12, w * 0.12);
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 90);
    return bytes;
}

class DetailPhotoBrowserTest : public hometest::HomeTest {
protected:
    void SetUp() override
    {
        HomeTest::SetUp();
        NMFlowDetailController::registerScreen();
        KQPhotoGroupView::registerBrowser();
    }
    void TearDown() override
    {
        NMPhotoBrowser::registerMaker({});
        HomeTest::TearDown();
    }
    // Files a food record whose first image is a w × h JPEG; the default 1200 × 900 is what the
    // first test's 1125 × 843 decode is measured against.
    NMSingleRecordModel recordWithPhoto(int w = 1200, int h = 900)
    {
        NMSingleRecordModel r = makeRecord(food, "18.5", QDateTime(QDate::currentDate(), QTime(0, 5)), "Lunch by the lake");
        r.firstImageAsset = NMCreamAsset::createWithObject(r, QString::fromLatin1(NMCreamAsset::kPhotoKey), jpegOf(w, h), true);
        return file(r);
    }
    // Home, the record's detail, a click on its photo.
    NMFlowDetailController *openPhoto(const NMSingleRecordModel &r)
    {
        showHome();
        NMFlowDetailController *detail = openDetail(r.md5);
        if (!detail)
            return nullptr;
        clickOn(detail->contentView()->thumbImageView());
        return detail;
    }
};

TEST_F(DetailPhotoBrowserTest, ClickOnThePhotoOpensTheBrowserAndEscapeClosesBackIntoIt)
{
    const auto r = recordWithPhoto();
    NMFlowDetailController *detail = openPhoto(r);
    ASSERT_TRUE(detail);
    QPointer<NMPhotoBrowser> browser = detail->photoBrowser();
    ASSERT_TRUE(browser);
    auto *group = qobject_cast<KQPhotoGroupView *>(browser.data());
    ASSERT_TRUE(group);
    EXPECT_EQ(group->parentWidget(), detail->view());
    NMFlowDetailImageView *photo = detail->contentView()->thumbImageView();
    EXPECT_EQ(group->fromView(), photo);
    // The card's picture shows at once, the photo follows.
    KQPhotoGroupCell *cell = group->cellForPage(0);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->displayedImage(), photo->image());
    step(1);
    EXPECT_TRUE(group->isPresented());
    ASSERT_TRUE(nmtest::waitUntil([&] { return cell->hasLargeImage(); }));
    // Scaling 1200 × 900 down to 1125 wide gives 900 × 1125 / 1200 = 843.75 rows, kept as 843, so
    // the photo is decoded smaller than its source.
    EXPECT_EQ(cell->displayedImage().size(), QSize(1125, 843)) << "decoded at 3 × the page, not 1200 × 900 upscaled";

    QTest::keyClick(group, Qt::Key_Escape);
    // At 0.2 seconds into the closing, the photo's frame equals the thumbnail's rectangle in the
    // detail view's coordinates, and the browser still exists.
    step(0.2);
    ASSERT_TRUE(browser);
    const QRectF into(photo->mapTo(detail->view(), QPoint(0, 0)), QSizeF(photo->size()));
    EXPECT_EQ(cell->transitionImageFrame(), into);
    step(1);
    // Flushes the pending deletions so the QPointer reads null once the browser has gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(browser);
    EXPECT_EQ(nav->topViewController(), detail) << "Escape closed only the browser";
    EXPECT_TRUE(photo->isVisible());
    // A second Escape reaches the screen.
    QTest::keyClick(host.get(), Qt::Key_Escape);
    step(1.5);
    EXPECT_NE(nav->topViewController(), detail);
}

// The record removed by another device while its photo is open: browser and detail close.
TEST_F(DetailPhotoBrowserTest, RecordDeletedWhileOpenClosesBoth)
{
    const auto r = recordWithPhoto();
    QPointer<NMFlowDetailController> detail = openPhoto(r);
    ASSERT_TRUE(detail);
    step(1);
    QPointer<NMPhotoBrowser> browser = detail->photoBrowser();
    ASSERT_TRUE(browser);
    // A second store stands for the other device, so the removal does not go through the screen on
    // show.
    NMRecordStore other;
    ASSERT_TRUE(other.actionRemoveRecord(r));
    // Each poll advances the animations and flushes deferred deletes. The wait ends when the
    // browser is gone and the detail screen is either deleted or no longer on top.
    ASSERT_TRUE(nmtest::waitUntil([&] {
        step(0.1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !browser && (!detail || nav->topViewController() != detail);
    }));
    step(2);
    EXPECT_EQ(host->topmostOverlay(), nullptr);
}

// Pictures to look at: the browser opening from the card's photo and closing into it.
TEST_F(DetailPhotoBrowserTest, Screenshots)
{
    // At 1200 × 1500 the photo is taller than wide, unlike the default.
    const auto r = recordWithPhoto(1200, 1500);
    for (bool night : {false, true}) {
        SCOPED_TRACE(night ? "night" : "day");
        ThemeManager::sharedInstance().setThemeVersion(night ? ThemeVersion::Night : ThemeVersion::Normal);
        const QString suffix = night ? "_night" : "_day";
        NMFlowDetailController *detail = openPhoto(r);
        ASSERT_TRUE(detail);
        QPointer<NMPhotoBrowser> browser = detail->photoBrowser();
        ASSERT_TRUE(browser);
        // Frames are captured at 0, 0.1 and 0.3 seconds into the opening, then once more after the
        // full photo has loaded.
        nmtest::renderToPng(host.get(), "browser_open_0" + suffix);
        step(0.1);
        nmtest::renderToPng(host.get(), "browser_open_1" + suffix);
        step(0.2);
        nmtest::renderToPng(host.get(), "browser_open_2" + suffix);
        step(1);
        auto *cell = qobject_cast<KQPhotoGroupView *>(browser.data())->cellForPage(0);
        nmtest::waitUntil([&] { return cell->hasLargeImage(); });
        step(1);
        nmtest::renderToPng(host.get(), "browser_open_3" + suffix);
        // Closing frames are captured at 0.1 and 0.25 seconds, then the screen once the browser is
        // deleted.
        browser->dismiss();
        step(0.1);
        nmtest::renderToPng(host.get(), "browser_close_1" + suffix);
        step(0.15);
        nmtest::renderToPng(host.get(), "browser_close_2" + suffix);
        step(1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(browser);
        nmtest::renderToPng(host.get(), "browser_closed" + suffix);
        // The host window is dropped after each pass, and the next pass opens the photo again
        // through openPhoto.
        host.reset();
    }
}

} // namespace

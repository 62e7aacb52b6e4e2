// Pictures of the photo screens, day and night (test-output/photos_*.png): the options popup,
// the picker with its grid, the album list open, a photo downloading, the picker without
// access to the pictures, and the preview (at rest, between two pages) with the editor over it.

#include "PhotoScreensTestSupport.h"

#include "ImageButton.h"
#include "NMPhotoPreviewCollectionView.h"
#include "PhotoPagingCell.h"

using namespace phototest;

namespace {
// Adds a helper that fills the camera roll with more photos, so the grid screenshots show a full
// page.
class PhotoScreensScreenshotTest : public PhotoScreensTest {
protected:
    // Adds 14 local images to "roll", each one day older than the last, with hue (i*37)%360: i=1
    // gives 37 and i=10 gives 10. Together with the fixture's four, "roll" then holds 18 assets.
    void addManyPhotos()
    {
        using namespace nm;
        const QDateTime base(QDate(2026, 2, 1), QTime(9, 0));
        for (int i = 0; i < 14; ++i) {
            QImage image(160, 120, QImage::Format_RGB32);
            image.fill(QColor::fromHsv((i * 37) % 360, 140, 220));
            library->addAsset("roll", FakePhotoLibrary::makeAsset(QString("m%1").arg(i), PhotoAssetMediaType::Image,
                                                                  base.addDays(-i), false),
                              image);
        }
    }
};
} // namespace

TEST_F(PhotoScreensScreenshotTest, RendersThePickerDayAndNight)
{
    addManyPhotos();
    // Each pass sets the theme before opening anything, so every screen is built in that theme; it
    // must close everything it opened, so the next pass starts again from the entry screen.
    for (const bool night : {false, true}) {
        SCOPED_TRACE(night ? "night" : "day");
        const QString suffix = night ? "night" : "day";
        nm::ThemeManager::sharedInstance().setThemeVersion(night ? nm::ThemeVersion::Night : nm::ThemeVersion::Normal);
        // With entry cleared, open builds a new entry screen under the current theme instead of
        // reusing the one from the day pass.
        entry = nullptr;
        ASSERT_NE(open(QDate::currentDate()), nullptr);
        click(entry->screen()->drawerView()->placeholderImageView);
        step(0.8);
        EXPECT_FALSE(nmtest::renderToPng(host.get(), "photos_options_" + suffix).isEmpty());
        // Row 1 of the options alert opens the picker, the same row openPickerFromEntry uses.
        clickAlertRow(1);
        settle(1.0);
        NMPhotoPickerNavController *nav = pickerNav(entry);
        ASSERT_NE(nav, nullptr);
        NMPhotoPickerController *picker = nav->pickerController();
        EXPECT_FALSE(nmtest::renderToPng(host.get(), "photos_grid_" + suffix).isEmpty());

        // A photo downloading at 40 %.
        NMSingleAlbumController *grid = picker->singleAlbumController();
        // Keeps the index of the last iCloud item in the grid; the fixture's "cloud" asset is
        // expected to be one of them.
        int cloud = -1;
        for (int i = 0; i < grid->photoModelList().size(); ++i)
            if (grid->photoModelList()[i]->isICloud())
                cloud = i;
        ASSERT_GE(cloud, 0);
        // Scrolled into view first, because clickItem clicks at the item's frame inside the
        // viewport.
        grid->collectionView()->scrollToItem(cloud);
        QCoreApplication::processEvents();
        clickItem(grid->collectionView(), cloud);
        settle(0.1);
        // The click must queue a download in the fake library; the latest one is then driven to
        // 0.4, so the cell's overlay shows 40%.
        ASSERT_FALSE(library->pendingDownloads().isEmpty());
        library->driveDownloadProgress(library->pendingDownloads().last(), 0.4);
        QCoreApplication::processEvents();
        step(0.2);
        EXPECT_FALSE(nmtest::renderToPng(host.get(), "photos_downloading_" + suffix).isEmpty());
        // The request is cancelled, so the open download does not run on into the album list and
        // the next pass.
        grid->cellForItem(cloud)->cancelRequest();
        settle(0.1);

        // Clicking the title view opens the album list over the grid.
        click(picker->albumSelectionView());
        step(0.6);
        EXPECT_FALSE(nmtest::renderToPng(host.get(), "photos_albums_" + suffix).isEmpty());
        // Closing goes in reverse order: the picker first, then whatever the entry screen
        // presents, with a step after each to let its animation finish.
        picker->dismiss();
        step(0.8);
        entry->dismissViewController(false);
        step(0.8);
    }
}

// With access denied, opening the picker first shows an alert; row 0 of that alert leads to the
// no-access screen that is rendered next.
TEST_F(PhotoScreensScreenshotTest, RendersTheNoAccessPickerDayAndNight)
{
    library->setAuthorizationStatus(nm::PhotoAuthorizationStatus::Denied);
    for (const bool night : {false, true}) {
        const QString suffix = night ? "night" : "day";
        nm::ThemeManager::sharedInstance().setThemeVersion(night ? nm::ThemeVersion::Night : nm::ThemeVersion::Normal);
        entry = nullptr;
        NMPhotoPickerController *picker = openPickerFromEntry();
        ASSERT_NE(picker, nullptr);
        step(0.6);
        EXPECT_FALSE(nmtest::renderToPng(host.get(), "photos_noaccess_alert_" + suffix).isEmpty());
        clickAlertRow(0);
        step(0.6);
        EXPECT_FALSE(nmtest::renderToPng(host.get(), "photos_noaccess_" + suffix).isEmpty());
        picker->dismiss();
        step(0.8);
        entry->dismissViewController(false);
        step(0.8);
    }
}

TEST_F(PhotoScreensScreenshotTest, RendersThePreviewAndTheEditorDayAndNight)
{
    // Two photos of their own shapes: a wide one with a stripe, a tall one.
    QImage wide(800, 500, QImage::Format_RGB32);
    wide.fill(QColor(0x87, 0xce, 0xeb));
    for (int y = 300; y < 360; ++y)
        for (int x = 0; x < 800; ++x)
            wide.setPixelColor(x, y, QColor(0x2e, 0x8b, 0x57));
    using namespace nm;
    // Copies the image's pixel size onto the asset, so the asset reports the same shape as the
    // picture it carries.
    auto add = [this](const QString &id, const QDateTime &created, const QImage &image) {
        PhotoAsset asset = FakePhotoLibrary::makeAsset(id, PhotoAssetMediaType::Image, created);
        asset.pixelWidth = image.width();
        asset.pixelHeight = image.height();
        library->addAsset("roll", asset, image);
    };
    add("wide", QDateTime(QDate(2026, 6, 2), QTime(9, 0)), wide);
    add("tall", QDateTime(QDate(2026, 6, 1), QTime(9, 0)), solid(QSize(300, 500), QColor(0xf4, 0xa4, 0x60)));
    for (const bool night : {false, true}) {
        SCOPED_TRACE(night ? "night" : "day");
        const QString suffix = night ? "night" : "day";
        nm::ThemeManager::sharedInstance().setThemeVersion(night ? nm::ThemeVersion::Night : nm::ThemeVersion::Normal);
        entry = nullptr;
        NMPhotoPickerController *picker = openPickerFromEntry();
        ASSERT_NE(picker, nullptr);
        clickItem(picker->singleAlbumController()->collectionView(), 0);
        settle(0.8);
        NMPhotoPreviewController *preview = previewOf(entry);
        ASSERT_NE(preview, nullptr);
        EXPECT_FALSE(nmtest::renderToPng(host.get(), "photos_preview_" + suffix).isEmpty());

        // Held halfway into the next page: the gap between the two photos shows.
        nm::PhotoPagingCell *page = preview->collectionView()->cellForItem(0);
        // The page's origin in global coordinates, so each event carries a local position and its
        // matching global one.
        const QPointF origin = page->mapToGlobal(QPointF(0, 0));
        auto send = [page, origin](QEvent::Type type, QPointF pos, Qt::MouseButtons buttons) {
            QMouseEvent e(type, pos, origin + pos, Qt::LeftButton, buttons, Qt::NoModifier);
            QApplication::sendEvent(page, &e);
        };
        // The press is at x 300, then eight moves of 20 px come 0.05 s apart, ending at x 140
        // after 160 px and 0.4 s; the release later comes at that same x.
        send(QEvent::MouseButtonPress, QPointF(300, 300), Qt::LeftButton);
        for (int i = 1; i <= 8; ++i) {
            advance(0.05);
            send(QEvent::MouseMove, QPointF(300 - 20 * i, 300), Qt::LeftButton);
        }
        // Rendered while the press is still held, so the picture shows the page between two
        // photos.
        QCoreApplication::processEvents();
        EXPECT_FALSE(nmtest::renderToPng(host.get(), "photos_preview_paging_" + suffix).isEmpty());
        send(QEvent::MouseButtonRelease, QPointF(140, 300), Qt::NoButton);
        settle(0.6);

        click(preview->editButton());
        settle(0.8);
        // The edit button must present the editor over the picker's navigation controller.
        EXPECT_NE(preview->navigationController()->presentedViewController(), nullptr);
        EXPECT_FALSE(nmtest::renderToPng(host.get(), "photos_editor_" + suffix).isEmpty());
        // Escape closes the editor, and back then leaves the preview before the picker is
        // dismissed.
        QTest::keyClick(host.get(), Qt::Key_Escape);
        settle(0.8);
        preview->back();
        settle(0.8);
        picker->dismiss();
        step(0.8);
        entry->dismissViewController(false);
        step(0.8);
    }
}

// Pictures of the photo screens, day and night (test-output/photos_*.png): the options popup,
// the picker with its grid, the album list open, a photo downloading, and the picker without
// access to the pictures.

#include "PhotoScreensTestSupport.h"

using namespace phototest;

namespace {
class PhotoScreensScreenshotTest : public PhotoScreensTest {
protected:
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
    for (const bool night : {false, true}) {
        SCOPED_TRACE(night ? "night" : "day");
        const QString suffix = night ? "night" : "day";
        nm::ThemeManager::sharedInstance().setThemeVersion(night ? nm::ThemeVersion::Night : nm::ThemeVersion::Normal);
        entry = nullptr;
        ASSERT_NE(open(QDate::currentDate()), nullptr);
        click(entry->screen()->drawerView()->placeholderImageView);
        step(0.8);
        EXPECT_FALSE(nmtest::renderToPng(host.get(), "photos_options_" + suffix).isEmpty());
        clickAlertRow(1);
        settle(1.0);
        NMPhotoPickerNavController *nav = pickerNav(entry);
        ASSERT_NE(nav, nullptr);
        NMPhotoPickerController *picker = nav->pickerController();
        EXPECT_FALSE(nmtest::renderToPng(host.get(), "photos_grid_" + suffix).isEmpty());

        // A photo downloading at 40 %.
        NMSingleAlbumController *grid = picker->singleAlbumController();
        int cloud = -1;
        for (int i = 0; i < grid->photoModelList().size(); ++i)
            if (grid->photoModelList()[i]->isICloud())
                cloud = i;
        ASSERT_GE(cloud, 0);
        grid->collectionView()->scrollToItem(cloud);
        QCoreApplication::processEvents();
        clickItem(grid->collectionView(), cloud);
        settle(0.1);
        ASSERT_FALSE(library->pendingDownloads().isEmpty());
        library->driveDownloadProgress(library->pendingDownloads().last(), 0.4);
        QCoreApplication::processEvents();
        step(0.2);
        EXPECT_FALSE(nmtest::renderToPng(host.get(), "photos_downloading_" + suffix).isEmpty());
        grid->cellForItem(cloud)->cancelRequest();
        settle(0.1);

        click(picker->albumSelectionView());
        step(0.6);
        EXPECT_FALSE(nmtest::renderToPng(host.get(), "photos_albums_" + suffix).isEmpty());
        picker->dismiss();
        step(0.8);
        entry->dismissViewController(false);
        step(0.8);
    }
}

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

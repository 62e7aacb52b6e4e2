/*
 * Test fixture for the photo screens, built on the entry screen fixture. SetUp installs shared
 * fakes (library, camera), sends the photo options presenter to the real picker manager, records
 * every URL the tools try to open, and fills two collections with assets. The helpers chain into
 * flows: openPickerFromEntry clicks the entry screen's placeholder, picks alert row 1 and finds
 * the picker through pickerNav, and confirmItem goes on through previewOf to the preview's OK
 * button. Tests must call settle after anything that loads assets, and TearDown clears every
 * shared hook so the next test starts empty.
 */
#pragma once
// Fixture of the photo screen tests: the entry screen fixture with the fake photo library
// (two albums of local photos and one still to download), the fake camera, the picking
// service behind the entry screen's photo option and a recorded folder opener.

#include "EntryScreenTestSupport.h"

#include "Camera.h"
#include "FakePhotoLibrary.h"
#include "FlatGlyphButton.h"
#include "Glossmer.h"
#include "Label.h"
#include "NMAlertCell.h"
#include "NMAlertController.h"
#include "NMPPDownloadProgressView.h"
#include "NMPhotoAlbumCell.h"
#include "NMPhotoAlbumListController.h"
#include "NMPhotoCollectionView.h"
#include "NMPhotoImageView.h"
#include "NMPhotoManager.h"
#include "NMPhotoOptions.h"
#include "NMPhotoPickerAlbumSelectionView.h"
#include "NMPhotoPickerController.h"
#include "NMPhotoPickerManager.h"
#include "NMPhotoPickerNavController.h"
#include "NMPhotoPreviewController.h"
#include "NMPhotoTools.h"
#include "NMSingleAlbumCell.h"
#include "NMSingleAlbumController.h"
#include "PhotoLibrary.h"
#include "PopupController.h"
#include "ProgressHud.h"
#include "SharedQueues.h"

namespace phototest {

using nm::NMPhotoManager;

// Fills the whole image with one colour in RGB32, so tests can check pixels against that colour
// later.
inline QImage solid(const QSize &size, QColor color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// Colours alike within what scaling and JPEG change.
inline bool near(const QColor &a, const QColor &b)
{
    // Each channel must differ by less than 60: red (255,0,0) is near (210,30,20), but not near
    // (190,0,0), because 255 minus 190 is 65.
    return std::abs(a.red() - b.red()) < 60 && std::abs(a.green() - b.green()) < 60 && std::abs(a.blue() - b.blue()) < 60;
}

class PhotoScreensTest : public entrytest::EntryScreenTest {
protected:
    void SetUp() override
    {
        EntryScreenTest::SetUp();
        // A fixture may have put a library of its own (one that records requests) first.
        if (!library)
            library = std::make_shared<nm::FakePhotoLibrary>();
        // The shared library and camera are set before any screen is built, so every screen that
        // reads them gets the fakes.
        nm::PhotoLibrary::setShared(library);
        camera = std::make_shared<nm::FakeCamera>();
        nm::Camera::setShared(camera);
        // The presenter forwards to the picker manager, so the options the entry screen asks for
        // appear as a real popup that clickAlertRow can reach.
        nm::NMPhotoOptions::setPresenter([](nm::ViewController *c, const QImage &current, nm::NMPhotoOptions::CallBack cb) {
            NMPhotoPickerManager::shareInstance().presentOptionsInViewController(c, current, std::move(cb));
        });
        // Every URL is appended to opened, and the opener returns openerWorks, so a test can make
        // opening fail by setting that flag to false.
        NMPhotoTools::setUrlOpener([this](const QUrl &url) {
            opened << url;
            return openerWorks;
        });
        const QDateTime base(QDate(2026, 3, 1), QTime(9, 0));
        using namespace nm;
        // The last arguments, 4 and 1, equal the number of assets each collection gets below: four
        // in "roll" and one in "trip".
        library->addCollection(FakePhotoLibrary::makeCollection("roll", "Camera Roll", PhotoAssetCollectionType::SmartAlbum,
                                                                PhotoAssetCollectionSubtype::SmartAlbumUserLibrary, 4));
        library->addCollection(FakePhotoLibrary::makeCollection("trip", "Trips/Alps", PhotoAssetCollectionType::Album,
                                                                PhotoAssetCollectionSubtype::AlbumRegular, 1));
        const QColor colors[] = {Qt::red, Qt::darkGreen, Qt::blue};
        // p0 to p2 are local and dated base plus 0 to 2 days, while "cloud" is the only asset made
        // with true and is dated 5 days before base.
        for (int i = 0; i < 3; ++i)
            library->addAsset("roll", FakePhotoLibrary::makeAsset(QString("p%1").arg(i), PhotoAssetMediaType::Image, base.addDays(i), false),
                              solid(QSize(120, 90), colors[i]));
        library->addAsset("roll", FakePhotoLibrary::makeAsset("cloud", PhotoAssetMediaType::Image, base.addDays(-5), true),
                          solid(QSize(80, 80), Qt::magenta));
        library->addAsset("trip", FakePhotoLibrary::makeAsset("alps", PhotoAssetMediaType::Image, base.addDays(-1), false),
                          solid(QSize(90, 120), Qt::cyan));
        // Cleared here and again in TearDown, so a presented state left by another test cannot
        // carry over.
        NMPhotoManager::sharedManager().setIsPresented(false);
    }
    void TearDown() override
    {
        // The host goes first and its deferred deletes are flushed, then the loader queue is
        // drained, so no queued load is still running when the manager and the shared objects are
        // reset below; the base TearDown runs last.
        host.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        NMPhotoManager::sharedManager().loadAssetsQueue().sync([] {});
        QCoreApplication::processEvents();
        NMPhotoManager::sharedManager().setIsPresented(false);
        NMPhotoManager::sharedManager().setGetPhotoCompletedBlock({});
        NMPhotoManager::resetSharedManager();
        NMPhotoTools::setUrlOpener({});
        nm::NMPhotoOptions::setPresenter({});
        nm::Camera::setShared(nullptr);
        nm::PhotoLibrary::setShared(nullptr);
        EntryScreenTest::TearDown();
    }

    // Steps the clock and lets the loader's answers arrive.
    void settle(double seconds = 0.6)
    {
        // sync on the loader queue waits for queued loads, and processEvents then delivers their
        // results on the main thread; this is done on both sides of the clock step, because the
        // step can start new loads.
        NMPhotoManager::sharedManager().loadAssetsQueue().sync([] {});
        QCoreApplication::processEvents();
        step(seconds);
        NMPhotoManager::sharedManager().loadAssetsQueue().sync([] {});
        QCoreApplication::processEvents();
        step(0.1);
    }
    nm::PopupController *topPopup() const { return nm::PopupController::topmostIn(host.get()); }
    template <class T> T *popupContent() const
    {
        nm::PopupController *p = topPopup();
        // Returns null when no popup is shown or when its top controller is not a T.
        return p ? qobject_cast<T *>(p->topViewController()) : nullptr;
    }
    // Clicks row index of the alert in the top popup.
    void clickAlertRow(int index)
    {
        auto *alert = popupContent<nm::NMAlertController>();
        ASSERT_NE(alert, nullptr);
        // Like any gtest ASSERT in a void helper, a failure here leaves only this helper, and the
        // calling test keeps running.
        ASSERT_GT(alert->cells().size(), index);
        click(alert->cells()[index]);
    }
    NMPhotoPickerNavController *pickerNav(nm::ViewController *over) const
    {
        // Null when over is null or when what it presents is not the picker's navigation
        // controller.
        return over ? qobject_cast<NMPhotoPickerNavController *>(over->presentedViewController()) : nullptr;
    }
    // Opens the album picker from the entry screen's photo option.
    NMPhotoPickerController *openPickerFromEntry()
    {
        // An existing entry screen is reused; a new one is opened only when entry is null, and a
        // failed open returns null.
        if (!entry && !open(QDate::currentDate()))
            return nullptr;
        click(entry->screen()->drawerView()->placeholderImageView);
        step(0.6);
        clickAlertRow(1);
        settle(0.8);
        NMPhotoPickerNavController *nav = pickerNav(entry);
        return nav ? nav->pickerController() : nullptr;
    }
    // The preview on top of the picker's stack.
    NMPhotoPreviewController *previewOf(nm::ViewController *over) const
    {
        NMPhotoPickerNavController *nav = pickerNav(over);
        return nav ? qobject_cast<NMPhotoPreviewController *>(nav->topViewController()) : nullptr;
    }
    // Clicks a grid item and confirms it in the preview that opens.
    void confirmItem(NMPhotoCollectionView *grid, int index)
    {
        clickItem(grid, index);
        settle(0.8);
        NMPhotoPreviewController *preview = previewOf(entry);
        ASSERT_NE(preview, nullptr);
        click(preview->okButton());
        settle(0.8);
    }
    // Clicks the centre of a grid item.
    static void clickItem(NMPhotoCollectionView *grid, int index)
    {
        // itemFrame is given in content coordinates, so the scroll offset is taken off to get
        // viewport ones; an item at y 400 with offset 300 is clicked at y 100.
        const QRectF f = grid->itemFrame(index).translated(0, -grid->contentOffset());
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, f.center().toPoint());
        QCoreApplication::processEvents();
    }

    std::shared_ptr<nm::FakePhotoLibrary> library;
    std::shared_ptr<nm::FakeCamera> camera;
    QList<QUrl> opened;
    bool openerWorks = true;
};

} // namespace phototest

// From the entry screen's photo option through the album picker to a saved record, the camera
// road, the grid's download road and the picker without access to the pictures.

#include "PhotoScreensTestSupport.h"

#include "NotificationCenter.h"
#include "PhoneWindow.h"
#include "WidgetRendering.h"

#include "DeviceProfile.h"
#include "FolderPhotoLibrary.h"
#include "LargePictures.h"
#include "NMPhotoPreviewCollectionView.h"
#include "PhotoPagingCell.h"

#include <QFileInfo>
#include <QImageReader>

using namespace phototest;

namespace {
// Adds nothing to PhotoScreensTest; it gives these flows their own test-suite name, and every test
// below uses the base fixture's entry, library, camera and host as they are.
class PhotoPickerFlowTest : public PhotoScreensTest {};
} // namespace

TEST_F(PhotoPickerFlowTest, AChosenPhotoReachesTheDrawerAndIsSavedWithTheRecord)
{
    ASSERT_NE(open(QDate::currentDate()), nullptr);
    ASSERT_TRUE(entry->screen()->drawerView()->isPhotoEnabled());
    // A click on the drawer's photo spot raises the options popup; the step lets its animation
    // finish before the popup's content is looked up.
    click(entry->screen()->drawerView()->placeholderImageView);
    step(0.6);
    auto *options = popupContent<nm::NMAlertController>();
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(options->items(), (QStringList{NMLocalizedString("take_a_photo"), NMLocalizedString("choose_a_photo")}));
    EXPECT_EQ(nm::PopupController::contentSizeInPopup(options).height(), 138);

    // Row 1 is the second item checked above, the choose-a-photo option, so the album picker opens
    // rather than the camera.
    clickAlertRow(1);
    settle(0.8);
    NMPhotoPickerNavController *nav = pickerNav(entry);
    ASSERT_NE(nav, nullptr);
    EXPECT_TRUE(NMPhotoManager::sharedManager().isPresented());
    NMPhotoPickerController *picker = nav->pickerController();
    NMPhotoPickerAlbumSelectionView *title = picker->albumSelectionView();
    EXPECT_EQ(title->title(), "Camera Roll");
    EXPECT_TRUE(title->arrowButton()->isVisible());
    EXPECT_EQ(title->arrowButton()->glyphType(), nm::FlatGlyphButton::DownChevron);
    NMSingleAlbumController *grid = picker->singleAlbumController();
    // The default roll holds four photos, and the empty loading list shows that they have been
    // loaded, not merely requested.
    ASSERT_EQ(grid->photoModelList().size(), 4);
    EXPECT_TRUE(picker->loadingViews().isEmpty());

    // The title drops the album list over the grid; Escape closes only the list.
    NMPhotoAlbumListController *list = picker->albumListController();
    // The title is both the album name and the toggle for the list; each click flips the list, as
    // the in-and-out pair further down checks.
    click(title);
    step(0.5);
    EXPECT_TRUE(list->isPresented());
    EXPECT_TRUE(list->view()->isVisible());
    EXPECT_EQ(list->view()->geometry(), picker->contentFrame());
    EXPECT_TRUE(title->isOpened());
    EXPECT_EQ(title->arrowButton()->glyphType(), nm::FlatGlyphButton::UpChevron);
    ASSERT_EQ(list->albumList().size(), 2);
    EXPECT_EQ(list->cellForRow(0)->albumTitleLabel()->text(), "Camera Roll");
    EXPECT_EQ(list->cellForRow(0)->albumDesLabel()->text(), "4");
    EXPECT_EQ(list->cellForRow(1)->height(), 94);
    // Escape goes to the host window, so the check after it shows that the list takes the key
    // before the picker under it can close.
    QTest::keyClick(host.get(), Qt::Key_Escape);
    step(0.5);
    EXPECT_FALSE(list->isPresented());
    EXPECT_FALSE(list->view()->isVisible());
    EXPECT_FALSE(title->isOpened());
    EXPECT_EQ(pickerNav(entry), nav) << "Escape closed the picker under the list";

    // Title click in and out, then choosing the other album loads it.
    click(title);
    step(0.5);
    // A second click on an opened title folds the list again; the third click reopens it so a row
    // can be chosen.
    click(title);
    step(0.5);
    EXPECT_FALSE(list->view()->isVisible());
    click(title);
    step(0.5);
    // y = 94 + 40 = 134 falls 40 points into the second row when rows are the 94 points measured
    // for row 1; that row is the second album, whose title and single photo are checked next.
    QTest::mouseClick(list->tableView()->viewport(), Qt::LeftButton, {}, QPoint(100, 94 + 40));
    settle(0.6);
    EXPECT_FALSE(list->isPresented());
    EXPECT_EQ(title->title(), "Trips/Alps");
    EXPECT_FALSE(title->isOpened());
    ASSERT_EQ(grid->photoModelList().size(), 1);

    // A click opens the preview; OK there closes the picker and the drawer shows the photo.
    confirmItem(grid->collectionView(), 0);
    EXPECT_EQ(pickerNav(entry), nullptr);
    EXPECT_FALSE(NMPhotoManager::sharedManager().isPresented());
    const QImage shown = entry->screen()->image();
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shown.size(), QSize(90, 120));
    EXPECT_EQ(shown.pixelColor(10, 10), QColor(Qt::cyan));

    // The amount is typed before Return, which saves the record and closes the entry, leaving
    // exactly one live record.
    typeKeys("12");
    QTest::keyClick(host.get(), Qt::Key_Return);
    step(1.0);
    const auto saved = liveRecords();
    ASSERT_EQ(saved.size(), 1u);
    ASSERT_TRUE(saved[0].firstImageAsset);
    // The stored file's name is tied to the record's md5, so a second attachment of the same
    // record would map to the same name.
    EXPECT_EQ(saved[0].firstImageAsset->uniqueFileName, saved[0].md5 + "WrenlogImageOne");
    const QString path = saved[0].firstImageAsset->filePath();
    ASSERT_TRUE(QFileInfo::exists(path));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // The modification time is pushed a day back, so any rewrite during the later edit would
        // move it visibly, even one within the same second.
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addDays(-1), QFileDevice::FileModificationTime));
    }
    const QDateTime mtime = QFileInfo(path).lastModified();

    // An amount-only edit leaves the photo file as it is.
    entry = nullptr;
    ASSERT_NE(open(QDate::currentDate(), saved[0]), nullptr);
    EXPECT_FALSE(entry->screen()->image().isNull());
    typeKeys("3");
    QTest::keyClick(host.get(), Qt::Key_Return);
    step(1.0);
    const auto edited = liveRecords();
    ASSERT_EQ(edited.size(), 1u);
    // The edit appends "3" to the existing 12, so the amount becomes 123.00, while the photo path
    // and its back-dated mtime stay the same.
    EXPECT_EQ(edited[0].number, "123.00");
    ASSERT_TRUE(edited[0].firstImageAsset);
    EXPECT_EQ(edited[0].firstImageAsset->filePath(), path);
    EXPECT_EQ(QFileInfo(path).lastModified(), mtime);
}

TEST_F(PhotoPickerFlowTest, TakingAPhotoWithoutACameraShowsTheErrorAndCallsNothing)
{
    // With the camera unavailable, the options are opened directly through the manager with a
    // counting callback, so any call through it would show up in calls.
    camera->setAvailable(false);
    int calls = 0;
    ASSERT_NE(open(QDate::currentDate()), nullptr);
    NMPhotoPickerManager::shareInstance().presentOptionsInViewController(entry, {}, [&calls](const QVariantMap &, bool) {
        ++calls;
    });
    step(0.6);
    clickAlertRow(0);
    step(0.6);
    EXPECT_EQ(nm::ProgressHud::shared().kind(), nm::ProgressHud::Kind::Error);
    EXPECT_EQ(nm::ProgressHud::shared().status(), NMLocalizedString("camera_isnot_available"));
    EXPECT_FALSE(NMPhotoManager::sharedManager().isPresented());
    // The camera was never asked to present, and the entry has no presented controller, so the
    // error toast is the only effect.
    EXPECT_EQ(camera->presentCount(), 0);
    EXPECT_EQ(entry->presentedViewController(), nullptr);
    EXPECT_EQ(calls, 0);
}

TEST_F(PhotoPickerFlowTest, TheCamerasCaptureReturnsItsMapToTheDrawer)
{
    ASSERT_NE(open(QDate::currentDate()), nullptr);
    click(entry->screen()->drawerView()->placeholderImageView);
    step(0.6);
    clickAlertRow(0);
    step(0.6);
    ASSERT_EQ(camera->presentCount(), 1);
    EXPECT_TRUE(NMPhotoManager::sharedManager().isPresented());
    // A solid 64 × 48 yellow image is compared whole against the drawer's image, showing that the
    // capture reaches it unchanged.
    const QImage shot = solid(QSize(64, 48), Qt::yellow);
    camera->capture(shot);
    settle(0.3);
    EXPECT_FALSE(NMPhotoManager::sharedManager().isPresented());
    EXPECT_EQ(entry->screen()->image(), shot);
    EXPECT_TRUE(entry->presenter().hasPickedPhoto());

    // A cancelled camera calls nothing.
    entry->screen()->setImage({});
    click(entry->screen()->drawerView()->placeholderImageView);
    step(0.6);
    clickAlertRow(0);
    step(0.6);
    camera->cancel();
    settle(0.3);
    EXPECT_FALSE(NMPhotoManager::sharedManager().isPresented());
    EXPECT_TRUE(entry->screen()->image().isNull());
}

// Grid: 93-point items with 1-point gaps at 375; the photo still to download shows its badge,
// downloads under the overlay ("50%" at one half, cleared at 1) and then opens; a failed
// download tells the user and shows the badge again, a cancelled one tells nothing.
TEST_F(PhotoPickerFlowTest, GridLayoutAndTheDownloadRoad)
{
    NMPhotoPickerController *picker = openPickerFromEntry();
    ASSERT_NE(picker, nullptr);
    NMSingleAlbumController *grid = picker->singleAlbumController();
    NMPhotoCollectionView *view = grid->collectionView();
    EXPECT_EQ(view->itemSize(), QSizeF(93, 93));
    EXPECT_EQ(view->lineSpacing(), 1);
    EXPECT_EQ(view->interitemSpacing(), 1);
    // At 375 points wide, four 93-point items and three 1-point gaps fill the row exactly (4 × 93
    // + 3 = 375), so item 1 starts at 94 and item 4 opens the second row at y = 94.
    EXPECT_EQ(view->itemFrame(1).x(), 94);
    EXPECT_EQ(view->itemFrame(4).y(), 94);
    EXPECT_EQ(view->width(), 375);

    // The grid lists photos newest first, so index 3 is the oldest of the roll's four, the one
    // that has to be downloaded.
    const int cloud = 3; // oldest last
    ASSERT_TRUE(grid->photoModelList()[cloud]->isICloud());
    NMSingleAlbumCell *cell = grid->cellForItem(cloud);
    ASSERT_NE(cell, nullptr);
    EXPECT_TRUE(cell->iCloudFlagView()->isVisible());
    EXPECT_FALSE(grid->cellForItem(0)->iCloudFlagView()->isVisible());

    int delivered = 0;
    // Counts deliveries through the manager's callback; the download steps below must leave it at
    // zero until the photo is confirmed.
    NMPhotoPickerManager::shareInstance().setCallBackBlock([&delivered](const QVariantMap &, bool) { ++delivered; });

    // A failure: toast and badge back.
    nm::ProgressHud::resetShared();
    clickItem(view, cloud);
    settle(0.1);
    ASSERT_EQ(library->pendingDownloads().size(), 1);
    EXPECT_TRUE(cell->downloadProgressView()->isVisible());
    EXPECT_FALSE(cell->iCloudFlagView()->isVisible());
    // The click during the download adds no request: the pending list still holds one entry
    // afterwards.
    clickItem(view, cloud); // a second click while it downloads does nothing
    settle(0.1);
    EXPECT_EQ(library->pendingDownloads().size(), 1);
    // A failed download hides the progress view and shows the badge again, so the photo can be
    // tried once more.
    library->failDownload(library->pendingDownloads().first(), "offline");
    settle(0.1);
    EXPECT_EQ(nm::ProgressHud::shared().status(), NMLocalizedString("pp_download_failed"));
    EXPECT_FALSE(cell->downloadProgressView()->isVisible());
    EXPECT_TRUE(cell->iCloudFlagView()->isVisible());

    // A cancel: no toast.
    nm::ProgressHud::resetShared();
    clickItem(view, cloud);
    settle(0.1);
    ASSERT_EQ(library->pendingDownloads().size(), 1);
    cell->cancelRequest();
    settle(0.1);
    // Only the failure text is ruled out, since the HUD may hold any other status or none after a
    // cancel.
    EXPECT_NE(nm::ProgressHud::shared().status(), NMLocalizedString("pp_download_failed"));
    // Cancelling resets the cell's request id to the invalid value, so the next click starts a new
    // request instead of seeing one still running.
    EXPECT_EQ(cell->iCloudRequestID(), nm::kPhotoInvalidImageRequestID);

    // Progress, completion, then the next click opens it and OK confirms it.
    clickItem(view, cloud);
    settle(0.1);
    ASSERT_FALSE(library->pendingDownloads().isEmpty());
    // The list is only required to be non-empty, so the newest request, the one from this click,
    // is taken from its end.
    const auto id = library->pendingDownloads().last();
    // Half progress shows as "50%" on the cell's overlay; processEvents delivers the update before
    // the label is read.
    library->driveDownloadProgress(id, 0.5);
    QCoreApplication::processEvents();
    EXPECT_EQ(cell->downloadProgressView()->label()->text(), "50%");
    library->finishDownload(id);
    QCoreApplication::processEvents();
    EXPECT_TRUE(cell->downloadProgressView()->label()->text().isEmpty());
    EXPECT_FALSE(grid->photoModelList()[cloud]->isICloud());
    // The step lets the overlay fade; finishing alone has cleared the label and the model's cloud
    // flag but delivered nothing.
    step(0.8);
    EXPECT_FALSE(cell->downloadProgressView()->isVisible());
    EXPECT_FALSE(cell->iCloudFlagView()->isVisible());
    EXPECT_EQ(delivered, 0);
    confirmItem(view, cloud);
    EXPECT_EQ(delivered, 1);
    EXPECT_EQ(pickerNav(entry), nullptr);
}

TEST_F(PhotoPickerFlowTest, WithoutAccessTheLabelAndTheAlertOpenThePicturesFolder)
{
    // Denied access leaves the picker with an empty title and no loading views, and the settings
    // alert comes up at once.
    library->setAuthorizationStatus(nm::PhotoAuthorizationStatus::Denied);
    NMPhotoPickerController *picker = openPickerFromEntry();
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(picker->albumSelectionView()->title().isEmpty());
    EXPECT_TRUE(picker->loadingViews().isEmpty());

    auto *alert = popupContent<nm::NMAlertController>();
    ASSERT_NE(alert, nullptr);
    step(0.6);
    // Nothing of the picker's label shows beside the card: the dim is even there.
    const QImage frame = nm::nm_grab(host.get()).toImage();
    const qreal ratio = frame.devicePixelRatio();
    const QRect card = alert->popupController()->containerView()->geometry();
    const QColor dim = frame.pixelColor(QPoint(2, 250) * ratio);
    for (int y = 200; y < 300; ++y)
        for (const int x : {card.left() - 2, card.right() + 2, 30, 345}) {
            if (card.contains(x, y))
                continue;
            ASSERT_EQ(frame.pixelColor(QPoint(x, y) * ratio), dim) << x << "," << y;
        }
    EXPECT_EQ(alert->items(), (QStringList{NMLocalizedString("cancel"), NMLocalizedString("setting")}));
    EXPECT_EQ(alert->message(), NMLocalizedString("pp_setting_privacy"));
    // The card lies over the picker.
    QWidget *row = alert->cells()[1];
    // A hit test at the centre of the settings row must land on that row or inside it, so the card
    // is on top of the picker and takes the click.
    QWidget *hit = host->childAt(row->mapTo(host.get(), row->rect().center()));
    EXPECT_TRUE(hit == row || row->isAncestorOf(hit)) << (hit ? hit->metaObject()->className() : "none");
    clickAlertRow(1);
    step(0.6);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened[0].isLocalFile());
    // The label comes once the alert has gone.
    EXPECT_TRUE(picker->authorizationLb()->isVisible());
    EXPECT_EQ(picker->authorizationLb()->text(), NMLocalizedString("pp_unable_access_photos"));
    // The label keeps 24 points on each side of the 375-point window: 24 + 327 + 24 = 375.
    EXPECT_EQ(picker->authorizationLb()->geometry(), QRect(24, 200, 327, 100)); // room at the sides

    // The label opens it too; a desktop that opens nothing gets an error toast.
    openerWorks = false;
    nm::ProgressHud::resetShared();
    click(picker->authorizationLb());
    EXPECT_EQ(opened.size(), 2);
    EXPECT_EQ(nm::ProgressHud::shared().kind(), nm::ProgressHud::Kind::Error);

    // A click on the empty title does nothing; the close button closes the picker.
    click(picker->albumSelectionView());
    step(0.5);
    EXPECT_FALSE(picker->albumListController()->isPresented());
    click(picker->closeButton());
    step(0.8);
    EXPECT_EQ(pickerNav(entry), nullptr);
    EXPECT_FALSE(NMPhotoManager::sharedManager().isPresented());
}

TEST_F(PhotoPickerFlowTest, ADayNightChangeClosesThePickerExceptOnThePadLayout)
{
    NMPhotoPickerController *picker = openPickerFromEntry();
    ASSERT_NE(picker, nullptr);
    nm::ThemeManager::sharedInstance().setThemeVersion(nm::ThemeVersion::Night);
    step(0.8);
    EXPECT_EQ(pickerNav(entry), nullptr);
    EXPECT_FALSE(NMPhotoManager::sharedManager().isPresented());

    nm::DeviceProfile::current().setIdiom(nm::DeviceProfile::Idiom::Pad);
    // The destructor puts the phone idiom back even when an ASSERT returns early, so later tests
    // do not run in the pad layout.
    struct Reset {
        ~Reset() { nm::DeviceProfile::current().setIdiom(nm::DeviceProfile::Idiom::Phone); }
    } reset;
    // On the pad the picker is presented straight through the manager; a theme change must then
    // leave it open.
    NMPhotoPickerManager::shareInstance().presentPicker(NMPhotoPickerManager::Album, entry, {});
    settle(0.8);
    ASSERT_NE(pickerNav(entry), nullptr);
    nm::ThemeManager::sharedInstance().setThemeVersion(nm::ThemeVersion::Normal);
    step(0.8);
    EXPECT_NE(pickerNav(entry), nullptr);
    EXPECT_TRUE(NMPhotoManager::sharedManager().isPresented());
}

// On the pad the grid's four columns share the window's width and follow a turn, the picker
// covering the window in both shapes.
TEST_F(PhotoPickerFlowTest, OnThePadTheGridFollowsTheWindowsWidth)
{
    ASSERT_TRUE(open(QDate::currentDate()));
    nm::DeviceProfile::current().setIdiom(nm::DeviceProfile::Idiom::Pad);
    struct Reset {
        // reset() clears both the idiom and the window size set below, unlike the other test,
        // which only restores the idiom.
        ~Reset() { nm::DeviceProfile::current().reset(); }
    } reset;
    host->resize(768, 1024);
    nm::DeviceProfile::current().setWindowSize({768, 1024});
    NMPhotoPickerManager::shareInstance().presentPicker(NMPhotoPickerManager::Album, entry, {});
    settle(0.8);
    NMPhotoPickerNavController *nav = pickerNav(entry);
    ASSERT_NE(nav, nullptr);
    NMSingleAlbumController *grid = nav->pickerController()->singleAlbumController();
    for (const QSize shape : {QSize(768, 1024), QSize(1024, 768), QSize(768, 1024)}) {
        SCOPED_TRACE(shape.width());
        // Computed before the resize: a turn is a change between landscape and portrait, so the
        // first shape, equal to the window, posts nothing, and each later shape posts the
        // orientation notice.
        const bool turned = (host->width() > host->height()) != (shape.width() > shape.height());
        host->resize(shape);
        nm::DeviceProfile::current().setWindowSize(shape);
        if (turned)
            nm::NotificationCenter::defaultCenter().post(QString::fromLatin1(nm::kOrientationDidChangeNotification));
        settle(0.3);
        EXPECT_EQ(nav->view()->geometry(), host->rect());
        // Four columns share the width with three 1-point gaps: at 768 each side is (768 − 3) / 4
        // = 191.25, and at 1024 it is 255.25.
        const double side = (shape.width() - 3) / 4.0;
        EXPECT_EQ(grid->collectionView()->itemSize(), QSizeF(side, side));
        EXPECT_EQ(grid->collectionView()->contentOffset(), 0);
    }
}

// A photo on this machine that cannot be read, confirmed before its page found that out, says
// so once the picker has closed (trying again would not help) and the entry stops waiting for
// it; in the handler mode a click hands the photo over with its thumbnail instead of
// confirming.
TEST_F(PhotoPickerFlowTest, AnUnreadablePhotoSaysItCannotBeReadAndTheHandlerModeTakesClicks)
{
    // The new asset is dated after the roll's photos, so it sorts first, as the index check below
    // confirms.
    library->addAsset("roll", nm::FakePhotoLibrary::makeAsset("broken", nm::PhotoAssetMediaType::Image,
                                                              QDateTime(QDate(2026, 4, 1), QTime(8, 0)), false));
    NMPhotoPickerController *picker = openPickerFromEntry();
    ASSERT_NE(picker, nullptr);
    NMSingleAlbumController *grid = picker->singleAlbumController();
    ASSERT_EQ(grid->photoModelList().size(), 5);
    ASSERT_EQ(grid->photoModelList()[0]->asset().localIdentifier, "broken");

    std::vector<int> handled;
    // While a tap handler is set, a click hands the model and its index to it, with a thumbnail
    // already loaded, and the picker stays open with no preview.
    grid->setSinglePhotoDidTapHandler([&handled](const nm::PhotoModel::Ptr &model, int index) {
        EXPECT_FALSE(model->previewPhoto().isNull());
        handled.push_back(index);
    });
    clickItem(grid->collectionView(), 1);
    settle(0.2);
    EXPECT_EQ(handled, std::vector<int>{1});
    EXPECT_NE(pickerNav(entry), nullptr);
    // Clearing the handler brings back the normal click, preview and confirmation for the next
    // step.
    grid->setSinglePhotoDidTapHandler({});

    nm::ProgressHud::resetShared();
    // Holding the asset's reads makes the confirmation land before anything has found the photo
    // unreadable; the error comes only after releaseReads, once the picker is gone.
    library->holdReads("broken");
    confirmItem(grid->collectionView(), 0);
    EXPECT_EQ(pickerNav(entry), nullptr);
    EXPECT_FALSE(NMPhotoManager::sharedManager().isPresented());
    EXPECT_TRUE(entry->screen()->drawerView()->isPhotoComing());
    library->releaseReads();
    settle(0.3);
    EXPECT_EQ(nm::ProgressHud::shared().kind(), nm::ProgressHud::Kind::Error);
    EXPECT_EQ(nm::ProgressHud::shared().status(), NMLocalizedString("pp_photo_unreadable"));
    EXPECT_FALSE(entry->screen()->drawerView()->isPhotoComing());
    EXPECT_TRUE(entry->screen()->image().isNull());
    EXPECT_EQ(NMPhotoPickerManager::shareInstance().pendingCount(), 0);
}

// A photo confirmed before the preview had its picture is read afterwards. It belongs to the
// entry that picked it: that entry shows it coming and will not save without it; a later pick
// of the same entry wins over it; and an entry opened after the first one closed never gets it,
// even when it opens the picker itself.
TEST_F(PhotoPickerFlowTest, APhotoStillBeingReadBelongsToTheEntryThatPickedIt)
{
    const QColor slowColor(255, 128, 0);
    library->addAsset("roll", nm::FakePhotoLibrary::makeAsset("slow", nm::PhotoAssetMediaType::Image,
                                                              QDateTime(QDate(2026, 4, 1), QTime(8, 0)), false),
                      solid(QSize(120, 90), slowColor));
    // Each way runs on the same entry setup in turn; earlier holds the md5s already stored, so the
    // record added by a way can be told apart.
    enum class Then { SaveMeanwhile, PickAnother, CloseAndNextEntryCancelsThePicker };
    for (const Then then : {Then::SaveMeanwhile, Then::PickAnother, Then::CloseAndNextEntryCancelsThePicker}) {
        SCOPED_TRACE(int(then));
        QSet<QString> earlier;
        for (const auto &r : liveRecords())
            earlier.insert(r.md5);
        const size_t before = size_t(earlier.size());
        library->holdReads("slow");
        nm::ProgressHud::resetShared();
        NMPhotoPickerController *picker = openPickerFromEntry();
        ASSERT_NE(picker, nullptr);
        // The photo spot before picking, kept to compare with its look while the photo is coming.
        const QImage idle = nm::nm_grab(entry->screen()->drawerView()->placeholderImageView).toImage();
        NMSingleAlbumController *grid = picker->singleAlbumController();
        ASSERT_EQ(grid->photoModelList()[0]->asset().localIdentifier, "slow");
        // Confirmed at once: the preview's own read is still held.
        confirmItem(grid->collectionView(), 0);
        ASSERT_EQ(pickerNav(entry), nullptr);
        NMDrawerView *drawer = entry->screen()->drawerView();
        EXPECT_TRUE(drawer->isPhotoComing());
        EXPECT_TRUE(entry->screen()->image().isNull());
        EXPECT_EQ(nm::ProgressHud::shared().status(), NMLocalizedString("photo_coming"));
        EXPECT_EQ(NMPhotoPickerManager::shareInstance().pendingCount(), 1);
        // The photo spot shows it coming: faded, under a ring.
        const QImage coming = nm::nm_grab(drawer->placeholderImageView).toImage();
        ASSERT_EQ(coming.size(), idle.size());
        int changed = 0;
        for (int y = 0; y < coming.height(); ++y)
            for (int x = 0; x < coming.width(); ++x) {
                const QColor a = coming.pixelColor(x, y), b = idle.pixelColor(x, y);
                // A pixel counts as changed when its alpha moves by more than 60 or its colour is
                // not near; over 100 such pixels show the faded spot and ring.
                changed += std::abs(a.alpha() - b.alpha()) > 60 || !near(a, b);
            }
        EXPECT_GT(changed, 100);

        QColor expected = slowColor;
        switch (then) {
        case Then::SaveMeanwhile:
            typeKeys("12");
            QTest::keyClick(host.get(), Qt::Key_Return);
            step(1.0);
            // The save is refused while the photo is coming, so the record count stays at before
            // and the entry stays open.
            EXPECT_EQ(liveRecords().size(), before) << "stored without its photo";
            ASSERT_TRUE(isEntryShown());
            EXPECT_FALSE(entry->isClosing());
            EXPECT_EQ(nm::ProgressHud::shared().kind(), nm::ProgressHud::Kind::Error);
            EXPECT_EQ(nm::ProgressHud::shared().status(), NMLocalizedString("photo_not_ready"));
            break;
        case Then::PickAnother: {
            NMPhotoPickerController *again = openPickerFromEntry();
            ASSERT_NE(again, nullptr);
            confirmItem(again->singleAlbumController()->collectionView(), 1); // the blue one, read at once
            expected = Qt::blue;
            // The later pick replaces the pending one: nothing is coming now, and releasing the
            // held read below must not bring the orange photo back.
            EXPECT_FALSE(drawer->isPhotoComing());
            EXPECT_TRUE(near(entry->screen()->image().pixelColor(5, 5), expected));
            typeKeys("12");
            break;
        }
        case Then::CloseAndNextEntryCancelsThePicker: {
            QTest::keyClick(host.get(), Qt::Key_Escape);
            step(1.0);
            // Deferred deletions are flushed so the closed entry's objects are gone before the
            // pending count is checked; the pending read must be dropped with it.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_EQ(NMPhotoPickerManager::shareInstance().pendingCount(), 0);
            entry = nullptr;
            NMPhotoPickerController *next = openPickerFromEntry();
            ASSERT_NE(next, nullptr);
            click(next->closeButton());
            step(0.8);
            ASSERT_EQ(pickerNav(entry), nullptr);
            // An invalid colour stands for no photo expected; the check after the release then
            // asks for an empty image and image info on the new entry.
            expected = QColor();
            break;
        }
        }
        library->releaseReads();
        settle(0.3);
        EXPECT_FALSE(entry->screen()->drawerView()->isPhotoComing());
        if (!expected.isValid()) {
            EXPECT_TRUE(entry->screen()->image().isNull()) << "the first entry's photo reached the next one";
            EXPECT_TRUE(entry->presenter().imageInfoDict().isEmpty());
        } else {
            ASSERT_FALSE(entry->screen()->image().isNull());
            EXPECT_TRUE(near(entry->screen()->image().pixelColor(5, 5), expected))
                << entry->screen()->image().pixelColor(5, 5).name().toStdString();
            QTest::keyClick(host.get(), Qt::Key_Return);
            step(1.0);
            auto saved = liveRecords();
            ASSERT_EQ(saved.size(), before + 1);
            // The added record is the one whose md5 was not stored before this way ran.
            const auto added = std::find_if(saved.begin(), saved.end(), [&](const auto &r) { return !earlier.contains(r.md5); });
            ASSERT_NE(added, saved.end());
            ASSERT_TRUE(added->firstImageAsset);
            const QImage stored(added->firstImageAsset->filePath());
            EXPECT_TRUE(near(stored.pixelColor(5, 5), expected)) << stored.pixelColor(5, 5).name().toStdString();
        }
        EXPECT_EQ(NMPhotoPickerManager::shareInstance().pendingCount(), 0);
        // An entry still shown is closed, and the pointer is cleared, so the next way opens a
        // fresh entry.
        if (isEntryShown())
            QTest::keyClick(host.get(), Qt::Key_Escape);
        step(1.0);
        entry = nullptr;
    }
}

// A 48-megapixel photo, beyond what Qt's reader holds whole, reaches the record as the
// screen-sized picture of the preview: the stored attachment is that picture, not the
// original re-encoded.
TEST_F(PhotoPickerFlowTest, APhotoAboveTheReadersLimitIsAttachedAtScreenSize)
{
    const QString pictures = nmtest::testRoot() + QStringLiteral("/Pictures");
    const QString original = pictures + QStringLiteral("/camera.jpg");
    writeLargeJpeg(original, 8000, 6000);
    // An 8000 × 6000 JPEG, 48 megapixels, which the reader refuses to read whole; the library is
    // then pointed at a folder holding only this file.
    ASSERT_TRUE(QImageReader(original).read().isNull()) << "the reader refuses it at full size";
    nm::PhotoLibrary::setShared(std::make_shared<nm::FolderPhotoLibrary>(pictures, nmtest::testRoot() + "/thumbs"));
    // The preview's picture: the photo at full page width, three times over for the zoom.
    const QSize screenSized(1125, 844);

    for (const bool previewLoaded : {true, false}) {
        SCOPED_TRACE(previewLoaded ? "confirmed once the preview had its picture" : "confirmed before it had");
        NMPhotoPickerController *picker = openPickerFromEntry();
        ASSERT_NE(picker, nullptr);
        NMSingleAlbumController *grid = picker->singleAlbumController();
        ASSERT_EQ(grid->photoModelList().size(), 1);
        clickItem(grid->collectionView(), 0);
        settle(0.8);
        NMPhotoPreviewController *preview = previewOf(entry);
        ASSERT_NE(preview, nullptr);
        nm::PhotoPagingCell *page = preview->collectionView()->cellForItem(0);
        ASSERT_NE(page, nullptr);
        // The large decode can take seconds, so the wait allows up to 20 s for the page's full
        // picture.
        ASSERT_TRUE(nmtest::waitUntil([&] { return page->hasHighDefinitionImage(); }, 20000));
        EXPECT_EQ(page->highDefinitionImage().size(), screenSized);
        if (!previewLoaded)
            page->setModel(page->model()); // back to its thumbnail
        click(preview->okButton());
        settle(0.8);
        ASSERT_TRUE(nmtest::waitUntil([&] { return !entry->screen()->image().isNull(); }, 20000));
        EXPECT_EQ(entry->screen()->image().size(), screenSized);

        typeKeys("12");
        QTest::keyClick(host.get(), Qt::Key_Return);
        step(1.0);
        const auto saved = liveRecords();
        ASSERT_FALSE(saved.empty());
        ASSERT_TRUE(saved.back().firstImageAsset);
        const QString stored = saved.back().firstImageAsset->filePath();
        EXPECT_EQ(QImageReader::imageFormat(stored), "jpeg");
        QImageReader reader(stored);
        EXPECT_EQ(reader.size(), screenSized);
        const QImage photo = reader.read();
        // Colours sampled at two points show that the stored file is the same picture scaled down,
        // not a blank or a crop.
        EXPECT_TRUE(near(photo.pixelColor(200, 200), Qt::red));
        EXPECT_TRUE(near(photo.pixelColor(900, 700), Qt::yellow));
        // A file under a quarter of the original's size shows that the screen-sized picture was
        // stored, not the full photo re-encoded.
        EXPECT_LT(QFileInfo(stored).size(), QFileInfo(original).size() / 4);
        entry = nullptr;
        step(1.0);
    }
}

// The theme screen's background photo panel: where it sits over its host, what a click on a
// photo reports (thumbnail, then the full image of the last click only, upright and unshared),
// what closing and Escape do, a second showing, no access, and the whole way through the theme
// screen to the stored picture; pictures of the panel over the theme screen, day and night.

#include "PhotoScreensTestSupport.h"

#include "AnimationManager.h"
#include "FolderPhotoLibrary.h"
#include "LargePictures.h"
#include "NMBaseNavigationController.h"
#include "NMGobalModel.h"
#include "NMThemeColorCell.h"
#include "NMThemePhotoPicker.h"
#include "NMThemePickerController.h"
#include "NMThemeTemplateView.h"
#include "NotificationCenter.h"
#include "ThemeManager.h"

#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>
#include <QThread>

using namespace phototest;
using nm::PhotoImageRequestID;

namespace {

// A library whose cancel comes too late: the request still answers.
class LateCancelLibrary : public nm::FakePhotoLibrary {
public:
    // Records the id without calling the base class, so the fake library never cancels the request
    // and it still answers.
    void cancelImageRequest(PhotoImageRequestID id) override { ignored << id; }
    // Ids in the order cancel was called; QuickClicksTest expects the first click's request id to
    // be here.
    QList<PhotoImageRequestID> ignored;
};

// A JPEG stored wide, left half red and right half blue, whose EXIF orientation (6) says to
// turn it a quarter clockwise: shown upright it is tall, red on top.
QByteArray sidewaysJpeg()
{
    // Stored 60 wide and 20 tall, with columns 0 to 29 red and the rest blue. A quarter turn
    // clockwise makes it 20 by 60 with the red half on top, which is what
    // ASidewaysPhotoArrivesUpright samples at (10, 8) and (10, 52).
    QImage stored(60, 20, QImage::Format_RGB32);
    stored.fill(Qt::blue);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x)
            stored.setPixelColor(x, y, Qt::red);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    // An empty result here makes the test's ASSERT_FALSE(jpeg.isEmpty()) stop it, rather than
    // going on with a file that has no picture in it.
    if (!stored.save(&buffer, "JPEG", 95))
        return {};
    // APP1 "Exif": a little-endian TIFF header and one IFD entry, Orientation (0x0112) = 6.
    const QByteArray tiff = QByteArray::fromHex("49492a0008000000"
                                                "0100"
                                                "120103000100000006000000"
                                                "00000000");
    // The two-argument constructor is needed because the literal holds NUL bytes; the one-argument
    // form would stop at the first of them and drop them.
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    // A JPEG segment length counts its own two length bytes but not the marker, hence the payload
    // size plus 2.
    const int length = int(payload.size()) + 2;
    QByteArray app1 = QByteArray::fromHex("ffe1");
    // The length is written high byte first, as JPEG segment lengths are big-endian.
    app1.append(char(length >> 8));
    app1.append(char(length & 0xff));
    app1 += payload;
    // The first two bytes are the JPEG start-of-image marker, so splicing after them puts the APP1
    // segment ahead of everything Qt wrote.
    return jpeg.left(2) + app1 + jpeg.mid(2);
}

class ThemePhotoPickerTest : public PhotoScreensTest {
protected:
    // Waits on the theme save queue and delivers posted events first, so a save or answer still in
    // flight lands before the base fixture is torn down. The shared model is reset last so a
    // stored custom image cannot reach the next test.
    void TearDown() override
    {
        // Running an empty block synchronously returns only after the work queued before it on
        // that queue has run.
        nm::sharedQueue(nm::NMThemePickerController::kSaveQueueLabel).sync([] {});
        QCoreApplication::processEvents();
        panel = nullptr;
        PhotoScreensTest::TearDown();
        NMGobalModel::resetShared();
    }

    // A panel over the root screen, recording what it reports.
    NMThemePhotoPicker *showPanel()
    {
        // The panel is built once per test and reused, so the second showPanel call in
        // ShownAgainItStartsAtTheFirstAlbum shows the same panel without adding its handlers
        // twice.
        if (!panel) {
            panel = new NMThemePhotoPicker(root);
            // Each handler appends a tag to events, so tests can check the order of reports, for
            // example thumbnail, willDismiss, large.
            panel->didSelectPhotoHandler = [this](const QImage &thumbnail) {
                thumbnails << thumbnail;
                events << "thumbnail";
            };
            panel->didFetchLargeImageCompletion = [this](const QImage &image) {
                largeImages << image;
                events << "large";
            };
            panel->didFailLargeImageHandler = [this](const QString &errorText) {
                events << "failed";
                errorTexts << errorText;
            };
            panel->willDismissHandler = [this] { events << "willDismiss"; };
        }
        // Called on every showPanel, including a second showing; settle(0.8) lets the slide-up
        // animation finish before the test looks at geometry.
        panel->showInViewController(root);
        settle(0.8);
        return panel;
    }
    // The photo grid of the album the panel is showing; pressItem uses it for item frames and the
    // viewport.
    NMPhotoCollectionView *grid() const { return panel->singleAlbumController()->collectionView(); }
    // Clicks a grid item without letting the library answer.
    void pressItem(int index) const
    {
        // itemFrame is in content coordinates, so the scroll offset is subtracted to get viewport
        // coordinates. For example, an item at y 300 with offset 100 is clicked at y 250 for a
        // 100-high item's centre.
        const QRectF f = grid()->itemFrame(index).translated(0, -grid()->contentOffset());
        // No settle follows the click, so the library's answer stays queued until the caller
        // processes events.
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, f.center().toPoint());
    }
    void pressEscape() const
    {
        // The key goes to the host window, not the panel, so tests check that Escape reaches the
        // panel or album list through the host.
        QTest::keyClick(host.get(), Qt::Key_Escape);
        step(0.8);
    }
    QColor centreOf(const QImage &image) const { return image.pixelColor(image.width() / 2, image.height() / 2); }
    // The colour of the grid's photo at index, as the fixture made it.
    QColor photoColor(int index) const
    {
        // list.value(index) yields null past the end, which leaves the id empty. A miss in colors
        // then returns an invalid QColor, which is also what the fourth photo gives.
        const auto &list = panel->singleAlbumController()->photoModelList();
        const QString id = list.value(index) ? list[index]->asset().localIdentifier : QString();
        // These colours are assumed to match how the fixture filled assets p0 to p2; near()
        // against them checks which photo a report came from.
        static const QHash<QString, QColor> colors = {{"p0", Qt::red}, {"p1", Qt::darkGreen}, {"p2", Qt::blue}};
        return colors.value(id);
    }

    // Set by showPanel, or directly by the theme screen tests, which find the panel as a child of
    // the theme screen.
    NMThemePhotoPicker *panel = nullptr;
    QList<QImage> thumbnails;
    QList<QImage> largeImages;
    // Tags in arrival order: thumbnail, large, failed and willDismiss.
    QStringList events;
    QStringList errorTexts;
};

TEST_F(ThemePhotoPickerTest, SlidesUpOverTheLowerHalfOfItsHostWithTheFirstAlbum)
{
    // The host's view, not the screen, gives the size.
    host->resize(414, 736);
    // Delivers the resize before the panel is shown, so the panel lays out against the new host
    // size.
    QCoreApplication::processEvents();
    NMThemePhotoPicker *p = showPanel();
    ASSERT_TRUE(p->isShown());
    QWidget *v = p->view();
    EXPECT_EQ(v->parentWidget(), root->view());
    // Lower half of a 736-high host: top at 736 / 2 = 368 and height 368.
    EXPECT_EQ(v->geometry(), QRect(0, 368, 414, 368));
    // The grid sits under a 54-pixel header, so its height is 368 - 54 = 314.
    EXPECT_EQ(p->singleAlbumController()->view()->geometry(), QRect(0, 54, 414, 314));
    // The album title is centred: (414 - 200) / 2 = 107.
    EXPECT_EQ(p->albumSelectionView()->geometry(), QRect(107, 5, 200, 44));
    EXPECT_EQ(p->closeButton()->geometry(), QRect(13, 5, 24, 44));
    EXPECT_EQ(p->albumSelectionView()->title(), "Camera Roll");
    EXPECT_EQ(p->singleAlbumController()->photoModelList().size(), 4);
    EXPECT_TRUE(p->loadingViews().isEmpty());
    EXPECT_NE(p->blurView(), nullptr);
    EXPECT_FALSE(v->autoFillBackground());
    EXPECT_FALSE(p->singleAlbumController()->collectionView()->autoFillBackground());
    // The panel is the host's topmost overlay; ClosingLetsARunningFetchFinish checks it is removed
    // on close.
    EXPECT_EQ(host->topmostOverlay(), v);

    // A resized window keeps it on the lower half.
    host->resize(375, 667);
    QCoreApplication::processEvents();
    // With an odd height of 667, the panel is 333 high and starts at 667 - 333 = 334, so the extra
    // pixel stays above it.
    EXPECT_EQ(v->geometry(), QRect(0, 334, 375, 333));
}

// Two quick clicks, with a library whose cancel works and with one whose cancel comes too late
// (the index check then drops the first answer).
class QuickClicksTest : public ThemePhotoPickerTest, public testing::WithParamInterface<bool> {
protected:
    // The late library must be chosen before the base SetUp runs, so the panel works with it; with
    // false the fixture's default library is kept.
    void SetUp() override
    {
        if (GetParam()) {
            late = std::make_shared<LateCancelLibrary>();
            library = late;
        }
        ThemePhotoPickerTest::SetUp();
    }
    std::shared_ptr<LateCancelLibrary> late;
};

TEST_P(QuickClicksTest, ReportBothThumbnailsAndOnlyTheSecondFullImage)
{
    showPanel();
    ASSERT_GE(panel->singleAlbumController()->photoModelList().size(), 2);
    pressItem(0);
    // The id of the first click's full-image request, read before the second click replaces it.
    const PhotoImageRequestID first = panel->requestID();
    pressItem(1);
    EXPECT_NE(panel->requestID(), first);
    // Only now are the library's answers processed, after both clicks, so both requests are
    // outstanding together.
    settle(0.2);

    ASSERT_EQ(thumbnails.size(), 2);
    EXPECT_TRUE(near(centreOf(thumbnails[0]), photoColor(0)));
    EXPECT_TRUE(near(centreOf(thumbnails[1]), photoColor(1)));
    // Only the second click's full image arrives. With the late library the first answer still
    // comes back, and the panel drops it because it no longer matches the selected index.
    ASSERT_EQ(largeImages.size(), 1);
    EXPECT_EQ(largeImages[0].size(), QSize(120, 90));
    EXPECT_TRUE(near(centreOf(largeImages[0]), photoColor(1)));
    EXPECT_EQ(panel->selectedIndex(), 1);
    // A working cancel shows up in the fake library's own list; the late one shows up only in
    // ignored.
    if (late)
        EXPECT_TRUE(late->ignored.contains(first));
    else
        EXPECT_TRUE(library->cancelledRequests().contains(first));
    EXPECT_FALSE(events.contains("failed"));
}

// The names give Cancel/QuickClicksTest.ReportBothThumbnailsAndOnlyTheSecondFullImage/Works and
// /TooLate.
INSTANTIATE_TEST_SUITE_P(Cancel, QuickClicksTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool> &info) { return info.param ? "TooLate" : "Works"; });

TEST_F(ThemePhotoPickerTest, TheFullImageIsTheHostsOwnCopy)
{
    QImage source(64, 48, QImage::Format_RGB32);
    source.fill(QColor(200, 120, 10));
    // The asset goes into the trip album, which shows in the album list at row 1 as Trips/Alps, so
    // the panel is switched there before the click.
    library->addAsset("trip", nm::FakePhotoLibrary::makeAsset("own", nm::PhotoAssetMediaType::Image,
                                                             QDateTime(QDate(2026, 4, 1), QTime(9, 0))),
                      source);
    showPanel();
    click(panel->albumSelectionView());
    step(0.6);
    click(panel->albumListController()->tableView()->viewport(),
          panel->albumListController()->tableView()->itemFrame(1).center().toPoint());
    settle(0.8);
    ASSERT_EQ(panel->currentAlbum()->albumName(), "Trips/Alps");
    pressItem(0);
    settle(0.2);
    ASSERT_EQ(largeImages.size(), 1);
    // The pixels equal the source, but the differing buffer address below shows the host got a
    // deep copy and may change it without touching the library's image.
    EXPECT_EQ(largeImages[0], source);
    EXPECT_NE(largeImages[0].constBits(), source.constBits());
}

TEST_F(ThemePhotoPickerTest, ASidewaysPhotoArrivesUpright)
{
    QTemporaryDir pictures;
    QTemporaryDir cache;
    ASSERT_TRUE(pictures.isValid() && cache.isValid());
    const QByteArray jpeg = sidewaysJpeg();
    ASSERT_FALSE(jpeg.isEmpty());
    QFile file(pictures.filePath("sideways.jpg"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(jpeg), jpeg.size());
    ASSERT_TRUE(file.flush());
    file.close();
    // A library over the temporary folder, with a separate folder for its cache, so the test reads
    // a real JPEG from disk.
    auto folder = std::make_shared<nm::FolderPhotoLibrary>(pictures.path(), cache.path());
    // Every file counts as readable, so the check does not depend on the machine's file
    // permissions.
    folder->setReadableCheckForTesting([](const QString &) { return true; });
    // The shared library is swapped and the manager reset, so the panel shown next lists this
    // folder instead of the fixture's fake library.
    nm::PhotoLibrary::setShared(folder);
    NMPhotoManager::resetSharedManager();

    showPanel();
    ASSERT_EQ(panel->singleAlbumController()->photoModelList().size(), 1);
    pressItem(0);
    // The folder library answers asynchronously, so this polls up to 50 times with 20 ms sleeps
    // and short settles until the full image arrives.
    for (int i = 0; i < 50 && largeImages.isEmpty(); ++i) {
        QThread::msleep(20);
        settle(0.05);
    }
    ASSERT_EQ(largeImages.size(), 1);
    const QImage upright = largeImages[0];
    // Upright means the size is swapped from the stored 60 by 20.
    EXPECT_EQ(upright.size(), QSize(20, 60));
    EXPECT_TRUE(near(upright.pixelColor(10, 8), Qt::red));
    EXPECT_TRUE(near(upright.pixelColor(10, 52), Qt::blue));
}

TEST_F(ThemePhotoPickerTest, ClosingLetsARunningFetchFinish)
{
    showPanel();
    // The third photo is clicked and the panel closed before the library has answered.
    pressItem(2);
    click(panel->closeButton());
    EXPECT_FALSE(panel->isShown());
    settle(0.8);
    // willDismiss comes before large: closing does not cancel the fetch, and its result is still
    // reported afterwards.
    EXPECT_EQ(events, QStringList({"thumbnail", "willDismiss", "large"}));
    ASSERT_EQ(largeImages.size(), 1);
    EXPECT_TRUE(near(centreOf(largeImages[0]), photoColor(2)));
    EXPECT_TRUE(library->cancelledRequests().isEmpty());
    // Gone from the host and from the overlay stack.
    EXPECT_TRUE(panel->view()->isHidden());
    // The view is taken off the host's view once dismissed.
    EXPECT_NE(panel->view()->parentWidget(), root->view());
    EXPECT_EQ(host->topmostOverlay(), nullptr);
}

TEST_F(ThemePhotoPickerTest, AFailedFetchGoesToTheHost)
{
    // This asset is added with no image, so fetching its full image fails.
    library->addAsset("trip", nm::FakePhotoLibrary::makeAsset("broken", nm::PhotoAssetMediaType::Image,
                                                             QDateTime(QDate(2026, 4, 1), QTime(9, 0))));
    showPanel();
    // Switches album directly rather than through the album list. value(1) gives null if the list
    // has fewer than two albums.
    panel->requestPhotosOfAlbum(panel->albumListController()->albumList().value(1));
    settle(0.8);
    // The trip album now holds two photos: the one it had plus the broken one.
    ASSERT_EQ(panel->singleAlbumController()->photoModelList().size(), 2);
    pressItem(0);
    settle(0.2);
    // A failure still reports the thumbnail first, then failed, and never large.
    EXPECT_EQ(events, QStringList({"thumbnail", "failed"}));
    // A photo on this machine that cannot be read: trying again would not help.
    EXPECT_EQ(errorTexts, QStringList{NMLocalizedString("pp_photo_unreadable")});
    EXPECT_TRUE(largeImages.isEmpty());
    // The panel shows no toast of its own.
    EXPECT_NE(nm::ProgressHud::shared().kind(), nm::ProgressHud::Kind::Error);
}

TEST_F(ThemePhotoPickerTest, ShownAgainItStartsAtTheFirstAlbum)
{
    showPanel();
    click(panel->albumSelectionView());
    step(0.6);
    // Clicking the title opens the album list, and choosing row 1 below closes it again.
    EXPECT_TRUE(panel->albumListController()->isPresented());
    click(panel->albumListController()->tableView()->viewport(),
          panel->albumListController()->tableView()->itemFrame(1).center().toPoint());
    settle(0.8);
    EXPECT_EQ(panel->albumSelectionView()->title(), "Trips/Alps");
    EXPECT_EQ(panel->singleAlbumController()->photoModelList().size(), 1);
    EXPECT_FALSE(panel->albumListController()->isPresented());

    // Dismissing directly then showing again starts over.
    panel->dismiss();
    settle(0.8);
    showPanel();
    EXPECT_TRUE(panel->isShown());
    EXPECT_FALSE(panel->view()->isHidden());
    // No resize here, so the host keeps its default 375 by 667 and the panel again takes the lower
    // half.
    EXPECT_EQ(panel->view()->geometry(), QRect(0, 334, 375, 333));
    // The panel goes back to the first album instead of keeping Trips/Alps.
    EXPECT_EQ(panel->albumSelectionView()->title(), "Camera Roll");
    EXPECT_EQ(panel->singleAlbumController()->photoModelList().size(), 4);
}

TEST_F(ThemePhotoPickerTest, WithoutAccessTheLabelShowsAndCloseWorks)
{
    // Denied access makes the panel show an alert first; the label stays hidden until that alert
    // is gone.
    library->setAuthorizationStatus(nm::PhotoAuthorizationStatus::Denied);
    showPanel();
    // The label waits for the alert to go.
    ASSERT_NE(popupContent<nm::NMAlertController>(), nullptr);
    EXPECT_FALSE(panel->authorizationLb()->isVisible());
    // Row 0 of the alert dismisses it; settle lets its closing animation end before the label is
    // checked.
    clickAlertRow(0);
    settle(0.8);
    ASSERT_NE(panel->authorizationLb(), nullptr);
    EXPECT_TRUE(panel->authorizationLb()->isVisible());
    EXPECT_EQ(panel->authorizationLb()->text(), NMLocalizedString("pp_unable_access_photos"));
    EXPECT_EQ(panel->authorizationLb()->geometry(), QRect(0, 200, 375, 100));
    // Without access no photos are listed and no loading views are left behind.
    EXPECT_TRUE(panel->singleAlbumController()->photoModelList().isEmpty());
    EXPECT_TRUE(panel->loadingViews().isEmpty());
    click(panel->authorizationLb());
    // Clicking the label records one entry in the fixture's opened list.
    EXPECT_EQ(opened.size(), 1);

    click(panel->closeButton());
    settle(0.8);
    EXPECT_FALSE(panel->isShown());
    EXPECT_TRUE(panel->view()->isHidden());
    // Only willDismiss is reported, because no photo was ever picked.
    EXPECT_EQ(events, QStringList({"willDismiss"}));
}

TEST_F(ThemePhotoPickerTest, EscapeClosesTheAlbumListThenThePanelNeverTheScreenUnder)
{
    // A navigation stack with a root and one pushed screen, so the test can check that Escape does
    // not pop the pushed screen.
    auto *nav = new nm::NMBaseNavigationController(new nm::NMBaseController);
    host->setRootViewController(nav);
    auto *screen = new nm::NMBaseController;
    nav->pushViewController(screen, false);
    step(0.2);
    // The panel is shown over the pushed screen rather than the fixture's first root.
    root = screen;
    showPanel();
    click(panel->albumSelectionView());
    step(0.6);
    ASSERT_TRUE(panel->albumListController()->isPresented());

    // The first Escape closes only the album list, the innermost layer, and the title's open state
    // follows.
    pressEscape();
    EXPECT_FALSE(panel->albumListController()->isPresented());
    EXPECT_TRUE(panel->isShown());
    EXPECT_FALSE(panel->albumSelectionView()->isOpened());

    // The second Escape closes the panel. The stack still holds both controllers, so Escape never
    // reached the navigation controller.
    pressEscape();
    EXPECT_FALSE(panel->isShown());
    EXPECT_EQ(events, QStringList({"willDismiss"}));
    EXPECT_EQ(nav->topViewController(), screen);
    EXPECT_EQ(nav->viewControllers().size(), 2);
}

// ---- Through the theme screen

class ThemeScreenPhotoTest : public ThemePhotoPickerTest {
protected:
    nm::NMThemePickerController *openThemeScreen()
    {
        // Registered before the theme screen is built, so that clicking the custom tile shows this
        // panel.
        NMThemePhotoPicker::registerScreen();
        auto *nav = new nm::NMBaseNavigationController(new nm::NMBaseController);
        host->setRootViewController(nav);
        theme = new nm::NMThemePickerController;
        nav->pushViewController(theme, false);
        step(0.2);
        return theme;
    }
    void clickCustomTile()
    {
        // The custom tile is on page 1, switched without animation so cellAt finds it at once.
        theme->setCurrentPage(1, false);
        nm::NMThemeColorCell *cell = theme->cellAt(nm::NMThemePickerController::kCustomIndex);
        ASSERT_NE(cell, nullptr);
        click(cell);
        settle(0.8);
    }
    NMThemePhotoPicker *sheet() const
    {
        // The theme screen owns the panel as a direct child, so the tests find it there instead of
        // building their own.
        return theme->findChild<NMThemePhotoPicker *>(QString(), Qt::FindDirectChildrenOnly);
    }
    void clickGridItem(int index)
    {
        // After the click, waits on the save queue, then processes events three times so results
        // posted back from it are delivered and handled.
        clickItem(sheet()->singleAlbumController()->collectionView(), index);
        settle(0.3);
        nm::sharedQueue(nm::NMThemePickerController::kSaveQueueLabel).sync([] {});
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    nm::NMThemePickerController *theme = nullptr;
};

TEST_F(ThemeScreenPhotoTest, APickedPhotoBecomesTheStoredBackground)
{
    openThemeScreen();
    clickCustomTile();
    NMThemePhotoPicker *p = sheet();
    ASSERT_NE(p, nullptr);
    // Assigning the panel lets photoColor read this panel's photo list.
    panel = p;
    EXPECT_TRUE(p->isShown());
    EXPECT_EQ(p->view()->parentWidget(), theme->view());
    EXPECT_EQ(p->view()->geometry(), QRect(0, 334, 375, 333));

    clickGridItem(1);
    EXPECT_TRUE(theme->templateView()->isImagePresented());
    // A picked photo stores the marker CUSTOM for the day colour, and the image itself goes to the
    // shared model.
    EXPECT_EQ(NMUserDefaults::nm_objectForKey(QStringLiteral("nm_UserDefaultHomeDayColor")).toString(), "CUSTOM");
    const QImage stored = NMGobalModel::sharedInstance().customImage();
    ASSERT_FALSE(stored.isNull());
    EXPECT_TRUE(near(centreOf(stored), photoColor(1)));

    // Escape closes the panel; the theme screen stays, the choice too.
    pressEscape();
    EXPECT_FALSE(p->isShown());
    EXPECT_EQ(theme->navigationController()->topViewController(), theme);
    EXPECT_EQ(NMUserDefaults::nm_objectForKey(QStringLiteral("nm_UserDefaultHomeDayColor")).toString(), "CUSTOM");
}

// A photo picked just before leaving the theme screen arrives after the screen (and its panel)
// has gone: it becomes the background then, the earlier colour staying until it is there; a
// choice made since on another theme screen stays.
TEST_F(ThemeScreenPhotoTest, APhotoArrivingAfterTheScreenHasGoneBecomesTheBackground)
{
    const QString key = QStringLiteral("nm_UserDefaultHomeDayColor");
    auto stored = [&key] { return NMUserDefaults::nm_objectForKey(key).toString(); };
    // The observer counts theme-change notifications; it is removed at the end of the test.
    QObject observer;
    int changes = 0;
    nm::NotificationCenter::defaultCenter().addObserver(&observer, QStringLiteral("kThemeDidChangeNotification"),
                                                        [&changes](const nm::Notification &) { ++changes; });
    // Each case runs from a clean state: reset model, no stored custom image and an earlier colour
    // stored under the key.
    struct Case {
        const char *name;
        bool choiceSince; // a colour chosen on a new theme screen before the photo arrives
        const char *stored;
    } cases[] = {{"arrives", false, "CUSTOM"}, {"a choice since", true, "#02AAEE"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        NMGobalModel::resetShared();
        QFile::remove(NMGobalModel::customImagePath());
        NMUserDefaults::nm_saveObject(QStringLiteral("#F66771"), key);
        changes = 0;
        openThemeScreen();
        clickCustomTile();
        panel = sheet();
        ASSERT_NE(panel, nullptr);
        const QColor picked = photoColor(1);
        // pressItem processes no events, so the library's answer is still pending when the screen
        // is popped.
        pressItem(1); // the library has not answered yet
        // A guarded pointer shows whether the popped screen really was deleted.
        QPointer<nm::NMThemePickerController> gone(theme);
        theme->navigationController()->popViewController(false);
        // Runs pending deleteLater calls now, so the theme screen and its panel are gone before
        // the photo arrives.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(gone.isNull());
        // The panel was a child of the deleted screen, so the fixture must not keep its pointer
        // for TearDown.
        panel = nullptr;
        EXPECT_EQ(stored(), "#F66771") << "the earlier theme while the photo is on its way";
        // One theme-change notification so far in this case; the photo's arrival must add a
        // second.
        EXPECT_EQ(changes, 1);
        if (c.choiceSince) {
            openThemeScreen();
            // Item 2 on the new screen stores #02AAEE, and the late photo must not overwrite that
            // choice.
            theme->didSelectItem(2);
        }
        // Now the pending answer arrives, the save queue drains and its results are delivered, as
        // in clickGridItem.
        settle(0.3);
        nm::sharedQueue(nm::NMThemePickerController::kSaveQueueLabel).sync([] {});
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        EXPECT_EQ(stored(), c.stored);
        if (!c.choiceSince) {
            const QImage background = NMGobalModel::sharedInstance().customImage();
            ASSERT_FALSE(background.isNull());
            EXPECT_TRUE(near(centreOf(background), picked));
            EXPECT_EQ(changes, 2) << "the home reads the theme again";
        }
    }
    nm::NotificationCenter::defaultCenter().removeObservers(&observer);
}

// A 48-megapixel photo, beyond what Qt's reader holds whole, is read at the size a stored
// background has and becomes the background.
TEST_F(ThemeScreenPhotoTest, APhotoAboveTheReadersLimitBecomesTheBackground)
{
    const QString pictures = nmtest::testRoot() + QStringLiteral("/Pictures");
    // 8000 by 6000 is 48 megapixels.
    writeLargeJpeg(pictures + QStringLiteral("/camera.jpg"), 8000, 6000);
    nm::PhotoLibrary::setShared(std::make_shared<nm::FolderPhotoLibrary>(pictures, nmtest::testRoot() + "/thumbs"));
    NMPhotoManager::resetSharedManager();
    openThemeScreen();
    clickCustomTile();
    ASSERT_NE(sheet(), nullptr);
    panel = sheet();
    ASSERT_EQ(panel->singleAlbumController()->photoModelList().size(), 1);
    clickGridItem(0);
    // Polls for up to 20000 ms. A width over 100 rules out a null image, whose width is 0.
    ASSERT_TRUE(nmtest::waitUntil([&] {
        nm::sharedQueue(nm::NMThemePickerController::kSaveQueueLabel).sync([] {});
        return NMGobalModel::sharedInstance().customImage().width() > 100;
    }, 20000));
    const QImage stored = NMGobalModel::sharedInstance().customImage();
    // The stored background keeps the 4:3 shape of the 8000 by 6000 source, scaled to 1024 by 768.
    EXPECT_EQ(stored.size(), QSize(1024, 768));
    EXPECT_TRUE(near(stored.pixelColor(200, 200), Qt::red));
    EXPECT_TRUE(near(stored.pixelColor(800, 600), Qt::yellow));
    EXPECT_EQ(NMUserDefaults::nm_objectForKey(QStringLiteral("nm_UserDefaultHomeDayColor")).toString(), "CUSTOM");
    EXPECT_NE(nm::ProgressHud::shared().kind(), nm::ProgressHud::Kind::Error);
}

TEST_F(ThemeScreenPhotoTest, RendersThePanelOverTheThemeScreenDayAndNight)
{
    const QDateTime base(QDate(2026, 2, 1), QTime(9, 0));
    // Ten photos one day apart, newest first, each a flat colour with its hue stepped by 41
    // degrees modulo 360, so neighbouring tiles differ in the pictures.
    for (int i = 0; i < 10; ++i) {
        QImage image(160, 120, QImage::Format_RGB32);
        image.fill(QColor::fromHsv((i * 41) % 360, 150, 220));
        library->addAsset("roll", nm::FakePhotoLibrary::makeAsset(QString("m%1").arg(i), nm::PhotoAssetMediaType::Image,
                                                                base.addDays(-i)),
                          image);
    }
    openThemeScreen();
    for (const bool night : {false, true}) {
        SCOPED_TRACE(night ? "night" : "day");
        const QString suffix = night ? "night" : "day";
        // The theme version is set before the tile is clicked, so the panel is built in that
        // version's colours.
        nm::ThemeManager::sharedInstance().setThemeVersion(night ? nm::ThemeVersion::Night : nm::ThemeVersion::Normal);
        clickCustomTile();
        ASSERT_TRUE(sheet() && sheet()->isShown());
        EXPECT_FALSE(nmtest::renderToPng(host.get(), "theme_photo_panel_" + suffix).isEmpty());
        clickGridItem(2);
        step(0.5);
        EXPECT_FALSE(nmtest::renderToPng(host.get(), "theme_photo_chosen_" + suffix).isEmpty());
        click(sheet()->albumSelectionView());
        step(0.6);
        EXPECT_FALSE(nmtest::renderToPng(host.get(), "theme_photo_albums_" + suffix).isEmpty());
        // Two Escapes: the first closes the album list opened above, the second the panel.
        pressEscape();
        pressEscape();
        EXPECT_FALSE(sheet()->isShown());
    }
    // Puts the theme back to day so later tests start from Normal.
    nm::ThemeManager::sharedInstance().setThemeVersion(nm::ThemeVersion::Normal);
}

} // namespace

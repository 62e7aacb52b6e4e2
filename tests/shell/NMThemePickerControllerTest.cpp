// The home colour and background picker: what it marks and shows on opening, what each click
// stores, and the custom picture through a stand-in photo sheet, saved off the main thread.

#include "AnimationManager.h"
#include "DeviceProfile.h"
#include "FlatGlyphButton.h"
#include "Glossmer.h"
#include "HexColor.h"
#include "NMBaseNavigationController.h"
#include "NMCommonRecycleView.h"
#include "NMGobalModel.h"
#include "NMPageControl.h"
#include "NMScreenRegistry.h"
#include "NMThemeColorCell.h"
#include "NMThemePhotoSheet.h"
#include "NMThemePickerController.h"
#include "NMThemeTemplateView.h"
#include "NMUserDefaults.h"
#include "NotificationCenter.h"
#include "PhoneWindow.h"
#include "ProgressHud.h"
#include "SharedQueues.h"
#include "TestSupport.h"
#include "ThemeManager.h"
#include "WidgetRendering.h"
#include "WindowHost.h"

#include <QDir>
#include <QFile>
#include <QGraphicsDropShadowEffect>
#include <QSemaphore>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>

using namespace nm;

namespace {

// This user-defaults key is what the picker reads on opening and writes on each choice: a tile's
// hex colour, "CUSTOM" for the picture, or nothing.
const QString kKey = QStringLiteral("nm_UserDefaultHomeDayColor");

// Stands in for the photo feature's sheet: the test plays the user and the photo library.
class FakePhotoSheet : public NMThemePhotoSheet {
public:
    // Only records where and how often the sheet was shown; nothing is drawn.
    void showInViewController(ViewController *host) override
    {
        shownIn = host;
        shown = true;
        ++showings;
    }
    // The picker's will-dismiss handler runs while isShown() still reports true, and only then is
    // the sheet marked closed.
    void dismiss() override
    {
        if (willDismissHandler)
            willDismissHandler();
        shown = false;
    }
    bool isShown() const override { return shown; }

    // pickPhoto, fullSizeArrives and fetchFails call the handlers the picker set on the sheet, in
    // whatever order a test needs, for the thumbnail, the full-size picture and a failed fetch.
    void pickPhoto(const QImage &thumbnail) { didSelectPhotoHandler(thumbnail); }
    void fullSizeArrives(const QImage &image) { didFetchLargeImageCompletion(image); }
    // The default error text is the localised "pp_download_failed", which is the text toastShows
    // looks for.
    void fetchFails(const QString &errorText = NMLocalizedString(QStringLiteral("pp_download_failed")))
    {
        didFailLargeImageHandler(errorText);
    }

    ViewController *shownIn = nullptr;
    bool shown = false;
    int showings = 0;
};

QImage filled(QSize size, const QColor &color)
{
    // An opaque picture of one colour, for checks that compare only sizes or equality.
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// A picture standing in for a photo: a gradient with a red centre, so a wrong crop shows.
QImage photo(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixelColor(x, y, QColor(40 + 150 * x / size.width(), 90, 60 + 150 * y / size.height()));
    // The centre square is a fifth of each side about the middle: for 900 × 1200 it spans x
    // 360..539 and y 480..719.
    const QRect centre(size.width() / 2 - size.width() / 10, size.height() / 2 - size.height() / 10, size.width() / 5,
                       size.height() / 5);
    for (int y = centre.top(); y <= centre.bottom(); ++y)
        for (int x = centre.left(); x <= centre.right(); ++x)
            image.setPixelColor(x, y, QColor(230, 40, 40));
    return image;
}

class ThemePickerTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Every shared object the picker touches is reset, the day theme is set, and a fresh 375 ×
        // 667 window is shown, so no state carries over between tests.
        AnimationManager::shared().reset(true);
        ThemeManager::sharedInstance().reset();
        ThemeManager::sharedInstance().setThemeVersion(ThemeVersion::Normal);
        NMGobalModel::resetShared();
        NMScreenRegistry::reset();
        DeviceProfile::current().reset();
        loadBundledFonts();
        host = std::make_unique<WindowHost>();
        host->resize(375, 667);
        host->show();
        // themeChanges counts theme-change notifications. The tests expect one only when the
        // picker is left or when a late save fails.
        NotificationCenter::defaultCenter().addObserver(&observer, QStringLiteral("kThemeDidChangeNotification"),
                                                        [this](const Notification &) { ++themeChanges; });
    }
    void TearDown() override
    {
        // Waiting for the save queue first means no pending save runs into the resets below; the
        // events it posted back are delivered while the model still exists.
        sharedQueue(NMThemePickerController::kSaveQueueLabel).sync([] {});
        QCoreApplication::processEvents();
        NotificationCenter::defaultCenter().removeObservers(&observer);
        // The window and the controllers under it go before the shared objects are reset, and
        // sendPostedEvents then runs any deletions posted with deleteLater.
        host.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ProgressHud::resetShared();
        NMScreenRegistry::reset();
        NMGobalModel::resetShared();
        DeviceProfile::current().reset();
        ThemeManager::sharedInstance().reset();
        AnimationManager::shared().reset(false);
    }

    void step(double seconds = 1.0) { AnimationManager::shared().advance(seconds); }

    void registerSheet()
    {
        // Each time the picker asks for the photo sheet screen, a new FakePhotoSheet is made and
        // kept in sheet, so sheet points at the latest one. Tests that skip this have no sheet,
        // and the custom tile falls back to a saved picture or does nothing.
        NMScreenRegistry::registerScreen(NMThemePhotoSheet::kScreenName, [this](const QVariantMap &) {
            sheet = new FakePhotoSheet;
            return sheet;
        });
    }
    static void storeValue(const std::optional<QString> &value)
    {
        // An empty optional stores an invalid QVariant, which opening treats as nothing stored.
        NMUserDefaults::nm_saveObject(value ? QVariant(*value) : QVariant(), kKey);
    }
    static QVariant stored() { return NMUserDefaults::nm_objectForKey(kKey); }
    // A picture saved earlier, as a file in the documents folder.
    static void saveEarlierPicture(const QImage &image)
    {
        // The folder must exist before QImage::save can write the file; a failed ASSERT here
        // leaves only this helper, not the test.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(NMGobalModel::customImagePath()).path()));
        ASSERT_TRUE(image.save(NMGobalModel::customImagePath(), "PNG"));
    }
    // Keeps the save queue busy until releaseSaveQueue().
    void holdSaveQueue()
    {
        // The queued task first releases holding, then blocks on hold. Waiting on holding here
        // makes sure the queue is busy before the test goes on. Later tasks wait behind it, so
        // releaseSaveQueue() must follow or the sync in TearDown never returns.
        sharedQueue(NMThemePickerController::kSaveQueueLabel).async([this] {
            holding.release();
            hold.acquire();
        });
        holding.acquire();
    }
    void releaseSaveQueue() { hold.release(); }
    // The save queue has finished what it was given and its results reached the main thread.
    static void finishSaves()
    {
        // sync with an empty task returns once all earlier tasks have run; the processEvents
        // passes then deliver what those tasks posted to the main thread.
        sharedQueue(NMThemePickerController::kSaveQueueLabel).sync([] {});
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    // Opens the picker over a root screen, as the settings screen pushes it.
    NMThemePickerController *open()
    {
        // Each call builds a new root and navigation controller, so open() can follow leave() in
        // one test. The push is not animated, and 0.1 s lets the appearance finish.
        root = new NMBaseController;
        nav = new NMBaseNavigationController(root);
        host->setRootViewController(nav);
        picker = new NMThemePickerController;
        nav->pushViewController(picker, false);
        step(0.1);
        return picker;
    }
    void click(int index)
    {
        // Five tiles fill a page, so index / 5 turns to page 1 for tiles 5 to 9 before the click.
        NMThemeColorCell *cell = picker->cellAt(index);
        ASSERT_NE(cell, nullptr) << index;
        // The user turns to the tile's page first.
        if (picker->currentPage() != index / 5)
            picker->setCurrentPage(index / 5, false);
        QTest::mouseClick(cell, Qt::LeftButton, {}, cell->rect().center());
        // 0.6 s outlasts the preview's 0.55 s colour fade.
        step(0.6);
    }
    void leave()
    {
        // Popping without animation; leaving is what posts the theme change.
        nav->popViewController(false);
        step(0.1);
    }
    int markedTile() const
    {
        // Scans every item and gives -1 when none is marked; a second marked tile fails the test.
        int marked = -1;
        for (int i = 0; i < picker->numberOfItems(); ++i)
            if (picker->cellAt(i) && picker->cellAt(i)->isSelected()) {
                EXPECT_EQ(marked, -1) << "two tiles marked";
                marked = i;
            }
        return marked;
    }
    QColor previewColor() const { return picker->templateView()->currentBackgroundColor(); }
    // True only for an error toast whose text is the localised string for key.
    bool toastShows(const char *key) const
    {
        return ProgressHud::shared().kind() == ProgressHud::Kind::Error &&
               ProgressHud::shared().status() == NMLocalizedString(QString::fromLatin1(key));
    }

    std::unique_ptr<WindowHost> host;
    NMBaseController *root = nullptr;
    NMBaseNavigationController *nav = nullptr;
    NMThemePickerController *picker = nullptr;
    FakePhotoSheet *sheet = nullptr;
    QObject observer;
    int themeChanges = 0;
    // Both semaphores start at zero: holding tells the main thread the queue task has started, and
    // hold keeps that task waiting.
    QSemaphore hold, holding;
};

TEST_F(ThemePickerTest, OpeningMarksTheStoredTileAndLeavesTheValueAlone)
{
    struct Case {
        const char *name;
        std::optional<QString> value;
        bool picture;
        int marked;
        QColor preview; // invalid: the picture is shown
    } cases[] = {
        {"nothing stored", std::nullopt, false, 0, QColor("#02D39A")},
        {"a tile colour", QStringLiteral("#F66771"), false, 3, QColor("#F66771")},
        {"white", QStringLiteral("#FFFFFF"), false, 1, QColor("#FFFFFF")},
        {"a colour of no tile", QStringLiteral("#123456"), false, 0, QColor("#123456")},
        {"custom with a picture", QStringLiteral("CUSTOM"), true, 7, QColor()},
        {"custom without a picture", QStringLiteral("CUSTOM"), false, 0, QColor("#02D39A")},
    };
    // Nothing stored and a colour that no tile has both mark tile 0, but only the latter previews
    // its own colour. "CUSTOM" marks tile 7 only when a picture file exists; otherwise it marks
    // tile 0 with the default colour.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The model and any earlier picture file are dropped, so each case sees only its own
        // stored value.
        NMGobalModel::resetShared();
        QFile::remove(NMGobalModel::customImagePath());
        if (c.picture)
            saveEarlierPicture(filled({300, 500}, Qt::darkMagenta));
        storeValue(c.value);
        open();
        EXPECT_EQ(picker->itemCount(), 5);
        EXPECT_EQ(picker->selectedIndex(), c.marked);
        EXPECT_EQ(markedTile(), c.marked);
        // Opening leaves the stored value as it was, even when it falls back to another tile.
        EXPECT_EQ(stored(), c.value ? QVariant(*c.value) : QVariant());
        NMThemeTemplateView *preview = picker->templateView();
        EXPECT_EQ(preview->isImagePresented(), !c.preview.isValid());
        if (c.preview.isValid())
            EXPECT_EQ(previewColor(), c.preview);
        else
            EXPECT_EQ(preview->image().size(), QSize(300, 500));
        // The custom tile shows the picture or the placeholder.
        EXPECT_TRUE(picker->cellAt(7)->showsImage());
        // Tile 7 shows an image in every case, and that image is the saved 300 × 500 picture only
        // when one exists.
        EXPECT_EQ(picker->cellAt(7)->customImage().size() == QSize(300, 500), c.picture);
        leave();
    }
}

TEST_F(ThemePickerTest, TheStripHoldsTenTilesOnTwoPagesWithTheBarBelowThePreview)
{
    open();
    QWidget *bar = picker->bottomBar();
    // The 100-high bar sits at the foot of the window: 667 − 100 = 567.
    EXPECT_EQ(bar->geometry(), QRect(0, 567, 375, 100));
    // The strip is inset 10 on each side, 375 − 20 = 355 wide, and 90 high, 5 below the bar's top.
    EXPECT_EQ(picker->collectionView()->geometry(), QRect(10, 5, 355, 90));
    EXPECT_EQ(picker->itemSize(), QSizeF(67, 67));
    EXPECT_EQ(picker->pageControl()->count(), 2);
    EXPECT_EQ(picker->pageControl()->y(), 90);
    EXPECT_EQ(picker->templateView()->geometry(), picker->view()->rect());
    // The preview's header is 26.5% of the window height less 15: 667 × 0.265 − 15 ≈ 161.8.
    EXPECT_NEAR(picker->templateView()->headerView()->height(), 667 * 0.265 - 15, 1);
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        NMThemeColorCell *cell = picker->cellAt(i);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->size(), QSize(67, 67));
        // Tiles 0 to 7 take clicks: 0 to 6 carry the colours of colorHexStrs() in order, 7 is the
        // custom one, and 8 and 9 are empty.
        EXPECT_EQ(cell->takesClicks(), i < 8);
        if (i < 7) {
            EXPECT_EQ(cell->color(), colorWithHexString(NMThemePickerController::colorHexStrs().at(i)));
        }
    }
    // Five a page: the sixth tile starts the second page.
    EXPECT_EQ(picker->cellAt(4)->mapTo(picker->collectionView(), QPoint(0, 0)).x(), 288);
    // Tiles are 67 wide at steps of 72, so tile 4 sits at 4 × 72 = 288 and ends at 355. Five fill
    // the 355-wide strip exactly, and tile 5 begins the next page at 355.
    EXPECT_EQ(picker->cellAt(5)->mapTo(picker->collectionView(), QPoint(0, 0)).x(), 355);
    picker->setCurrentPage(1);
    step(0.5);
    // After turning to page 1, the sixth tile is at the strip's left edge and the dots show page
    // 1.
    EXPECT_EQ(picker->cellAt(5)->mapTo(picker->collectionView(), QPoint(0, 0)).x(), 0);
    EXPECT_EQ(picker->pageControl()->currentIndex(), 1);

    // The back button is white with a shadow, whatever the version.
    ThemeManager::sharedInstance().setThemeVersion(ThemeVersion::Night);
    // Even at night the back button stays white, with a 2, 2 shadow at about 0.55 alpha.
    EXPECT_EQ(picker->backButton()->tintColor(), QColor(Qt::white));
    auto *shadow = qobject_cast<QGraphicsDropShadowEffect *>(picker->backButton()->graphicsEffect());
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ(shadow->offset(), QPointF(2, 2));
    EXPECT_NEAR(shadow->color().alphaF(), 0.55, 0.01);
}

TEST_F(ThemePickerTest, EachClickIsStoredAtOnceAndLeavingAlwaysPostsTheChange)
{
    open();
    EXPECT_EQ(themeChanges, 0);
    struct Case {
        int tile;
        const char *stored;
    } cases[] = {{2, "#02AAEE"}, {1, "#FFFFFF"}, {6, "#B9C6CA"}, {3, "#F66771"}, {0, "#02D39A"}, {5, "#EC9770"}};
    // Each click stores its colour at once and moves the mark and preSelectedIndex with it.
    // click() waits out the fade, so the preview is exactly the stored colour.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tile);
        click(c.tile);
        EXPECT_EQ(stored().toString(), c.stored);
        EXPECT_EQ(markedTile(), c.tile);
        EXPECT_EQ(picker->preSelectedIndex(), c.tile);
        EXPECT_EQ(previewColor(), QColor(c.stored));
    }
    // The preview's colour fades over 0.55 s.
    QTest::mouseClick(picker->cellAt(4), Qt::LeftButton);
    step(0.25);
    const QColor halfway = previewColor();
    EXPECT_NE(halfway, QColor("#EC9770"));
    EXPECT_NE(halfway, QColor("#EDD569"));
    step(0.4);
    EXPECT_EQ(previewColor(), QColor("#EDD569"));

    // The empty tiles take nothing.
    for (int tile : {8, 9}) {
        // Tiles 8 and 9 are ignored whether they are clicked or selected directly through
        // didSelectItem.
        QTest::mouseClick(picker->cellAt(tile), Qt::LeftButton);
        picker->didSelectItem(tile);
        step(0.6);
        EXPECT_EQ(stored().toString(), "#EDD569");
        EXPECT_EQ(markedTile(), 4);
    }
    // Without a photo sheet and without a picture the custom tile does nothing either.
    click(7);
    // With no sheet registered and no picture saved, the custom tile leaves the stored colour and
    // the mark unchanged.
    EXPECT_EQ(stored().toString(), "#EDD569");
    EXPECT_EQ(markedTile(), 4);
    EXPECT_EQ(themeChanges, 0) << "nothing is posted while the screen shows";
    leave();
    // Leaving posts one change for all the clicks, and leaving after no change at all posts one
    // too.
    EXPECT_EQ(themeChanges, 1);

    // Leaving without a change posts too.
    open();
    leave();
    EXPECT_EQ(themeChanges, 2);
}

TEST_F(ThemePickerTest, WithoutASheetTheCustomTileShowsASavedPicture)
{
    saveEarlierPicture(filled({200, 200}, Qt::darkCyan));
    storeValue(QStringLiteral("#F66771"));
    open();
    // With no sheet but a saved file, the custom tile stores "CUSTOM" and shows that picture,
    // while preSelectedIndex keeps the last colour tile, 3.
    click(7);
    EXPECT_EQ(stored().toString(), "CUSTOM");
    EXPECT_EQ(markedTile(), 7);
    EXPECT_TRUE(picker->templateView()->isImagePresented());
    EXPECT_EQ(picker->templateView()->image().size(), QSize(200, 200));
    EXPECT_EQ(picker->preSelectedIndex(), 3);
    // Clicking a colour afterwards hides the picture and stores the colour.
    click(2);
    EXPECT_FALSE(picker->templateView()->isImagePresented());
    EXPECT_EQ(stored().toString(), "#02AAEE");
}

TEST_F(ThemePickerTest, TheClickedTileDarkensWhilePressedAndTheMarkSpringsBetweenTiles)
{
    open();
    NMThemeColorCell *cell = picker->cellAt(3);
    QTest::mousePress(cell, Qt::LeftButton, {}, cell->rect().center());
    // Pressed, the tile is highlighted and its cover reaches full alpha within 0.2 s.
    EXPECT_TRUE(cell->isHighlighted());
    step(0.2);
    EXPECT_DOUBLE_EQ(cell->coverAlpha(), 1.0);
    QTest::mouseRelease(cell, Qt::LeftButton, {}, cell->rect().center());
    step(0.05);
    // After release the cover fades out: partly by 0.05 s and fully by 0.25 s.
    EXPECT_GT(cell->coverAlpha(), 0.0);
    EXPECT_LT(cell->coverAlpha(), 1.0);
    step(0.2);
    EXPECT_DOUBLE_EQ(cell->coverAlpha(), 0.0);

    // The new mark springs past full size; the old one shrinks away.
    NMThemeColorCell *old = picker->cellAt(0);
    // Sampling the new mark's scale every 1/60 s for half a second catches its overshoot above 1.
    // A further 0.5 s lets it settle near 1 while the old tile's mark shrinks to 0.
    double peak = 0;
    for (int i = 0; i < 30; ++i) {
        step(1.0 / 60);
        peak = std::max(peak, cell->markScale());
    }
    EXPECT_GT(peak, 1.0);
    step(0.5);
    EXPECT_NEAR(cell->markScale(), 1.0, 0.02);
    EXPECT_NEAR(old->markScale(), 0.0, 0.01);
    // The settled mark covers the whole 67 × 67 tile.
    EXPECT_EQ(cell->markRect(), QRectF(0, 0, 67, 67));
}

TEST_F(ThemePickerTest, OnThePadTilesAreLowerAndTheMarkSitsAtTheRightEnd)
{
    DeviceProfile::current().setIdiom(DeviceProfile::Idiom::Pad);
    open();
    const QSizeF item = picker->itemSize();
    // With the pad idiom, tiles are 0.6 as high as they are wide, and the mark is a square of the
    // tile's height flush with its right edge.
    EXPECT_DOUBLE_EQ(item.height(), item.width() * 0.6);
    NMThemeColorCell *cell = picker->cellAt(0);
    EXPECT_EQ(cell->height(), int(item.height()));
    const QRectF mark = cell->markRect();
    EXPECT_DOUBLE_EQ(mark.width(), cell->height());
    EXPECT_DOUBLE_EQ(mark.right(), cell->width());
}

// The page dots keep their gap below the tiles in every shape of window: the lowest row of a
// tile's colour lies well above the first row of the dots.
TEST_F(ThemePickerTest, ThePageDotsStandClearBelowTheTilesInEveryWindowShape)
{
    struct Case {
        bool pad;
        QSize window;
    };
    // A phone window and four pad shapes: portrait, landscape and two smaller ones.
    const Case cases[] = {{false, {375, 667}}, {true, {768, 1024}}, {true, {1024, 768}}, {true, {576, 768}},
                          {true, {768, 576}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 x %2").arg(c.window.width()).arg(c.window.height()).toStdString());
        DeviceProfile::current().setIdiom(c.pad ? DeviceProfile::Idiom::Pad : DeviceProfile::Idiom::Phone);
        // The idiom and size are set before open(), so the picker lays out for that shape.
        host->resize(c.window);
        open();
        step(1.0);
        QWidget *bar = picker->bottomBar();
        const QImage shot = nm_grab(bar).toImage();
        // The grab is in device pixels, so widget coordinates are scaled by this ratio before they
        // are compared.
        const qreal ratio = shot.devicePixelRatio();
        // The blue tile stands in the middle, under the dots.
        const QColor blue = colorWithHexString(QStringLiteral("#02AAEE"));
        int tileTop = -1, tileBottom = -1;
        // Finds the first and last rows that hold the tile colour exactly. The break leaves only
        // the x loop, so every row is checked.
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (shot.pixelColor(x, y) == blue) {
                    tileTop = tileTop < 0 ? y : tileTop;
                    tileBottom = y;
                    break;
                }
        // The page control's frame, converted to image pixels.
        const QRect dots = QRectF(QRectF(picker->pageControl()->geometry()).topLeft() * ratio,
                                  QSizeF(picker->pageControl()->size()) * ratio)
                               .toRect();
        int dotsTop = -1;
        for (int y = dots.top(); y <= dots.bottom() && dotsTop < 0; ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const QColor p = shot.pixelColor(x, y);
                // The first row inside the dots' frame with a pixel above 200 in every channel
                // counts as the top of the dots.
                if (p.red() > 200 && p.green() > 200 && p.blue() > 200 && dots.contains(x, y)) {
                    dotsTop = y;
                    break;
                }
            }
        ASSERT_GE(tileTop, 0);
        ASSERT_GE(dotsTop, 0);
        // Not cut by the strip above, and clear of the dots below.
        EXPECT_GT(tileTop, picker->collectionView()->y() * ratio);
        // The tile's top row lies below the strip's top, so the strip does not cut it, and at
        // least 8 points separate its last row from the dots.
        EXPECT_GE(dotsTop - tileBottom - 1, 8 * ratio) << tileBottom << " " << dotsTop;
        leave();
        // Clearing the root and stepping lets the controllers go before the next shape opens new
        // ones.
        host->setRootViewController(nullptr);
        step(1.0);
    }
}

// ---- The custom picture through the photo sheet

TEST_F(ThemePickerTest, APickedPhotoShowsAtOnceAndIsSavedOnTheSaveQueue)
{
    registerSheet();
    storeValue(QStringLiteral("#02AAEE"));
    open();
    // With a sheet registered, the custom tile shows it over the picker and marks tile 7, but the
    // stored value waits for a picture.
    click(7);
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isShown());
    EXPECT_EQ(sheet->shownIn, picker);
    EXPECT_EQ(stored().toString(), "#02AAEE") << "no picture yet";
    EXPECT_EQ(markedTile(), 7);

    const QImage thumbnail = filled({60, 80}, Qt::darkYellow);
    sheet->pickPhoto(thumbnail);
    // The thumbnail shows at once in the preview and on the custom tile.
    EXPECT_TRUE(picker->templateView()->isImagePresented());
    EXPECT_EQ(picker->templateView()->image(), thumbnail);
    EXPECT_EQ(picker->cellAt(7)->customImage(), thumbnail);

    // Hold the save queue: the full-size picture waits for it, the main thread goes on.
    holdSaveQueue();
    const QImage full = photo({900, 1200});
    // The full-size picture replaces the thumbnail in the preview at once, while the file and the
    // model's image wait for the held queue.
    sheet->fullSizeArrives(full);
    EXPECT_EQ(picker->templateView()->image(), full);
    QCoreApplication::processEvents();
    EXPECT_FALSE(QFile::exists(NMGobalModel::customImagePath()));
    EXPECT_TRUE(NMGobalModel::sharedInstance().customImage().isNull());
    releaseSaveQueue();
    finishSaves();
    // Stored at most as large as the largest window (1024 points square) at the screen's ratio.
    ASSERT_EQ(picker->view()->devicePixelRatioF(), 1.0);
    // With a device pixel ratio of 1, the 900 × 1200 photo is scaled to fit 1024 square with its
    // shape kept: 1200 → 1024 and 900 × 1024 / 1200 = 768. "CUSTOM" is stored only once the save
    // has ended.
    EXPECT_EQ(QImage(NMGobalModel::customImagePath()).size(), QSize(768, 1024));
    EXPECT_EQ(NMGobalModel::sharedInstance().customImage().size(), QSize(768, 1024));
    EXPECT_EQ(stored().toString(), "CUSTOM");

    // Closing the sheet after a finished save keeps the choice and shows no toast; leaving then
    // posts one change.
    sheet->dismiss();
    EXPECT_EQ(stored().toString(), "CUSTOM");
    EXPECT_EQ(markedTile(), 7);
    EXPECT_FALSE(ProgressHud::shared().isShowing());
    leave();
    EXPECT_EQ(themeChanges, 1);
    // Opening again shows the saved picture.
    open();
    EXPECT_EQ(markedTile(), 7);
    EXPECT_EQ(picker->templateView()->image().size(), QSize(768, 1024));
}

TEST_F(ThemePickerTest, AColourClickedBeforeTheFullSizeArrivesStaysAndThePictureIsStillSaved)
{
    registerSheet();
    open();
    click(3);
    click(7);
    sheet->pickPhoto(filled({60, 60}, Qt::darkBlue));
    // Closing with the fetch still running keeps the choice (stored once the picture is there).
    sheet->dismiss();
    // While the fetch runs, the stored value stays the last colour, #F66771, and the mark stays on
    // the custom tile.
    EXPECT_EQ(stored().toString(), "#F66771");
    EXPECT_EQ(markedTile(), 7);
    // A colour clicked before the picture arrives replaces the pending choice.
    click(2);
    EXPECT_EQ(stored().toString(), "#02AAEE");
    // The late picture does not take over the preview, but it is still saved at its own 400 × 300,
    // within the 1024 limit. The stored colour and the mark stay on tile 2.
    sheet->fullSizeArrives(filled({400, 300}, Qt::darkGreen));
    EXPECT_FALSE(picker->templateView()->isImagePresented());
    step(0.6);
    EXPECT_EQ(previewColor(), QColor("#02AAEE"));
    finishSaves();
    EXPECT_EQ(NMGobalModel::sharedInstance().customImage().size(), QSize(400, 300));
    EXPECT_EQ(stored().toString(), "#02AAEE");
    EXPECT_EQ(markedTile(), 2);
}

TEST_F(ThemePickerTest, ClosingWithoutAPictureRestoresTheLastColour)
{
    registerSheet();
    open();
    click(3);
    click(7);
    EXPECT_EQ(stored().toString(), "#F66771");
    // Closed with no picture chosen, the mark returns to tile 3 and the preview fades back to its
    // colour; the stored value never changed.
    sheet->dismiss();
    EXPECT_EQ(stored().toString(), "#F66771");
    EXPECT_EQ(markedTile(), 3);
    step(0.6);
    EXPECT_EQ(previewColor(), QColor("#F66771"));

    // A photo whose fetch failed while the sheet was open counts as none.
    click(7);
    sheet->pickPhoto(filled({60, 60}, Qt::darkBlue));
    // A failed fetch shows the toast but keeps the custom tile marked until the sheet closes.
    sheet->fetchFails();
    EXPECT_TRUE(toastShows("pp_download_failed"));
    EXPECT_EQ(markedTile(), 7) << "still choosing";
    sheet->dismiss();
    EXPECT_EQ(stored().toString(), "#F66771");
    EXPECT_EQ(markedTile(), 3);
    // The failed photo's thumbnail no longer shows on the custom tile.
    EXPECT_NE(picker->cellAt(7)->customImage().size(), QSize(60, 60)) << "the placeholder is back";

    // With an earlier picture, closing keeps "CUSTOM" and shows that picture.
    NMGobalModel::resetShared();
    // With a picture file from before, closing the sheet keeps tile 7 marked and stores "CUSTOM",
    // with that 320 × 240 picture in the preview.
    saveEarlierPicture(filled({320, 240}, Qt::darkRed));
    click(7);
    sheet->dismiss();
    EXPECT_EQ(stored().toString(), "CUSTOM");
    EXPECT_EQ(markedTile(), 7);
    EXPECT_EQ(picker->templateView()->image().size(), QSize(320, 240));
}

TEST_F(ThemePickerTest, AFetchFailingAfterTheSheetClosedBringsTheColourBackWithTheToast)
{
    registerSheet();
    open();
    click(5);
    click(7);
    sheet->pickPhoto(filled({60, 60}, Qt::darkBlue));
    sheet->dismiss();
    // Closed while the fetch still runs, nothing is reported yet and tile 7 stays marked.
    EXPECT_EQ(stored().toString(), "#EC9770");
    EXPECT_EQ(markedTile(), 7);
    EXPECT_FALSE(ProgressHud::shared().isShowing());
    // The late failure shows the toast, moves the mark back to tile 5 and leaves the colour in the
    // preview.
    sheet->fetchFails();
    EXPECT_TRUE(toastShows("pp_download_failed"));
    EXPECT_EQ(stored().toString(), "#EC9770");
    EXPECT_EQ(markedTile(), 5);
    EXPECT_FALSE(picker->templateView()->isImagePresented());
}

TEST_F(ThemePickerTest, AFailedSaveIsReportedAndKeepsNothingOfThePicture)
{
    registerSheet();
    open();
    click(6);
    // A folder where the picture file goes: the write fails.
    ASSERT_TRUE(QDir().mkpath(NMGobalModel::customImagePath()));

    // Sheet still open when the save fails: the toast at once, the mark when it closes.
    click(7);
    sheet->pickPhoto(filled({60, 60}, Qt::darkBlue));
    sheet->fullSizeArrives(filled({500, 500}, Qt::darkGreen));
    // Once the failed save is delivered, the toast shows and the model keeps no image. The tile
    // and the preview drop the picture while the sheet stays open.
    finishSaves();
    EXPECT_TRUE(toastShows("theme_save_failed"));
    EXPECT_TRUE(NMGobalModel::sharedInstance().customImage().isNull());
    EXPECT_NE(picker->cellAt(7)->customImage().size(), QSize(60, 60));
    EXPECT_FALSE(picker->templateView()->isImagePresented());
    sheet->dismiss();
    // Only on closing does the mark return to tile 6, with its colour still stored.
    EXPECT_EQ(stored().toString(), "#B9C6CA");
    EXPECT_EQ(markedTile(), 6);

    // Sheet closed while the picture was on its way: restored when the save fails.
    ProgressHud::resetShared();
    // The hud was cleared, so the next check sees a new failure; this time the sheet closes before
    // the picture arrives.
    click(7);
    sheet->pickPhoto(filled({60, 60}, Qt::darkBlue));
    sheet->dismiss();
    sheet->fullSizeArrives(filled({500, 500}, Qt::darkGreen));
    // While the save runs, the stored value is still the colour.
    EXPECT_EQ(stored().toString(), "#B9C6CA") << "saving";
    finishSaves();
    EXPECT_TRUE(toastShows("theme_save_failed"));
    EXPECT_EQ(stored().toString(), "#B9C6CA");
    EXPECT_EQ(markedTile(), 6);
    // The folder is removed so later tests can write the picture file.
    ASSERT_TRUE(QDir(NMGobalModel::customImagePath()).removeRecursively());
}

TEST_F(ThemePickerTest, ASaveEndingAfterTheScreenHasGoneStillReportsItsFailure)
{
    registerSheet();
    open();
    click(4);
    ASSERT_TRUE(QDir().mkpath(NMGobalModel::customImagePath()));
    click(7);
    sheet->pickPhoto(filled({60, 60}, Qt::darkBlue));
    // The held queue keeps the failing save from ending until the picker is gone.
    holdSaveQueue();
    sheet->fullSizeArrives(filled({500, 500}, Qt::darkGreen));
    sheet->dismiss();
    QPointer<NMThemePickerController> gone(picker);
    leave();
    // Running the posted deletions makes the popped picker go, which the QPointer then confirms.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(gone.isNull());
    EXPECT_EQ(stored().toString(), "#EDD569");
    EXPECT_EQ(themeChanges, 1);
    // The failure still shows its toast and posts a second change, and the colour stays stored.
    releaseSaveQueue();
    finishSaves();
    EXPECT_TRUE(toastShows("theme_save_failed"));
    EXPECT_EQ(stored().toString(), "#EDD569");
    EXPECT_EQ(themeChanges, 2) << "the home reads the colour again";
    ASSERT_TRUE(QDir(NMGobalModel::customImagePath()).removeRecursively());
}

// ---- Pictures to look at

TEST_F(ThemePickerTest, RendersDayAndNight)
{
    registerSheet();
    open();
    // Renders the colour tile in day and night, then a picture saved through the sheet on both
    // pages.
    click(2);
    for (const ThemeVersion version : {ThemeVersion::Normal, ThemeVersion::Night}) {
        ThemeManager::sharedInstance().setThemeVersion(version);
        step(0.6);
        const QString suffix = version == ThemeVersion::Night ? "_night" : "_day";
        nmtest::renderToPng(host.get(), "theme_picker_colour" + suffix);
    }
    ThemeManager::sharedInstance().setThemeVersion(ThemeVersion::Normal);
    click(7);
    sheet->pickPhoto(photo({90, 120}));
    sheet->fullSizeArrives(photo({900, 1200}));
    // finishSaves runs before the dismiss, so the picture is stored before the sheet closes.
    finishSaves();
    sheet->dismiss();
    step(1);
    for (const ThemeVersion version : {ThemeVersion::Normal, ThemeVersion::Night}) {
        ThemeManager::sharedInstance().setThemeVersion(version);
        step(0.6);
        const QString suffix = version == ThemeVersion::Night ? "_night" : "_day";
        nmtest::renderToPng(host.get(), "theme_picker_picture" + suffix);
        picker->setCurrentPage(1);
        step(0.6);
        nmtest::renderToPng(host.get(), "theme_picker_page2" + suffix);
        picker->setCurrentPage(0);
        step(0.6);
    }
}

} // namespace

// The album picker's preview: paging by drag and keys with the index kept in range, the full
// image asked only for the page at rest (read from a library that records its requests), OK and
// back, the crop editor over it, and a day/night change closing the picker.

#include "PhotoScreensTestSupport.h"

#include "FolderPhotoLibrary.h"
#include "ImageButton.h"
#include "NMPhotoEditorNavController.h"
#include "NMPhotoPreviewCollectionView.h"
#include "PhotoCropEditor.h"
#include "PhotoCropView.h"
#include "PhotoFixtures.h"
#include "PhotoPagingCell.h"
#include "WidgetRendering.h"

#include <QAbstractButton>
#include <QBuffer>

using namespace phototest;

namespace {

// The fake library, noting every image request: the asset and whether it asked for the
// high-definition image (aspect fit, download allowed) rather than a thumbnail.
class RecordingPhotoLibrary : public nm::FakePhotoLibrary {
public:
    nm::PhotoImageRequestID requestImageForAsset(const nm::PhotoAsset &asset, QSize targetSize,
                                                 nm::PhotoImageContentMode contentMode,
                                                 const nm::PhotoImageRequestOptions &options,
                                                 ImageResultHandler resultHandler) override
    {
        if (contentMode == nm::PhotoImageContentMode::AspectFit && options.networkAccessAllowed)
            highDefinition << asset.localIdentifier;
        return FakePhotoLibrary::requestImageForAsset(asset, targetSize, contentMode, options, std::move(resultHandler));
    }
    QStringList highDefinition;
};

class PhotoPreviewTest : public PhotoScreensTest {
protected:
    void SetUp() override
    {
        recording = std::make_shared<RecordingPhotoLibrary>();
        library = recording;
        PhotoScreensTest::SetUp();
    }
    void TearDown() override
    {
        nm::ThemeManager::sharedInstance().setThemeVersion(nm::ThemeVersion::Normal);
        PhotoScreensTest::TearDown();
    }

    // Opens the picker and clicks the grid item; the preview that opens (or null).
    NMPhotoPreviewController *openPreview(int index)
    {
        NMPhotoPickerController *picker = openPickerFromEntry();
        if (!picker)
            return nullptr;
        grid = picker->singleAlbumController();
        grid->collectionView()->scrollToItem(index);
        QCoreApplication::processEvents();
        clickItem(grid->collectionView(), index);
        settle(0.8);
        return previewOf(entry);
    }
    QString assetAt(int index) const { return grid->photoModelList()[index]->asset().localIdentifier; }

    // A sideways drag on the page in view, held before the release so the index can be read
    // while the content is past an end. Slow: 10 steps of 0.1 s; fast: 6 steps of 0.01 s.
    void pressAndDrag(NMPhotoPreviewController *preview, qreal dx, bool fast)
    {
        NMPhotoPreviewCollectionView *pager = preview->collectionView();
        target = pager->cellForItem(preview->currentModelIndex());
        ASSERT_NE(target, nullptr);
        origin = target->mapToGlobal(QPointF(0, 0));
        start = QPointF(target->width() / 2.0, 300);
        send(QEvent::MouseButtonPress, start, Qt::LeftButton);
        const int steps = fast ? 6 : 10;
        for (int i = 1; i <= steps; ++i) {
            advance(fast ? 0.01 : 0.1);
            send(QEvent::MouseMove, start + QPointF(dx * i / steps, 0), Qt::LeftButton);
        }
        end = start + QPointF(dx, 0);
    }
    void release()
    {
        send(QEvent::MouseButtonRelease, end, Qt::NoButton);
        QCoreApplication::processEvents();
    }
    void send(QEvent::Type type, QPointF pos, Qt::MouseButtons buttons)
    {
        QMouseEvent e(type, pos, origin + pos, Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(target, &e);
    }
    // Wraps the picker's completion to see the model it receives.
    void watchCompletion()
    {
        auto block = NMPhotoManager::sharedManager().getPhotoCompletedBlock();
        NMPhotoManager::sharedManager().setGetPhotoCompletedBlock([this, block](const nm::PhotoModel::Ptr &model) {
            completed << model;
            if (block)
                block(model);
        });
    }
    nm::PhotoCropEditor *editorOver(NMPhotoPreviewController *preview) const
    {
        // The preview presents from its stack.
        auto *nav = qobject_cast<NMPhotoEditorNavController *>(preview->navigationController()->presentedViewController());
        return nav ? qobject_cast<nm::PhotoCropEditor *>(nav->topViewController()) : nullptr;
    }

    std::shared_ptr<RecordingPhotoLibrary> recording;
    NMSingleAlbumController *grid = nullptr;
    QList<nm::PhotoModel::Ptr> completed;
    QPointer<QWidget> target;
    QPointF origin, start, end;
};

} // namespace

TEST(PhotoPreviewIndex, TheNearestPageOfThePagersOwnWidthLimitedToTheList)
{
    struct Case {
        qreal offset;
        qreal page;
        int count;
        int index;
    } cases[] = {
        {0, 395, 4, 0},       {197, 395, 4, 0},      {198, 395, 4, 1},  {395 * 3, 395, 4, 3},
        {395 * 3 + 300, 395, 4, 3}, // a fling past the end
        {-300, 395, 4, 0},          // a bounce before the first page
        {395 * 2, 395, 3, 2},  {395, 395, 0, 0},      {395, 0, 3, 0},
        // Pages of 395 points, never those of a wider monitor: the second page is page 1.
        {395, 395, 4, 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(NMPhotoPreviewController::pageIndexForOffset(c.offset, c.page, c.count), c.index)
            << c.offset << " / " << c.page << " of " << c.count;
}

TEST_F(PhotoPreviewTest, OpensOnTheClickedPhotoWithGapsBetweenPages)
{
    NMPhotoPreviewController *preview = openPreview(1);
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->photoModelList().size(), 4);
    EXPECT_EQ(preview->currentModelIndex(), 1);
    EXPECT_EQ(preview->currentModel(), grid->photoModelList()[1]);
    NMPhotoPreviewCollectionView *pager = preview->collectionView();
    EXPECT_EQ(pager->geometry(), QRect(-10, 0, 395, 667));
    EXPECT_EQ(pager->itemSize(), QSize(375, 667));
    EXPECT_EQ(pager->pageWidth(), 395);
    EXPECT_EQ(pager->contentOffsetX(), 395);
    // The page shown fills the window; its neighbours lie 20 points beyond its edges.
    nm::PhotoPagingCell *page = pager->cellForItem(1);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->mapTo(preview->view(), QPoint(0, 0)), QPoint(0, 0));
    EXPECT_EQ(page->model(), grid->photoModelList()[1]);
    EXPECT_EQ(pager->itemFrame(2).x() - pager->itemFrame(1).right(), 20);
    EXPECT_TRUE(page->hasHighDefinitionImage());
    EXPECT_EQ(recording->highDefinition, QStringList{assetAt(1)});
    // The bar: back at the left, edit and then OK at the right.
    EXPECT_TRUE(preview->backButton()->isVisible());
    EXPECT_EQ(preview->okButton()->glyphType(), nm::FlatGlyphButton::Check);
    EXPECT_LT(preview->editButton()->x(), preview->okButton()->x());
    EXPECT_FALSE(preview->editButton()->image().isNull());
}

// Each drag starts on a page at rest and is let go: under half a page it springs back, past half
// or flicked it turns one page, and past either end it stays on the end page. Only the page
// where paging rests asks for its full image, never a page passed on the way.
TEST_F(PhotoPreviewTest, DragsTurnOnePageOrSpringBackAndOnlyThePageAtRestAsksForItsFullImage)
{
    NMPhotoPreviewController *preview = openPreview(0);
    ASSERT_NE(preview, nullptr);
    struct Case {
        const char *what;
        qreal dx;
        bool fast;
        int from;
        int to;
    } cases[] = {
        {"bounce before the first page", 160, false, 0, 0},
        {"slow drag under half a page", -150, false, 0, 0},
        {"slow drag past half a page", -230, false, 0, 1},
        {"fast flick to the next page", -60, true, 1, 2},
        {"fast flick to the last page", -60, true, 2, 3},
        {"fling past the end", -200, true, 3, 3},
        {"fast flick back", 60, true, 3, 2},
        {"slow drag back under half", 150, false, 2, 2},
    };
    QStringList rested{assetAt(0)};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(preview->currentModelIndex(), c.from);
        const int before = int(recording->highDefinition.size());
        pressAndDrag(preview, c.dx, c.fast);
        EXPECT_GE(preview->currentModelIndex(), 0);
        EXPECT_LE(preview->currentModelIndex(), 3);
        EXPECT_TRUE(preview->collectionView()->isDragging());
        EXPECT_EQ(recording->highDefinition.size(), before) << "asked while dragging";
        release();
        settle(0.5);
        EXPECT_FALSE(preview->collectionView()->isDecelerating());
        EXPECT_EQ(preview->currentModelIndex(), c.to);
        EXPECT_EQ(preview->collectionView()->contentOffsetX(), 395.0 * c.to);
        EXPECT_EQ(preview->currentModel(), grid->photoModelList()[c.to]);
        if (!rested.contains(assetAt(c.to)))
            rested << assetAt(c.to);
    }
    // The last photo lives on the cloud: its page downloads it, as the page at rest.
    QStringList asked = recording->highDefinition;
    asked.removeDuplicates();
    EXPECT_EQ(asked, rested);
    EXPECT_EQ(library->pendingDownloads().size(), 0) << "the cloud page left the screen: its download was cancelled";
}

TEST_F(PhotoPreviewTest, ArrowKeysPageAndOkRightAfterATurnReturnsThePhotoOnScreen)
{
    NMPhotoPreviewController *preview = openPreview(0);
    ASSERT_NE(preview, nullptr);
    watchCompletion();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    settle(0.5);
    EXPECT_EQ(preview->currentModelIndex(), 0);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    settle(0.5);
    EXPECT_EQ(preview->currentModelIndex(), 1);
    EXPECT_EQ(preview->currentModel(), grid->photoModelList()[1]);

    // A turn that has not come to rest: the page on screen is 2, paging last rested on 1.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    advance(0.15);
    QCoreApplication::processEvents();
    ASSERT_TRUE(preview->collectionView()->isDecelerating());
    ASSERT_EQ(preview->currentModelIndex(), 2);
    EXPECT_EQ(preview->currentModel(), grid->photoModelList()[1]);
    click(preview->okButton());
    settle(0.8);
    ASSERT_EQ(completed.size(), 1);
    EXPECT_EQ(completed[0], grid->photoModelList()[2]);
    EXPECT_EQ(pickerNav(entry), nullptr);
    EXPECT_FALSE(NMPhotoManager::sharedManager().isPresented());
    // Through the picking service the entry screen shows that photo (red, 120 x 90).
    const QImage shown = entry->screen()->image();
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shown.size(), QSize(120, 90));
    EXPECT_EQ(shown.pixelColor(5, 5), QColor(Qt::red));
}

TEST_F(PhotoPreviewTest, BackAndEscapeReportThePageShownAndTheGridScrollsToIt)
{
    const QDateTime base(QDate(2025, 1, 1), QTime(9, 0));
    for (int i = 0; i < 40; ++i)
        library->addAsset("roll", nm::FakePhotoLibrary::makeAsset(QString("old%1").arg(i), nm::PhotoAssetMediaType::Image,
                                                                  base.addDays(-i)),
                          solid(QSize(60, 40), QColor::fromHsv(i * 9, 120, 200)));
    NMPhotoPreviewController *preview = openPreview(0);
    ASSERT_NE(preview, nullptr);
    NMPhotoPickerNavController *nav = pickerNav(entry);
    for (int i = 0; i < 38; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        settle(0.35);
    }
    ASSERT_EQ(preview->currentModelIndex(), 38);
    EXPECT_EQ(grid->collectionView()->contentOffset(), 0);
    click(preview->backButton());
    settle(0.8);
    EXPECT_EQ(nav->topViewController(), nav->pickerController());
    EXPECT_GT(grid->collectionView()->contentOffset(), 0);
    EXPECT_TRUE(grid->collectionView()->indexPathsForVisibleItems().contains(38));
    EXPECT_FALSE(grid->collectionView()->indexPathsForVisibleItems().contains(0));

    // Escape goes back too, and never closes the picker under the preview.
    grid->collectionView()->setContentOffset(0);
    QCoreApplication::processEvents();
    clickItem(grid->collectionView(), 1);
    settle(0.8);
    preview = previewOf(entry);
    ASSERT_NE(preview, nullptr);
    for (int i = 0; i < 30; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        settle(0.35);
    }
    ASSERT_EQ(preview->currentModelIndex(), 31);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    settle(0.8);
    EXPECT_EQ(pickerNav(entry), nav);
    EXPECT_EQ(nav->topViewController(), nav->pickerController());
    EXPECT_TRUE(grid->collectionView()->indexPathsForVisibleItems().contains(31));
}

TEST_F(PhotoPreviewTest, ACancelledEditLeavesThePreviewAndAConfirmedOneReturnsTheSameModelEdited)
{
    // Left half red, right half blue: a clockwise turn puts the red half on top.
    QImage split(120, 90, QImage::Format_RGB32);
    split.fill(Qt::blue);
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 60; ++x)
            split.setPixelColor(x, y, Qt::red);
    library->addAsset("roll", nm::FakePhotoLibrary::makeAsset("split", nm::PhotoAssetMediaType::Image,
                                                              QDateTime(QDate(2026, 5, 1), QTime(9, 0))),
                      split);
    NMPhotoPreviewController *preview = openPreview(0);
    ASSERT_NE(preview, nullptr);
    ASSERT_EQ(assetAt(0), "split");
    watchCompletion();
    const nm::PhotoModel::Ptr model = grid->photoModelList()[0];

    // Cancel by Escape, then by the editor's button: the preview stays, nothing returned.
    for (const bool byButton : {false, true}) {
        SCOPED_TRACE(byButton ? "cancel button" : "Escape");
        click(preview->editButton());
        settle(0.8);
        nm::PhotoCropEditor *editor = editorOver(preview);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->photoModel(), model);
        EXPECT_TRUE(preview->isPhotoEditorPresented());
        if (byButton)
            click(editor->cropView()->cancelButton());
        else
            QTest::keyClick(host.get(), Qt::Key_Escape);
        settle(0.8);
        EXPECT_EQ(editorOver(preview), nullptr);
        EXPECT_FALSE(preview->isPhotoEditorPresented());
        EXPECT_EQ(previewOf(entry), preview);
        EXPECT_TRUE(completed.isEmpty());
        EXPECT_TRUE(model->previewPhoto().isNull());
    }

    // Turned clockwise and cut to its top half: the red half, 90 x 60.
    click(preview->editButton());
    settle(0.8);
    nm::PhotoCropEditor *editor = editorOver(preview);
    ASSERT_NE(editor, nullptr);
    editor->cropView()->turnClockwise();
    editor->cropView()->setNormalizedCrop(QRectF(0, 0, 1, 0.5));
    click(editor->cropView()->confirmButton());
    for (int i = 0; i < 50 && completed.isEmpty(); ++i)
        settle(0.1);
    ASSERT_EQ(completed.size(), 1);
    EXPECT_EQ(completed[0], model);
    const QImage edited = model->previewPhoto();
    EXPECT_EQ(edited.size(), QSize(90, 60));
    EXPECT_EQ(edited.pixelColor(10, 10), QColor(Qt::red));
    EXPECT_EQ(edited.pixelColor(80, 50), QColor(Qt::red));
    settle(0.8);
    EXPECT_EQ(pickerNav(entry), nullptr);
    EXPECT_EQ(entry->screen()->image(), edited);
}

// The editor's check on a photo that cannot be read (opened before its page found that out)
// shows why, and the editor stays for the user to cancel.
TEST_F(PhotoPreviewTest, AnEditOfAPhotoThatCannotBeReadShowsTheErrorAndKeepsTheEditor)
{
    library->addAsset("roll", nm::FakePhotoLibrary::makeAsset("broken", nm::PhotoAssetMediaType::Image,
                                                              QDateTime(QDate(2026, 5, 1), QTime(9, 0))));
    library->holdReads("broken");
    NMPhotoPreviewController *preview = openPreview(0);
    ASSERT_NE(preview, nullptr);
    ASSERT_EQ(assetAt(0), "broken");
    watchCompletion();
    click(preview->editButton());
    settle(0.8);
    nm::PhotoCropEditor *editor = editorOver(preview);
    ASSERT_NE(editor, nullptr);
    library->releaseReads();
    settle(0.3);
    nm::ProgressHud::resetShared();
    click(editor->cropView()->confirmButton());
    for (int i = 0; i < 10 && !nm::ProgressHud::shared().isShowing(); ++i)
        settle(0.1);
    EXPECT_EQ(nm::ProgressHud::shared().kind(), nm::ProgressHud::Kind::Error);
    EXPECT_EQ(nm::ProgressHud::shared().status(), NMLocalizedString("pp_photo_unreadable"));
    EXPECT_EQ(editorOver(preview), editor);
    EXPECT_FALSE(editor->isProcessing());
    EXPECT_TRUE(completed.isEmpty());

    click(editor->cropView()->cancelButton());
    settle(0.8);
    EXPECT_EQ(editorOver(preview), nullptr);
    EXPECT_EQ(previewOf(entry), preview);
}

// A picture that cannot be read (a file cut short, a header with nothing after it, garbage
// behind a picture's signature) says so on its page instead of showing a blank one; OK and edit
// take no click, back still works, and a readable page turns them on again.
TEST_F(PhotoPreviewTest, APictureThatCannotBeReadSaysSoAndCannotBeConfirmedOrEdited)
{
    QByteArray good;
    {
        QBuffer buffer(&good);
        ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
        ASSERT_TRUE(solid(QSize(120, 90), Qt::red).save(&buffer, "PNG"));
    }
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"cut-short.png", good.left(good.size() / 2)},
        {"header-only.png", pngHeaderClaiming(4000, 3000)},
        {"garbage.png", QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(600, 'x')},
    };
    const QDateTime older(QDate(2026, 1, 1), QTime(9, 0));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString pictures = nmtest::testRoot() + "/unreadable/" + c.name;
        writeBytes(pictures + "/good.png", good);
        setModified(pictures + "/good.png", older);
        writeBytes(pictures + "/" + c.name, c.bytes);
        nm::PhotoLibrary::setShared(std::make_shared<nm::FolderPhotoLibrary>(pictures, pictures + "-thumbs"));
        NMPhotoManager::sharedManager().removeAllAlbums(); // the last case's albums
        NMPhotoPreviewController *preview = openPreview(0);
        ASSERT_NE(preview, nullptr);
        ASSERT_EQ(grid->photoModelList().size(), 2);
        ASSERT_EQ(assetAt(0), c.name);
        nm::PhotoPagingCell *page = preview->collectionView()->cellForItem(0);
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(nmtest::waitUntil([&] {
            QCoreApplication::processEvents();
            return page->isUnreadable();
        }));
        EXPECT_FALSE(preview->okButton()->isEnabled());
        EXPECT_FALSE(preview->editButton()->isEnabled());
        // The message is drawn across the middle of the page, nothing else on it.
        const QImage shot = nm::nm_grab(page).toImage();
        const qreal ratio = shot.devicePixelRatio();
        const QColor background = shot.pixelColor(QPoint(5, 5) * ratio);
        int ink = 0, stray = 0;
        for (int y = 0; y < page->height(); y += 1)
            for (int x = 0; x < page->width(); x += 1) {
                if (shot.pixelColor(QPoint(x, y) * ratio) == background)
                    continue;
                (std::abs(y - page->height() / 2) < 40 ? ink : stray)++;
            }
        EXPECT_GT(ink, 100);
        EXPECT_EQ(stray, 0);

        // OK and edit do nothing; back returns to the grid.
        click(preview->okButton());
        click(preview->editButton());
        settle(0.8);
        EXPECT_EQ(previewOf(entry), preview);
        EXPECT_EQ(editorOver(preview), nullptr);
        EXPECT_TRUE(entry->screen()->image().isNull());

        // The readable photo next to it can be confirmed.
        QTest::keyClick(preview->collectionView(), Qt::Key_Right);
        settle(0.5);
        ASSERT_EQ(preview->currentModelIndex(), 1);
        EXPECT_TRUE(preview->okButton()->isEnabled());
        EXPECT_TRUE(preview->editButton()->isEnabled());
        QTest::keyClick(preview->collectionView(), Qt::Key_Left);
        settle(0.5);
        EXPECT_FALSE(preview->okButton()->isEnabled());
        click(preview->backButton());
        settle(0.8);
        EXPECT_EQ(previewOf(entry), nullptr);
        ASSERT_NE(pickerNav(entry), nullptr);
        click(pickerNav(entry)->pickerController()->closeButton());
        settle(0.8);
        ASSERT_EQ(pickerNav(entry), nullptr);
    }
}

// A page with nothing to show while its picture is read (a large one takes seconds) shows a
// turning ring instead of an empty page, until the picture comes.
TEST_F(PhotoPreviewTest, APageStillReadingItsPictureShowsItIsLoading)
{
    library->holdReads("p1");
    NMPhotoPreviewController *preview = openPreview(1);
    ASSERT_NE(preview, nullptr);
    ASSERT_EQ(assetAt(1), "p1");
    nm::PhotoPagingCell *page = preview->collectionView()->cellForItem(1);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->showsLoading());
    auto inkAroundCentre = [page] {
        const QImage shot = nm::nm_grab(page).toImage();
        const qreal ratio = shot.devicePixelRatio();
        const QColor background = shot.pixelColor(QPoint(5, 5) * ratio);
        int ink = 0;
        for (int y = page->height() / 2 - 20; y < page->height() / 2 + 20; ++y)
            for (int x = page->width() / 2 - 20; x < page->width() / 2 + 20; ++x)
                ink += shot.pixelColor(QPoint(x, y) * ratio) != background;
        return ink;
    };
    EXPECT_GT(inkAroundCentre(), 40);
    library->releaseReads();
    settle(0.3);
    EXPECT_FALSE(page->showsLoading());
    EXPECT_TRUE(page->hasHighDefinitionImage());
}

TEST_F(PhotoPreviewTest, ADayNightChangeClosesThePickerWithoutAResult)
{
    int delivered = 0;
    for (const bool withEditor : {false, true}) {
        SCOPED_TRACE(withEditor ? "editor open" : "preview");
        NMPhotoPreviewController *preview = openPreview(1);
        ASSERT_NE(preview, nullptr);
        NMPhotoPickerManager::shareInstance().setCallBackBlock([&delivered](const QVariantMap &, bool) { ++delivered; });
        if (withEditor) {
            click(preview->editButton());
            settle(0.8);
            ASSERT_NE(editorOver(preview), nullptr);
        }
        const bool night = nm::ThemeManager::sharedInstance().themeVersion() == nm::ThemeVersion::Night;
        nm::ThemeManager::sharedInstance().setThemeVersion(night ? nm::ThemeVersion::Normal : nm::ThemeVersion::Night);
        QCoreApplication::processEvents();
        EXPECT_EQ(pickerNav(entry), nullptr) << "not closed at once";
        settle(0.8);
        EXPECT_EQ(pickerNav(entry), nullptr);
        EXPECT_FALSE(NMPhotoManager::sharedManager().isPresented());
        EXPECT_EQ(delivered, 0);
        EXPECT_TRUE(entry->screen()->image().isNull());
    }
}

/*
 * Checks photo cropping at two levels: the pure function that cuts a normalized rectangle out of a
 * photo turned by quarter turns, and the crop editor screen. The editor shows a photo, lets the
 * user turn it and move a frame, and writes the result into the same photo model. Every photo is
 * made of four coloured quadrants, so the size and corner colours of a result show which part was
 * cut and how it was turned. The fixture presents an editor for a 1200 × 900 photo before each
 * test. openEditor can present a fresh one after a test closes it, wiring the will-dismiss and
 * got-photo handlers to values the tests read.
 */
#include "PhotoKitTestSupport.h"

#include "PhotoCropEditor.h"
#include "PhotoCropGeometry.h"
#include "PhotoCropView.h"
#include "TestSupport.h"
#include "WindowHost.h"

#include <QAbstractButton>
#include <QTest>

using namespace nm;
using photokittest::quadrants;

namespace {

// The colour at a point given in fractions of the image.
QColor at(const QImage &image, qreal fx, qreal fy)
{
    // Clamping with qMin keeps an fx or fy of 1.0 inside the image; at 0.9 of a 600-wide image the
    // column is 540.
    return image.pixelColor(qMin(image.width() - 1, int(fx * image.width())),
                            qMin(image.height() - 1, int(fy * image.height())));
}

// turns counts clockwise quarter turns, crop is given in fractions of the turned image, and size
// is the expected pixel size of the result.
struct CropCase {
    const char *name;
    int turns;
    QRectF crop;
    QSize size;
    QColor topLeft, topRight, bottomLeft, bottomRight;
};

// The quadrants of a 1200 × 900 photo: red green / blue yellow. A clockwise turn gives
// blue red / yellow green.
const CropCase kCropCases[] = {
    {"no turn, top right", 0, {0.5, 0, 0.5, 0.5}, {600, 450}, Qt::green, Qt::green, Qt::green, Qt::green},
    {"one turn, top left", 1, {0, 0, 0.5, 0.5}, {450, 600}, Qt::blue, Qt::blue, Qt::blue, Qt::blue},
    {"one turn, bottom right", 1, {0.5, 0.5, 0.5, 0.5}, {450, 600}, Qt::green, Qt::green, Qt::green, Qt::green},
    {"one turn, middle", 1, {0.25, 0.25, 0.5, 0.5}, {450, 600}, Qt::blue, Qt::red, Qt::yellow, Qt::green},
    {"two turns, top left", 2, {0, 0, 0.5, 0.5}, {600, 450}, Qt::yellow, Qt::yellow, Qt::yellow, Qt::yellow},
    {"three turns, middle", 3, {0.25, 0.25, 0.5, 0.5}, {450, 600}, Qt::green, Qt::yellow, Qt::red, Qt::blue},
};

// Expects the given size and the colour near each corner, sampled at 10% and 90% of the width and
// height.
void expectCorners(const QImage &image, const CropCase &c)
{
    EXPECT_EQ(image.size(), c.size);
    EXPECT_EQ(at(image, 0.1, 0.1), QColor(c.topLeft));
    EXPECT_EQ(at(image, 0.9, 0.1), QColor(c.topRight));
    EXPECT_EQ(at(image, 0.1, 0.9), QColor(c.bottomLeft));
    EXPECT_EQ(at(image, 0.9, 0.9), QColor(c.bottomRight));
}

TEST(PhotoCropGeometryTest, CutsAtFullResolutionThenTurns)
{
    const QImage photo = quadrants(1200, 900);
    for (const CropCase &c : kCropCases) {
        SCOPED_TRACE(c.name);
        // One turn of 1200 × 900 gives 900 × 1200, so half of each side is 450 × 600. The middle
        // half of the turned image shows blue and red over yellow and green at its corners.
        expectCorners(nm_croppedTurnedImage(photo, c.turns, c.crop), c);
    }
    // A crop of zero width gives a null image.
    EXPECT_TRUE(nm_croppedTurnedImage(photo, 0, QRectF(0.5, 0.5, 0, 0.2)).isNull());
    // Four quarter turns of a rectangle bring it back.
    const QRectF r(0.1, 0.2, 0.3, 0.4);
    const QRectF back = nm_turnNormalizedRect(r, 4);
    EXPECT_NEAR(back.x(), r.x(), 1e-12);
    EXPECT_NEAR(back.height(), r.height(), 1e-12);
}

class PhotoCropEditorTest : public photokittest::PhotoKitTest {
protected:
    void SetUp() override
    {
        PhotoKitTest::SetUp();
        window = std::make_unique<WindowHost>();
        window->resize(375, 667);
        root = new ViewController;
        window->setRootViewController(root);
        window->show();
        model = addPhoto("quad", quadrants(1200, 900));
        // A 120 × 90 thumb lets the first test see the editor switch from the thumb to a larger
        // picture.
        model->setThumbPhoto(quadrants(120, 90));
        openEditor();
    }
    // Presents a new editor of the model over the root screen.
    void openEditor()
    {
        editor = new PhotoCropEditor(model);
        editor->setWillDismissHandler([this] { ++willDismiss; });
        editor->setDidGetPhotoHandler([this](const PhotoModel::Ptr &m) { got.append(m); });
        root->presentViewController(editor, false);
        // One second ends the presentation. The crop view is then sized to the page, so the frame
        // and photo rectangles are worked out for 375 × 667.
        step(1.0);
        view = editor->cropView();
        view->resize(375, 667);
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        // The window is destroyed before the base teardown runs.
        window.reset();
        PhotoKitTest::TearDown();
    }

    std::unique_ptr<WindowHost> window;
    ViewController *root = nullptr;
    PhotoModel::Ptr model;
    QPointer<PhotoCropEditor> editor;
    PhotoCropView *view = nullptr;
    int willDismiss = 0;
    QList<PhotoModel::Ptr> got;
};

TEST_F(PhotoCropEditorTest, TurnThenCropGivesTheSameModelWithTheEditedFullSizeImage)
{
    ASSERT_EQ(root->presentedViewController(), editor.data());
    // The screen-sized picture replaces the thumbnail; the crop still uses the full photo.
    ASSERT_TRUE(nmtest::waitUntil([&] { return view->image().width() > 120; }));
    // The shown picture is wider than the 120-pixel thumb but narrower than the 1200-pixel photo.
    EXPECT_LT(view->image().width(), 1200);
    // Case 3 is one clockwise turn and the middle half, expected at 450 × 600 with blue, red,
    // yellow and green corners.
    const CropCase &c = kCropCases[3];
    QTest::mouseClick(view->turnButton(), Qt::LeftButton);
    EXPECT_EQ(view->turns(), 1);
    view->setNormalizedCrop(c.crop);
    photokittest::writePng(view, "photokit_editor_frame");

    QTest::mouseClick(view->confirmButton(), Qt::LeftButton);
    EXPECT_TRUE(editor->isProcessing());
    // Processing is given up to 20 seconds.
    ASSERT_TRUE(nmtest::waitUntil([&] { return !got.isEmpty(); }, 20000));
    step(1.0);
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got.first(), model) << "the same model object";
    EXPECT_EQ(willDismiss, 1);
    // The model's preview is cut from the full photo, so it matches the pure function's result for
    // the same case.
    expectCorners(model->previewPhoto(), c);
    EXPECT_EQ(root->presentedViewController(), nullptr) << "the editor closed itself";
}

TEST_F(PhotoCropEditorTest, ALargePhotoIsReadSoThatTheCutPartIsScreenSized)
{
    // The editor from SetUp is cancelled first so that a new one can be opened for a 4000 × 3000
    // photo.
    editor->cancel();
    step(1.0);
    model = addPhoto("large", quadrants(4000, 3000));
    openEditor();
    ASSERT_TRUE(nmtest::waitUntil([&] { return view->image().width() > 300; }));
    // The middle of the photo: a quarter of each quadrant.
    view->setNormalizedCrop({0.25, 0.25, 0.5, 0.5});
    QTest::mouseClick(view->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(nmtest::waitUntil([&] { return !got.isEmpty(); }, 20000));
    const QImage edited = model->previewPhoto();
    // The screen-sized picture of a 4:3 photo on a 375-point page is 1125 pixels wide, not
    // the 2000 of the full-size cut.
    EXPECT_LE(edited.width(), 1125);
    EXPECT_GE(edited.width(), 1120);
    // The cut is 4:3, so its height is three quarters of its width within two pixels, and its
    // corners keep the four quadrant colours.
    EXPECT_NEAR(edited.height(), edited.width() * 3 / 4, 2);
    EXPECT_EQ(at(edited, 0.1, 0.1), QColor(Qt::red));
    EXPECT_EQ(at(edited, 0.9, 0.1), QColor(Qt::green));
    EXPECT_EQ(at(edited, 0.1, 0.9), QColor(Qt::blue));
    EXPECT_EQ(at(edited, 0.9, 0.9), QColor(Qt::yellow));
}

TEST_F(PhotoCropEditorTest, APhotoThatCannotBeReadKeepsTheEditorOpenAndReportsTheFailure)
{
    editor->cancel();
    step(1.0);
    willDismiss = 0;
    model = addPhoto("unreadable", QImage()); // the library has no picture for it
    openEditor();
    QList<QVariantMap> failures;
    editor->setFailureHandler([&](const QVariantMap &info, const PhotoModel::Ptr &m) {
        EXPECT_EQ(m, model);
        failures << info;
    });
    QTest::mouseClick(view->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(nmtest::waitUntil([&] { return !failures.isEmpty(); }));
    // The failure info carries kPhotoImageErrorKey.
    EXPECT_TRUE(failures.first().contains(kPhotoImageErrorKey));
    EXPECT_FALSE(editor->isProcessing());
    EXPECT_TRUE(view->confirmButton()->isEnabled()) << "the user may try again or cancel";
    step(1.0);
    // A second later the editor is still the presented screen, nothing was delivered and no
    // dismissal ran.
    EXPECT_EQ(root->presentedViewController(), editor.data());
    EXPECT_TRUE(got.isEmpty());
    EXPECT_EQ(willDismiss, 0);
    EXPECT_TRUE(model->previewPhoto().isNull());
}

TEST_F(PhotoCropEditorTest, CancelAndEscapeLeaveTheModelUntouched)
{
    for (const char *how : {"cancel button", "escape"}) {
        SCOPED_TRACE(how);
        // The first pass uses the editor from SetUp. Once it closes the guard reads null, so the
        // second pass opens a new one.
        if (!editor)
            openEditor();
        willDismiss = 0;
        view->turnClockwise();
        view->setNormalizedCrop({0.1, 0.1, 0.3, 0.3});
        if (QString(how) == "escape")
            QTest::keyClick(window.get(), Qt::Key_Escape);
        else
            QTest::mouseClick(view->cancelButton(), Qt::LeftButton);
        step(1.0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(willDismiss, 1);
        EXPECT_TRUE(got.isEmpty());
        // Turning and cropping before cancelling leaves the preview empty.
        EXPECT_TRUE(model->previewPhoto().isNull());
        EXPECT_EQ(root->presentedViewController(), nullptr);
    }
}

TEST_F(PhotoCropEditorTest, ResetRestoresTheWholeUnturnedPhoto)
{
    view->turnClockwise();
    view->turnClockwise();
    // After two turns and a crop, reset sets turns to 0, the crop to the whole photo and the frame
    // onto the photo's rectangle.
    view->setNormalizedCrop({0.2, 0.3, 0.4, 0.2});
    QTest::mouseClick(view->resetButton(), Qt::LeftButton);
    EXPECT_EQ(view->turns(), 0);
    EXPECT_EQ(view->normalizedCrop(), QRectF(0, 0, 1, 1));
    EXPECT_EQ(view->frameRect(), view->photoRect());
}

TEST_F(PhotoCropEditorTest, FrameMovesAndResizesButStaysInsideThePhoto)
{
    auto inside = [&] {
        // A hundredth of a point of slack absorbs rounding at the edges.
        const QRectF photo = view->photoRect().adjusted(-0.01, -0.01, 0.01, 0.01);
        return photo.contains(view->frameRect());
    };
    auto dragFrom = [&](QPointF from, QPoint by) {
        // A press, a move halfway, a move to the end and a release, so the view sees a real drag.
        QTest::mousePress(view, Qt::LeftButton, {}, from.toPoint());
        QTest::mouseMove(view, from.toPoint() + by / 2);
        QTest::mouseMove(view, from.toPoint() + by);
        QTest::mouseRelease(view, Qt::LeftButton, {}, from.toPoint() + by);
    };
    // The bottom-right handle pulled in, then the frame moved far beyond every edge.
    const QRectF photo = view->photoRect();
    // Pulling the bottom-right handle by (−150, −100) shrinks the frame by those amounts from the
    // whole photo.
    dragFrom(view->frameRect().bottomRight(), QPoint(-150, -100));
    EXPECT_NEAR(view->frameRect().width(), photo.width() - 150, 1.0);
    EXPECT_NEAR(view->frameRect().height(), photo.height() - 100, 1.0);
    // The frame is moved from its centre down-right, up-left, then up-right, far beyond the photo
    // each time. It stays inside throughout and ends against the top and right edges.
    for (QPoint by : {QPoint(500, 500), QPoint(-900, -900), QPoint(900, -900)}) {
        dragFrom(view->frameRect().center(), by);
        EXPECT_TRUE(inside());
    }
    EXPECT_NEAR(view->frameRect().right(), photo.right(), 0.5);
    EXPECT_NEAR(view->frameRect().top(), photo.top(), 0.5);
    // A corner pushed past the opposite one keeps the smallest frame.
    dragFrom(view->frameRect().topRight(), QPoint(-900, 900));
    EXPECT_TRUE(inside());
    EXPECT_GE(view->frameRect().width(), PhotoCropView::kMinimumFrameSide - 0.5);
    EXPECT_GE(view->frameRect().height(), PhotoCropView::kMinimumFrameSide - 0.5);
    // A handle pulled outside stops at the photo's edge.
    dragFrom(view->frameRect().bottomLeft(), QPoint(-900, 900));
    EXPECT_TRUE(inside());
    EXPECT_NEAR(view->frameRect().left(), photo.left(), 0.5);
    EXPECT_NEAR(view->frameRect().bottom(), photo.bottom(), 0.5);
}

} // namespace

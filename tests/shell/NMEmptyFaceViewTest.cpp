// The empty-state face: drawn once per show, stroked away by hide, lifted by a tall tip.

#include "AnimationManager.h"
#include "Label.h"
#include "NMEmptyFaceView.h"
#include "PhoneWindow.h"
#include "PickerSetters.h"
#include "ColorExtensions.h"
#include "TestSupport.h"
#include "ThemeManager.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace nm;

namespace {
// Phone-sized host with the theme background and bundled fonts loaded before any tip label is
// measured; the theme and animation clock are reset around each test.
class NMEmptyFaceViewTest : public testing::Test {
protected:
    void SetUp() override
    {
        AnimationManager::shared().reset(true);
        ThemeManager::sharedInstance().reset();
        loadBundledFonts();
        host.resize(375, 667);
        dk_setBackgroundColorPicker(&host, dk_backgroundColor());
        host.show();
    }
    void TearDown() override
    {
        ThemeManager::sharedInstance().reset();
        AnimationManager::shared().reset(false);
    }
    void step(double s) { AnimationManager::shared().advance(s); }
    QWidget host;
};
} // namespace

TEST_F(NMEmptyFaceViewTest, ShowDrawsOnceAndHideStrokesAway)
{
    // Parented to host, so the face is destroyed with the fixture.
    auto *face = new NMEmptyFaceView(&host);
    face->setGeometry(117, 200, 140, 120);
    EXPECT_FALSE(face->showing());
    EXPECT_EQ(face->tipLabel()->text(), "No records in this period yet");

    face->show();
    EXPECT_TRUE(face->showing());
    // show() flips the showing flag at once, while the outline stroke, eye opacity and tip opacity
    // all start from 0.
    EXPECT_DOUBLE_EQ(face->face().strokeEnd, 0);
    EXPECT_DOUBLE_EQ(face->leftEye().opacity, 0);
    EXPECT_DOUBLE_EQ(face->tipOpacity(), 0);
    // The face is 120 high, so the tip's resting top is 135, just under the drawing.
    const qreal restY = 120 + 15; // no lift: the tip is lower than the face
    // The tip starts one label height below its rest position and rises into place.
    EXPECT_DOUBLE_EQ(face->tipFrame().y(), restY + face->tipLabel()->height());
    step(0.1);
    const double midway = face->face().strokeEnd;
    EXPECT_GT(midway, 0);
    EXPECT_LT(midway, 1);
    // A second show() during the draw leaves the stroke where it is instead of restarting it.
    face->show(); // already showing: does not start again
    EXPECT_DOUBLE_EQ(face->face().strokeEnd, midway);
    // 0.1 s plus 0.15 s: by 0.25 s every stroke, eye and the tip have finished.
    step(0.15);
    EXPECT_DOUBLE_EQ(face->face().strokeEnd, 1);
    EXPECT_DOUBLE_EQ(face->mouth().strokeEnd, 1);
    EXPECT_DOUBLE_EQ(face->rightEye().opacity, 1);
    EXPECT_DOUBLE_EQ(face->tipOpacity(), 1);
    EXPECT_DOUBLE_EQ(face->tipFrame().y(), restY);
    // 70 is half of the 140-wide face, so the tip is centred under it.
    EXPECT_NEAR(face->tipFrame().center().x(), 70, 0.5);
    // The drawing: eyes at 0.3 of the size, the outline the view's rectangle.
    EXPECT_EQ(face->leftEye().path.boundingRect().center(), QPointF(0.3 * 140, 0.3 * 120));
    EXPECT_EQ(face->face().path.boundingRect(), QRectF(0, 0, 140, 120));
    // The tip is on screen, under the face, in the window's coordinates.
    EXPECT_TRUE(face->tipLabel()->isVisible());
    // Face top 200 plus restY 135 gives 335 in host coordinates.
    EXPECT_EQ(face->tipLabel()->mapTo(&host, QPoint()).y(), 200 + int(restY));

    // hide() clears the showing flag at once. The strokes are then wiped by strokeStart reaching 1
    // within 0.25 s, and the tip label ends up hidden.
    face->hide();
    EXPECT_FALSE(face->showing());
    step(0.25);
    EXPECT_DOUBLE_EQ(face->face().strokeStart, 1);
    EXPECT_DOUBLE_EQ(face->leftEye().opacity, 0);
    EXPECT_FALSE(face->tipLabel()->isVisible());
    face->hide(); // hidden: nothing happens
    // A second hide() starts no new stroke-end animation.
    EXPECT_FALSE(AnimationManager::shared().isAnimating(face, QStringLiteral("strokeEndAnimation")));
}

TEST_F(NMEmptyFaceViewTest, TipTallerThanTheFaceLiftsTheDrawing)
{
    auto *face = new NMEmptyFaceView(&host);
    // A 100x40 face with a long tip, which wraps into a label taller than 40.
    face->setGeometry(137, 300, 100, 40);
    face->setTipText(QStringLiteral("Nothing here yet. Records you add for this month show up in this chart "
                                    "and in the list below it, sorted by category."));
    // b is how far the label overtops the face, and so how far the drawing is lifted.
    const qreal b = face->tipLabel()->height() - 40;
    ASSERT_GT(b, 0);
    // The label is at most the 375-wide window minus 80 wide.
    EXPECT_LE(face->tipLabel()->width(), 375 - 80);
    EXPECT_DOUBLE_EQ(face->lift(), b);
    face->show();
    step(0.3);
    // Everything moves up by b: the outline top sits at -b, the eye centre at 0.3 * 40 - b = 12 -
    // b, and the tip top at 55 - b.
    EXPECT_DOUBLE_EQ(face->face().path.boundingRect().top(), -b);
    EXPECT_DOUBLE_EQ(face->leftEye().path.boundingRect().center().y(), 0.3 * 40 - b);
    EXPECT_DOUBLE_EQ(face->tipFrame().y(), 40 + 15 - b);
}

TEST_F(NMEmptyFaceViewTest, DrawsItsStrokesInsideItsFrameDayAndNight)
{
    // Runs in both theme versions. The face is deleted at the end of each round, so the night
    // round counts only its own strokes.
    for (ThemeVersion v : {ThemeVersion::Normal, ThemeVersion::Night}) {
        ThemeManager::sharedInstance().setThemeVersion(v);
        const QColor background = dk_backgroundColor().color(v);
        auto *face = new NMEmptyFaceView(&host);
        face->setGeometry(127, 220, 120, 110);
        face->show();
        // Pixels away from the background, inside the face's frame and outside it.
        auto inked = [&](const QImage &image, bool inside) {
            int n = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    if (face->geometry().contains(x, y) != inside)
                        continue;
                    const QColor c = image.pixelColor(x, y);
                    if (std::abs(c.lightness() - background.lightness()) > 40)
                        ++n;
                }
            return n;
        };
        // The count at 0.1 s must be below the count at 0.4 s, and the finished drawing must have
        // more than 100 inked pixels.
        step(0.1);
        nmtest::renderToPng(&host, v == ThemeVersion::Night ? "empty_face_midway_night" : "empty_face_midway_day");
        const int midway = inked(host.grab().toImage(), true);
        step(0.3);
        nmtest::renderToPng(&host, v == ThemeVersion::Night ? "empty_face_night" : "empty_face_day");
        const QImage done = host.grab().toImage();
        EXPECT_GT(inked(done, true), midway) << "the strokes grow while drawing";
        EXPECT_GT(inked(done, true), 100);
        delete face;
    }
}

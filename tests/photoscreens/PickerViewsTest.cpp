// The picker's title view and the download overlay of a grid cell.

#include "AnimationManager.h"
#include "FlatGlyphButton.h"
#include "Label.h"
#include "NMPPDownloadProgressView.h"
#include "NMPhotoPickerAlbumSelectionView.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace nm;

namespace {

// Each test starts and ends with a reset of the shared animation manager, and step moves its clock
// by hand, so fades and scales advance only when a test asks for it.
class PickerViewsTest : public testing::Test {
protected:
    void SetUp() override { AnimationManager::shared().reset(true); }
    void TearDown() override { AnimationManager::shared().reset(false); }
    static void step(double s) { AnimationManager::shared().advance(s); }
};

} // namespace

TEST_F(PickerViewsTest, TitleClicksToggleTheChevronAndReportTheStateBefore)
{
    NMPhotoPickerAlbumSelectionView view(QRect(0, 0, 175, 44));
    std::vector<bool> taps;
    view.didTapHandler = [&taps](bool was) { taps.push_back(was); };

    // Without a title nothing shows and a click only fades back.
    EXPECT_TRUE(view.titleLabel()->isHidden());
    EXPECT_TRUE(view.arrowButton()->isHidden());
    // Pressing fades the content to alpha 0.3 and releasing fades it back to 1; with no title set,
    // the handler is not called and nothing opens.
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(80, 20));
    step(0.3);
    EXPECT_NEAR(view.contentAlpha(), 0.3, 1e-6);
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(80, 20));
    step(0.3);
    EXPECT_DOUBLE_EQ(view.contentAlpha(), 1);
    EXPECT_TRUE(taps.empty());
    EXPECT_FALSE(view.isOpened());

    view.setTitle("Camera Roll");
    EXPECT_FALSE(view.titleLabel()->isHidden());
    const QRect title = view.titleLabel()->geometry();
    // The title's centre sits 9.5 px left of the view's middle (87.5 becomes 78), and the 16×16
    // arrow starts 1.5 px after the title ends, with its centre at y 21.
    EXPECT_NEAR(title.center().x() + 0.5, 175 / 2.0 - 9.5, 1);
    EXPECT_NEAR(view.arrowButton()->x() - (title.x() + title.width()), 1.5, 0.5);
    EXPECT_EQ(view.arrowButton()->size(), QSize(16, 16));
    EXPECT_EQ(view.arrowButton()->geometry().center().y(), 21);
    EXPECT_EQ(view.arrowButton()->glyphType(), FlatGlyphButton::DownChevron);

    // The handler gets the opened state from before the click: the first click reports false and
    // opens the view, the second reports true and closes it, and the chevron flips each time.
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(80, 20));
    step(0.3);
    EXPECT_EQ(taps, std::vector<bool>{false});
    EXPECT_TRUE(view.isOpened());
    EXPECT_EQ(view.arrowButton()->glyphType(), FlatGlyphButton::UpChevron);
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(80, 20));
    step(0.3);
    EXPECT_EQ(taps, (std::vector<bool>{false, true}));
    EXPECT_FALSE(view.isOpened());
    EXPECT_EQ(view.arrowButton()->glyphType(), FlatGlyphButton::DownChevron);

    // A release outside cancels: no call, no toggle.
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(80, 20));
    // x 400 is outside the 175 px wide view, so this press and release must not count as a click.
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(400, 20));
    step(0.3);
    EXPECT_EQ(taps.size(), 2u);
    EXPECT_DOUBLE_EQ(view.contentAlpha(), 1);

    // One colour setting tints both the arrow and the title text.
    view.setTextColor(Qt::white);
    EXPECT_EQ(view.arrowButton()->tintColor(), QColor(Qt::white));
    EXPECT_EQ(view.titleLabel()->textColor(), QColor(Qt::white));
}

TEST_F(PickerViewsTest, DownloadOverlayShowsTruncatedPercentAndClearsItAtCompletion)
{
    NMPPDownloadProgressView overlay(QRect(0, 0, 93, 93));
    overlay.show();
    // The centre view's side is 0.6 × 93 − 1.5 = 54.3, and it is centred near 46 on both axes.
    const double side = 0.6 * 93 - 1.5;
    EXPECT_NEAR(overlay.centerView()->width(), side, 1);
    EXPECT_NEAR(overlay.centerView()->geometry().center().x(), 46, 1);
    EXPECT_NEAR(overlay.centerView()->geometry().center().y(), 46, 1);
    EXPECT_TRUE(overlay.label()->text().isEmpty());

    // The frame is dark with a clear hole of 0.65 r about the centre.
    const QPainterPath frame = overlay.edgeShapeLayer().path;
    EXPECT_EQ(frame.fillRule(), Qt::OddEvenFill);
    // With odd-even fill, a point at 0.6 r from the centre falls in the hole and a point at 0.7 r
    // falls in the frame, while the corner (2,2) is inside the frame but outside a circle of
    // radius 46.5.
    EXPECT_FALSE(frame.contains(QPointF(46.5 + 0.6 * 46.5, 46.5)));
    EXPECT_TRUE(frame.contains(QPointF(46.5 + 0.7 * 46.5, 46.5)));
    EXPECT_TRUE(frame.contains(QPointF(2, 2)));
    EXPECT_FALSE(overlay.bezierWithRadius(46.5, 1).contains(QPointF(2, 2)));

    overlay.startAnima();
    EXPECT_TRUE(overlay.isPulsing());
    const struct {
        double p;
        const char *text;
    } cases[] = {{0, "0%"}, {0.5, "50%"}, {0.999, "99%"}, {0.014, "1%"}};
    for (const auto &c : cases) {
        overlay.setProgress(c.p);
        EXPECT_EQ(overlay.label()->text(), c.text) << c.p;
    }
    // Progress 1 clears the label and swaps pulsing for the completion animation; by 0.35 s it has
    // hidden the overlay, reset the hole to 0 and the veil to 0.2, and progress stays at 1.
    overlay.setProgress(1);
    EXPECT_TRUE(overlay.label()->text().isEmpty());
    EXPECT_TRUE(overlay.isCompleting());
    EXPECT_FALSE(overlay.isPulsing());
    step(0.15);
    EXPECT_LT(overlay.centerScale(), 1);
    EXPECT_LT(overlay.veilAlpha(), 0.2);
    step(0.2);
    EXPECT_TRUE(overlay.isHidden());
    EXPECT_FALSE(overlay.isCompleting());
    EXPECT_DOUBLE_EQ(overlay.holeProgress(), 0);
    EXPECT_DOUBLE_EQ(overlay.veilAlpha(), 0.2);
    EXPECT_DOUBLE_EQ(overlay.progress(), 1);
}

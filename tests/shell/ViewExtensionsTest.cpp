// Frame helpers, distribution, pops on snapshots, the back button, the touch halo and
// block handlers.

#include "AnimationManager.h"
#include "ColorExtensions.h"
#include "ControlExtensions.h"
#include "ThemeManager.h"
#include "ViewExtensions.h"
#include "ViewShaker.h"

#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace nm;

namespace {

// Every test works inside a shown 375 by 667 root widget with a reset animation manager and theme.
class ViewExtensionsTest : public testing::Test {
protected:
    void SetUp() override
    {
        AnimationManager::shared().reset(true);
        ThemeManager::sharedInstance().reset();
        root.resize(375, 667);
        root.show();
    }
    void TearDown() override
    {
        AnimationManager::shared().reset(false);
        ThemeManager::sharedInstance().reset();
    }
    QWidget root;
};

} // namespace

TEST_F(ViewExtensionsTest, FrameAccessorsAndPinning)
{
    auto *v = new QWidget(&root);
    v->setGeometry(10, 20, 50, 30);
    // Setting the bottom to 100 with a height of 30 moves the top to 70 and keeps the size.
    setBottom(v, 100);
    EXPECT_EQ(v->geometry(), QRect(10, 70, 50, 30));
    setCenterX(v, 100);
    EXPECT_DOUBLE_EQ(centerX(v), 100);
    // MaxY is the top plus the height: 70 + 30 = 100.
    EXPECT_DOUBLE_EQ(MaxY(v), 100);

    // The margins 5, 6, 7 and 8 leave 375 - 5 - 7 = 363 by 667 - 6 - 8 = 653, and the pinning
    // follows later resizes of the parent.
    nm_makeConstraintsEdges(v, QMargins(5, 6, 7, 8));
    EXPECT_EQ(v->geometry(), QRect(5, 6, 375 - 12, 667 - 14));
    root.resize(300, 400);
    EXPECT_EQ(v->geometry(), QRect(5, 6, 300 - 12, 400 - 14));
}

TEST_F(ViewExtensionsTest, DistributesViewsAlongAnAxis)
{
    root.resize(320, 50);
    QList<QWidget *> views;
    for (int i = 0; i < 4; ++i)
        views << new QWidget(&root);
    nm_distributeViews(views, Qt::Horizontal, 10, 20, 30);
    // (320 - 20 - 30 - 3 * 10) / 4 = 60 each.
    EXPECT_EQ(views[0]->geometry(), QRect(20, 0, 60, 50));
    // The fourth view starts at 20 + 3 × (60 + 10) = 230.
    EXPECT_EQ(views[3]->geometry(), QRect(230, 0, 60, 50));
    root.resize(400, 60);
    // At a width of 400 each view is (400 - 80) / 4 = 80 wide and the fourth starts at 20 + 3 × 90
    // = 290.
    EXPECT_EQ(views[3]->geometry(), QRect(290, 0, 80, 60));
    // Vertically with no spacing or ends, the 60-high root gives each view 15, so the second
    // starts at 15.
    nm_distributeViews(views, Qt::Vertical, 0, 0, 0);
    EXPECT_EQ(views[1]->geometry(), QRect(0, 15, 400, 15));
}

TEST_F(ViewExtensionsTest, PopShowAndDismissAnimateASnapshot)
{
    auto *v = new QWidget(&root);
    v->setGeometry(100, 100, 80, 40);
    v->show();
    std::vector<bool> done;
    // A snapshot animates in place of the live widget, which stays hidden, starting at scale 0.85
    // and opacity 0.3.
    nm_startShowAnimation(v, [&](bool f) { done.push_back(f); });
    EXPECT_TRUE(v->isHidden()); // the snapshot stands in
    EXPECT_NEAR(nm_animatedScale(v), 0.85, 1e-9);
    EXPECT_NEAR(nm_animatedOpacity(v), 0.3, 1e-9);
    AnimationManager::shared().advance(0.2);
    const qreal midScale = nm_animatedScale(v);
    EXPECT_GT(midScale, 0.85);
    EXPECT_LT(midScale, 1.0);
    EXPECT_EQ(v->geometry(), QRect(100, 100, 80, 40)); // the live widget never moves

    // Dismiss while showing: the show completes unfinished, the dismiss starts from here.
    nm_startDismissAniation(v, [&](bool f) { done.push_back(f); });
    // The interrupted show reports false, and the dismiss continues from the scale the show had
    // reached.
    ASSERT_EQ(done.size(), 1u);
    EXPECT_FALSE(done[0]);
    EXPECT_NEAR(nm_animatedScale(v), midScale, 1e-9);
    // By 0.25 seconds the dismissal has finished, reported true, and left the widget hidden.
    AnimationManager::shared().advance(0.25);
    ASSERT_EQ(done.size(), 2u);
    EXPECT_TRUE(done[1]);
    EXPECT_TRUE(v->isHidden());

    // A show with no completion block reaches full scale within 0.35 seconds and shows the live
    // widget again.
    nm_startShowAnimation(v);
    AnimationManager::shared().advance(0.35);
    EXPECT_TRUE(v->isVisible());
    EXPECT_DOUBLE_EQ(nm_animatedScale(v), 1.0);
}

TEST_F(ViewExtensionsTest, ShowWithDelayAndDismissSlide)
{
    auto *v = new QWidget(&root);
    v->setGeometry(0, 0, 100, 50);
    // The opacity stays 0 for the whole 0.2-second delay, and the widget is visible by 0.75
    // seconds in all.
    nm_showWithDelay(v, 0.2);
    EXPECT_DOUBLE_EQ(nm_animatedOpacity(v), 0);
    AnimationManager::shared().advance(0.2);
    EXPECT_DOUBLE_EQ(nm_animatedOpacity(v), 0);
    AnimationManager::shared().advance(0.55);
    EXPECT_TRUE(v->isVisible());
    // The dismissal hides the widget after 0.25 seconds and puts its geometry back where it
    // started.
    nm_dismiss(v);
    AnimationManager::shared().advance(0.25);
    EXPECT_TRUE(v->isHidden());
    EXPECT_EQ(v->geometry(), QRect(0, 0, 100, 50));
}

TEST_F(ViewExtensionsTest, BackButtonFollowsTheTheme)
{
    int taps = 0;
    // The back button sits at (15, 25), 28 square, tinted 0x333333 by day, and it is retinted to
    // 0x8B8891 when the theme turns to Night.
    FlatGlyphButton *b = nm_addBackButtonWithTarget(&root, [&] { ++taps; }, true);
    EXPECT_EQ(b->geometry(), QRect(15, 25, 28, 28));
    EXPECT_EQ(b->glyphType(), FlatGlyphButton::Back);
    EXPECT_EQ(b->tintColor(), QColor(0x33, 0x33, 0x33));
    ThemeManager::sharedInstance().setThemeVersion(ThemeVersion::Night);
    EXPECT_EQ(b->tintColor(), QColor(0x8B, 0x88, 0x91));
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_EQ(taps, 1);

    FlatGlyphButton *close = nm_addRightTopButtonWithTarget(&root, {}, FlatGlyphButton::Close, false);
    // The close button starts at 375 - 15 - 28 = 332 and follows the parent's width; QRect's right
    // edge is left + width - 1, hence the 400 - 15 - 1 after the resize.
    EXPECT_EQ(close->geometry(), QRect(375 - 15 - 28, 10, 28, 28));
    root.resize(400, 667);
    EXPECT_EQ(close->geometry().right(), 400 - 15 - 1);
}

TEST_F(ViewExtensionsTest, TouchHaloRadiusAndScale)
{
    struct Case {
        QSize size;
        int setup; // 0 default, 1 explicit radius, 2 bare registration
        qreal radius;
        qreal scale;
    } cases[] = {{{100, 40}, 0, 55, 1.2}, {{20, 10}, 0, 20, 1.2}, {{20, 10}, 1, 30, 1.5}, {{100, 40}, 2, 55, 1.5}};
    for (const Case &c : cases) {
        auto *b = new QPushButton(&root);
        b->setGeometry(QRect(QPoint(100, 100), c.size));
        b->show();
        if (c.setup == 0)
            nm_addTouchAnimations(b);
        else if (c.setup == 1)
            nm_addTouchAnimationsWithScale(b, 1.5, 30);
        else
            _nm_addTouchAnimations(b);
        EXPECT_DOUBLE_EQ(nm_touchHaloRadius(b), c.radius);
        EXPECT_DOUBLE_EQ(touchAnimationScale(b), c.scale);
        // Pressing the button shows its halo.
        QTest::mousePress(b, Qt::LeftButton);
        ASSERT_NE(nm_touchHalo(b), nullptr);
        EXPECT_TRUE(nm_touchHalo(b)->isVisible());
        QTest::mouseRelease(b, Qt::LeftButton);
        // Each button is deleted so the next case starts with a fresh one.
        delete b;
    }
}

TEST_F(ViewExtensionsTest, EventBlocksAndShaker)
{
    auto *b = new QPushButton(&root);
    b->setGeometry(10, 10, 80, 30);
    b->show();
    int first = 0, second = 0;
    nm_addEvent(b, TouchDown, [&] { ++first; });
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_EQ(first, 1);
    // The new block replaces the old one for touch-down too, so one click calls it twice and the
    // first block no more.
    nm_addEvent(b, TouchUpInside, [&] { ++second; });
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2); // touch-down and up-inside both call the newest block

    bool shaken = false;
    // While it shakes, the live button is hidden; after 0.5 seconds the completion has run and the
    // button is back, visible, with its original frame.
    ViewShaker(b).shake(0.5, [&] { shaken = true; });
    EXPECT_TRUE(b->isHidden());
    AnimationManager::shared().advance(0.5);
    EXPECT_TRUE(shaken);
    EXPECT_TRUE(b->isVisible());
    EXPECT_EQ(b->geometry(), QRect(10, 10, 80, 30));
    // The offset is 0 at time 0 and non-zero at 0.05 seconds.
    EXPECT_DOUBLE_EQ(ViewShaker::offsetAt(0, 10), 0);
    EXPECT_NE(ViewShaker::offsetAt(0.05, 10), 0);
}

// Loading ring, bubble indicator and progress bar on the stepped clock.

#include "AnimationManager.h"
#include "ColorPicker.h"
#include "NMAmazingLoadingView.h"
#include "NMLoadingView.h"
#include "NMProgressBar.h"
#include "ThemeManager.h"

#include <QTest>
#include <gtest/gtest.h>
#include <cmath>

using namespace nm;

namespace {

// Host with the theme and the stepped clock reset before and after each test.
class LoadingTest : public testing::Test {
protected:
    void SetUp() override
    {
        AnimationManager::shared().reset(true);
        ThemeManager::sharedInstance().reset();
        host.resize(375, 400);
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    }
    void TearDown() override
    {
        ThemeManager::sharedInstance().reset();
        AnimationManager::shared().reset(false);
    }
    void advance(double s) { AnimationManager::shared().advance(s); }
    QWidget host;
};

TEST_F(LoadingTest, EndLoadingRightAfterStartStillSpinsOneTurn)
{
    // The path is built before the animation starts.
    auto *v = NMLoadingView::createCircleSuccessView({0, 0, 100, 100}, &host);
    v->buildPath();
    v->animationStart();
    // Even with endLoading called at once, the stages follow the clock: Spinning at 1.9 s,
    // Sweeping at 2.1 s, Success at 2.42 s with the tick unfinished, and Finished by 4.02 s with
    // both strokes complete.
    v->endLoading();
    advance(1.9);
    EXPECT_EQ(v->stage(), NMLoadingView::Stage::Spinning);
    advance(0.2);
    EXPECT_EQ(v->stage(), NMLoadingView::Stage::Sweeping);
    advance(0.32);
    EXPECT_EQ(v->stage(), NMLoadingView::Stage::Success);
    EXPECT_LT(v->tickStrokeEnd(), 1);
    advance(1.6);
    EXPECT_EQ(v->stage(), NMLoadingView::Stage::Finished);
    EXPECT_DOUBLE_EQ(v->successStrokeEnd(), 1);
    EXPECT_DOUBLE_EQ(v->tickStrokeEnd(), 1);
}

TEST_F(LoadingTest, SpinsForeverWithoutEndAndDrawsDefaults)
{
    NMLoadingView v({0, 0, 24, 24}, &host);
    v.buildPath();
    // The built-in colours for the ring, the success line and the ring background.
    EXPECT_EQ(v.circleLineColor(), QColor(42, 167, 220));
    EXPECT_EQ(v.lineSuccessColor(), QColor(29, 204, 140));
    EXPECT_EQ(v.circleBackGroundColor(), QColor(0x55, 0x55, 0x55));
    v.animationStart();
    // Without endLoading the view is still spinning after 21 s, and its "aniKey" animation is
    // still running.
    advance(21);
    EXPECT_EQ(v.stage(), NMLoadingView::Stage::Spinning);
    EXPECT_TRUE(AnimationManager::shared().isAnimating(&v, "aniKey"));
    // clearAllLayer stops every animation on the view and returns it to Idle.
    v.clearAllLayer();
    advance(3);
    EXPECT_FALSE(AnimationManager::shared().isAnimating(&v));
    EXPECT_EQ(v.stage(), NMLoadingView::Stage::Idle);
}

TEST_F(LoadingTest, AmazingStartStopAndInterruptedFade)
{
    NMAmazingLoadingView v(&host);
    v.setGeometry(host.rect());
    v.show();
    int calls = 0;
    bool lastFinished = true;
    auto done = [&](bool finished, NMAmazingLoadingView *view) {
        ++calls;
        lastFinished = finished;
        EXPECT_EQ(view, &v);
    };
    // Stopping while idle never calls the completion.
    v.stopAnimatingWithCompletion(done); // idle: nothing
    EXPECT_EQ(calls, 0);
    v.startAnimating();
    EXPECT_TRUE(v.animating());
    // size() reports 150 even though the geometry is the 375x400 host rect.
    EXPECT_DOUBLE_EQ(v.size(), 150);
    v.startAnimating(); // running: nothing
    v.stopAnimatingWithCompletion(done);
    EXPECT_FALSE(v.animating());
    // Restarting during the fade calls the earlier completion with finished false and keeps the
    // bubbles.
    v.startAnimating(); // interrupts the fade: finished NO, bubbles stay
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(lastFinished);
    EXPECT_TRUE(v.hasBubbles());
    v.stopAnimatingWithCompletion(done);
    // An uninterrupted fade ends within 1 s, reports finished true, and removes the bubbles.
    advance(1);
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(lastFinished);
    EXPECT_FALSE(v.hasBubbles());
}

TEST_F(LoadingTest, BubblesRunRoundTheCircleFromTheTop)
{
    NMAmazingLoadingView v(&host);
    // In a 150 box the centre is (75, 75) and the radius is 67.5, so at time 0 every bubble sits
    // at the top, (75, 7.5). Their scales run 1, 0.8, 0.6, 0.4, 0.2.
    v.setGeometry(0, 0, 150, 150);
    v.startAnimating();
    for (int i = 0; i < 5; ++i) {
        const QPointF top = v.bubbleCenter(i, 0);
        EXPECT_NEAR(top.x(), 75, 1e-6);
        EXPECT_NEAR(top.y(), 75 - 67.5, 1e-6);
        EXPECT_NEAR(v.bubbleScale(i, 0), 1 - 0.2 * i, 1e-6);
    }
    // Later bubbles start faster: they are further round after a short time.
    const auto angle = [&](int i) {
        const QPointF p = v.bubbleCenter(i, 0.2) - QPointF(75, 75);
        return std::atan2(p.y(), p.x());
    };
    EXPECT_LT(angle(0), angle(4));
}

TEST_F(LoadingTest, ProgressClampsAndAnimates)
{
    NMProgressBar bar(&host);
    bar.setGeometry(10, 10, 300, 10);
    struct Case { double in; double stored; };
    // Inputs are clamped to 0..1 and NaN stores 0. Each case waits the default duration plus 0.02
    // s, so the displayed value has caught up.
    for (const Case c : {Case{1.5, 1}, Case{-0.5, 0}, Case{0.4, 0.4}, Case{NAN, 0}}) {
        bar.setProgress(c.in);
        EXPECT_DOUBLE_EQ(bar.progress(), c.stored);
        advance(NMProgressBar::kDefaultDuration + 0.02);
        EXPECT_DOUBLE_EQ(bar.displayedProgress(), c.stored);
    }
    // With a 2 s duration the bar is part way at 1 s and reaches 1 after 2.05 s.
    bar.setProgress(1, 2.0);
    advance(1.0);
    EXPECT_GT(bar.displayedProgress(), 0);
    EXPECT_LT(bar.displayedProgress(), 1);
    advance(1.05);
    EXPECT_DOUBLE_EQ(bar.displayedProgress(), 1);
}

TEST_F(LoadingTest, TrackPickerFollowsTheme)
{
    NMProgressBar bar(&host);
    // The picker holds a day and a night colour, and trackColor re-resolves on each theme switch
    // in both directions.
    bar.setTrackColorPicker(ColorPicker(QColor("#EEEEEE"), QColor("#333333")));
    EXPECT_EQ(bar.trackColor(), QColor("#EEEEEE"));
    ThemeManager::sharedInstance().setThemeVersion(ThemeVersion::Night);
    EXPECT_EQ(bar.trackColor(), QColor("#333333"));
    ThemeManager::sharedInstance().setThemeVersion(ThemeVersion::Normal);
    EXPECT_EQ(bar.trackColor(), QColor("#EEEEEE"));
}

} // namespace

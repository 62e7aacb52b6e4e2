// The animation engine on a stepped clock.

#include "AnimationManager.h"
#include "BasicAnimation.h"
#include "EngineSpringAnimation.h"
#include "KeyframeAnimation.h"
#include "SpringAnimation.h"

#include <QGuiApplication>
#include <QObject>
#include <QScreen>
#include <cmath>
#include <gtest/gtest.h>

using namespace nm;

namespace {

// The fixture resets the shared manager before and after every test, so no animation, delayed call
// or clock time carries over from one test to the next. Time then moves only through the advance()
// calls each test makes.
class AnimationManagerTest : public testing::Test {
protected:
    void SetUp() override { am.reset(true); }
    void TearDown() override { am.reset(false); }
    // Every test here works on the one shared instance, so whatever a test changes must be undone
    // by reset() or by the test itself.
    AnimationManager &am = AnimationManager::shared();
    // Animations are keyed on this object and a string, and the object lives as long as the
    // fixture.
    QObject target;
};

} // namespace

TEST_F(AnimationManagerTest, TweensAndSpringsCompleteAtTheirDurations)
{
    struct Case {
        const char *name;
        std::shared_ptr<Animation> animation;
        double duration;
    } cases[] = {
        {"linear", BasicAnimation::make(0, 10, 0.25, TimingCurve::Linear), 0.25},
        {"ease in out", BasicAnimation::make(1, 0, 0.5, TimingCurve::EaseInEaseOut), 0.5},
        {"spring damped", SpringAnimation::make(0, 100, 0.55, 1.3, 0.3), 0.55},
        {"spring critical", SpringAnimation::make(5, -5, 0.55, 1, 10), 0.55},
    };
    for (auto &c : cases) {
        // Resetting per case keeps the previous case's animation under key "k" from being replaced
        // by this add. That replacement would run its completion, whose captured locals belong to
        // an earlier iteration.
        am.reset(true);
        int completions = 0;
        bool finished = false;
        c.animation->setCompletion([&](bool f) {
            finished = f;
            ++completions;
        });
        am.add(&target, QStringLiteral("k"), c.animation);
        // Stop 0.02 s short of the duration (0.25 gives 0.23 s for the linear case), where no
        // completion may have fired. The next 0.02 s lands exactly on the duration and must fire
        // it once, with finished true.
        am.advance(c.duration - 0.02);
        EXPECT_EQ(completions, 0) << c.name;
        am.advance(0.02);
        EXPECT_EQ(completions, 1) << c.name;
        EXPECT_TRUE(finished) << c.name;
        EXPECT_FALSE(am.isAnimating(&target)) << c.name;
    }
}

// The springs the transitions run on, frame by frame: close to rest one frame before the end,
// mostly there at the midpoint, and no jump at the end.
TEST_F(AnimationManagerTest, SpringCurvesEndWithoutAStep)
{
    struct Case {
        double damping, velocity, duration;
        // midHigh above 1 leaves room for the underdamped cases to overshoot by half time.
        double midLow, midHigh; // progress at half the duration
    } cases[] = {
        {1.3, 0.3, 0.55, 0.9, 1.0},  // entry transitions and every base animator
        {1.3, 0.3, 1.0, 0.9, 1.0},   // the settings slide
        {10, 1, 0.25, 0.9, 1.0},     // interactive dismissal springing back
        {0.8, 0.1, 0.55, 0.9, 1.05}, // interactive dismissal finishing
        {0.3, 1, 0.25, 0.8, 1.3},    // a bouncy pop
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.damping << "/" << c.velocity << " over " << c.duration);
        am.reset(true);
        auto spring = SpringAnimation::make(0, 1, c.duration, c.damping, c.velocity);
        // Seeding with the from value lets the first frame's step be measured like any other.
        std::vector<double> values{0};
        bool done = false;
        spring->setCompletion([&](bool) { done = true; });
        am.add(&target, "s", spring);
        // One kFrame per step until the completion fires; the loop has no other bound.
        while (!done) {
            am.advance(AnimationManager::kFrame);
            values.push_back(spring->value());
        }
        // With at least four samples the step loop below has at least two interior steps to
        // compare the last one against.
        ASSERT_GE(values.size(), 4u);
        EXPECT_DOUBLE_EQ(values.back(), 1);
        const double beforeEnd = values[values.size() - 2];
        EXPECT_NEAR(beforeEnd, 1, 0.01) << "one frame before the end";
        double largest = 0;
        // Takes the largest step over every frame except the last one, which is measured on its
        // own below.
        for (size_t i = 1; i + 1 < values.size(); ++i)
            largest = std::max(largest, std::abs(values[i] - values[i - 1]));
        const double last = std::abs(values.back() - beforeEnd);
        EXPECT_LE(last, largest) << "the last frame moves no more than the ones before it";
        EXPECT_LT(last, 0.005);
        // springProgress is called directly, without the manager, at half the duration: 0.275 s
        // for the 0.55 s cases.
        const double mid = SpringAnimation::springProgress(c.duration / 2, c.duration, c.damping, c.velocity);
        EXPECT_GE(mid, c.midLow);
        EXPECT_LE(mid, c.midHigh);
    }
}

TEST_F(AnimationManagerTest, RealClockFramesFollowTheScreenRefresh)
{
    // 60 Hz: over one second the ticks land once in every frame, none twice, none skipped.
    const double period = 1.0 / 60;
    double now = 0;
    int ticks = 0;
    std::vector<int> framesHit;
    // Each tick jumps straight to the next frame boundary. The 1e-6 in the floor keeps a tick that
    // lands on a boundary, such as 1/60, from falling back into the previous frame through
    // rounding.
    while (now < 1.0 - 1e-9) {
        now += AnimationManager::msUntilNextFrame(now, 0, period) / 1000.0;
        ++ticks;
        framesHit.push_back(int(std::floor(now / period + 1e-6)));
    }
    EXPECT_EQ(ticks, 60);
    for (size_t i = 1; i < framesHit.size(); ++i)
        EXPECT_EQ(framesHit[i], framesHit[i - 1] + 1) << "tick " << i;
    struct Case {
        double now, phase, period;
        int ms;
    } cases[] = {{0, 0, 1.0 / 60, 17}, {0.0167, 0, 1.0 / 60, 17}, {0.1, 0.05, 1.0 / 120, 9}, {0.5, 0, 1.0 / 144, 7}};
    for (const Case &c : cases)
        EXPECT_EQ(AnimationManager::msUntilNextFrame(c.now, c.phase, c.period), c.ms) << c.now << " " << c.period;
    // Without setRefreshRate the frame period follows the primary screen.
    EXPECT_NEAR(am.framePeriod(), 1.0 / QGuiApplication::primaryScreen()->refreshRate(), 1e-9);
    am.setRefreshRate(120);
    EXPECT_DOUBLE_EQ(am.framePeriod(), 1.0 / 120);
    am.setRefreshRate(0); // unknown: 60 Hz
    EXPECT_DOUBLE_EQ(am.framePeriod(), AnimationManager::kFrame);
    // Puts the screen's rate back, because later tests use the same shared manager.
    am.setRefreshRate(QGuiApplication::primaryScreen()->refreshRate());
}

TEST_F(AnimationManagerTest, CurvesShapeTheMiddle)
{
    auto linear = BasicAnimation::make(0, 1, 1, TimingCurve::Linear);
    auto easeOut = BasicAnimation::make(0, 1, 1, TimingCurve::EaseOut);
    auto easeIn = BasicAnimation::make(0, 1, 1, TimingCurve::EaseIn);
    // Damping 0.3 with no initial velocity: underdamped.
    auto bouncy = SpringAnimation::make(0, 1, 1, 0.3, 0);
    am.add(&target, "a", linear);
    am.add(&target, "b", easeOut);
    am.add(&target, "c", easeIn);
    am.add(&target, "d", bouncy);
    // Half of the one-second duration, so the linear tween sits at exactly 0.5.
    am.advance(0.5);
    EXPECT_NEAR(linear->value(), 0.5, 1e-9);
    EXPECT_GT(easeOut->value(), 0.6);
    EXPECT_LT(easeIn->value(), 0.4);
    double peak = 0;
    // Thirty more 1/60 s frames cover the remaining 0.5 s, sampling the spring's peak on the way.
    for (int i = 0; i < 30; ++i) {
        am.advance(1.0 / 60);
        peak = std::max(peak, bouncy->value());
    }
    EXPECT_GT(peak, 1.0); // an underdamped spring overshoots
}

TEST_F(AnimationManagerTest, EngineSpringSettlesOnItsTarget)
{
    struct Case {
        double bounciness, speed, velocity;
    } cases[] = {{4, 12, 0}, {0, 20, 0}, {20, 2, 0}, {10, 10, -500}};
    for (const Case &c : cases) {
        am.reset(true);
        auto spring = EngineSpringAnimation::make(300, 0, c.bounciness, c.speed);
        spring->setVelocity(c.velocity);
        bool done = false;
        // lowest starts at the from value; any update below 0 means the spring passed its target.
        double lowest = 300;
        spring->setUpdateHandler([&](double v) { lowest = std::min(lowest, v); });
        spring->setCompletion([&](bool f) { done = f; });
        am.add(&target, "tranYAni", spring);
        am.advance(10);
        EXPECT_TRUE(done) << c.bounciness << "/" << c.speed;
        EXPECT_DOUBLE_EQ(spring->value(), 0);
        if (c.bounciness >= 10) {
            EXPECT_LT(lowest, 0) << "a bouncy spring passes its target";
        }
        if (c.bounciness == 0) {
            EXPECT_GE(lowest, -0.5) << "a spring without bounce barely passes its target";
        }
    }
}

TEST_F(AnimationManagerTest, KeyframesAreSpreadEvenlyAndKeepTheLastValue)
{
    auto kf = KeyframeAnimation::make({0, 10, 5, 20}, 0.3); // keyframes at 0, 0.1, 0.2, 0.3
    am.add(&target, "kf", kf);
    am.advance(0.05);
    // At 0.05 s, halfway between the keyframes 0 and 10, giving 5.
    EXPECT_NEAR(kf->value(), 5, 1e-9);
    am.advance(0.1);
    // At 0.15 s, halfway between 10 and 5, giving 7.5.
    EXPECT_NEAR(kf->value(), 7.5, 1e-9);
    am.advance(0.5);
    EXPECT_DOUBLE_EQ(kf->value(), 20);
    EXPECT_TRUE(kf->isFinished());
    // A finished keyframe animation stays registered, so value() still answers 20 until remove().
    // After that it returns the given fallback, -1.
    EXPECT_EQ(am.animation(&target, "kf"), kf); // kept, holding the last keyframe
    EXPECT_DOUBLE_EQ(am.value(&target, "kf", -1), 20);
    am.remove(&target, "kf");
    EXPECT_DOUBLE_EQ(am.value(&target, "kf", -1), -1);
}

TEST_F(AnimationManagerTest, ReplacingAKeyedAnimationCompletesTheOldOneUnfinished)
{
    std::vector<std::pair<int, bool>> calls;
    auto first = BasicAnimation::make(0, 1, 1);
    first->setCompletion([&](bool f) { calls.emplace_back(1, f); });
    am.add(&target, "scaleAni", first);
    am.advance(0.5);
    // Starting the second tween from the first one's current value avoids a jump when it takes
    // over the key.
    auto second = BasicAnimation::make(first->value(), 0, 0.25);
    second->setCompletion([&](bool f) { calls.emplace_back(2, f); });
    // Adding under a key that is already in use calls the old animation's completion right away,
    // with false.
    am.add(&target, "scaleAni", second);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], std::make_pair(1, false));
    am.advance(1);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1], std::make_pair(2, true));
}

TEST_F(AnimationManagerTest, NothingRunsForADestroyedTarget)
{
    int completions = 0, calls = 0, updates = 0;
    // Allocated by hand so it can be deleted while its animation and delayed call are still
    // pending.
    auto *t = new QObject;
    auto a = BasicAnimation::make(0, 1, 0.25);
    a->setCompletion([&](bool) { ++completions; });
    a->setUpdateHandler([&](double) { ++updates; });
    am.add(t, "k", a);
    am.after(t, 0.1, [&] { ++calls; });
    // Snapshot of any updates that add() itself produced; after the delete the count must not
    // grow.
    const int updatesBefore = updates;
    delete t;
    am.advance(1);
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(updates, updatesBefore);
    // Neither the animation nor the delayed call remains registered for the deleted object.
    EXPECT_EQ(am.count(), 0);
}

TEST_F(AnimationManagerTest, DelaysRepeatsAndDelayedCalls)
{
    auto a = BasicAnimation::make(0, 1, 0.5, TimingCurve::Linear);
    a->setDelay(0.25);
    a->setRepeatCount(2);
    a->setAutoreverses(true);
    bool done = false;
    a->setCompletion([&](bool f) { done = f; });
    am.add(&target, "pulse", a);
    // The first 0.25 s is the delay, so the value still rests on 0.
    am.advance(0.25);
    EXPECT_DOUBLE_EQ(a->value(), 0);
    am.advance(0.5);
    EXPECT_NEAR(a->value(), 1, 1e-9);
    // By 1.0 s in total the forward leg (0.25 to 0.75 s) is done and the reverse leg is 0.25 s
    // along, so halfway back: 0.5.
    am.advance(0.25);
    EXPECT_NEAR(a->value(), 0.5, 1e-9); // on its way back
    // By 2.5 s in total every repeat is over and the value rests on the from value.
    am.advance(1.5);
    EXPECT_TRUE(done);
    EXPECT_DOUBLE_EQ(a->value(), 0);

    std::vector<int> order;
    // Registered out of order; they fire in order of their delays, and the cancelled call (by the
    // id after() returned) never fires.
    am.after(&target, 0.3, [&] { order.push_back(2); });
    am.after(&target, 0.1, [&] { order.push_back(1); });
    const quint64 cancelled = am.after(&target, 0.2, [&] { order.push_back(9); });
    am.cancel(cancelled);
    am.advance(0.5);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

// The transition canvas: its tweens and springs on the shared clock, frame by frame, and its
// glow.

#include "AnimationManager.h"
#include "TransitionCanvas.h"

#include <QWidget>
#include <cmath>
#include <gtest/gtest.h>

using namespace nm;

namespace {

// Each test works on a 375 by 667 window that holds one canvas, with the shared animation clock
// reset on both ends. The frames helper collects a value after each fixed clock step, so a test
// sees the whole path of a tween or spring and not only where it ends. The cases cover spring
// arrival, the delayed scale spring, one animation taking over a property from another, removal of
// all animations, and the painted glow with its fade.
class TransitionCanvasTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The clock is reset here and reset again with false in TearDown, so state left by one
        // test does not reach the next. The tests move the clock forward themselves through
        // advance().
        am.reset(true);
        // 375 by 667 matches the item rectangles the tests create, so a translateX of 375 moves an
        // item one full width.
        window.resize(375, 667);
        canvas = new TransitionCanvas(&window);
    }
    void TearDown() override { am.reset(false); }
    // Values of read() at every frame until done is set.
    template <typename F> std::vector<double> frames(F read, const bool &done)
    {
        // The first value is read before any frame. values[0] is therefore the start, and
        // values.back() is the value read on the frame where done turned true.
        std::vector<double> values{read()};
        // The 600-frame cap ends the loop when done never becomes true. Every caller then asserts
        // done, so a stuck animation fails the test and does not hang it.
        for (int i = 0; i < 600 && !done; ++i) {
            am.advance(AnimationManager::kFrame);
            values.push_back(read());
        }
        return values;
    }
    // This is a reference to the one shared clock, so the canvas and the tests step the same time.
    AnimationManager &am = AnimationManager::shared();
    QWidget window;
    TransitionCanvas *canvas = nullptr;
};

} // namespace

TEST_F(TransitionCanvasTest, SpringTransitionsArriveWithoutAJump)
{
    struct Case {
        const char *name;
        double damping, velocity, duration, from, to;
    } cases[] = {
        {"entry", 1.3, 0.3, 0.55, 0, 375},
        {"settings slide", 1.3, 0.3, 1.0, 375, 0},
        {"drag cancel", 10, 1, 0.25, 0.8, 1},
        {"drag finish", 0.8, 0.1, 0.55, 1.5, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CanvasItem *item = canvas->createColorItem(Qt::red, QRectF(0, 0, 375, 667));
        canvas->addItem(item);
        item->translateX = c.from;
        bool done = false;
        // The block sets the target, and the canvas animates translateX from c.from to that
        // target. The completion handler stores its finished flag in done, which ends the frames
        // loop.
        canvas->animate(c.duration, TransitionCanvas::Curve::spring(c.damping, c.velocity),
                        [&] { item->translateX = c.to; }, [&](bool finished) { done = finished; });
        const auto values = frames([&] { return item->translateX; }, done);
        ASSERT_TRUE(done);
        EXPECT_EQ(values.back(), c.to);
        const double span = std::abs(c.to - c.from);
        double largest = 0;
        // The loop stops at i + 1 < size, so the last step is left out. With 5 values, i runs from
        // 1 to 3 and covers steps 0-1 through 2-3, which leaves the last step as the one compared.
        for (size_t i = 1; i + 1 < values.size(); ++i)
            largest = std::max(largest, std::abs(values[i] - values[i - 1]));
        const double last = std::abs(values.back() - values[values.size() - 2]);
        EXPECT_LE(last, largest);
        // The bound scales with each case. For "entry" (span 375) the last step must be under
        // 1.875, and for "drag cancel" (span 0.2) it must be under 0.001.
        EXPECT_LT(last, span * 0.005) << "the last frame";
        // Half way the spring has done most of its way.
        EXPECT_GT(std::abs(values[values.size() / 2] - c.from), span * 0.9);
        // The item is removed so the next case starts on a canvas without it.
        canvas->removeItem(item);
    }
}

TEST_F(TransitionCanvasTest, EngineSpringStartsAfterItsDelayFromTheScaleThenAndSettles)
{
    CanvasItem *item = canvas->createColorItem(Qt::blue, QRectF(0, 0, 375, 667));
    canvas->addItem(item);
    item->setScale(0.75);
    bool done = false;
    canvas->springScale(item, 1.0, 2, 1, 0.2, [&](bool finished) { done = finished; });
    EXPECT_TRUE(canvas->isAnimating());
    item->setScale(0.5); // moved before the delay ends: the spring starts here
    // This advances one frame past the 0.2 delay. A scale still under 0.6 shows the spring began
    // from 0.5, the scale set during the delay, and not from the 0.75 set before the call.
    am.advance(0.2 + AnimationManager::kFrame);
    EXPECT_LT(item->scaleX, 0.6);
    const auto values = frames([&] { return item->scaleX; }, done);
    ASSERT_TRUE(done);
    EXPECT_EQ(item->scaleX, 1.0);
    EXPECT_LT(std::abs(values.back() - values[values.size() - 2]), 0.005);
    EXPECT_FALSE(canvas->isAnimating());
}

TEST_F(TransitionCanvasTest, ANewerAnimationTakesAPropertyOverAndRemovingStopsAll)
{
    CanvasItem *item = canvas->createColorItem(Qt::blue, QRectF(0, 0, 100, 100));
    canvas->addItem(item);
    std::vector<bool> results;
    // The first tween runs linearly over 1 s, so after 0.5 s the opacity is 0.5.
    canvas->animate(1, TransitionCanvas::Curve::linear(), [&] { item->opacity = 0; },
                    [&](bool f) { results.push_back(f); });
    am.advance(0.5);
    // This starts from the current 0.5 and reaches 1 over 0.5 s. After 0.25 s that gives 0.5 + 0.5
    // × 0.5 = 0.75.
    canvas->animate(0.5, TransitionCanvas::Curve::linear(), [&] { item->opacity = 1; });
    am.advance(0.25);
    EXPECT_NEAR(item->opacity, 0.75, 0.02); // from 0.5 back up, not down any more
    canvas->animate(1, TransitionCanvas::Curve::easeOut(), [&] { item->translateY = 100; },
                    [&](bool f) { results.push_back(f); });
    // Removal reports false to the pending easeOut completion. The first completion has already
    // reported when it was taken over, which makes two results in all.
    canvas->removeAllAnimations();
    EXPECT_FALSE(canvas->isAnimating());
    am.advance(2);
    // The clock runs 2 s on, past the 1 s duration, yet translateY stays short of 100. This proves
    // the removed animation no longer moves it.
    EXPECT_LT(item->translateY, 100);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_FALSE(results[1]);
}

TEST_F(TransitionCanvasTest, GlowSurroundsTheItemAndFadesOutwards)
{
    canvas->setBackgroundColor(Qt::white);
    // The item spans x 40 to 335 and its glow radius is 20. x 36 is 4 px outside the item, x 22 is
    // 18 px outside, x 5 is 35 px outside (past the radius), and x 187 is inside the item.
    CanvasItem *item = canvas->createColorItem(Qt::white, QRectF(40, 40, 295, 587));
    item->cornerRadius = 20;
    item->shadowColor = Qt::black;
    item->shadowRadius = 20;
    item->shadowOpacity = 1;
    canvas->addItem(item);
    const QImage image = canvas->renderImage();
    const int near = qGray(image.pixel(36, 300)), far = qGray(image.pixel(22, 300)), out = qGray(image.pixel(5, 300));
    EXPECT_LT(near, far) << "darker close to the item";
    EXPECT_LT(far, 255);
    EXPECT_EQ(out, 255) << "nothing beyond the glow's radius";
    EXPECT_EQ(qGray(image.pixel(187, 300)), 255) << "the item covers the glow";
    item->shadowOpacity = 0.5;
    EXPECT_GT(qGray(canvas->renderImage().pixel(36, 300)), near) << "fainter at half opacity";
}

// Keyframe values of the pops and pulses.

#include "NMSpringLayerAnimation.h"

#include <cmath>
#include <gtest/gtest.h>

TEST(NMSpringLayerAnimation, KeyframeCountsAndValues)
{
    auto &m = NMSpringLayerAnimation::sharedAnimManager();
    // A 0.25 s spring gives fifteen values, the first being 0.85.
    const auto spring = m.createSpringAnima("transform.scale", 0.25, 0.3, 1, 0.85, 1);
    ASSERT_EQ(spring->values().size(), 15u);
    EXPECT_FLOAT_EQ(float(spring->values().front()), 0.85f);
    EXPECT_EQ(spring->keyPath(), QStringLiteral("transform.scale"));
    EXPECT_DOUBLE_EQ(spring->duration(), 0.25);
    // A damped oscillation around 1: it crosses 1 and the swings shrink.
    double maxOver = 0, lastFarthest = 1;
    bool crossed = false;
    for (size_t i = 1; i < spring->values().size(); ++i) {
        const double v = spring->values()[i];
        crossed |= v > 1;
        // maxOver keeps the largest overshoot above 1 after the first value; the check below keeps
        // it under 0.15.
        maxOver = std::max(maxOver, v - 1);
    }
    EXPECT_TRUE(crossed);
    EXPECT_LT(std::abs(spring->values().back() - 1), 0.15 * lastFarthest);
    EXPECT_LT(maxOver, 0.15);
    // Spring formula at t = 1/15 with a = 3, b = 7.885...
    const double t = 1.0 / 15;
    EXPECT_NEAR(spring->values()[1], 1 - 0.15 * std::exp(-3 * t) * std::cos(7.8853973432963045 * t), 1e-6);

    // A duration of 1/61 s gives no keyframe at all, and neither does a 0.01 s opacity animation.
    EXPECT_TRUE(m.basicAnimationValues(0, 1, 1.0 / 61).empty());
    EXPECT_TRUE(m.createBasicAnima("opacity", 0.01, 1, 0.15)->values().empty());

    // Half a second gives 30 values, 0/30 to 29/30 of the way, so the end value itself is not
    // among them.
    const auto basic = m.basicAnimationValues(0, 1, 0.5);
    ASSERT_EQ(basic.size(), 30u);
    EXPECT_FLOAT_EQ(float(basic.back()), 29.0f / 30.0f);
    EXPECT_DOUBLE_EQ(basic.front(), 0);

    const auto half = m.halfCurveAnimationValues(0, 1, 0.5);
    ASSERT_EQ(half.size(), 30u);
    EXPECT_NEAR(half[15], 0.75, 1e-6); // t (2 - t) at 0.5
    const auto curve = m.curveAnimationValues(2, 4, 0.5);
    EXPECT_NEAR(curve[15], 4, 1e-6); // out to g at the middle
    EXPECT_NEAR(curve[0], 2, 1e-6);
    // The counts follow 60 values a second: 1.25 s gives 75, 0.35 s gives 21 and 0.55 s gives 33.
    EXPECT_EQ(m.createBasicAnima("opacity", 1.25, 1, 0.15)->values().size(), 75u);
    EXPECT_EQ(NMSpringLayerAnimation::keyframeCount(0.35), 21);
    EXPECT_EQ(NMSpringLayerAnimation::keyframeCount(0.55), 33);
}

// The face switch: toggles on the stepped clock, ignored taps, callbacks and theme colours.

#include "AnimationManager.h"
#include "NMSwitch.h"
#include "NMSwitchDelegate.h"
#include "ThemeManager.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace nm;

namespace {

// Records each delegate callback in order in calls, and the values reported by valueDidChanged in
// values.
struct Recorder : NMSwitchDelegate {
    std::vector<std::string> calls;
    std::vector<bool> values;
    void didTapNMSwitch(NMSwitch *) override { calls.push_back("tap"); }
    void animationDidStopForNMSwitch(NMSwitch *) override { calls.push_back("stop"); }
    void valueDidChanged(NMSwitch *, bool on) override
    {
        calls.push_back("value");
        values.push_back(on);
    }
};

class NMSwitchTest : public testing::Test {
protected:
    void SetUp() override
    {
        AnimationManager::shared().reset(true);
        ThemeManager::sharedInstance().reset();
        host.resize(200, 100);
        // The 58 × 24 frame is where all the geometry checked below comes from.
        sw = new NMSwitch(QRectF(10, 10, 58, 24), &host);
        sw->setDelegate(&rec);
        host.show();
        QTest::qWaitForWindowExposed(&host);
    }
    void TearDown() override
    {
        ThemeManager::sharedInstance().reset();
        AnimationManager::shared().reset(false);
    }
    void step(double s) { AnimationManager::shared().advance(s); }
    void click() { QTest::mouseClick(sw, Qt::LeftButton, {}, QPoint(29, 12)); }

    QWidget host;
    NMSwitch *sw = nullptr;
    Recorder rec;
};

} // namespace

TEST_F(NMSwitchTest, GeometryComesFromTheFrame)
{
    // The face is 19.2 wide, twice the 9.6 radius, and travels the width less two paddings and the
    // face: 58 − 4.8 − 19.2 = 34.
    EXPECT_DOUBLE_EQ(sw->paddingWidth(), 2.4);
    EXPECT_DOUBLE_EQ(sw->circleFaceRadius(), 9.6);
    EXPECT_DOUBLE_EQ(sw->moveDistance(), 58 - 4.8 - 19.2);
    EXPECT_DOUBLE_EQ(sw->faceLayerWidth(), 19.2);
    // The default is 1.2f widened to double, about 1.2000000477: within 1e-6 of 1.2 but not equal
    // to it.
    EXPECT_NEAR(sw->animationDuration(), 1.2, 1e-6);
    EXPECT_NE(sw->animationDuration(), 1.2); // the single-precision constant
}

TEST_F(NMSwitchTest, ValueChangesOnlyAtTheEndAndTapsMeanwhileAreIgnored)
{
    // 0.55f widened the same way, so the timings below run a 0.55 s toggle.
    sw->setAnimationDuration(double(0.55f));
    const QPointF start = sw->currentFaceCenter();
    // A click starts the toggle and reports the tap at once, but on stays false until the whole
    // toggle has run.
    click();
    EXPECT_TRUE(sw->isAnimating());
    EXPECT_EQ(rec.calls, std::vector<std::string>{"tap"});
    step(0.2);
    // 0.2 s in, a second click neither restarts nor reverses the toggle.
    click(); // ignored while toggling
    EXPECT_FALSE(sw->on());
    step(0.3);
    EXPECT_FALSE(sw->on());
    EXPECT_TRUE(sw->isAnimating());
    step(0.1); // past 0.55 s: the eyes-back animation has ended
    EXPECT_TRUE(sw->on());
    EXPECT_FALSE(sw->isAnimating());
    // The stop callback comes before the value change, and the value is reported once, as true.
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"tap", "stop", "value"}));
    EXPECT_EQ(rec.values, std::vector<bool>{true});
    EXPECT_TRUE(sw->animationKeys().isEmpty());
    // The face ends 34 to the right of where it started, smiling with the mouth offset at half the
    // face width, 9.6.
    EXPECT_NEAR(sw->currentFaceCenter().x(), start.x() + sw->moveDistance(), 1e-9);
    EXPECT_TRUE(sw->isLiking());
    EXPECT_DOUBLE_EQ(sw->currentMouthOffSet(), 19.2 * 0.5);

    // Toggling back within 0.6 s returns the face and the mouth offset to where they started.
    click(); // and back off
    step(0.6);
    EXPECT_FALSE(sw->on());
    EXPECT_EQ(rec.values, (std::vector<bool>{true, false}));
    EXPECT_NEAR(sw->currentFaceCenter().x(), start.x(), 1e-9);
    EXPECT_DOUBLE_EQ(sw->currentMouthOffSet(), 0);
}

TEST_F(NMSwitchTest, ToggleRunsItsStepsInOrder)
{
    // Default 1.2 s: eyes out (0.4 s), eyes in (0.4 s) with the smile 0.1 s later, eyes back.
    click();
    EXPECT_TRUE(sw->animationKeys().contains("FaceMoveAnimationKey"));
    EXPECT_TRUE(sw->animationKeys().contains("BackgroundColorAnimationKey"));
    EXPECT_TRUE(sw->animationKeys().contains("EyesMoveStartAnimationKey"));
    EXPECT_FALSE(sw->animationKeys().contains("MouthFrameAnimationKey"));
    // 0.35 s into the default 1.2 s toggle the eyes are still moving out, between 0 and the face
    // width.
    step(0.35);
    EXPECT_FALSE(sw->isLiking());
    EXPECT_LT(sw->currentEyesTranslation(), sw->faceLayerWidth());
    EXPECT_GT(sw->currentEyesTranslation(), 0);
    // At 0.45 s, past the 0.4 s eyes-out step, the colours and the smile have switched. The mouth
    // animation has been added, and the eyes start from a negative offset.
    step(0.1); // eyes out ended: colour and smile switch over, the eyes come in from the left
    EXPECT_TRUE(sw->isLiking());
    EXPECT_EQ(sw->eyeColor(), sw->onColorPicker().current());
    EXPECT_TRUE(sw->animationKeys().contains("MouthFrameAnimationKey"));
    EXPECT_LT(sw->currentEyesTranslation(), 0);
    EXPECT_DOUBLE_EQ(sw->currentMouthOffSet(), 0); // the smile waits 0.1 s
    // At 0.6 s, past the 0.1 s delay after 0.4 s, the mouth has begun to open.
    step(0.15);
    EXPECT_GT(sw->currentMouthOffSet(), 0);
    // At 0.9 s, past the eyes-in step's end at 0.8 s, the blink is running and the value is still
    // unchanged; it changes by 1.35 s, after the 1.2 s total.
    step(0.3); // eyes in ended (0.8 s): back and blink
    EXPECT_TRUE(sw->animationKeys().contains("EyesCloseAndOpenAnimationKey"));
    EXPECT_FALSE(sw->on());
    step(0.45);
    EXPECT_TRUE(sw->on());
}

TEST_F(NMSwitchTest, SetOnWithTheCurrentValueDoesNothing)
{
    // Setting the current value, animated or not, gives no callback and no animation.
    sw->setOn(false);
    sw->setOn(false, true);
    EXPECT_TRUE(rec.calls.empty());
    EXPECT_FALSE(sw->isAnimating());
    // A non-animated change takes effect at once, puts the on colour on the track and calls no
    // delegate method.
    sw->setOn(true); // no animation, no callback
    EXPECT_TRUE(sw->on());
    EXPECT_TRUE(rec.calls.empty());
    EXPECT_EQ(sw->currentTrackColor(), sw->onColorPicker().current());
    // An animated setOn runs like a tap: the tap callback comes at once, and the new value only
    // after the 1.2 s toggle.
    sw->setOn(false, true); // animated: a toggle with its tap callback
    EXPECT_EQ(rec.calls, std::vector<std::string>{"tap"});
    EXPECT_TRUE(sw->on());
    step(1.3);
    EXPECT_FALSE(sw->on());
}

TEST_F(NMSwitchTest, ThemeChangeRecoloursWithThePickerOfTheState)
{
    sw->setOnColorPicker(ColorPicker::fromRGB(0x18A360, 0x111111));
    sw->setOffColorPicker(ColorPicker::fromRGB(0x9B9AA2, 0x070707));
    // At night while off, the track and the eyes take the off picker's night colour.
    ThemeManager::sharedInstance().setThemeVersion(ThemeVersion::Night);
    EXPECT_EQ(sw->currentTrackColor(), QColor(0x070707));
    EXPECT_EQ(sw->eyeColor(), QColor(0x070707));
    sw->setOn(true);
    // Once on and back in day mode, the track takes the on picker's day colour.
    ThemeManager::sharedInstance().setThemeVersion(ThemeVersion::Normal);
    EXPECT_EQ(sw->currentTrackColor(), QColor(0x18A360));
    // The off picker changes nothing visible while on.
    sw->setOffColorPicker(ColorPicker::fromRGB(0xFF0000, 0xFF0000));
    EXPECT_EQ(sw->currentTrackColor(), QColor(0x18A360));
    EXPECT_EQ(sw->eyeColor(), QColor(0x18A360));
}

TEST(NMAnimationManager, MouthAndBlinkKeyframes)
{
    // Built with the same 1.2f default duration that the geometry test checks.
    const NMAnimationManager slow(double(1.2f));
    const auto opening = slow.mouthKeyFrameAnimationWidthOffSet(30, false);
    EXPECT_NEAR(opening.beginDelay, 0.1, 1e-6);
    // n = 1.2f x 20 lies just above 24, so the rule "k - 1 < n" gives 25 values.
    EXPECT_EQ(opening.values.size(), 25);
    // The first opening value is 30 / 24 = 1.25, and index 23 holds the full 30.
    EXPECT_NEAR(opening.values.first().toDouble(), 30.0 / 24, 1e-4);
    EXPECT_NEAR(opening.values[23].toDouble(), 30, 1e-4);
    const auto closing = slow.mouthKeyFrameAnimationWidthOffSet(30, true);
    // Closing starts without delay and has reached 0 at index 23.
    EXPECT_EQ(closing.beginDelay, 0);
    EXPECT_NEAR(closing.values[23].toDouble(), 0, 1e-4);

    const NMAnimationManager fast(double(0.55f));
    // With 0.55f the opening has no delay and lasts 0.1375 s, a quarter of 0.55.
    EXPECT_EQ(fast.mouthKeyFrameAnimationWidthOffSet(30, false).beginDelay, 0);
    EXPECT_NEAR(fast.mouthKeyFrameAnimationWidthOffSet(30, false).duration, 0.1375, 1e-6);

    // The blink over a 3 × 6 rect has 25 values and lasts 0.4 s at the slow duration.
    const auto blink = slow.eyesCloseAndOpenAnimationWithRect(QRectF(0, 0, 3, 6));
    ASSERT_EQ(blink.values.size(), 25);
    double minHeight = 10;
    for (const QVariant &v : blink.values)
        minHeight = std::min(minHeight, v.toRectF().height());
    EXPECT_NEAR(blink.duration, 0.4, 1e-6);
}

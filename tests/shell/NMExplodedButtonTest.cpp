// Coin burst on tap and hold; the image cycle of the ordered button.

#include "AnimationManager.h"
#include "NMExplodedButton.h"
#include "NMOrderedButton.h"
#include "ThemeManager.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace nm;

namespace {

// Shows a host with the theme and the stepped animation clock reset before each test.
class ExplodedTest : public testing::Test {
protected:
    void SetUp() override
    {
        AnimationManager::shared().reset(true);
        ThemeManager::sharedInstance().reset();
        host.resize(375, 600);
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    }
    void TearDown() override { AnimationManager::shared().reset(false); }
    void advance(double s) { AnimationManager::shared().advance(s); }
    QWidget host;
};

TEST_F(ExplodedTest, QuickTapEmitsForATenthHoldingUntilRelease)
{
    auto *b = new NMExplodedButton(&host);
    b->setGeometry(150, 400, 60, 60);
    b->show();
    EXPECT_FALSE(b->isEmitting());
    // The burst cycles through 12 coin images, starting with icon_coin_1.
    EXPECT_EQ(b->imagesArr().size(), 12);
    EXPECT_EQ(b->imagesArr().first(), "icon_coin_1");

    // After a quick click the button is still emitting at 0.05 s and has stopped by 0.11 s.
    QTest::mouseClick(b, Qt::LeftButton, {}, {30, 30});
    EXPECT_TRUE(b->isEmitting());
    advance(0.05);
    EXPECT_GT(b->liveCoins(), 0);
    advance(0.06);
    EXPECT_FALSE(b->isEmitting());
    const int afterTap = b->liveCoins();
    // Upper bound: int(0.12 * 20 * 12) + 1 = 28 + 1 = 29 live coins.
    EXPECT_LE(afterTap, int(0.12 * 20 * 12) + 1);
    for (const auto &c : b->coins())
        EXPECT_LT(c.velocity.y(), 0) << "coins fly upwards first";
    // A further 1.2 s leaves no coin alive.
    advance(1.2);
    EXPECT_EQ(b->liveCoins(), 0);

    QTest::mousePress(b, Qt::LeftButton, {}, {30, 30});
    // Holding keeps the button emitting for as long as it is pressed, and the release stops it at
    // once.
    advance(0.6); // long press begins at 0.5 s
    EXPECT_TRUE(b->isEmitting());
    advance(1.0);
    EXPECT_TRUE(b->isEmitting());
    QTest::mouseRelease(b, Qt::LeftButton, {}, {30, 30});
    EXPECT_FALSE(b->isEmitting());
}

TEST_F(ExplodedTest, OrderedButtonWrapsRound)
{
    // The starting index 2 shows icon_c. next() wraps to 0, and during the 0.6 s transition
    // animationImageName keeps the outgoing image, then turns empty.
    NMOrderedButton b(QRectF(0, 0, 40, 40), {"icon_a", "icon_b", "icon_c"}, 2, &host);
    EXPECT_EQ(b.currentImageName(), "icon_c");
    b.next();
    EXPECT_EQ(b.index(), 0);
    EXPECT_EQ(b.animationImageName(), "icon_c");
    advance(0.6);
    EXPECT_DOUBLE_EQ(b.currentProgress(), 1);
    EXPECT_TRUE(b.animationImageName().isEmpty());
    // Index 7 is out of range for one image, so the name is empty until next() moves to index 0.
    NMOrderedButton bad(QRectF(0, 0, 40, 40), {"icon_a"}, 7, &host);
    EXPECT_TRUE(bad.currentImageName().isEmpty());
    bad.next();
    EXPECT_EQ(bad.currentImageName(), "icon_a");
}

} // namespace

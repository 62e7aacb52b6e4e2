// Warning sheet: order of appearance, theme resolution, dismissal and interruptions.

#include "AnimationManager.h"
#include "ColorExtensions.h"
#include "NMPopWarningView.h"
#include "ThemeManager.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace nm;

namespace {

class PopWarningTest : public testing::Test {
protected:
    void SetUp() override
    {
        AnimationManager::shared().reset(true);
        ThemeManager::sharedInstance().reset();
        warning = new NMPopWarningView; // after the reset, which drops theme bindings
        host.resize(375, 400);
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    }
    void TearDown() override
    {
        delete warning;
        ThemeManager::sharedInstance().reset();
        AnimationManager::shared().reset(false);
    }
    void advance(double s) { AnimationManager::shared().advance(s); }
    QWidget host;
    NMPopWarningView *warning = nullptr;
};

TEST_F(PopWarningTest, IconRisesBeforeTextThenShakesAndShowsAgainAfterDismiss)
{
    warning->showInView(nullptr); // ignored
    EXPECT_EQ(warning->parentWidget(), nullptr);
    warning->dismiss();           // no superview: ignored
    warning->desLabel()->setText("Failed");
    for (int round = 0; round < 2; ++round) {
        warning->showInView(&host);
        EXPECT_EQ(warning->geometry(), host.rect());
        advance(0.6);
        EXPECT_GT(warning->iconAlpha(), 0);
        EXPECT_LT(warning->iconOffset(), 16);
        EXPECT_DOUBLE_EQ(warning->textAlpha(), 0);
        EXPECT_DOUBLE_EQ(warning->backgroundAlpha(), 0);
        advance(0.4);
        EXPECT_DOUBLE_EQ(warning->iconAlpha(), 1);
        EXPECT_DOUBLE_EQ(warning->textAlpha(), 1);
        EXPECT_DOUBLE_EQ(warning->backgroundAlpha(), 1);
        EXPECT_TRUE(warning->isShaken());
        // The icon sits 10 points above the text.
        EXPECT_EQ(warning->iconImageView()->geometry().bottom() + 1 + 10, warning->desLabel()->geometry().top());
        advance(1);
        warning->dismiss();
        advance(0.5);
        EXPECT_EQ(warning->parentWidget(), nullptr);
    }
}

TEST_F(PopWarningTest, BackgroundKeepsShowingThemeTextFollows)
{
    warning->showInView(&host);
    advance(1.5);
    const QColor day = dk_popupBackgroundColor().color(ThemeVersion::Normal);
    ThemeManager::sharedInstance().setThemeVersion(ThemeVersion::Night);
    EXPECT_EQ(warning->backgroundColor(), day);
    EXPECT_EQ(warning->desLabel()->textColor(), dk_commonTextColor().color(ThemeVersion::Night));
}

TEST_F(PopWarningTest, InterruptionsSkipShakeAndKeepTheSheet)
{
    warning->showInView(&host);
    advance(0.7);
    warning->dismiss(); // interrupts the text's rise: no shake
    EXPECT_FALSE(warning->isShaken());
    advance(0.2);
    warning->showInView(&host); // interrupts the close: stays
    advance(0.3);
    EXPECT_EQ(warning->parentWidget(), &host);
    advance(1);
    EXPECT_TRUE(warning->isShaken());
}

} // namespace

// The popup openers: the standard bottom sheet, the category deletion popup, and the shared
// bar look and size of popup screens.

#include "AnimationManager.h"
#include "NMBaseController.h"
#include "NMScreenRegistry.h"
#include "PopupExtensions.h"
#include "ThemeManager.h"
#include "WindowHost.h"

#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

using namespace nm;

namespace {
// The host is a 375 by 667 window with one plain screen at its root; the popup sizes below are
// fractions of these numbers.
class PopupExtensionsTest : public testing::Test {
protected:
    void SetUp() override
    {
        AnimationManager::shared().reset(true);
        ThemeManager::sharedInstance().reset();
        host = std::make_unique<WindowHost>();
        host->resize(375, 667);
        screen = new NMBaseController;
        host->setRootViewController(screen);
        host->show();
    }
    void TearDown() override
    {
        // The shared bar appearance is cleared so a look set by one test does not carry into the
        // next.
        PopupController::setBarAppearance({});
        host.reset();
        // Objects scheduled for deletion while the host closed are flushed before the screen
        // registry is reset.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The category test registers a screen factory, which must not outlive it.
        NMScreenRegistry::reset();
        ThemeManager::sharedInstance().reset();
        AnimationManager::shared().reset(false);
    }
    void step(double s) { AnimationManager::shared().advance(s); }

    std::unique_ptr<WindowHost> host;
    NMBaseController *screen = nullptr;
};
} // namespace

TEST_F(PopupExtensionsTest, BottomSheetKeepsItsPresenterModalWhileItShows)
{
    auto *content = new NMBaseController;
    // A guarded pointer lets the test see the popup being deleted after its dismissal.
    QPointer<PopupController> popup = nm_popupController(screen, content, 300);
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->style(), PopupController::Style::BottomSheet);
    EXPECT_DOUBLE_EQ(popup->cornerRadius(), 20);
    EXPECT_EQ(popup->containerBackgroundColorPicker(), ColorPicker::fromRGB(0xFFFFFF, 0x1B1D1F));
    // The width is 97 percent of the window, 0.97 × 375 = 363.75; the height is the 300 passed in.
    EXPECT_EQ(PopupController::contentSizeInPopup(content), QSizeF(0.97 * 375, 300));
    // The presenting screen is modal only while the popup shows; dismiss clears the flag at once,
    // before its animation ends.
    EXPECT_TRUE(screen->isModalInPresentation());
    // After one second the presentation has finished and the container sits in the host window.
    step(1);
    EXPECT_EQ(popup->state(), PopupController::State::Presented);
    EXPECT_EQ(popup->containerView()->window(), host.get());

    popup->dismiss();
    EXPECT_FALSE(screen->isModalInPresentation());
    step(1);
    // The popup is removed through a deferred delete, so it vanishes only once posted deletions
    // are processed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(popup);

    // The short form is 220 high.
    auto *second = new NMBaseController;
    // Without a height argument the content is 220 high.
    nm_popupController(screen, second);
    EXPECT_EQ(PopupController::contentSizeInPopup(second).height(), 220);
}

TEST_F(PopupExtensionsTest, CategoryDeletionPopupHandsOverTheCategoryAndTheHandler)
{
    QVariantMap received;
    // The factory records the arguments the opener hands over and returns a plain screen as the
    // popup content.
    NMScreenRegistry::registerScreen(QStringLiteral("NMCategoryDeleteController"), [&](const QVariantMap &args) {
        received = args;
        return new NMBaseController;
    });
    QVariant deleted;
    PopupController *popup = nm_popupCategoryDeleteController(
        screen, QStringLiteral("category-7"), [&](const QVariant &category) { deleted = category; });
    ASSERT_TRUE(popup);
    EXPECT_EQ(received.value("categoryModel").toString(), "category-7");
    // The handler travels in the arguments as a callable; calling it with a category must reach
    // the caller's closure unchanged.
    const auto handler = received.value("didDeleteCompleteHandler").value<NMCategoryDeleteHandler>();
    ASSERT_TRUE(handler);
    handler(QStringLiteral("category-7"));
    EXPECT_EQ(deleted.toString(), "category-7");
    // The popup's top screen is the content the factory built, sized with the short height of 220.
    EXPECT_EQ(PopupController::contentSizeInPopup(popup->topViewController()).height(), 220);
}

TEST_F(PopupExtensionsTest, BarLookFollowsTheAppearanceAndSizeFollowsTheCurrentScreen)
{
    // Each case opens the popup under one theme version and then turns the theme while it shows.
    struct Case {
        ThemeVersion opened;
        ThemeVersion later;
    };
    // Day titles are 0x212121 and night titles white.
    const QColor day(0x21, 0x21, 0x21), night(Qt::white);
    for (const Case &c : {Case{ThemeVersion::Night, ThemeVersion::Normal}, Case{ThemeVersion::Normal, ThemeVersion::Night}}) {
        ThemeManager::sharedInstance().setThemeVersion(c.opened);
        nm_popupControllerBaseUISet();
        PopupController *popup = nm_popupController(screen, new NMBaseController);
        // The title label is looked up after the presentation step.
        step(1);
        auto *title = popup->navigationBar()->findChild<QLabel *>();
        ASSERT_TRUE(title);
        EXPECT_EQ(title->palette().color(QPalette::WindowText), c.opened == ThemeVersion::Night ? night : day);
        EXPECT_EQ(title->font().pixelSize(), 16);
        EXPECT_TRUE(title->font().bold());
        // The desktop turns while the popup shows: the title turns with it.
        ThemeManager::sharedInstance().setThemeVersion(c.later);
        EXPECT_EQ(title->palette().color(QPalette::WindowText), c.later == ThemeVersion::Night ? night : day);
        // Each popup is dismissed and its animation run out, so the next case opens onto a bare
        // screen.
        popup->dismiss();
        step(1);
    }

    auto *content = new NMBaseController;
    // The base size is 0.97 × 375 = 363.75 wide and 0.45 × 667 = 300.15 high.
    nm_popupControllerBaseSizeSet(content);
    const QSizeF size = PopupController::contentSizeInPopup(content);
    EXPECT_DOUBLE_EQ(size.width(), 0.97 * 375);
    EXPECT_DOUBLE_EQ(size.height(), 0.45 * 667);
}

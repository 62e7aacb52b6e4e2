// A resized window places its presented screens again: full screen ones fill it, sheets keep
// their top gap, dim views cover it.

#include "AnimationManager.h"
#include "DeviceProfile.h"
#include "ViewController.h"
#include "WindowHost.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace nm;

namespace {

class WindowHostResizeTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The shared clock is reset so animated presentations finish only when the test advances
        // it.
        AnimationManager::shared().reset(true);
        host.resize(768, 1024);
        host.setRootViewController(new ViewController);
        host.show();
        // The test waits for the window to be exposed before it presents or resizes.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    }
    void TearDown() override { AnimationManager::shared().reset(false); }
    ViewController *present(ViewController *from, ModalPresentationStyle style)
    {
        auto *c = new ViewController;
        c->setModalPresentationStyle(style);
        // The presentation is not animated. Advancing the clock and processing events still lets
        // any queued layout run before the controller is returned.
        from->presentViewController(c, false);
        AnimationManager::shared().advance(1.0);
        QCoreApplication::processEvents();
        return c;
    }

    WindowHost host;
};

} // namespace

TEST_F(WindowHostResizeTest, PresentedScreensFollowTheWindowsSize)
{
    ViewController *full = present(host.rootViewController(), ModalPresentationStyle::FullScreen);
    ViewController *sheet = present(full, ModalPresentationStyle::PageSheet);
    ASSERT_EQ(full->presentedViewController(), sheet);
    // The sheet's gap is the profile's top safe-area inset plus 10. With an inset of 20, the sheet
    // sits at y 30 and is 30 px shorter than the window.
    const int gap = DeviceProfile::current().safeAreaInsets().top() + 10;
    // The window goes to landscape, to an uneven size, then back to the start size. The last size
    // checks that placement follows a shrink as well as a growth.
    for (const QSize size : {QSize(1024, 768), QSize(900, 700), QSize(768, 1024)}) {
        SCOPED_TRACE(size.width());
        host.resize(size);
        QCoreApplication::processEvents();
        EXPECT_EQ(host.rootViewController()->view()->geometry(), QRect(QPoint(0, 0), size));
        EXPECT_EQ(full->view()->geometry(), QRect(QPoint(0, 0), size));
        EXPECT_EQ(sheet->view()->geometry(), QRect(0, gap, size.width(), size.height() - gap));
        // The dim view is found by its object name anywhere under the host.
        const QWidget *dim = host.findChild<QWidget *>(QStringLiteral("sheetDimView"));
        ASSERT_NE(dim, nullptr);
        EXPECT_EQ(dim->geometry(), QRect(QPoint(0, 0), size));
    }
}

TEST_F(WindowHostResizeTest, AScreenPresentedDuringAResizeTakesTheNewSize)
{
    auto *full = new ViewController;
    full->setModalPresentationStyle(ModalPresentationStyle::FullScreen);
    // The presentation is animated, so the resize below lands while the transition is still
    // running.
    host.rootViewController()->presentViewController(full, true);
    ASSERT_TRUE(host.isTransitioning());
    host.resize(1024, 768);
    QCoreApplication::processEvents();
    AnimationManager::shared().advance(1.0);
    QCoreApplication::processEvents();
    ASSERT_FALSE(host.isTransitioning());
    // The screen ends at the size set during the transition, not the 768 by 1024 it started from.
    EXPECT_EQ(full->view()->geometry(), QRect(0, 0, 1024, 768));
}

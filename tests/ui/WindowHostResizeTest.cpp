// A resizable window: the screens presented over the root follow the host's new size, a full
// screen covering it and a sheet keeping its gap at the top.

#include "AnimationManager.h"
#include "DeviceProfile.h"
#include "ViewController.h"
#include "WindowHost.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace nm;

TEST(WindowHostResize, PresentedScreensFollowTheHost)
{
    AnimationManager::shared().reset(true);
    WindowHost host;
    host.resize(768, 1024);
    auto *root = new ViewController;
    host.setRootViewController(root);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    auto *full = new ViewController;
    full->setModalPresentationStyle(ModalPresentationStyle::FullScreen);
    root->presentViewController(full, false, {});
    auto *sheet = new ViewController;
    full->presentViewController(sheet, false, {});
    AnimationManager::shared().advance(1.0);
    ASSERT_EQ(sheet->presentingViewController(), full);
    const int gap = DeviceProfile::current().safeAreaInsets().top() + 10;
    for (const QSize size : {QSize(1024, 768), QSize(768, 1024), QSize(900, 700)}) {
        SCOPED_TRACE(size.width());
        host.resize(size);
        EXPECT_EQ(root->view()->geometry(), host.rect());
        EXPECT_EQ(full->view()->geometry(), host.rect());
        EXPECT_EQ(sheet->view()->geometry(), QRect(0, gap, size.width(), size.height() - gap));
    }
    AnimationManager::shared().reset(false);
}

// Escape and the overlay stack: an overlay closes before the popup and the screen under it.

#include "AnimationManager.h"
#include "PopupController.h"
#include "ViewController.h"
#include "WindowHost.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace nm;

namespace {

class WindowHostOverlayTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The shared clock is reset so the popup's presentation only moves when the test advances
        // it.
        AnimationManager::shared().reset(true);
        host.resize(375, 667);
        host.setRootViewController(new ViewController);
        host.show();
        // The test waits until the window is exposed, so key clicks sent to the host are
        // delivered.
        QTest::qWaitForWindowExposed(&host);
    }
    void TearDown() override { AnimationManager::shared().reset(false); }
    void escape() { QTest::keyClick(&host, Qt::Key_Escape); }
    QWidget *overlay(QStringList &closed, const QString &name, QWidget *parent = nullptr)
    {
        // Without a parent, the overlay lives under the root view, inside the host's window. The
        // parent argument lets a test place one in a different window.
        auto *w = new QWidget(parent ? parent : host.rootViewController()->view());
        // The close handler captures closed by reference, so the list must outlive any Escape that
        // can fire it. The handler records the name and hides the widget.
        WindowHost::addOverlay(w, [&closed, name, w] {
            closed << name;
            w->hide();
        });
        return w;
    }
    PopupController *popup()
    {
        auto *content = new ViewController;
        PopupController::setContentSizeInPopup(content, {375, 138});
        auto *p = new PopupController(content);
        p->setStyle(PopupController::Style::BottomSheet);
        p->presentInView(&host);
        // Advancing 1 s ends the sheet's presentation before the popup is handed back.
        AnimationManager::shared().advance(1.0);
        return p;
    }

    WindowHost host;
};

} // namespace

TEST_F(WindowHostOverlayTest, EscapeClosesTheTopOverlayOnlyThenThePopup)
{
    // QPointer turns null if the sheet is deleted on dismissal, so the later checks accept either
    // a deleted sheet or one no longer presented.
    QPointer<PopupController> sheet = popup();
    ASSERT_TRUE(sheet->isPresented());
    QStringList closed;
    overlay(closed, "list");
    overlay(closed, "browser");

    // Overlays close last added first: "browser" goes before "list", and each Escape closes
    // exactly one.
    escape();
    EXPECT_EQ(closed, QStringList{"browser"});
    EXPECT_TRUE(sheet && sheet->isPresented());
    escape();
    EXPECT_EQ(closed, (QStringList{"browser", "list"}));
    EXPECT_TRUE(sheet && sheet->isPresented());
    EXPECT_EQ(host.topmostOverlay(), nullptr);
    // With no overlay left, Escape reaches the popup. closed keeps its two entries.
    escape();
    EXPECT_TRUE(!sheet || !sheet->isPresented());
    EXPECT_EQ(closed.size(), 2);
}

TEST_F(WindowHostOverlayTest, RemovedDestroyedAndForeignOverlaysDoNotCount)
{
    QStringList closed;
    QWidget *removed = overlay(closed, "removed");
    // None of these three counts: one removed, one deleted, and one parented to a window other
    // than the host. Escape with only these reaches no handler.
    WindowHost::removeOverlay(removed);
    delete overlay(closed, "destroyed");
    QWidget other;
    overlay(closed, "other window", &other);
    EXPECT_EQ(host.topmostOverlay(), nullptr);
    escape();
    EXPECT_TRUE(closed.isEmpty());

    // Joining again puts an overlay back on top.
    QWidget *first = overlay(closed, "first");
    overlay(closed, "second");
    // Adding an overlay already in the stack moves it to the top with the new handler. The Escape
    // then runs only "first again", and "second" stays open.
    WindowHost::addOverlay(first, [&closed] { closed << "first again"; });
    EXPECT_EQ(host.topmostOverlay(), first);
    escape();
    EXPECT_EQ(closed, QStringList{"first again"});
}

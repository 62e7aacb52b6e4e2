// The popover: placement inside the window from every edge, taps on and outside the text.

#include "AnimationManager.h"
#include "PhoneWindow.h"
#include "RWPopoverLayout.h"
#include "RWPopoverView.h"
#include "RWPopoverViewDelegate.h"
#include "ThemeManager.h"
#include "RWMessageContentView.h"
#include "ViewController.h"
#include "WindowHost.h"

#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace nm;

// Points on every edge and corner of a 375 by 667 window, with content 120 by 40, must give a box
// no closer than 10 to either side and an arrow no closer than 31.
TEST(RWPopoverLayout, StaysInsideTheWindowFromEveryEdge)
{
    const QRectF bounds(0, 0, 375, 667);
    const QSizeF content(120, 40);
    struct Case {
        QPointF point;
        bool forceDown;
        bool above;
    };
    // The box goes above the point at y 100 but below it at y 91, so the switch lies between those
    // values. Force-down keeps it below even at y 400, where there is room above.
    const Case cases[] = {
        {{0, 300}, false, true},     {{375, 300}, false, true}, {{187, 0}, false, false},
        {{187, 100}, false, true}, {{187, 91}, false, false},  {{187, 667}, false, true}, {{5, 5}, false, false},
        {{370, 660}, false, true},   {{187, 400}, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x() << "," << c.point.y());
        const auto l = RWPopoverLayout::compute(c.point, content, bounds, 4, 20, c.forceDown, 667);
        EXPECT_GE(l.boxFrame.left(), 10);
        EXPECT_LE(l.boxFrame.right(), 375 - 10);
        EXPECT_GE(l.arrowPoint.x(), 31);
        EXPECT_LE(l.arrowPoint.x(), 375 - 31);
        EXPECT_EQ(l.above, c.above);
        // The box edge stays 12 away from the arrow tip, on whichever side the box lies.
        if (l.above)
            EXPECT_DOUBLE_EQ(l.boxFrame.bottom(), l.arrowPoint.y() - 12);
        else
            EXPECT_DOUBLE_EQ(l.boxFrame.top(), l.arrowPoint.y() + 12);
        EXPECT_EQ(l.contentFrame.size(), content);
        // The content is inset 12 from the box's top left and keeps its own size.
        EXPECT_EQ(l.contentFrame.topLeft(), l.boxFrame.topLeft() + QPointF(12, 12));
    }
}

TEST(RWPopoverLayout, TallContentScrolls)
{
    // Content 900 high cannot fit in 667, so the layout is marked out of screen and the content
    // ends at 667 - 24 = 643.
    const auto l = RWPopoverLayout::compute({187, 100}, {200, 900}, QRectF(0, 0, 375, 667), 4, 20,
                                            false, 667);
    EXPECT_TRUE(l.outofScreen);
    EXPECT_DOUBLE_EQ(l.contentFrame.bottom(), 667 - 24);
}

namespace {
// The delegate records every selected index and counts dismissals.
struct Delegate : RWPopoverViewDelegate {
    std::vector<int> selected;
    int dismissed = 0;
    void popoverViewDidSelectItemAtIndex(RWPopoverView *, int i) override { selected.push_back(i); }
    void popoverViewDidDismiss(RWPopoverView *) override { ++dismissed; }
};
} // namespace

TEST(RWPopoverView, TapOnTheTextSelectsElsewhereCloses)
{
    AnimationManager::shared().reset(true);
    QWidget window;
    window.resize(375, 667);
    window.show();
    QTest::qWaitForWindowExposed(&window);
    Delegate d;
    QPointer<RWPopoverView> pop =
        RWPopoverView::showPopoverAtPoint({187, 300}, &window, "A remark", &d);
    // The bubble starts at a scale of 0.1 and reaches full size after 0.5 seconds.
    EXPECT_EQ(pop->currentScale(), 0.1);
    AnimationManager::shared().advance(0.5);
    EXPECT_EQ(pop->currentScale(), 1);
    EXPECT_TRUE(pop->above());
    QWidget *text = pop->contentView();
    // A click inside the text selects index 0 and leaves the popover open.
    QTest::mouseClick(text, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(d.selected, std::vector<int>{0});
    EXPECT_EQ(d.dismissed, 0);
    // A click far from the text, in the popover's own coordinates, closes it; the dismissal
    // finishes after the animation and the view is deleted later.
    QTest::mouseClick(pop, Qt::LeftButton, {}, QPoint(20, 600));
    AnimationManager::shared().advance(0.5);
    EXPECT_EQ(d.dismissed, 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(pop.isNull());
    AnimationManager::shared().reset(false);
}

TEST(RWMessageContentView, TextColourFollowsTheThemeAtCreation)
{
    ThemeManager::sharedInstance().reset();
    QWidget window;
    window.resize(375, 667);
    // The colour is fixed when the view is built: black by day, white once the theme is Night.
    EXPECT_EQ(RWMessageContentView("x", &window).textColor(), QColor(Qt::black));
    ThemeManager::sharedInstance().setThemeVersion(ThemeVersion::Night);
    EXPECT_EQ(RWMessageContentView("x", &window).textColor(), QColor(Qt::white));
    ThemeManager::sharedInstance().reset();
}

// Escape with a popover open closes the popover alone, also while it still grows; the screen it
// was shown over stays until the next Escape. The bubble is shown from a screen's view (the
// settings totals, a statistics row) or from the window itself (a label's full content).
TEST(RWPopoverView, EscapeClosesThePopoverBeforeTheScreenUnderIt)
{
    AnimationManager::shared().reset(true);
    PhoneWindow window;
    auto *host = new WindowHost;
    window.setRootWidget(host);
    host->makeKey();
    auto *root = new ViewController;
    host->setRootViewController(root);
    window.show();
    QTest::qWaitForWindowExposed(&window);
    struct Case {
        const char *name;
        bool fromWindow;
        bool forceDown;
        double grown; // seconds of growing before Escape
    };
    // Cases cover a bubble shown from a screen's view, below and above the point, one shown from
    // the window, and one that is still growing when Escape arrives after 0.1 seconds.
    const Case cases[] = {
        {"screen view, below", false, true, 0.5},
        {"screen view", false, false, 0.5},
        {"window", true, false, 0.5},
        {"screen view, growing", false, false, 0.1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QPointer<ViewController> screen = new ViewController;
        // Events are processed so the presented screen is the top one before the bubble is shown
        // over it.
        root->presentViewController(screen, false);
        QCoreApplication::processEvents();
        ASSERT_EQ(host->topPresentedViewController(), screen);
        QWidget *inView = c.fromWindow ? static_cast<QWidget *>(&window) : screen->view();
        Delegate d;
        QPointer<RWPopoverView> pop = RWPopoverView::showPopoverAtPoint({187, 300}, inView, "Earn : 12.00", c.forceDown, &d);
        ASSERT_TRUE(pop);
        // Whatever view the bubble was shown from, the overlay is parented to the host, covers its
        // whole rect and becomes its topmost overlay.
        EXPECT_EQ(pop->parentWidget(), host);
        EXPECT_EQ(pop->geometry(), host->rect());
        EXPECT_EQ(host->topmostOverlay(), pop.data());
        AnimationManager::shared().advance(c.grown);

        // The first Escape closes only the bubble; the screen under it stays presented.
        QTest::keyClick(host, Qt::Key_Escape);
        AnimationManager::shared().advance(0.5);
        EXPECT_EQ(d.dismissed, 1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(pop.isNull());
        EXPECT_EQ(host->topmostOverlay(), nullptr);
        ASSERT_TRUE(screen);
        EXPECT_EQ(root->presentedViewController(), screen.data());

        // The second Escape, with no overlay left, dismisses the screen.
        QTest::keyClick(host, Qt::Key_Escape);
        AnimationManager::shared().advance(1.0);
        QCoreApplication::processEvents();
        EXPECT_EQ(root->presentedViewController(), nullptr);
    }
    AnimationManager::shared().reset(false);
}

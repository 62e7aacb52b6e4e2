#include "HomeTestSupport.h"
#include "NMRecycleView.h"
#include "NMScrollView.h"

#include <QKeyEvent>
#include <QWheelEvent>

using namespace nm;
using hometest::HomeTest;

namespace {

class RecycleViewTest : public HomeTest {
protected:
    void SetUp() override
    {
        HomeTest::SetUp();
        window = std::make_unique<QWidget>();
        window->resize(375, 500);
        pager = new NMRecycleView(QRect(0, 0, 375, 500), 300, 2, window.get());
        pager->setViewAtIndexBlock([this](int) -> QWidget * {
            ++made;
            auto *page = new NMScrollView;
            page->setContentHeight(1000);
            return page;
        });
        pager->setViewsWillExchangeBlock([this](NMRecycleView *, QWidget *, int delta) { will.push_back(delta); });
        pager->setTransitionBlock([this](NMRecycleView *, int delta) { transitions.push_back(delta); });
        pager->setViewsDidExchangeBlock([this](NMRecycleView *, QWidget *, bool changed) { did.push_back(changed); });
        pager->build();
        window->show();
        pager->resize(375, 500); // first load
    }
    void clear()
    {
        will.clear();
        transitions.clear();
        did.clear();
    }
    QWidget *page() const { return pager->currentView(); }

    std::unique_ptr<QWidget> window;
    NMRecycleView *pager = nullptr;
    int made = 0;
    std::vector<int> will, transitions;
    std::vector<bool> did;
};

} // namespace

TEST_F(RecycleViewTest, SwipesSettleOnTheMiddlePageAndReportDeltas)
{
    EXPECT_EQ(pager->currentIndex(), 150);
    EXPECT_EQ(pager->contentOffsetX(), 375.0 * 150);
    EXPECT_EQ(did, std::vector<bool>{true}); // the first load
    clear();

    // Forward drag over half a page: +1 is announced when the drag starts, the page changes,
    // and the silent scroll back announces 0.
    hometest::drag(page(), {300, 200}, {60, 205});
    ASSERT_FALSE(will.empty());
    EXPECT_EQ(will.front(), 1);
    step(0.3);
    EXPECT_EQ(transitions, std::vector<int>{1});
    EXPECT_EQ(did, std::vector<bool>{true});
    EXPECT_EQ(will.back(), 0);
    EXPECT_EQ(pager->contentOffsetX(), 375.0 * 150);
    EXPECT_EQ(pager->currentIndex(), 150);

    // A short drag back ends on the same page: delta 0, changed false.
    clear();
    hometest::drag(page(), {100, 200}, {180, 200});
    step(0.3);
    EXPECT_EQ(will.front(), -1);
    EXPECT_EQ(transitions, std::vector<int>{0});
    EXPECT_EQ(did, std::vector<bool>{false});

    // Arrow keys page with the same reports; a vertical drag stays with the page.
    clear();
    QTest::keyClick(pager, Qt::Key_Left);
    step(0.3);
    EXPECT_EQ(transitions, std::vector<int>{-1});
    clear();
    auto *scroll = qobject_cast<NMScrollView *>(page());
    ASSERT_TRUE(scroll);
    hometest::drag(page(), {200, 300}, {205, 100});
    step(0.3);
    EXPECT_TRUE(transitions.empty());
    EXPECT_GT(scroll->contentOffset().y(), 100);

    // Two containers are enough however far one pages.
    for (int i = 0; i < 6; ++i) {
        QTest::keyClick(pager, Qt::Key_Right);
        step(0.3);
    }
    EXPECT_LE(made, 3);
}

TEST_F(RecycleViewTest, EveryDragAnnouncesItsIncomingPage)
{
    clear();
    // A jump reports its delta without scrolling.
    pager->setCurrentIndex(5);
    EXPECT_EQ(transitions, std::vector<int>{5});
    EXPECT_EQ(did, std::vector<bool>{true});
    EXPECT_EQ(pager->contentOffsetX(), 375.0 * 150);
    EXPECT_TRUE(will.empty());
    // The first load announced +1; the next drag forward announces +1 again, so the page that
    // comes in is prepared for the day after the jump.
    hometest::drag(page(), {300, 200}, {200, 200});
    ASSERT_FALSE(will.empty());
    EXPECT_EQ(will.front(), 1);
    step(0.3);

    // A horizontal trackpad scroll pages like a drag.
    clear();
    for (int i = 0; i < 10; ++i) {
        QWheelEvent e(QPointF(200, 200), pager->mapToGlobal(QPointF(200, 200)), QPoint(-30, 0), QPoint(-30, 0),
                      Qt::NoButton, Qt::NoModifier, i == 9 ? Qt::ScrollEnd : Qt::ScrollUpdate, false);
        QCoreApplication::sendEvent(page(), &e);
    }
    step(0.3);
    EXPECT_EQ(transitions, std::vector<int>{1});
}

TEST_F(RecycleViewTest, ReloadStartsOverAndBottomStripPassesThrough)
{
    clear();
    pager->reloadWithCount(300);
    EXPECT_EQ(did, std::vector<bool>{true});
    pager->resize(375, 500); // a later layout pass reports nothing
    EXPECT_EQ(did.size(), 1u);
    EXPECT_EQ(pager->hitTest(QPointF(100, 500 - 40)), nullptr);
    EXPECT_NE(pager->hitTest(QPointF(100, 200)), nullptr);
}

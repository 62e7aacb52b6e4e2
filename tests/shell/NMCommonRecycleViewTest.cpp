// The recycling pager: placed holders, reuse without new content, exchange directions.

#include "AnimationManager.h"
#include "NMCommonRecycleView.h"
#include "NMPageControl.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace nm;

namespace {

// Fixture holding a 300x200 pager of 10 pages on its host. It records every index the content
// block is asked to build, every (index, content) pair the will-exchange block is handed, and
// every (current page, direction) pair the did-exchange block reports.
class NMCommonRecycleViewTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Each test starts with reset(true) and TearDown ends with reset(false); in between,
        // step() moves the animation clock by the given number of seconds.
        AnimationManager::shared().reset(true);
        host.resize(300, 200);
        pager = new NMCommonRecycleView(QRect(0, 0, 300, 200), 7, &host);
        pager->setPageCount(10);
        // Recording each built index lets a test tell a freshly made page from a holder taken back
        // out of the pool.
        pager->setViewAtIndexBlock([this](int i) {
            made.push_back(i);
            return new QWidget;
        });
        pager->setWillExchangeBlock([this](NMCommonRecycleView *, QWidget *content, int i) {
            placed.push_back({i, content});
        });
        // The page is read inside the block, so each entry holds the page the pager landed on
        // after the exchange.
        pager->setDidExchangeBlock([this](NMCommonRecycleView *p, QWidget *, int dir) {
            exchanges.push_back({p->currentPage(), dir});
        });
        pager->build();
        host.show();
        QTest::qWaitForWindowExposed(&host);
    }
    void TearDown() override { AnimationManager::shared().reset(false); }
    void step(double s) { AnimationManager::shared().advance(s); }
    // Reads the "nm_page" property of each visible holder and sorts the tags, so the order of the
    // holders does not matter.
    QList<int> visibleTags() const
    {
        QList<int> tags;
        for (QWidget *h : pager->visibleViews())
            tags << h->property("nm_page").toInt();
        std::sort(tags.begin(), tags.end());
        return tags;
    }
    // Press at the centre, move 12 px in the swipe's direction, then move the full dx and release,
    // stepping the clock between events so the gesture has duration. The final step(1.0) lets the
    // settle animation finish. For example, dx -200 releases at x -50.
    void swipe(int dx)
    {
        QWidget *s = pager->scrollView();
        QTest::mousePress(s, Qt::LeftButton, {}, QPoint(150, 100));
        step(0.05);
        QTest::mouseMove(s, QPoint(150 + (dx < 0 ? -12 : 12), 100));
        step(0.05);
        QTest::mouseMove(s, QPoint(150 + dx, 100));
        step(0.3);
        QTest::mouseRelease(s, Qt::LeftButton, {}, QPoint(150 + dx, 100));
        step(1.0);
    }

    QWidget host;
    NMCommonRecycleView *pager = nullptr;
    std::vector<int> made;
    std::vector<std::pair<int, QWidget *>> placed;
    std::vector<std::pair<int, int>> exchanges;
};

} // namespace

TEST_F(NMCommonRecycleViewTest, AtRestHoldsTheCurrentPageAndItsRightNeighbour)
{
    // At rest the current page 0 and its right neighbour 1 are placed, and both are built new.
    EXPECT_EQ(visibleTags(), (QList<int>{0, 1}));
    EXPECT_EQ(made, (std::vector<int>{0, 1}));
    // Page 9 is the last of 10, so it has no right neighbour and only one holder is visible.
    pager->setCurrentPage(9, false);
    EXPECT_EQ(visibleTags(), (QList<int>{9}));
    EXPECT_EQ(pager->currentPage(), 9);
    EXPECT_TRUE(exchanges.empty()); // setting the page from code reports no exchange
}

TEST_F(NMCommonRecycleViewTest, SwipesReuseHoldersAndReportDirections)
{
    pager->setCurrentPage(3, false);
    made.clear();
    placed.clear();
    // A drag of -200 pulls the content left, which the test expects to advance to page 4.
    swipe(-200); // to page 4
    EXPECT_EQ(pager->currentPage(), 4);
    EXPECT_EQ(visibleTags(), (QList<int>{4, 5}));
    EXPECT_TRUE(made.empty()); // page 5 came from the pool
    ASSERT_FALSE(placed.empty());
    EXPECT_EQ(placed.back().first, 5);
    EXPECT_NE(placed.back().second, nullptr);
    ASSERT_EQ(exchanges.size(), 1u);
    // Moving forward to a higher page reports direction 1.
    EXPECT_EQ(exchanges.back(), std::make_pair(4, 1));
    swipe(200); // back to 3
    // Moving back to a lower page reports direction 2, the same value a swipe that settles on its
    // own page reports below.
    EXPECT_EQ(exchanges.back(), std::make_pair(3, 2));
    swipe(-40); // settles back on the same page: direction 2
    EXPECT_EQ(pager->currentPage(), 3);
    EXPECT_EQ(exchanges.back(), std::make_pair(3, 2));
    // Visible holders plus pooled holders never add up to more than three.
    EXPECT_LE(pager->visibleViews().size() + pager->reusedViews().size(), 3);
}

TEST_F(NMCommonRecycleViewTest, EmptyPagerPlacesNothing)
{
    // With zero pages, neither build() nor a later resize places a holder, and the content width
    // stays 0.
    NMCommonRecycleView empty(QRect(0, 0, 300, 200), 0, &host);
    empty.build();
    empty.show();
    empty.resize(300, 201);
    EXPECT_TRUE(empty.visibleViews().isEmpty());
    EXPECT_EQ(empty.contentWidth(), 0);
}

TEST(NMPageControl, DotsFollowTheAlignment)
{
    NMPageControl pc;
    pc.resize(100, 10);
    pc.setAlignment(1);
    // On a 100-wide control with alignment 1, the two dots land at x 40 and 55.
    pc.setCount(2);
    ASSERT_EQ(pc.dots().size(), 2);
    EXPECT_EQ(pc.dots()[0]->x(), 40);
    EXPECT_EQ(pc.dots()[1]->x(), 55);
    QWidget *first = pc.dots()[0];
    // Setting the same count again keeps the same dot widgets. Index 2 is out of range for two
    // dots and leaves the index at 0.
    pc.setCount(2); // same count: nothing rebuilt
    EXPECT_EQ(pc.dots()[0], first);
    pc.setCurrentIndex(2); // beyond the count
    EXPECT_EQ(pc.currentIndex(), 0);
    pc.setCurrentIndex(1);
    EXPECT_EQ(pc.currentIndex(), 1);
}

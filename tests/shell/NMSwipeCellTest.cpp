// The swipe cell: open past half the buttons' width, vertical drags, two-tap confirmation.

#include "AnimationManager.h"
#include "NMActionButton.h"
#include "NMSwipeCell.h"
#include "ThemeManager.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace nm;

namespace {

// Each test has a 375 × 54 cell at y 50 with two 60-wide buttons, the delete one asking for
// confirmation; together they open the cell to −120.
class NMSwipeCellTest : public testing::Test {
protected:
    void SetUp() override
    {
        AnimationManager::shared().reset(true);
        host.resize(375, 200);
        cell = new NMSwipeCell(&host);
        cell->setGeometry(0, 50, 375, 54);
        edit = NMActionButton::actionButtonWithImageName("icon_edit", Qt::white, Qt::gray,
                                                         [this](NMActionButton *, NMSwipeCell *) { ++edits; });
        del = NMActionButton::actionButtonWithImageName("icon_delete", Qt::white, Qt::red,
                                                        [this](NMActionButton *, NMSwipeCell *) { ++deletes; });
        del->setShouldConfirm(true);
        // The first button in the list ends at the right edge: delete at 315, edit at 255.
        cell->addActionButtons({del, edit}, 60, 0);
        host.show();
        QTest::qWaitForWindowExposed(&host);
    }
    void TearDown() override { AnimationManager::shared().reset(false); }
    void step(double s) { AnimationManager::shared().advance(s); }
    // Drags the content by (dx, dy) with moves in the (fixed) cell.
    void drag(int dx, int dy = 0)
    {
        // Presses at (300, 27) in the top view but sends the moves in cell coordinates, so the
        // points stay put while the top view slides.
        QWidget *top = cell->topContentView();
        const QPoint local(300, 27);
        const QPoint p = top->mapTo(cell, local);
        QTest::mousePress(top, Qt::LeftButton, {}, local);
        step(0.02);
        // A first 12-pixel move in the drag's direction comes before the full distance, 0.02 s
        // apart on the stepped clock.
        QTest::mouseMove(cell, p + QPoint(dx > 0 ? 12 : dx < 0 ? -12 : 0, dy > 0 ? 12 : 0));
        step(0.02);
        QTest::mouseMove(cell, p + QPoint(dx, dy));
        step(0.2); // slow release: no fling
        QTest::mouseRelease(cell, Qt::LeftButton, {}, p + QPoint(dx, dy));
        // 0.5 s lets the settle animation end before the caller reads positions.
        step(0.5);
    }

    QWidget host;
    NMSwipeCell *cell = nullptr;
    NMActionButton *edit = nullptr;
    NMActionButton *del = nullptr;
    int edits = 0;
    int deletes = 0;
};

} // namespace

TEST_F(NMSwipeCellTest, OpensPastHalfTheButtonsWidth)
{
    struct Case {
        int dx;
        int x;
    };
    // Opening needs more than half of the buttons' 120 width: −61 opens to −120, −60 springs back
    // to 0, and −300 stops at −120.
    for (const Case c : {Case{-61, -120}, Case{-60, 0}, Case{-300, -120}}) {
        SCOPED_TRACE(c.dx);
        // Each case starts from a closed cell.
        cell->resetContainerView();
        step(0.5);
        drag(c.dx);
        EXPECT_EQ(cell->topContentView()->x(), c.x);
        EXPECT_EQ(cell->rightButtonsRevealed(), c.x != 0);
        if (c.x != 0) { // buttons side by side at the right edge
            EXPECT_EQ(del->x(), 375 - 60);
            EXPECT_EQ(edit->x(), 375 - 120);
            // Open, the cell shows its inner shadow at 0.25; closed, it shows none.
            EXPECT_NEAR(cell->innerShadowAlpha(), 0.25, 1e-9);
        } else {
            EXPECT_EQ(cell->innerShadowAlpha(), 0);
        }
    }
}

TEST_F(NMSwipeCellTest, DraggingAnOpenCellRightClosesItPastHalf)
{
    drag(-100);
    ASSERT_EQ(cell->topContentView()->x(), -120);
    // From open, +40 is under half the width and the cell opens again; +70 passes 60 and closes
    // it.
    drag(40); // less than W / 2: opens again
    EXPECT_EQ(cell->topContentView()->x(), -120);
    drag(70);
    EXPECT_EQ(cell->topContentView()->x(), 0);
}

TEST_F(NMSwipeCellTest, VerticalDragAndCellsWithoutButtonsDoNotMove)
{
    // A mostly vertical drag of (−20, 80) leaves the cell closed.
    drag(-20, 80);
    EXPECT_EQ(cell->topContentView()->x(), 0);
    // With no right buttons a horizontal drag moves nothing either.
    cell->setRightButtons({});
    drag(-100);
    EXPECT_EQ(cell->topContentView()->x(), 0);
}

TEST_F(NMSwipeCellTest, ConfirmingButtonNeedsTwoTaps)
{
    drag(-100);
    // The first tap on delete only asks: no callback, a title appears, and the button's left edge
    // moves to 254, one pixel left of the edit button at 255.
    QTest::mouseClick(del, Qt::LeftButton, {}, QPoint(30, 27));
    step(0.5);
    EXPECT_EQ(deletes, 0);
    EXPECT_FALSE(del->text().isEmpty()); // the localised "confirm_delete"
    EXPECT_EQ(del->x(), 375 - 121); // pinned over the edit button
    QTest::mouseClick(del, Qt::LeftButton, {}, QPoint(30, 27));
    EXPECT_EQ(deletes, 1);

    // Closing in between resets the confirmation.
    cell->resetContainerView();
    step(0.5);
    drag(-100);
    // After the cell closes and reopens the confirmation title is gone, so one tap again only
    // asks.
    EXPECT_TRUE(del->text().isEmpty());
    QTest::mouseClick(del, Qt::LeftButton, {}, QPoint(30, 27));
    EXPECT_EQ(deletes, 1);
    // The edit button has no confirmation and acts on its first tap.
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(30, 27));
    EXPECT_EQ(edits, 1); // no confirmation asked
}

TEST_F(NMSwipeCellTest, TopViewTakesTheCellColourOfTheThemeVersion)
{
    QWidget *top = cell->topContentView();
    // The top view fills its background with the theme's cell colour and follows each theme
    // switch.
    EXPECT_EQ(top->palette().color(QPalette::Window), QColor(Qt::white));
    EXPECT_TRUE(top->autoFillBackground());
    ThemeManager::sharedInstance().setThemeVersion(ThemeVersion::Night);
    EXPECT_EQ(top->palette().color(QPalette::Window), QColor(0x07, 0x07, 0x07));
    ThemeManager::sharedInstance().setThemeVersion(ThemeVersion::Normal);
    EXPECT_EQ(top->palette().color(QPalette::Window), QColor(Qt::white));
}

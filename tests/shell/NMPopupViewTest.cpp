// The bottom sheet: showing, drag to close or spring back, outside taps, single dismissal.

#include "AnimationManager.h"
#include "DragSupport.h"
#include "NMDragArrowView.h"
#include "NMPopupLeftBarItem.h"
#include "NMPopupView.h"
#include "PopupController.h"
#include "ThemeManager.h"
#include "ViewController.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace nm;

namespace {

// Turns dimming off, to check that the dim alpha stays 0 while showing and while dismissing.
class ClearSheet : public NMPopupView {
public:
    bool needDimBackground() const override { return false; }
};

// Phone-sized host with the stepped animation clock reset around each test.
class NMPopupViewTest : public testing::Test {
protected:
    void SetUp() override
    {
        AnimationManager::shared().reset(true);
        host.resize(375, 667);
        host.show();
        QTest::qWaitForWindowExposed(&host);
    }
    void TearDown() override { AnimationManager::shared().reset(false); }
    void step(double s) { AnimationManager::shared().advance(s); }
    // The sheet is parented before show(), since showing without a parent does nothing. Then 2 s
    // of clock lets the rise finish.
    NMPopupView *showSheet(NMPopupView *sheet = nullptr)
    {
        if (!sheet)
            sheet = new NMPopupView;
        sheet->setupContentHeight(300);
        sheet->setParent(&host);
        sheet->show();
        step(2.0);
        return sheet;
    }
    // Presses on the sheet and moves in the popup view, which stays put.
    void drag(NMPopupView *sheet, int dy)
    {
        // The callback advances 0.02 s between events, so the drag takes time on the stepped
        // clock.
        nmtest::dragVertically(sheet->contentView(), QPoint(100, 50), sheet, dy, [this] { step(0.02); });
    }

    QWidget host;
};

} // namespace

TEST_F(NMPopupViewTest, ShowsTheSheetOnTheBottomEdge)
{
    NMPopupView *sheet = showSheet();
    EXPECT_TRUE(sheet->isShowed());
    EXPECT_FALSE(sheet->animating());
    const QRect c = sheet->contentView()->geometry();
    // The content is flush with the bottom edge at 667, 300 high and 97% of 375 wide. The dim
    // alpha is 0.35 and the handle's bottom sits at 367, the sheet's top.
    EXPECT_EQ(c.bottom() + 1, 667);
    EXPECT_EQ(c.height(), 300);
    EXPECT_NEAR(c.width(), 375 * 0.97, 1);
    EXPECT_NEAR(sheet->dimAlpha(), 0.35, 1e-9);
    EXPECT_NEAR(sheet->arrow()->handleFrame().bottom(), 667 - 300, 1);
}

TEST_F(NMPopupViewTest, ShowWithoutParentDoesNothing)
{
    NMPopupView sheet;
    sheet.show();
    EXPECT_FALSE(sheet.isShowed());
}

TEST_F(NMPopupViewTest, ReleaseAt150ClosesShorterSpringsBack)
{
    struct Case {
        int dy;
        bool closes;
    };
    // The threshold is 150: drags of 150 and 200 close the sheet, while 149 springs back.
    for (const Case c : {Case{150, true}, Case{149, false}, Case{200, true}}) {
        SCOPED_TRACE(c.dy);
        // A QPointer, because a closing sheet is deleted later; sending the posted DeferredDelete
        // events carries that deletion out.
        QPointer<NMPopupView> sheet = showSheet();
        int did = 0;
        sheet->didDismissHandler = [&] { ++did; };
        drag(sheet, c.dy);
        if (!c.closes)
            EXPECT_EQ(sheet->arrow()->progress(), 0); // flattened at release
        step(3.0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(sheet.isNull(), c.closes);
        EXPECT_EQ(did, c.closes ? 1 : 0);
        if (!c.closes) {
            EXPECT_NEAR(sheet->contentView()->geometry().bottom() + 1, 667, 1);
            // A sheet that sprang back is not deleted by the pager, so it is removed here before
            // the next case.
            delete sheet.data();
        }
    }
}

TEST_F(NMPopupViewTest, DragUpStopsAt100AndBendsTheHandleUp)
{
    NMPopupView *sheet = showSheet();
    QWidget *c = sheet->contentView();
    const QPoint local(100, 50);
    const QPoint p = c->mapTo(sheet, local);
    QTest::mousePress(c, Qt::LeftButton, {}, local);
    step(0.02);
    // A first 12 px move, then 180 up. The sheet rises only 100, to top 267, and the handle bends
    // to -2/3. On release it returns to 367 and stays shown.
    QTest::mouseMove(sheet, p + QPoint(0, -12));
    step(0.02);
    QTest::mouseMove(sheet, p + QPoint(0, -180));
    EXPECT_NEAR(sheet->arrow()->progress(), -2.0 / 3.0, 1e-9);
    EXPECT_EQ(c->geometry().top(), 667 - 300 - 100);
    QTest::mouseRelease(sheet, Qt::LeftButton, {}, p + QPoint(0, -180));
    step(3.0);
    EXPECT_TRUE(sheet->isShowed());
    EXPECT_EQ(c->geometry().top(), 667 - 300);
}

TEST_F(NMPopupViewTest, OutsideTapClosesInsideTapDoesNot)
{
    QPointer<NMPopupView> sheet = showSheet();
    QTest::mouseClick(sheet->contentView(), Qt::LeftButton, {}, QPoint(50, 50));
    step(2.0);
    EXPECT_TRUE(sheet->isShowed());
    // (50, 100) in the sheet lies above the content, which starts at 367, so the tap closes the
    // sheet. isShowed turns false before any frame runs.
    QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(50, 100));
    EXPECT_FALSE(sheet->isShowed());
    step(3.0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(sheet.isNull());
}

TEST_F(NMPopupViewTest, DismissRunsHandlersOnceAndBeforeTheFirstFrame)
{
    NMPopupView *sheet = showSheet();
    // Keeps the object alive after it leaves its parent, so it can be shown again.
    sheet->deletesOnRemoval = false;
    int will = 0, did = 0;
    QRect atWill;
    sheet->willDismissHandler = [&] {
        ++will;
        // The captured geometry equals the rest geometry, showing that the will-dismiss handler
        // runs before the content moves.
        atWill = sheet->contentView()->geometry();
    };
    sheet->didDismissHandler = [&] { ++did; };
    const QRect rest = sheet->contentView()->geometry();
    sheet->dismiss();
    // Neither this dismiss() while closing nor the one after closing runs the handlers again.
    sheet->dismiss(); // closing already
    step(3.0);
    sheet->dismiss(); // closed
    EXPECT_EQ(will, 1);
    EXPECT_EQ(did, 1);
    EXPECT_EQ(atWill, rest);
    EXPECT_EQ(sheet->parentWidget(), nullptr);
    // Shown again from below.
    sheet->setParent(&host);
    sheet->show();
    EXPECT_TRUE(sheet->isShowed());
    step(3.0);
    EXPECT_EQ(sheet->contentView()->geometry(), rest);
    delete sheet;
}

TEST_F(NMPopupViewTest, ASheetWithoutDimmingStaysClear)
{
    NMPopupView *sheet = showSheet(new ClearSheet);
    EXPECT_EQ(sheet->dimAlpha(), 0);
    sheet->dismiss();
    step(0.1);
    EXPECT_EQ(sheet->dimAlpha(), 0);
    step(3.0);
}

TEST(NMDragArrowView, BendsToItsMaxAngle)
{
    NMDragArrowView arrow;
    // The maximum bend is atan(13/20), about 0.576 radians.
    EXPECT_NEAR(arrow.maxAngle(), std::atan(13.0 / 20.0), 1e-12);
    EXPECT_NEAR(arrow.maxAngle(), 0.576, 1e-3);
    arrow.setProgress(-2.0 / 3.0);
    EXPECT_NEAR(arrow.progress(), -2.0 / 3.0, 1e-12);
}

TEST(NMPopupLeftBarItem, CancelOnTheFirstScreenBackOnPushedOnesInTheBarsGrey)
{
    AnimationManager::shared().reset(true);
    QWidget host;
    host.resize(375, 667);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    // A bottom-sheet popup around one view controller, with the left bar item installed before it
    // is presented.
    auto *popup = new PopupController(new ViewController);
    popup->setStyle(PopupController::Style::BottomSheet);
    NMPopupLeftBarItem *item = NMPopupLeftBarItem::installIn(popup);
    popup->presentInView(&host);
    AnimationManager::shared().advance(1.0);
    EXPECT_EQ(item->imageName(), "icon_cancel");
    // The tint stays the same grey 0x9B9B9B in night as in day.
    EXPECT_EQ(item->tintColor(), QColor(0x9B, 0x9B, 0x9B));
    ThemeManager::sharedInstance().setThemeVersion(ThemeVersion::Night);
    EXPECT_EQ(item->tintColor(), QColor(0x9B, 0x9B, 0x9B));
    ThemeManager::sharedInstance().reset();

    popup->pushViewController(new ViewController, true);
    AnimationManager::shared().advance(1.0);
    // After a push the item has type 1 and the back arrow. Clicking it pops back to one controller
    // and the cancel icon, and clicking again starts the popup dismissing.
    EXPECT_EQ(item->type(), 1u);
    EXPECT_EQ(item->imageName(), "icon_back_arrow");
    item->click(); // back
    AnimationManager::shared().advance(1.0);
    EXPECT_EQ(popup->stackCount(), 1);
    EXPECT_EQ(item->imageName(), "icon_cancel");
    item->click(); // cancel
    EXPECT_EQ(popup->state(), PopupController::State::Dismissing);
    AnimationManager::shared().advance(1.0);
    // Deferred deletions are run before the clock returns to its normal mode.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    AnimationManager::shared().reset(false);
}

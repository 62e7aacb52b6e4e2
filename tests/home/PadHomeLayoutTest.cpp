#include "HomeTestSupport.h"

#include "Label.h"
#include "NMBalanceInfoPopoverView.h"
#include "NMBalanceLabel.h"
#include "NMBottomMenuBar.h"
#include "NMBudgetButton.h"
#include "NMCalendarPickerController.h"
#include "NMHomeHeaderView.h"
#include "NMIntroGuideManager.h"
#include "NMRecycleView.h"
#include "NotificationCenter.h"
#include "ZTInfiniteLineChart.h"
#include "ZTLineChart.h"

using namespace nm;
using hometest::HomeTest;

namespace {

class PadHomeLayoutTest : public HomeTest {
protected:
    // What the home should look like in a window of size w × h.
    void expectLaidOutFor(QSize size, bool pad)
    {
        SCOPED_TRACE(testing::Message() << (pad ? "pad " : "phone ") << size.width() << "x" << size.height());
        const int w = size.width(), h = size.height();
        const qreal headerHeight = h * 0.265 - 21;
        EXPECT_DOUBLE_EQ(home->heighForHeader(), headerHeight);
        NMHomeHeaderView *header = home->headerView();
        EXPECT_EQ(header->geometry(), QRectF(0, 0, w, headerHeight).toRect());

        NMCashierReceiptView *receipt = home->cashierReceiptView();
        ASSERT_EQ(receipt->geometry(), QRectF(0, headerHeight, w, h - headerHeight).toRect());
        const int rw = receipt->width(), rh = receipt->height();
        const int pagerWidth = pad ? 568 : rw;
        const QRect pager = home->recycleView()->geometry();
        EXPECT_EQ(pager, QRectF((rw - pagerWidth) / 2.0, 6, pagerWidth, rh - 6).toRect());
        // Mouth, cover and shadow centred on the receipt, sized from the pager.
        EXPECT_EQ(receipt->mouthLip()->geometry(), QRectF((rw - (pagerWidth - 10)) / 2.0, 0, pagerWidth - 10, 12).toRect());
        EXPECT_EQ(receipt->mouthCover()->geometry(), QRectF((rw - (pagerWidth - 4)) / 2.0, 0, pagerWidth - 4, 12).toRect());
        EXPECT_NEAR(receipt->mouthShadow()->geometry().center().x(), rw / 2.0, 1);
        // The bar spans the receipt's foot on both devices.
        EXPECT_EQ(receipt->bottomMenuBar()->geometry(), QRect(5, rh - 78, rw - 10, 78));
        // Every page is as high as the pager.
        ASSERT_TRUE(table());
        EXPECT_EQ(table()->size(), pager.size());

        // Header: labels 35 points in on the pad (15 on the phone); the pad's chart is held
        // 15 points in from each side and 15 above the balance.
        const int inset = pad ? 35 : 15;
        EXPECT_EQ(header->monthAndDateLabel()->x(), inset);
        EXPECT_NEAR(header->balanceLabel()->geometry().right() + 1, w - inset, 1);
        const QRect chart = header->lineChart()->geometry();
        if (pad) {
            EXPECT_EQ(chart, QRect(15, header->height() - 24 - 15 - 94, w - 30, 94));
        } else {
            EXPECT_EQ(chart, QRectF(0, 35, 375, 0.265 * 667 - 20 - 72.5).toRect());
        }
        EXPECT_EQ(header->lineChart()->lineChart()->size(), chart.size());
    }
};

TEST_F(PadHomeLayoutTest, ThePagerIsCentredAt568PointsOnThePadAndFullWidthOnThePhone)
{
    file(makeRecord(food, "12.50", QDateTime(QDate::currentDate(), QTime(0, 5)), "Lunch"));
    struct Case {
        QSize size;
        bool pad;
    };
    const Case cases[] = {{{375, 667}, false}, {{768, 1024}, true}, {{1024, 768}, true}};
    for (const Case &c : cases) {
        if (c.pad)
            showPadHome(c.size);
        else
            showHome();
        expectLaidOutFor(c.size, c.pad);
        EXPECT_FALSE(NMCashierReceiptView::isAnimating());
        EXPECT_EQ(table()->dataList().size(), 1u);
        host.reset();
        padWindow.reset();
        DeviceProfile::current().reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A turn posts the orientation notification once and lays the home out for the new size; a
// plain resize (no turn) takes the same layout through the view's resize.
TEST_F(PadHomeLayoutTest, TurnsAndResizesLayTheHomeOutAgain)
{
    file(makeRecord(food, "12.50", QDateTime(QDate::currentDate(), QTime(0, 5)), "Lunch"));
    showPadHome({768, 1024});
    int turns = 0;
    auto &center = NotificationCenter::defaultCenter();
    const auto token = center.addObserver(nullptr, QString::fromLatin1(kOrientationDidChangeNotification),
                                          [&turns](const Notification &) { ++turns; });
    padWindow->turn();
    ASSERT_TRUE(nmtest::waitUntil([&] { return host->size() == QSize(1024, 768); }, 2000));
    step(0.6);
    EXPECT_EQ(turns, 1);
    expectLaidOutFor({1024, 768}, true);

    resizePadWindow({900, 700});
    EXPECT_EQ(turns, 1);
    expectLaidOutFor({900, 700}, true);

    resizePadWindow({768, 1024});
    EXPECT_EQ(turns, 2);
    expectLaidOutFor({768, 1024}, true);

    // The day still pages sideways after the turns: one page is the pager's width.
    const QDate shown = home->headerView()->date().date();
    ASSERT_TRUE(home->recycleView()->scrollToNeighbour(-1));
    step(1.0);
    EXPECT_EQ(home->headerView()->date().date(), shown.addDays(-1));
    EXPECT_EQ(table()->size(), home->recycleView()->size());
    center.removeObserver(token);
}

// Under the open calendar the header stays below the calendar through a turn, and the
// receipt comes back laid out for the new size.
TEST_F(PadHomeLayoutTest, AShowingCalendarKeepsTheHeaderBelowItThroughATurn)
{
    showPadHome({768, 1024});
    QTest::mouseClick(home->bottomMenuBar()->calendarButton(), Qt::LeftButton);
    step(0.6);
    ASSERT_TRUE(home->calendarIsShowing());
    const int below = int(std::round(NMCalendarPickerController::heightForCalendarView() - 20));
    EXPECT_EQ(home->headerView()->y(), below);
    resizePadWindow({1024, 768});
    EXPECT_EQ(home->headerView()->y(), below);
    EXPECT_EQ(home->headerView()->width(), 1024);
    home->calendarPicker()->dismiss();
    step(0.8);
    expectLaidOutFor({1024, 768}, true);
}

// The first-run guide shown over the home follows a turn: it covers the window and its hole
// moves to the control it points at.
TEST_F(PadHomeLayoutTest, TheFirstRunGuideFollowsATurn)
{
    NMUserDefaults::nm_saveObject(QVariant(), QString::fromLatin1(NMUserDefaultsKeys::kGuidePrefix) + "NMHomeViewController");
    showPadHome({768, 1024});
    auto *guide = home->view()->findChild<NMIntroGuideView *>();
    ASSERT_TRUE(guide);
    step(1.0);
    guide->userDidTap(); // on to the receipt
    step(1.0);
    ASSERT_EQ(guide->maskIndex(), 2);
    resizePadWindow({1024, 768});
    step(1.0);
    EXPECT_EQ(guide->geometry(), home->view()->rect());
    EXPECT_EQ(home->view()->size(), QSize(1024, 768));
    QWidget *v = home->view();
    auto frameOf = [v](QWidget *w) { return QRectF(QPointF(w->mapTo(v, QPoint(0, 0))), QSizeF(w->size())); };
    const auto expected = NMIntroGuideManager::getCoachMarksForHome(
        {frameOf(home->headerView()->lineChart()), frameOf(home->cashierReceiptView()),
         frameOf(home->bottomMenuBar()->budgetButton()), frameOf(home->bottomMenuBar()->statisticButton()),
         frameOf(home->bottomMenuBar()->calendarButton())});
    ASSERT_TRUE(expected);
    ASSERT_EQ(guide->coachMarks().size(), expected->size());
    for (int i = 0; i < expected->size(); ++i)
        EXPECT_EQ(guide->coachMarks()[i].ctFrame, expected->at(i).ctFrame) << i;
    EXPECT_EQ(guide->cutoutRect(), expected->at(1).ctFrame);
    EXPECT_EQ(guide->maskIndex(), 2);
}

} // namespace

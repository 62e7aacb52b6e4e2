// The action sheet: choices, cancel by dim tap and Escape, one handler call per sheet.

#include "ActionSheet.h"
#include "AnimationManager.h"

#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

using namespace nm;

namespace {

// Each test hosts sheets in a 375x667 window and drives their animations by hand: SetUp resets the
// shared AnimationManager with true, TearDown with false, and step moves it forward by a given
// number of seconds.
class ActionSheetTest : public testing::Test {
protected:
    void SetUp() override
    {
        AnimationManager::shared().reset(true);
        host.resize(375, 667);
        host.show();
        // Waits for the window to be exposed, so clicks and geometry checks run against a laid-out
        // host whose rect the sheets are compared with.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    }
    void TearDown() override
    {
        // The duration is shared by every sheet, so one test setting it would otherwise change the
        // timing of the tests that follow it.
        ActionSheet::setAnimationDuration(0.3);
        AnimationManager::shared().reset(false);
    }
    void step(double s) { AnimationManager::shared().advance(s); }
    // A sheet of "Take", "Delete" (destructive) and "Cancel", shown and in place.
    ActionSheet *shown()
    {
        auto *s = new ActionSheet("Photo");
        s->addButton("Take");
        s->addButton("Delete", ActionSheet::Style::Destructive);
        s->addButton("Cancel", ActionSheet::Style::Cancel);
        s->setHandler([this](int i) { chosen.push_back(i); });
        s->showInView(&host);
        // Half a second is longer than the 0.3 default duration, so the sheet is fully in place
        // (Shown) when it is returned.
        step(0.5);
        return s;
    }
    void tap(ActionSheet *s, QPointF p)
    {
        QTest::mouseClick(s, Qt::LeftButton, {}, p.toPoint());
        step(0.5);
    }

    QWidget host;
    // Each handler call is appended in order, so a second call for the same sheet shows up as an
    // extra entry.
    std::vector<int> chosen;
};

} // namespace

TEST_F(ActionSheetTest, ChoicesCloseTheSheetThenCallTheHandler)
{
    struct Case {
        const char *what;
        int button; // -1: the dim above the sheet
        int chosen;
    };
    // The dim case clicks at (187, 100), well above the panel of a 667-high host, and must report
    // 2, the same index as the Cancel button.
    for (const Case c : {Case{"first", 0, 0}, Case{"destructive", 1, 1}, Case{"cancel", 2, 2}, Case{"dim", -1, 2}}) {
        SCOPED_TRACE(c.what);
        chosen.clear();
        QPointer<ActionSheet> s = shown();
        ASSERT_EQ(s->state(), ActionSheet::State::Shown);
        EXPECT_EQ(s->geometry(), host.rect());
        const QPointF p = c.button >= 0 ? s->buttonRect(c.button).center() : QPointF(187, 100);
        QTest::mouseClick(s, Qt::LeftButton, {}, p.toPoint());
        // The click only starts the slide-out; the next step finishes it and only then is the
        // handler called.
        EXPECT_TRUE(chosen.empty()); // the handler waits for the slide-out
        step(0.5);
        EXPECT_EQ(chosen, std::vector<int>{c.chosen});
        // The sheet deletes itself through a deferred delete, so posted DeferredDelete events must
        // be delivered before the QPointer can read as null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(s.isNull());
    }
}

TEST_F(ActionSheetTest, LayoutPutsCancelApartAtTheBottom)
{
    ActionSheet *s = shown();
    const QRectF take = s->buttonRect(0), del = s->buttonRect(1), cancel = s->buttonRect(2);
    // Cancel sits kMargin above the host's bottom and another kMargin below Delete, while Take and
    // Delete touch with no gap.
    EXPECT_DOUBLE_EQ(cancel.bottom(), 667 - ActionSheet::kMargin);
    EXPECT_DOUBLE_EQ(cancel.top() - del.bottom(), ActionSheet::kMargin);
    EXPECT_DOUBLE_EQ(del.top(), take.bottom());
    EXPECT_DOUBLE_EQ(take.top(), s->panelRect().top() + 44); // below the title
    EXPECT_DOUBLE_EQ(take.left(), ActionSheet::kMargin);
    EXPECT_DOUBLE_EQ(take.width(), 375 - 2 * ActionSheet::kMargin);
    EXPECT_EQ(s->cancelButtonIndex(), 2);
    // A second Cancel-style button is refused with -1, and the cancel index stays 2.
    EXPECT_EQ(s->addButton("Another cancel", ActionSheet::Style::Cancel), -1);
}

TEST_F(ActionSheetTest, EscapeCancelsAndASheetWithoutCancelReportsMinusOne)
{
    ActionSheet *s = shown();
    QTest::keyClick(s, Qt::Key_Escape);
    step(0.5);
    EXPECT_EQ(chosen, std::vector<int>{2});

    chosen.clear();
    auto *plain = new ActionSheet;
    plain->addButton("Only");
    plain->setHandler([this](int i) { chosen.push_back(i); });
    plain->showInView(&host);
    step(0.5);
    // Without a Cancel button the only choice moves to the bottom, and a tap on the dim reports
    // -1.
    EXPECT_DOUBLE_EQ(plain->buttonRect(0).bottom(), 667 - ActionSheet::kMargin);
    tap(plain, {187, 100});
    EXPECT_EQ(chosen, std::vector<int>{-1});
}

TEST_F(ActionSheetTest, HandlerRunsOnceAndChoicesWaitUntilTheSheetIsInPlace)
{
    auto *s = new ActionSheet;
    s->addButton("Take");
    s->setHandler([this](int i) { chosen.push_back(i); });
    // Dismissing a sheet that was never shown calls no handler.
    s->dismissWithButtonIndex(0); // not shown: nothing
    step(0.5);
    EXPECT_TRUE(chosen.empty());

    s->showInView(&host);
    // At 0.1 of the 0.3-second slide the sheet is still Showing.
    step(0.1);
    ASSERT_EQ(s->state(), ActionSheet::State::Showing);
    QTest::mouseClick(s, Qt::LeftButton, {}, s->buttonRect(0).center().toPoint());
    EXPECT_EQ(s->state(), ActionSheet::State::Showing); // a choice still sliding in takes no tap
    step(0.5);
    s->dismissWithButtonIndex(0);
    // The repeated dismiss and the Escape arrive while the sheet is already closing, so the
    // handler still runs exactly once, with 0.
    s->dismissWithButtonIndex(0); // closing already
    QTest::keyClick(s, Qt::Key_Escape);
    step(0.5);
    EXPECT_EQ(chosen, std::vector<int>{0});
}

TEST_F(ActionSheetTest, SharedDurationAppliesToEverySheet)
{
    ActionSheet::setAnimationDuration(0.25);
    auto *s = new ActionSheet;
    s->addButton("Take");
    s->showInView(&host);
    // With 0.25 seconds set, 0.2 leaves the sheet Showing; the 0.06 that follows brings the total
    // to 0.26, past the duration, so the sheet is Shown at progress 1.
    step(0.2);
    EXPECT_EQ(s->state(), ActionSheet::State::Showing);
    EXPECT_GT(s->progress(), 0.5);
    step(0.06);
    EXPECT_EQ(s->state(), ActionSheet::State::Shown);
    EXPECT_DOUBLE_EQ(s->progress(), 1);
}

// Shown from a rect, the choices are a narrow card beside it: below when there is room, else
// above, kept inside the host; a click on a choice still chooses it and the dim still cancels.
TEST_F(ActionSheetTest, FromARectTheChoicesStandBesideIt)
{
    host.resize(1024, 768);
    struct Case {
        const char *what;
        QRect anchor;
        bool below;
    };
    // An anchor at y 700 with height 44 in a 768-high host leaves no room below, so the card goes
    // above; the right-edge anchor tests that the card is kept inside the margins.
    const Case cases[] = {
        {"room below", {100, 100, 300, 44}, true},
        {"at the bottom", {0, 700, 1024, 44}, false},
        {"at the right edge", {980, 300, 40, 40}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto *s = new ActionSheet;
        s->addButton("Copy");
        s->addButton("Cancel", ActionSheet::Style::Cancel);
        s->setHandler([this](int i) { chosen.push_back(i); });
        s->showFromRect(c.anchor, &host);
        step(0.5);
        const QRectF panel = s->panelRect();
        EXPECT_EQ(panel.width(), ActionSheet::kPopoverWidth);
        EXPECT_TRUE(QRectF(host.rect()).adjusted(ActionSheet::kMargin, ActionSheet::kMargin, -ActionSheet::kMargin,
                                                 -ActionSheet::kMargin)
                        .contains(panel));
        if (c.below) {
            // QRect::bottom() is top + height - 1, hence the +1: for the first anchor the bottom
            // is 143, so the panel's top is 144 plus kMargin.
            EXPECT_EQ(panel.top(), c.anchor.bottom() + 1 + ActionSheet::kMargin);
        } else {
            EXPECT_EQ(panel.bottom(), c.anchor.top() - ActionSheet::kMargin);
        }
        // Centring on the anchor is only required when half the card plus a margin fits on both
        // sides of it; otherwise the card is pushed inward.
        const bool roomBothSides = panel.width() / 2 + ActionSheet::kMargin <= c.anchor.center().x()
                                   && c.anchor.center().x() + panel.width() / 2 + ActionSheet::kMargin <= host.width();
        if (roomBothSides) {
            EXPECT_NEAR(panel.center().x(), c.anchor.center().x(), 1);
        }
        tap(s, s->buttonRect(0).center());
        ASSERT_FALSE(chosen.empty());
        EXPECT_EQ(chosen.back(), 0);
    }
}

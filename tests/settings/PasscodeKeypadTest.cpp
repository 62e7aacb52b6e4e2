// The keypad's grid and taps, and the circle row's filling, resetting and collapsing.

#include "LockTestSupport.h"

#include <QSignalSpy>

using namespace nm;

namespace {

// Adds nothing to LockTest; each test below runs in that fixture's environment.
class PasscodeKeypadTest : public locktest::LockTest {};

TEST_F(PasscodeKeypadTest, KeysSitOnTheGridAndTapsReachTheHandlerOnlyWhileShown)
{
    QWidget screen;
    screen.resize(375, 667);
    auto *keyboard = new NMPasswordKeyboard(&screen);
    keyboard->setGeometry(0, 0, 300, 400);
    QStringList tapped;
    keyboard->setNumberTappedHandler([&](const QString &d) { tapped << d; });
    screen.show();
    ASSERT_TRUE(keyboard->loaded());
    ASSERT_EQ(keyboard->items().size(), 10);
    // Key origins for a 300 by 400 keyboard: three columns at x 0, 113 and 226 and rows at y 0,
    // 109 and 217, with the tenth key alone on a fourth row at y 326 under the middle column.
    const QList<QPoint> expected = {{0, 0},   {113, 0},   {226, 0},   {0, 109},   {113, 109},
                                    {226, 109}, {0, 217}, {113, 217}, {226, 217}, {113, 326}};
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        // Keys come in numberStrings order, so index i pairs each label with its grid cell.
        EXPECT_EQ(keyboard->items()[i]->text(), NMPasswordKeyboard::numberStrings()[i]);
        EXPECT_EQ(keyboard->items()[i]->geometry(), QRect(expected[i], QSize(74, 74)));
    }
    // Each character is tapped in turn, and the handler must get one string per digit in the same
    // order.
    tap(keyboard, "2580");
    EXPECT_EQ(tapped, (QStringList{"2", "5", "8", "0"}));

    // Off (a shake or a running check) and dismissed keys take nothing; typed digits neither.
    keyboard->setInputEnabled(false);
    // With input off, neither a tap nor typeDigit reaches the handler, and typeDigit reports the
    // refusal by returning false.
    tap(keyboard, "1");
    EXPECT_FALSE(keyboard->typeDigit("1"));
    keyboard->setInputEnabled(true);
    // Input is on again but the keys are dismissed: after 0.3 s they are fully transparent and a
    // tap still adds nothing, so only the four digits of 2580 remain.
    keyboard->dismissAnimated();
    step(0.3);
    EXPECT_DOUBLE_EQ(keyboard->keysAlpha(), 0);
    tap(keyboard, "1");
    EXPECT_EQ(tapped.size(), 4);
    // The test steps 0.6 s, twice the dismissal wait, before requiring full opacity; only then is
    // a typed digit accepted and passed on.
    keyboard->showAnimated();
    step(0.6);
    EXPECT_DOUBLE_EQ(keyboard->keysAlpha(), 1);
    EXPECT_TRUE(keyboard->typeDigit("7"));
    EXPECT_EQ(tapped.last(), "7");
}

TEST_F(PasscodeKeypadTest, AKeypadMadeToHideWaitsForShow)
{
    QWidget screen;
    screen.resize(375, 667);
    auto *keyboard = new NMPasswordKeyboard(&screen);
    // The flag is set before setGeometry and show, so the keys are already hidden at their first
    // layout and the first taps find nothing to press.
    keyboard->setDismissWhenLayout(true);
    keyboard->setGeometry(0, 0, 300, 400);
    int taps = 0;
    keyboard->setNumberTappedHandler([&](const QString &) { ++taps; });
    screen.show();
    tap(keyboard, "123");
    EXPECT_EQ(taps, 0);
    EXPECT_FALSE(keyboard->keysShown());
    // No step follows showAnimated, so taps are accepted as soon as showing starts, before any
    // animation has run.
    keyboard->showAnimated();
    tap(keyboard, "123");
    EXPECT_EQ(taps, 3);
}

TEST_F(PasscodeKeypadTest, CirclesFillFromTheLeftResetAndCollapse)
{
    QWidget screen;
    screen.resize(375, 667);
    auto *counter = new NMPasswordCounter(6, &screen);
    counter->addCount(); // before the first layout: only counted
    counter->setGeometry(100, 100, 150, 32);
    screen.show();
    ASSERT_TRUE(counter->loaded());
    // Six circles across a 150 by 32 counter: centres at x 5, 33, 61, 89, 117 and 145, 28 apart,
    // all at the vertical middle y 16.
    for (unsigned i = 0; i < 6; ++i)
        EXPECT_EQ(counter->circleCenter(i), QPointF(5 + 28 * i, 16));
    // The add made before the first layout still counts once after it.
    EXPECT_EQ(counter->count(), 1u);
    // Six more adds on top of the early one would make seven, but the count stops at the capacity
    // of 6 given to the constructor.
    for (int i = 0; i < 6; ++i)
        counter->addCount();
    step(0.3);
    EXPECT_TRUE(counter->isFull());
    EXPECT_EQ(counter->count(), 6u);
    for (unsigned i = 0; i < 6; ++i)
        EXPECT_TRUE(counter->isCircleFilled(i));
    nmtest::renderToPng(&screen, QStringLiteral("lock_counter_full"));
    // After a reset the count is 0, and the next add fills only the first circle, so filling
    // starts again from the left.
    counter->reset();
    step(0.3);
    EXPECT_EQ(counter->count(), 0u);
    counter->addCount();
    EXPECT_TRUE(counter->isCircleFilled(0));
    EXPECT_FALSE(counter->isCircleFilled(1));

    // Collapsing is under way after 0.3 s and complete at 1 after 0.6 s; showCircles runs it back
    // to 0 within 0.6 s.
    counter->dismissWithAnimated(true);
    step(0.3);
    EXPECT_GT(counter->collapse(), 0);
    EXPECT_LT(counter->collapse(), 1);
    step(0.3);
    EXPECT_DOUBLE_EQ(counter->collapse(), 1);
    counter->showCircles();
    step(0.6);
    EXPECT_DOUBLE_EQ(counter->collapse(), 0);
}

} // namespace

/*
 * Tests NMBudgetButton, which shows the spent share of the budget as a percent label, as a fill in
 * its mirror, and with a shake the first time spending crosses the budget. Figures reach it
 * through applyFigures together with the token that refresh returns, and only the newest token's
 * figures apply. SetUp turns the over-cost tip flag off and places the button at 44 by 78. It
 * records each has-budget report and waits out the refresh started when the button appears, then
 * clears the reports. step advances time for the animations.
 */
#include "BudgetTestSupport.h"

#include "CountingLabel.h"
#include "NMBudgetButton.h"
#include "NMBudgetInfo.h"

using budgettest::BudgetTest;
using nm::NMBudgetButton;

namespace {

// Sets only the budget, the spent amount and whether a budget object exists; the other fields keep
// their defaults.
NMBudgetInfo figures(qint64 budgetCents, qint64 spentCents, bool hasObject = true)
{
    NMBudgetInfo info;
    info.hasBudgetObject = hasObject;
    info.budgetCents = budgetCents;
    info.expenseOfMonthCents = spentCents;
    return info;
}

class BudgetButtonTest : public BudgetTest {
protected:
    void SetUp() override
    {
        BudgetTest::SetUp();
        // With the flag off, the first result above the budget does not shake, as the shake test
        // relies on.
        NMUserDefaults::setBudgetOverCostTip(false);
        button = new NMBudgetButton(host.get());
        button->setGeometry(15, 100, 44, 78);
        // Every has-budget report goes into states, one per applied result.
        button->onBudgetStatesChangedHandler = [this](bool has) { states.push_back(has); };
        button->show();
        waitForRefreshes(); // the first one, from the language handler
        states.clear();
    }
    // Applies figures as the newest refresh's result.
    void apply(const NMBudgetInfo &info) { ASSERT_TRUE(button->applyFigures(button->refresh(), info)); }
    void waitForRefreshes()
    {
        const quint64 n = button->refresh();
        // A later refresh's figures arrive after earlier ones (one queue): wait for a marker.
        bool done = false;
        NMBudgetInfo::computeAsync([&](auto) { done = true; });
        ASSERT_TRUE(nmtest::waitUntil([&] { return done; }));
        // Lets the button handle the delivered result before the caller checks it.
        QCoreApplication::processEvents();
        (void)n;
    }

    NMBudgetButton *button = nullptr;
    std::vector<bool> states;
};

} // namespace

TEST_F(BudgetButtonTest, ShareFillsAndCountsTheLabel)
{
    struct Case {
        qint64 budget, spent;
        const char *text;
        int fillHeight;
    } cases[] = {{100000, 25000, "25%", 20}, {100000, 123450, "123%", 78}, {100000, 0, "0%", 0},
                 // Half a percent rounds up, from the exact cents (0.145 is below it as a double).
                 {100000, 2500, "3%", 2}, {20000, 2900, "15%", 11}};
    for (const Case &c : cases) {
        apply(figures(c.budget, c.spent));
        step(3);
        EXPECT_TRUE(button->showsBudget());
        EXPECT_EQ(button->amountLabel()->text(), c.text);
        EXPECT_EQ(button->mirror()->amountLabel()->text(), c.text);
        EXPECT_NEAR(button->mirrorProgress(), double(c.spent) / c.budget, 1e-3);
        EXPECT_NEAR(button->mirror()->fillRect().height(), c.fillHeight, 1);
        // The fill grows from the bottom row, 77 in a rect 78 high.
        EXPECT_EQ(button->mirror()->fillRect().bottom(), 77);
        EXPECT_EQ(button->iconRect().top(), 5);
        renderDayAndNight(host.get(), QStringLiteral("budget_button_%1").arg(QString(c.text).chopped(1)));
    }
    // Each of the five cases reported a budget.
    EXPECT_EQ(states, std::vector<bool>(std::size(cases), true));
}

TEST_F(BudgetButtonTest, NoBudgetStateAndLabelCountsOnFromItsLastValue)
{
    apply(figures(100000, 50000));
    step(3);
    // A budget of zero, a negative budget and a missing object all count as no budget.
    for (const NMBudgetInfo &none : {figures(0, 100), figures(-500, 100), figures(0, 0, false)}) {
        apply(none);
        EXPECT_FALSE(button->showsBudget());
        EXPECT_TRUE(button->amountLabel()->isHidden());
        EXPECT_EQ(states.back(), false);
        // With the label hidden, the icon sits at the middle of the 78 height.
        EXPECT_EQ(button->iconRect().center().y(), 39); // centred
    }
    step(1);
    renderDayAndNight(host.get(), "budget_button_none");
    // Back to a budget: the label counts up from 50%, not from 0.
    apply(figures(100000, 80000));
    step(0.1);
    // After 0.1 s, the label is still at or above its last value of 0.5 as it counts on to 0.8.
    EXPECT_GE(button->amountLabel()->currentValue(), 0.5);
    step(3);
    EXPECT_EQ(button->amountLabel()->text(), "80%");
}

TEST_F(BudgetButtonTest, ShakesOncePerCrossingAboveTheBudget)
{
    // After the first above result, a result within the budget turns the flag on, and the next
    // result above it shakes once and turns the flag off.
    apply(figures(100000, 123450)); // first result above: the tip flag is off, no shake
    EXPECT_FALSE(button->isHidden());
    apply(figures(100000, 50000)); // within: the flag turns on
    EXPECT_TRUE(NMUserDefaults::needBudgetOverCostTip());
    apply(figures(100000, 123450)); // crossing: a shake (the button hides under its snapshot)
    EXPECT_TRUE(button->isHidden());
    EXPECT_FALSE(NMUserDefaults::needBudgetOverCostTip());
    // The shake lasts under 1.5 s, after which the button shows again.
    step(1.5);
    EXPECT_FALSE(button->isHidden());
    apply(figures(100000, 130000)); // still above: no second shake
    EXPECT_FALSE(button->isHidden());
}

// Tokens from refresh order the results: figures for the older token arriving after the newer ones
// are refused, and applyFigures returns false.
TEST_F(BudgetButtonTest, OnlyTheNewestRefreshApplies)
{
    const quint64 older = button->refresh();
    const quint64 newer = button->refresh();
    EXPECT_TRUE(button->applyFigures(newer, figures(100000, 25000)));
    EXPECT_FALSE(button->applyFigures(older, figures(0, 0, false))); // ends last, ignored
    step(3);
    EXPECT_TRUE(button->showsBudget());
    EXPECT_EQ(button->amountLabel()->text(), "25%");
}

TEST_F(BudgetButtonTest, RealRefreshAgreesWithTheFigures)
{
    const NMCategoryModel food = storeCategory("nm_tag_food");
    const NMCategoryModel untitled = storeCategory("");
    storeBudget("1000");
    // Food 200 plus 50 with no category makes 250 of the budget of 1000. The untitled category and
    // the income are left out, so the share is 0.25.
    spend(food, "200");
    spend(std::nullopt, "50");     // counts in the total
    spend(untitled, "500");        // counts nowhere
    spend(food, "300", true);      // income
    waitForRefreshes();
    step(3);
    const NMBudgetInfo info = NMBudgetInfo::compute(*db, QDate::currentDate());
    EXPECT_EQ(info.expenseOfMonthCents, 25000);
    EXPECT_TRUE(button->showsBudget());
    EXPECT_DOUBLE_EQ(button->progress(), 0.25);
    EXPECT_EQ(button->amountLabel()->text(), "25%");

    // An empty budget value means no budget once the refresh is handled.
    storeBudget("");
    waitForRefreshes();
    EXPECT_FALSE(button->showsBudget());
}

// 0.025 rounds to 3 and -0.259 to -26, away from zero. A NaN or infinite share shows "0%".
TEST(BudgetButtonText, PercentRoundsHalfAwayFromZero)
{
    struct Case {
        double share;
        const char *text;
    } cases[] = {{0.259, "26%"}, {0.254, "25%"}, {0.025, "3%"},  {1.2345, "123%"}, {-0.259, "-26%"},
                 {std::nan(""), "0%"}, {INFINITY, "0%"}, {0, "0%"}};
    for (const Case &c : cases)
        EXPECT_EQ(NMBudgetButton::percentText(c.share), c.text) << c.share;
}

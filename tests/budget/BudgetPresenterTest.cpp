/*
 * Tests the static budget operations of NQBudgetPresenter on the single stored NMBudgetModel.
 * These cover creating, clearing and setting the total again, and category budgets kept in
 * categoriesBudgetValues as "Title:amount;" entries with their order in categoriesOrderStr. They
 * also cover an exact comparison in cents of the category sum with a total, and budgets left on
 * deleted categories, which never count and are removed when the figures are read. stored() reads
 * the object back from the database and dereferences it, so it is used only once a budget exists.
 */
#include "BudgetTestSupport.h"

#include "NMBudgetInfo.h"
#include "NQBudgetPresenter.h"
#include "NQBugetSettingPresenter.h"

using budgettest::BudgetTest;
using nm::NQBudgetPresenter;

namespace {
class BudgetPresenterTest : public BudgetTest {
protected:
    NMBudgetModel stored() { return *NMBudgetModel::budgetObject(db); }
};
} // namespace

TEST_F(BudgetPresenterTest, TotalIsCreatedClearedAndSetAgainKeepingCategoryBudgets)
{
    // With no budget object, a category budget is refused, while clearing still succeeds and
    // creates nothing.
    EXPECT_FALSE(NQBudgetPresenter::isBudgetAlreadySet());
    EXPECT_FALSE(NQBudgetPresenter::updateSingleCategoryBudget("10", "Food")); // no budget object
    EXPECT_TRUE(NQBudgetPresenter::clearBudget());
    EXPECT_FALSE(NMBudgetModel::budgetObject(db));

    ASSERT_TRUE(NQBudgetPresenter::updateBudget("1500", 0));
    EXPECT_TRUE(NQBudgetPresenter::isBudgetAlreadySet());
    EXPECT_EQ(stored().budgetModelID, "NMBudgetModel");
    EXPECT_EQ(stored().budgetValue, "1500");
    ASSERT_TRUE(NQBudgetPresenter::updateSingleCategoryBudget("300", "Food"));

    // Clearing empties the total but keeps the category budgets, and setting the total again
    // leaves exactly one budget object.
    ASSERT_TRUE(NQBudgetPresenter::clearBudget());
    EXPECT_FALSE(NQBudgetPresenter::isBudgetAlreadySet());
    ASSERT_TRUE(NQBudgetPresenter::updateBudget("900", 15));
    EXPECT_EQ(stored().monthStartDay, 15);
    EXPECT_EQ(stored().categoriesBudgetValues, "Food:300;");
    EXPECT_EQ(db->objects<NMBudgetModel>().count(), 1);
}

TEST_F(BudgetPresenterTest, CategoryBudgetsKeepTheirOrderAndRaiseTheTotal)
{
    for (const char *title : {"Food", "Car", "Trip"})
        storeCategory(title);
    ASSERT_TRUE(NQBudgetPresenter::updateBudget("500", 0));
    struct Step {
        QString amount, title;
        bool ok;
        QString values, order, total;
    } steps[] = {
        {"300", "Food", true, "Food:300;", "Food", "500"},
        {"250", "Car", true, "Food:300;Car:250;", "Food,Car", "550.00"},
        {"100", "Food", true, "Food:100;Car:250;", "Food,Car", "550.00"}, // replaced in place
        {"0", "Food", true, "Car:250;", "Car", "550.00"},                  // removed, total not lowered
        {"abc", "Car", true, "", "", "550.00"},                            // no number counts as 0
        {"12.5", "a,b", false, "", "", "550.00"},                          // separators refused
        {"12.5", "a:b", false, "", "", "550.00"},
        {"12.5", "a;b", false, "", "", "550.00"},
        {"1234567.89", "Trip", true, "Trip:1234567.89;", "Trip", "1234567.89"},
    };
    for (const Step &s : steps) {
        EXPECT_EQ(NQBudgetPresenter::updateSingleCategoryBudget(s.amount, s.title), s.ok) << s.title.toStdString();
        EXPECT_EQ(stored().categoriesBudgetValues, s.values) << s.amount.toStdString() << " " << s.title.toStdString();
        EXPECT_EQ(stored().categoriesOrderStr, s.order) << s.amount.toStdString();
        EXPECT_EQ(stored().budgetValue, s.total) << s.amount.toStdString();
    }
}

TEST_F(BudgetPresenterTest, SumAgainstTotalIsExact)
{
    EXPECT_FALSE(NQBudgetPresenter::isSumOfTheCategoryBudgetGreaterThanTheTotalBudget(-100));
    for (const char *title : {"A", "B", "C", "D"})
        storeCategory(title);
    ASSERT_TRUE(NQBudgetPresenter::updateBudget("1000", 0));
    EXPECT_FALSE(NQBudgetPresenter::isSumOfTheCategoryBudgetGreaterThanTheTotalBudget(-100)); // none set
    ASSERT_TRUE(NQBudgetPresenter::updateSingleCategoryBudget("300", "A"));
    ASSERT_TRUE(NQBudgetPresenter::updateSingleCategoryBudget("200", "B"));
    // Summed in cents, 30000 + 20000 + 10 + 20 = 50030. That is greater than 40000 and 50029, but
    // not greater than 50030 itself.
    ASSERT_TRUE(NQBudgetPresenter::updateSingleCategoryBudget("0.1", "C"));
    ASSERT_TRUE(NQBudgetPresenter::updateSingleCategoryBudget("0.2", "D"));
    EXPECT_TRUE(NQBudgetPresenter::isSumOfTheCategoryBudgetGreaterThanTheTotalBudget(40000)); // 500.30
    EXPECT_TRUE(NQBudgetPresenter::isSumOfTheCategoryBudgetGreaterThanTheTotalBudget(50029));
    EXPECT_FALSE(NQBudgetPresenter::isSumOfTheCategoryBudgetGreaterThanTheTotalBudget(50030));
}

// A book whose deleted category kept its budget (Drinks 20 beside Food 50 and Shopping 300): the
// hidden 20 neither blocks a total of 350 nor, once every category is unset, clearing it; reading
// the figures mends the book.
TEST_F(BudgetPresenterTest, DeletedCategoryBudgetNeverCounts)
{
    storeCategory("Food");
    storeCategory("Shopping");
    NMCategoryModel drinks = storeCategory("Drinks");
    drinks.deleted = true;
    ASSERT_TRUE(drinks.saveOrUpdate(*db));
    storeBudget("1500", 0, "Food:50;Drinks:20;Shopping:300;", "Food,Drinks,Shopping");

    nm::NQBugetSettingPresenter setting(host.get());
    // The sum is 50 + 300 = 350 in cents; the deleted Drinks entry of 20 is left out, so 349.99 is
    // refused and 350 is accepted.
    EXPECT_EQ(NQBudgetPresenter::categoryBudgetSumCents(), 35000);
    EXPECT_FALSE(setting.moneyInputViewConfirm(0, "349.99"));
    ASSERT_TRUE(setting.moneyInputViewConfirm(0, "350"));
    EXPECT_EQ(stored().budgetValue, "350");

    ASSERT_TRUE(NQBudgetPresenter::updateSingleCategoryBudget("400", "Shopping"));
    // The raised total is 50 + 400, and the Drinks entry disappears from the stored values.
    EXPECT_EQ(stored().budgetValue, "450.00"); // 50 + 400, not 470
    EXPECT_EQ(stored().categoriesBudgetValues, "Food:50;Shopping:400;");
    ASSERT_TRUE(NQBudgetPresenter::updateSingleCategoryBudget("0", "Food"));
    ASSERT_TRUE(NQBudgetPresenter::updateSingleCategoryBudget("0", "Shopping"));
    // Once every category is unset, a total of 0 clears the budget value to empty.
    ASSERT_TRUE(setting.moneyInputViewConfirm(0, "0"));
    EXPECT_TRUE(stored().budgetValue.isEmpty());

    // An untouched book holding the pair is mended when its figures are read.
    storeBudget("1500", 0, "Food:50;Drinks:20;Shopping:300;", "Food,Drinks,Shopping");
    bool done = false;
    NMBudgetInfo::computeAsync([&](std::shared_ptr<const NMBudgetInfo>) { done = true; });
    // Reading the figures removes the deleted category from both the values and the order.
    ASSERT_TRUE(nmtest::waitUntil([&] { return done; }));
    EXPECT_EQ(stored().categoriesBudgetValues, "Food:50;Shopping:300;");
    EXPECT_EQ(stored().categoriesOrderStr, "Food,Shopping");
}

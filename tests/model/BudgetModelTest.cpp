/*
 * Tests for the budget record, with and without a database. The pure cases check how the
 * "title:amount;" value text parses into a dictionary, how amount text becomes whole cents, how
 * totals count only the titles in a given set, and how the month start day is clamped. The
 * database cases save a budget through storedBudget, call one mutator, then reload with
 * budgetObject to check what was persisted: updateBudgetValue, the order add and remove calls,
 * moveCategoryBudget and removeDeletedCategoryBudgets. The rename cases share one stored budget,
 * so each case starts from the result of the one before it.
 */
#include "ModelTestSupport.h"

#include "NMBudgetModel.h"

using modeltest::ModelTest;

namespace {

// Saves a budget built from the given total, value text and comma-separated order, and records a
// failure without aborting if the save fails. The returned object is the local copy that was
// saved, not one read back from the database.
NMBudgetModel storedBudget(nm::db::Database &db, const QString &total, const QString &values = {},
                           const QString &order = {})
{
    NMBudgetModel b;
    b.budgetValue = total;
    b.categoriesBudgetValues = values;
    b.categoriesOrderStr = order;
    EXPECT_TRUE(b.saveOrUpdate(db));
    return b;
}

class BudgetModelTest : public ModelTest {};

} // namespace

TEST(BudgetModelTexts, ParsesPiecesAndAmounts)
{
    // A later duplicate title wins ("a:1;a:2;" gives a=2). A piece without exactly one colon is
    // dropped ("car", "x:1:2"). "a:b:c" with no terminating ';' yields nothing.
    struct Case {
        QString text;
        NMBudgetModel::ValueDict dict;
    } cases[] = {
        {"food:300;car:50.5;", {{"food", "300"}, {"car", "50.5"}}},
        {"food:300;car;x:1:2;", {{"food", "300"}}},
        {"a:1;a:2;", {{"a", "2"}}},
        {"", {}},
        {"a:b:c", {}},
    };
    for (const Case &c : cases) {
        NMBudgetModel b;
        b.categoriesBudgetValues = c.text;
        EXPECT_EQ(b.getBudgetValueDict(), c.dict) << c.text.toStdString();
    }

    // An amount is whole units times 100 ("1500" gives 150000), and only the leading numeric part
    // counts ("12.5kg" gives 1250). Text that does not parse gives 0, "0.005" rounds to 1 cent,
    // and "123456789" gives 12345678900, which needs the 64-bit result.
    struct Amount {
        QString text;
        qint64 cents;
    } amounts[] = {{"1500", 150000}, {"12.5", 1250}, {"12.5kg", 1250}, {"abc", 0}, {"", 0}, {"7.", 700},
                   {"1234567.89", 123456789}, {"0.005", 1}, {"123456789", 12345678900}};
    for (const Amount &a : amounts)
        EXPECT_EQ(NMBudgetModel::amountCents(a.text), a.cents) << a.text.toStdString();

    NMBudgetModel sums;
    sums.categoriesBudgetValues = "a:0.1;b:0.2;gone:0.3;";
    // Summed in cents, 10 + 20 = 30 with no floating error. "gone" is not in the given set, so its
    // 0.3 is skipped, and "c" has no pair, so it adds nothing.
    EXPECT_EQ(sums.getBudgetValueDictTotalBudget({"a", "b", "c"}), 30); // exact, pairs outside the order too
    EXPECT_EQ(sums.getBudgetValueDictTotalBudget({}), 0);

    NMBudgetModel days;
    // Only 0 to 28 is kept; -1, 29 and 100 all read back as 0.
    for (qint64 stored : {-1, 29, 100}) {
        days.monthStartDay = stored;
        EXPECT_EQ(days.startDay(), 0);
    }
    days.monthStartDay = 28;
    EXPECT_EQ(days.startDay(), 28);
}

TEST_F(BudgetModelTest, RebuildKeepsOrderAndRaisesTheTotalOnlyWhenExceeded)
{
    for (const char *title : {"food", "car", "other"})
        ASSERT_TRUE(NMCategoryModel::create(title, NMCategoryModel::kWayCost, "#e0861a").saveOrUpdate(*db));
    // Each case restores the order "food,car,gone" with its own total before the rebuild. The kept
    // amounts sum to 300 + 250 = 550. A total of 500 or an empty total is raised to "550.00",
    // formatted with two decimals. A total of 550 or 600 is not exceeded, so it stays exactly as
    // written.
    struct Case {
        QString total;
        QString expectedTotal;
    } cases[] = {{"500", "550.00"}, {"550", "550"}, {"", "550.00"}, {"600", "600"}};
    for (const Case &c : cases) {
        storedBudget(*db, c.total, {}, "food,car,gone");
        NMBudgetModel b = *NMBudgetModel::budgetObject(db);
        ASSERT_TRUE(b.updateBudgetValue({{"car", "250"}, {"food", "300"}, {"other", "1"}}));
        const NMBudgetModel stored = *NMBudgetModel::budgetObject(db);
        EXPECT_EQ(stored.budgetValue, c.expectedTotal) << c.total.toStdString();
        // Order kept, titles without an amount dropped, keys outside the order left out.
        EXPECT_EQ(stored.categoriesBudgetValues, "food:300;car:250;");
        EXPECT_EQ(b.categoriesOrder(), QStringList({"food", "car"}));
    }
}

TEST_F(BudgetModelTest, OrderChangesAreStoredAndKeepTheOtherFields)
{
    NMBudgetModel b = storedBudget(*db, "100", "a:1;", "a");
    // Adding appends without checking for duplicates, so adding "a" again gives "a,b,a". Each call
    // saves immediately.
    ASSERT_TRUE(b.addObjectToCategoriesOrder("b"));
    ASSERT_TRUE(b.addObjectToCategoriesOrder("a"));
    EXPECT_EQ(NMBudgetModel::budgetObject(db)->categoriesOrderStr, "a,b,a");
    // Removing drops every occurrence of the title ("a,b,a" becomes "b") and saves without
    // touching the total or the values.
    ASSERT_TRUE(b.removeObjectForCategoriesOrder("a"));
    const NMBudgetModel stored = *NMBudgetModel::budgetObject(db);
    EXPECT_EQ(stored.categoriesOrderStr, "b");
    EXPECT_EQ(stored.budgetValue, "100");
    EXPECT_EQ(stored.categoriesBudgetValues, "a:1;");

    // A default-constructed budget carries the fixed id, start day 0, and an empty dictionary and
    // order.
    NMBudgetModel fresh;
    EXPECT_EQ(fresh.budgetModelID, "NMBudgetModel");
    EXPECT_EQ(fresh.monthStartDay, 0);
    EXPECT_TRUE(fresh.getBudgetValueDict().isEmpty());
    EXPECT_TRUE(fresh.categoriesOrder().isEmpty());
}

// Way 1 is expense and way 2 is income, as the case notes say. An expense rename rewrites both the
// pair and the order entry in place. Renaming onto a title that already has a budget keeps the
// moved amount (300), discards the old one (50) and collapses the order to a single entry. The
// total is never changed.
TEST_F(BudgetModelTest, RenameMovesAmountAndPlaceOnlyForExpenseCategories)
{
    storedBudget(*db, "900", "food:300;car:50;", "food,car");
    struct Case {
        QString from, to;
        qint64 way;
        QString values, order;
    } cases[] = {
        {"food", "meals", 2, "food:300;car:50;", "food,car"},      // income category: untouched
        {"unknown", "x", 1, "food:300;car:50;", "food,car"},       // not budgeted
        {"food", "meals", 1, "meals:300;car:50;", "meals,car"},
        {"meals", "car", 1, "car:300;", "car"},                     // onto a budgeted title
    };
    for (const Case &c : cases) {
        // moveCategoryBudget runs inside a write transaction. The inner assertion checks the
        // move's own result, and the outer one checks that the write committed.
        ASSERT_TRUE(db->write([&] { ASSERT_TRUE(NMBudgetModel::moveCategoryBudget(*db, c.from, c.to, c.way)); }));
        const NMBudgetModel stored = *NMBudgetModel::budgetObject(db);
        EXPECT_EQ(stored.categoriesBudgetValues, c.values) << c.from.toStdString();
        EXPECT_EQ(stored.categoriesOrderStr, c.order) << c.from.toStdString();
        EXPECT_EQ(stored.budgetValue, "900");
    }
}

// A pair left by a category that was deleted before deletions took their budgets along: never
// counted, dropped by the next rebuild and by the repair; a title no category names yet (it may
// still arrive from the cloud) is kept but not counted either.
TEST_F(BudgetModelTest, DeletedCategoriesNeitherCountNorStay)
{
    NMCategoryModel drinks = NMCategoryModel::create("drinks", NMCategoryModel::kWayCost, "#e0861a");
    drinks.deleted = true;
    NMCategoryModel earning = NMCategoryModel::create("salary", NMCategoryModel::kWayEarn, "#e0861a");
    for (const NMCategoryModel &c : {NMCategoryModel::create("food", NMCategoryModel::kWayCost, "#e0861a"),
                                     NMCategoryModel::create("shopping", NMCategoryModel::kWayCost, "#e0861a"),
                                     drinks, earning})
        ASSERT_TRUE(c.saveOrUpdate(*db));
    // Only expense categories that are not deleted count: "drinks" is deleted and "salary" is
    // income.
    EXPECT_EQ(NMBudgetModel::liveExpenseTitles(*db), QSet<QString>({"food", "shopping"}));

    const QString held = "food:50;drinks:20;shopping:300;later:7;salary:9;";
    storedBudget(*db, "1500", held, "food,drinks,shopping,later,salary");
    // Only food 50 + shopping 300 are counted, giving 350 units or 35000 cents. The drinks, later
    // and salary pairs are ignored.
    EXPECT_EQ(NMBudgetModel::budgetObject(db)->getBudgetValueDictTotalBudget(NMBudgetModel::liveExpenseTitles(*db)),
              35000);

    // The repair removes only the deleted category's pair and order entry ("drinks"). The title
    // with no category yet ("later") and the income title stay, and the total is untouched.
    ASSERT_TRUE(NMBudgetModel::removeDeletedCategoryBudgets(*db));
    NMBudgetModel repaired = *NMBudgetModel::budgetObject(db);
    EXPECT_EQ(repaired.categoriesBudgetValues, "food:50;shopping:300;later:7;salary:9;");
    EXPECT_EQ(repaired.categoriesOrderStr, "food,shopping,later,salary");
    EXPECT_EQ(repaired.budgetValue, "1500");
    // A second run finds nothing to remove, and the stored text stays the same.
    ASSERT_TRUE(NMBudgetModel::removeDeletedCategoryBudgets(*db)); // nothing left to mend
    EXPECT_EQ(NMBudgetModel::budgetObject(db)->categoriesBudgetValues, repaired.categoriesBudgetValues);

    // The raise counts live categories only: 50 + 300 + 400, not the 20, 7 or 9.
    storedBudget(*db, "", held, "food,drinks,shopping,later,salary");
    NMBudgetModel b = *NMBudgetModel::budgetObject(db);
    NMBudgetModel::ValueDict dict = b.getBudgetValueDict();
    dict.insert("shopping", "700");
    // The empty total is raised to the live sum of 50 + 700 = 750, stored as "750.00". The same
    // rebuild drops the deleted "drinks" pair and its order entry.
    ASSERT_TRUE(b.updateBudgetValue(dict));
    const NMBudgetModel stored = *NMBudgetModel::budgetObject(db);
    EXPECT_EQ(stored.budgetValue, "750.00");
    EXPECT_EQ(stored.categoriesBudgetValues, "food:50;shopping:700;later:7;salary:9;");
    EXPECT_EQ(stored.categoriesOrderStr, "food,shopping,later,salary");
}

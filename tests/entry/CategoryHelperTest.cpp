/*
 * Tests the category helper against the fixture's database: seeding the built-in expense and
 * income categories on first read, the comma-joined per-direction order strings and their insert,
 * rename, remove and store operations, title validation, and the rename hooks. Way 1 is the
 * expense side and way 2 the income side throughout. Most tests start with a listing call, because
 * that is what seeds the 40 built-ins and resets both orders to the default keys.
 */
#include "EntryTestSupport.h"

#include "NMBudgetModel.h"
#include "NMGobalModel.h"
#include "NMUserDefaults.h"

using namespace entrytest;

namespace {

// Keeps list order, so a whole list can be compared against defaultCategoryKeys() in one
// expectation.
QStringList titles(const NMCategoryHelper::CategoryList &list)
{
    QStringList out;
    for (const auto &c : list)
        out << c.title;
    return out;
}

// Saves a live category with the given way and a fixed colour, and records a non-fatal failure if
// the save fails; the returned copy is what was saved.
NMCategoryModel storedCategory(nm::db::Database &db, const QString &title, qint64 way)
{
    NMCategoryModel c = NMCategoryModel::create(title, way, QStringLiteral("#112233"));
    EXPECT_TRUE(c.saveOrUpdate(db));
    return c;
}

class CategoryHelperTest : public EntryTest {};

} // namespace

TEST_F(CategoryHelperTest, FreshStoreMakesTheFortyBuiltInCategoriesInOrder)
{
    const auto costs = NMCategoryHelper::userCategoryListForCosting();
    const auto earns = NMCategoryHelper::userCategoryListForEarning(true);
    ASSERT_EQ(costs.size(), 20u);
    ASSERT_EQ(earns.size(), 20u);
    EXPECT_EQ(titles(costs), NMCategoryHelper::defaultCategoryKeys());
    EXPECT_EQ(titles(earns), NMCategoryHelper::defaultCategoryKeys());
    EXPECT_EQ(costs.front().title, "nm_tag_general");
    EXPECT_EQ(costs.back().title, "nm_tag_transfer");
    // 40 live rows means 20 per direction; the helper makes the same 20 keys once for each way.
    EXPECT_EQ(db->query<NMCategoryModel>("deleted == false").count(), 40);

    struct Expect {
        int index;
        const char *key, *icon, *color;
    };
    // Spot checks of the first, second, seventh, nineteenth and last positions, not the whole
    // table.
    const Expect table[] = {{0, "nm_tag_general", "general", "#2687FB"},
                            {1, "nm_tag_food", "food", "#e0861a"},
                            {6, "nm_tag_entertain", "entertain", "#81006E"},
                            {18, "nm_tag_app_store", "app_store", "#426ab3"},
                            {19, "nm_tag_transfer", "transfer", "#63434f"}};
    for (const auto &e : table) {
        // Each row is checked in both lists, because both directions share keys, icons and colours
        // and differ only in way and identity.
        for (const auto *list : {&costs, &earns}) {
            const NMCategoryModel &c = (*list)[size_t(e.index)];
            EXPECT_EQ(c.title, e.key);
            EXPECT_EQ(c.iconName, e.icon);
            EXPECT_EQ(c.colorString, e.color);
            EXPECT_EQ(c.accountName, "DEFAULT");
            EXPECT_FALSE(c.primaryID.isEmpty());
            EXPECT_TRUE(c.subCategoryString.isEmpty());
        }
    }
    EXPECT_EQ(costs[0].way, 1);
    EXPECT_EQ(earns[0].way, 2);
    // The two directions get separate records, so the same key has two primary IDs.
    EXPECT_NE(costs[0].primaryID, earns[0].primaryID);

    const auto order = NMCategoryHelper::categoryOrderModel();
    const QString joined = NMCategoryHelper::defaultCategoryKeys().join(',');
    EXPECT_EQ(order.orderForCosting, joined);
    EXPECT_EQ(order.orderForEarning, joined);
    // The seeding leaves this flag at 1; the next test also reads it after a start-up check.
    EXPECT_EQ(NMUserDefaults::nm_objectForKey("kIsFirstLoadCategoryList").toInt(), 1);
    // A second call makes nothing new.
    NMCategoryHelper::userCategoryListForCosting();
    EXPECT_EQ(db->objects<NMCategoryModel>().count(), 40);
}

TEST_F(CategoryHelperTest, InsertPutsANewTitleFirstOnceAndKeepsTheBuiltInOrderBehind)
{
    // No stored order yet: Coffee followed by the 20 built-in keys.
    ASSERT_TRUE(NMCategoryHelper::insertACateogryOrder("Coffee", 0, 1));
    EXPECT_EQ(NMCategoryHelper::categoryOrderModel().orderForCosting,
              "Coffee," + NMCategoryHelper::defaultCategoryKeys().join(','));

    NMCategoryHelper::userCategoryListForCosting(); // built-ins reset both orders
    storedCategory(*db, "Coffee", 1);
    // Coffee is stored now, so inserting it twice must give the same order string both times:
    // insert never adds a duplicate entry.
    ASSERT_TRUE(NMCategoryHelper::insertACateogryOrder("Coffee", 0, 1));
    const QString once = NMCategoryHelper::categoryOrderModel().orderForCosting;
    ASSERT_TRUE(NMCategoryHelper::insertACateogryOrder("Coffee", 0, 1));
    EXPECT_EQ(NMCategoryHelper::categoryOrderModel().orderForCosting, once);
    const auto list = NMCategoryHelper::userCategoryListForCosting();
    // 21 is the 20 built-ins plus the stored Coffee.
    ASSERT_EQ(list.size(), 21u);
    EXPECT_EQ(list.front().title, "Coffee");
    // The income order is untouched.
    EXPECT_EQ(NMCategoryHelper::userCategoryListForEarning().front().title, "nm_tag_general");
}

TEST_F(CategoryHelperTest, UnorderedCategoriesFollowAndStaleTitlesLeaveNoGap)
{
    NMCategoryHelper::userCategoryListForCosting();
    storedCategory(*db, "Zeta", 1);
    storedCategory(*db, "Alpha", 1);
    // An order naming a category that no longer lives, and only three built-ins.
    ASSERT_TRUE(NMCategoryHelper::updateCategoryOrderWithWay(1, QStringList{"nm_tag_food", "Gone", "nm_tag_car", "nm_tag_general"}));
    const QStringList got = titles(NMCategoryHelper::userCategoryListForCosting());
    // 22 is 20 built-ins plus Zeta and Alpha; the stale title adds nothing.
    ASSERT_EQ(got.size(), 22);
    EXPECT_EQ(got.mid(0, 3), (QStringList{"nm_tag_food", "nm_tag_car", "nm_tag_general"}));
    // Leftovers in database order: the remaining built-ins, then Zeta, then Alpha.
    EXPECT_EQ(got[3], "nm_tag_drinks");
    EXPECT_EQ(got.mid(20), (QStringList{"Zeta", "Alpha"}));
}

TEST_F(CategoryHelperTest, RenameAndRemoveChangeOnlyWhatIsThere)
{
    NMCategoryHelper::userCategoryListForCosting();
    const QString builtIn = NMCategoryHelper::defaultCategoryKeys().join(',');

    // Renaming a title that is not in the order changes nothing.
    ASSERT_TRUE(NMCategoryHelper::updateAOldCateogryOrder("Nope", "Other", 1));
    EXPECT_EQ(NMCategoryHelper::categoryOrderModel().orderForCosting, builtIn);

    // nm_tag_food sits at index 1 of the default order, so the rename must replace it in place.
    ASSERT_TRUE(NMCategoryHelper::updateAOldCateogryOrder("nm_tag_food", "Meals", 1));
    QStringList order = NMCategoryHelper::categoryOrderModel().getOrderList(1);
    EXPECT_EQ(order[1], "Meals");
    EXPECT_FALSE(order.contains("nm_tag_food"));

    ASSERT_TRUE(NMCategoryHelper::removeACateogryOrder("Meals", 1));
    order = NMCategoryHelper::categoryOrderModel().getOrderList(1);
    // One of the 20 entries is gone, leaving 19.
    EXPECT_EQ(order.size(), 19);
    EXPECT_FALSE(order.contains("Meals"));

    // Removing the only title of a one-entry order leaves it stored as it was.
    ASSERT_TRUE(NMCategoryHelper::updateCategoryOrderWithWay(2, QStringList{"Solo"}));
    ASSERT_TRUE(NMCategoryHelper::removeACateogryOrder("Solo", 2));
    EXPECT_EQ(NMCategoryHelper::categoryOrderModel().orderForEarning, "Solo");
}

TEST_F(CategoryHelperTest, StoringAListSkipsEmptyTitlesAndMovingStoresNothing)
{
    auto list = NMCategoryHelper::userCategoryListForEarning();
    NMCategoryModel untitled;
    // A category with an empty title at index 1 must be dropped when the list is stored, so the
    // stored order still equals the 20 default keys.
    list.insert(list.begin() + 1, untitled);
    ASSERT_TRUE(NMCategoryHelper::updateCategoryOrderWithWay(2, list));
    EXPECT_EQ(NMCategoryHelper::categoryOrderModel().getOrderList(2), NMCategoryHelper::defaultCategoryKeys());

    NMCategoryHelper::CategoryList abcd;
    for (const char *t : {"A", "B", "C", "D"}) {
        NMCategoryModel c;
        c.title = t;
        abcd.push_back(c);
    }
    // Taking A out of index 0 and putting it at index 2 shifts B and C forward: A,B,C,D becomes
    // B,C,A,D.
    EXPECT_EQ(titles(NMCategoryHelper::moveCategoryList(abcd, 0, 2)), (QStringList{"B", "C", "A", "D"}));
    // The same B,C,A,D result is expected here with a target of 9, past the end of a four-item
    // list.
    EXPECT_EQ(titles(NMCategoryHelper::moveCategoryList(abcd, 3, 9)), (QStringList{"B", "C", "A", "D"}));
    // Moving works only on the passed list; the stored income order is unchanged.
    EXPECT_EQ(NMCategoryHelper::categoryOrderModel().getOrderList(2), NMCategoryHelper::defaultCategoryKeys());
}

TEST_F(CategoryHelperTest, DeletingEveryCategoryBringsAFreshSetAndResetsOrders)
{
    const auto before = NMCategoryHelper::userCategoryListForCosting();
    // A custom expense order is stored first, so the re-seed below must replace it with the
    // default keys.
    ASSERT_TRUE(NMCategoryHelper::updateCategoryOrderWithWay(1, QStringList{"nm_tag_car"}));
    auto all = db->objects<NMCategoryModel>().all();
    // All 40 rows are flagged deleted in a single write, so the next read finds no live category.
    ASSERT_TRUE(db->write([&] {
        for (auto &c : all) {
            c.deleted = true;
            db->addOrUpdate(c);
        }
    }));
    const auto after = NMCategoryHelper::userCategoryListForCosting();
    ASSERT_EQ(after.size(), 20u);
    EXPECT_EQ(titles(after), NMCategoryHelper::defaultCategoryKeys());
    // The new set has fresh identities rather than reviving the deleted rows.
    EXPECT_NE(after.front().primaryID, before.front().primaryID);
    EXPECT_EQ(db->query<NMCategoryModel>("deleted == false").count(), 40);
}

TEST_F(CategoryHelperTest, NoBuiltInsAreMadeWhileAFirstSyncOrAnEraseRuns)
{
    // The cloud's categories arrive last in a first sync; built-ins made meanwhile would join
    // them under identities of their own. Nothing is made while the book is erased either.
    struct Case {
        const char *name;
        // A pointer to a setter member, so the same body runs for the first-sync flag and the
        // erase flag.
        void (NMGobalModel::*set)(bool);
    } cases[] = {{"first sync", &NMGobalModel::setIsFirstSyncing}, {"erase", &NMGobalModel::setIsErasingLocalData}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        (NMGobalModel::sharedInstance().*c.set)(true);
        // The call reports success even though it makes nothing while the flag is set.
        EXPECT_TRUE(NMCategoryHelper::createDefaultCategoiesIfNeeded());
        EXPECT_TRUE(NMCategoryHelper::userCategoryListForCosting().empty());
        EXPECT_EQ(db->objects<NMCategoryModel>().count(), 0);
        (NMGobalModel::sharedInstance().*c.set)(false);
    }
    // Afterwards the next list makes them, as for any book without categories.
    EXPECT_EQ(NMCategoryHelper::userCategoryListForCosting().size(), 20u);
}

TEST_F(CategoryHelperTest, SyncNotCompletedOnlyWhileNoLiveDefaultExpenseCategoryExists)
{
    // On a fresh store this check seeds the built-ins itself, after which a live default expense
    // category exists.
    EXPECT_FALSE(NMCategoryHelper::isCategorySyncNotCompleted()); // fresh: makes the built-ins
    EXPECT_EQ(db->objects<NMCategoryModel>().count(), 40);
}

TEST_F(CategoryHelperTest, SyncNotCompletedWithOnlyIncomeOrForeignCategories)
{
    storedCategory(*db, "Salary", 2);
    // An income category alone does not count as a default expense category.
    EXPECT_TRUE(NMCategoryHelper::isCategorySyncNotCompleted());
    NMCategoryModel foreign = NMCategoryModel::create("Rent", 1, "#000000");
    foreign.accountName = "OTHER";
    ASSERT_TRUE(foreign.saveOrUpdate(*db));
    // An expense category under another account name does not count either; the count of 2 shows
    // nothing was seeded.
    EXPECT_TRUE(NMCategoryHelper::isCategorySyncNotCompleted());
    EXPECT_EQ(db->objects<NMCategoryModel>().count(), 2);
    // The start-up check saw live categories and only wrote its flag.
    EXPECT_EQ(NMUserDefaults::nm_objectForKey("kIsFirstLoadCategoryList").toInt(), 1);
}

TEST(CategoryNamesTest, SeparatorsAndTheBuiltInPrefixAreRefused)
{
    struct Case {
        const char *text;
        bool category, tag;
    };
    // Commas and the second separator are refused for both kinds of title; colon and semicolon are
    // refused only for categories; the nm_tag_ prefix is refused anywhere in the text, and empty
    // or blank text is refused.
    const Case cases[] = {
        {"Coffee", true, true},     {"Café au lait", true, true}, {"A,B", false, false},
        {"A\xEF\xBC\x8C" "B", false, false}, {"A:B", false, true},  {"A;B", false, true},
        {"nm_tag_food", false, false}, {"my nm_tag_x", false, false}, {"", false, false},
        {"   ", false, false},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(NMCategoryHelper::isValidCategoryTitle(text), c.category) << c.text;
        EXPECT_EQ(NMCategoryHelper::isValidTagTitle(text), c.tag) << c.text;
    }
}

TEST_F(CategoryHelperTest, RenameHooksRunInsideTheRenameTransaction)
{
    NMBudgetModel budget;
    budget.budgetValue = "100";
    // The budget keeps per-category values as "title:value;" and its order as titles, so a rename
    // has to rewrite both.
    budget.categoriesBudgetValues = "nm_tag_food:40;";
    budget.categoriesOrderStr = "nm_tag_food";
    ASSERT_TRUE(budget.saveOrUpdate(*db));

    // Registered hooks stay for the whole program, so this one only touches statics.
    static QStringList seen;
    static bool refuse = false;
    seen.clear();
    NMCategoryHelper::registerCategoryRenameHook(
        [](nm::db::Database &hookDb, const QString &from, const QString &to, qint64 way) {
            // Records each call as from>to/way/flag, where the flag is 1 when the hook runs inside
            // a write transaction.
            seen << QStringLiteral("%1>%2/%3/%4").arg(from, to).arg(way).arg(hookDb.inWriteTransaction());
            return !refuse;
        });

    // The hooks run inside a write, which is why the recorded flag is 1 and the budget's rename is
    // committed with it.
    ASSERT_TRUE(db->write([&] { EXPECT_TRUE(NMCategoryHelper::runCategoryRenameHooks(*db, "nm_tag_food", "Meals", 1)); }));
    EXPECT_EQ(seen, QStringList({"nm_tag_food>Meals/1/1"}));
    EXPECT_EQ(NMBudgetModel::budgetObject(db)->categoriesBudgetValues, "Meals:40;");

    // A failing hook makes the rename cancel: the budget's move goes with it.
    refuse = true;
    // The write is opened and cancelled by hand, so anything a hook changed before the refusing
    // hook returned false is rolled back and the budget still says Meals.
    db->beginWrite();
    EXPECT_FALSE(NMCategoryHelper::runCategoryRenameHooks(*db, "Meals", "Food", 1));
    db->cancelWrite();
    EXPECT_EQ(NMBudgetModel::budgetObject(db)->categoriesOrderStr, "Meals");
    refuse = false;
}

/*
 * Drives the category editor screen through the fixture's list and navigation stack and checks
 * what reaches the database: the name rules and how a refusal shows, the direction and defaults of
 * a new category, renames that carry records and the order entry along, saves handed to a busy
 * background worker, a rename refused by a hook, the delete button's threshold, cloud updates and
 * removals, record change notifications, and budget cleanup on delete. Each test opens the editor
 * from the list and lets animations run with step() before inspecting the top editor.
 */
#include "CategoryScreenTestSupport.h"

#include "Glossmer.h"
#include "NMBudgetModel.h"
#include "NMCategoryAddingCell.h"
#include "NMCategoryEditing.h"
#include "NMInOutSegment.h"
#include "NMInputView.h"
#include "NotificationCenter.h"
#include "StringExtensions.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <atomic>

using namespace entrytest;
using Check = NMCategoryEditing::TitleCheck;

namespace {

// Adds to the shared screen fixture a way to reach the editor in a chosen direction and a count of
// live stored categories.
class CategoryEditorTest : public CategoryScreenTest {
protected:
    // Opens the editor from the list: for a new category of the way, or for the row of title.
    NMCategoryAddingController *openEditor(qint64 way, const QString &title = {})
    {
        // openList can fail, and then there is no editor to return.
        NMCategoryListController *list = openList();
        if (!list)
            return nullptr;
        // The list shows spending first; its second title switches it to earning before a row is
        // looked up or added.
        if (way == NMCategoryModel::kWayEarn)
            click(list->segment(), list->segment()->titleRect(1).center().toPoint());
        if (title.isEmpty()) {
            list->addAction();
        } else {
            // Rows are matched by stored title, so a built-in is named by its key, such as
            // "nm_tag_drinks"; an unknown title returns null instead of clicking anything.
            const auto &rows = list->dataList();
            const auto it = std::find_if(rows.begin(), rows.end(), [&](const NMCategoryModel &c) { return c.title == title; });
            if (it == rows.end())
                return nullptr;
            click(list->tableView()->cellAt(int(it - rows.begin())));
        }
        // The push animation must finish before topEditor sees the new screen.
        step(1.6);
        return topEditor();
    }
    // Deleted categories stay as rows with deleted set, so only those with deleted false count; a
    // result of 1 shows that exactly one live copy was stored.
    int liveCount(qint64 way, const QString &title)
    {
        return db->query<NMCategoryModel>("title == %@ AND way == %@ AND deleted == false", title, way).count();
    }
};

// The name check through the screen: what is stored, how the refusal shows (field or screen
// shake, toast or none).
TEST_F(CategoryEditorTest, NameRulesOfTheEditor)
{
    // The income side has no "Food" of its own in this book.
    auto incomeFood = db->query<NMCategoryModel>("title == %@ AND way == 2", QString("nm_tag_food")).first();
    // The built-in income Food is soft-deleted here so that typing Food's shown name on the
    // earning side is not a duplicate.
    ASSERT_TRUE(incomeFood);
    incomeFood->deleted = true;
    ASSERT_TRUE(db->write([&] { db->addOrUpdate(*incomeFood); }));
    // Eating carries the tags Lunch and Dinner for the case that types one of its own tags; its
    // title is checked again after all cases.
    const NMCategoryModel withTags = addCategory("Eating", NMCategoryModel::kWayCost, "Lunch,Dinner");
    // The shown name of the built-in Food key, which is what a user would type.
    const QString food = nm_tagWithTagKey("nm_tag_food");

    // check is what the editor's lastCheck must report; toast is the localized key of the expected
    // error text, or null when no error toast may show.
    struct Case {
        const char *name;
        qint64 way;
        QString edited; // title of an edited category, empty for a new one
        QString input;
        Check check;
        QString stored; // title stored on success
        const char *toast;
    };
    // Ten characters pass and eleven are too long; commas, colons, semicolons and the reserved tag
    // prefix make a name invalid; a duplicate is judged within one direction after trimming, and a
    // category's own tags count even in another letter case, as "lunch" shows.
    const Case cases[] = {
        {"commas at both ends are trimmed", 1, {}, ",Taxi,", Check::Valid, "Taxi", nullptr},
        {"only separators", 1, {}, QString::fromUtf8(",\xEF\xBC\x8C"), Check::Empty, {}, nullptr},
        {"white space at both ends is trimmed", 1, {}, QString::fromUtf8(" \xE3\x80\x80Taxi2\t\xC2\xA0"), Check::Valid, "Taxi2", nullptr},
        {"only white space", 1, {}, QString::fromUtf8(" \xE2\x80\x83 \n"), Check::Empty, {}, nullptr},
        {"a user title with spaces around", 1, {}, "  Eating ", Check::Duplicate, {}, "category_already_exist"},
        {"ten characters", 1, {}, "abcdefghij", Check::Valid, "abcdefghij", nullptr},
        {"eleven characters", 1, {}, "abcdefghijk", Check::TooLong, {}, nullptr},
        {"comma inside", 1, {}, "a,b", Check::Invalid, {}, "category_name_invalid"},
        {"colon inside", 1, {}, "a:b", Check::Invalid, {}, "category_name_invalid"},
        {"semicolon inside", 1, {}, "a;b", Check::Invalid, {}, "category_name_invalid"},
        {"full-width comma inside", 1, {}, QString::fromUtf8("a\xEF\xBC\x8C" "b"), Check::Invalid, {}, "category_name_invalid"},
        {"reserved prefix inside", 1, {}, "x nm_tag_y", Check::Invalid, {}, "category_name_invalid"},
        {"built-in name in its direction", 1, {}, food, Check::Duplicate, {}, "category_already_exist"},
        {"built-in name in the other direction", 2, {}, food, Check::Valid, food, nullptr},
        {"unchanged name of an edited built-in", 1, "nm_tag_drinks", nm_tagWithTagKey("nm_tag_drinks"), Check::Valid, "nm_tag_drinks", nullptr},
        {"one of the category's own tags", 1, "Eating", "lunch", Check::Duplicate, {}, "category_already_exist"},
        {"a user title of the same direction", 1, {}, "Eating", Check::Duplicate, {}, "category_already_exist"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the toast left by the previous case so the status check sees only this one.
        nm::ProgressHud::resetShared();
        NMCategoryAddingController *editor = openEditor(c.way, c.edited);
        ASSERT_NE(editor, nullptr);
        editor->nameInputView()->textField()->setText(c.input);
        // A new category is submitted with the create button and an edited one with save.
        if (c.edited.isEmpty())
            click(editor->createButton());
        else
            click(editor->saveButton());
        // Gives the editor time to close on success before topEditor is compared.
        step(1.6);
        EXPECT_EQ(editor->lastCheck(), c.check);
        // On success the editor leaves and exactly one live category holds the stored title in
        // that direction; on refusal it stays and shows either the named toast or no error at all.
        if (c.check == Check::Valid) {
            EXPECT_NE(topEditor(), editor) << "the editor closes";
            EXPECT_EQ(liveCount(c.way, c.stored), 1);
        } else {
            EXPECT_EQ(topEditor(), editor) << "the editor stays";
            if (c.toast)
                EXPECT_EQ(nm::ProgressHud::shared().status(), NMLocalizedString(c.toast));
            else
                EXPECT_NE(nm::ProgressHud::shared().kind(), nm::ProgressHud::Kind::Error);
        }
        // Returns to the list without animation so the next case opens its editor from the same
        // starting screen.
        nav->popToRootViewController(false);
        step(0.3);
    }
    // None of the refused cases may have touched the category whose tags they reused.
    EXPECT_EQ(category(withTags.primaryID)->title, "Eating");
}

// A new category takes the segment's way, the front of that way's order, the default colour
// and icon, or the picked ones.
TEST_F(CategoryEditorTest, CreatesInTheChosenDirection)
{
    // The spending side is open first; the editor's own segment then moves the new category to
    // earning.
    NMCategoryAddingController *editor = openEditor(NMCategoryModel::kWayCost);
    ASSERT_NE(editor, nullptr);
    // The defaults are colour F7514C and icon general; the stored colour gains a leading # and the
    // account name is DEFAULT.
    EXPECT_EQ(editor->colorSelectedCell()->hexString(), "F7514C");
    EXPECT_EQ(editor->iconSelectedCell()->iconName(), "general");
    click(editor->segment(), editor->segment()->titleRect(1).center().toPoint());
    editor->nameInputView()->textField()->setText("Bonus");
    click(editor->createButton());
    step(1.6);
    auto made = db->query<NMCategoryModel>("title == %@", QString("Bonus")).first();
    ASSERT_TRUE(made);
    EXPECT_EQ(made->way, NMCategoryModel::kWayEarn);
    EXPECT_EQ(made->colorString, "#F7514C");
    EXPECT_EQ(made->iconName, "general");
    EXPECT_EQ(made->accountName, "DEFAULT");
    // A new category goes to the front of its direction's order and so heads the list's income
    // rows.
    EXPECT_EQ(NMCategoryHelper::categoryOrderModel().getOrderList(NMCategoryModel::kWayEarn).value(0), "Bonus");
    auto *list = qobject_cast<NMCategoryListController *>(nav->topViewController());
    ASSERT_NE(list, nullptr);
    ASSERT_FALSE(list->incomeList().empty());
    EXPECT_EQ(list->incomeList().front().title, "Bonus");
}

// Renaming moves the records that show the category's title (or a built-in key) to the new
// title in one transaction with the order entry; records showing a tag keep it. A built-in
// saved with its shown name keeps its key.
TEST_F(CategoryEditorTest, RenameMovesRecordsAndOrderRecolourKeepsTheKey)
{
    // Food sits between two built-ins in the spending order so the rename can be seen keeping its
    // place.
    const NMCategoryModel food = addCategory("Food", NMCategoryModel::kWayCost, "Lunch");
    ASSERT_TRUE(NMCategoryHelper::updateCategoryOrderWithWay(1, QStringList{"nm_tag_general", "Food", "nm_tag_drinks"}));
    // Three records of Food: one showing the title, one a tag, one the built-in key; the rename
    // must move the first and third and leave the tag.
    const auto plain = addRecord(food, "Food");
    const auto tagged = addRecord(food, "Lunch");
    const auto keyed = addRecord(food, "nm_tag_food");
    int updates = 0;
    // Counts category update notifications; the observer is removed at the end of the test.
    nm::NotificationCenter::defaultCenter().addObserver(host.get(), kNMDidUpdateACategoryNotification,
                                                        [&](const nm::Notification &) { ++updates; });

    NMCategoryAddingController *editor = openEditor(NMCategoryModel::kWayCost, "Food");
    ASSERT_NE(editor, nullptr);
    // An edited category cannot change direction.
    EXPECT_FALSE(editor->segment()->isEnabled());
    // The save button is there to be seen: inside its bar, at the right.
    const QWidget *save = editor->saveButton();
    ASSERT_TRUE(save->isVisible());
    EXPECT_FALSE(save->geometry().isEmpty());
    EXPECT_TRUE(save->parentWidget()->rect().contains(save->geometry()));
    // A QRect's right edge is inclusive, hence the +1: the button ends 15 pixels short of the
    // bar's right side.
    EXPECT_EQ(save->geometry().right() + 1, save->parentWidget()->width() - 15);
    editor->nameInputView()->textField()->setText("Meals");
    click(editor->saveButton());
    step(1.6);
    EXPECT_NE(topEditor(), editor);
    // One rename posts exactly one update notification.
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(category(food.primaryID)->title, "Meals");
    EXPECT_EQ(record(plain.md5)->categoryTitle, "Meals");
    EXPECT_EQ(record(plain.md5)->getDisplayTitle(), "Meals");
    EXPECT_EQ(record(tagged.md5)->categoryTitle, "Lunch");
    EXPECT_EQ(record(keyed.md5)->categoryTitle, "Meals");
    // The order entry is renamed in place, keeping position 1 of the three.
    EXPECT_EQ(NMCategoryHelper::categoryOrderModel().getOrderList(1).mid(0, 3),
              (QStringList{"nm_tag_general", "Meals", "nm_tag_drinks"}));

    // Recolouring a built-in keeps its key and its records' titles.
    const auto builtIn = db->query<NMCategoryModel>("title == %@ AND way == 1", QString("nm_tag_drinks")).first();
    ASSERT_TRUE(builtIn);
    // The built-in drinks row, found by its key, gets a record that shows that key.
    const auto drink = addRecord(*builtIn, "nm_tag_drinks");
    nav->popToRootViewController(false);
    editor = openEditor(NMCategoryModel::kWayCost, "nm_tag_drinks");
    ASSERT_NE(editor, nullptr);
    // The name field shows the localized name rather than the key; saving that unchanged text
    // keeps the key as the stored title.
    EXPECT_EQ(editor->nameInputView()->textField()->text(), nm_tagWithTagKey("nm_tag_drinks"));
    editor->colorSelectedCell()->setHexString("A1B2C3");
    click(editor->saveButton());
    step(1.6);
    const auto after = category(builtIn->primaryID);
    EXPECT_EQ(after->title, "nm_tag_drinks");
    EXPECT_EQ(after->colorString, "#A1B2C3");
    EXPECT_EQ(record(drink.md5)->categoryTitle, "nm_tag_drinks");
    nm::NotificationCenter::defaultCenter().removeObservers(host.get());
}

// The background worker busy with a long job (a sync's pages, an erase): the save is handed
// over, the loading look shows and the screen answers (a second tap does nothing); once the
// worker is free the rename is stored and the editor closes.
TEST_F(CategoryEditorTest, SaveNeverWaitsForABusyBackgroundWorker)
{
    const NMCategoryModel food = addCategory("Food", NMCategoryModel::kWayCost);
    const auto plain = addRecord(food, "Food");
    // countPosts gives a counter that keeps counting after this line; it is read through the
    // pointer at the end.
    const auto updates = countPosts(kNMDidUpdateACategoryNotification);
    NMCategoryAddingController *editor = openEditor(NMCategoryModel::kWayCost, "Food");
    ASSERT_NE(editor, nullptr);
    editor->nameInputView()->textField()->setText("Meals");
    {
        // While hold lives the background worker stays busy; a click that waited for the worker
        // would only return after the hold ran out, which the next check catches.
        nmtest::WorkerHold hold;
        click(editor->saveButton());
        EXPECT_FALSE(hold.ranOut()) << "the save waited for the worker";
        // The save is pending: the editor shows the loading toast and stays on screen.
        EXPECT_TRUE(editor->isSaving());
        EXPECT_EQ(nm::ProgressHud::shared().kind(), nm::ProgressHud::Kind::Loading);
        // A second tap with another name while saving is ignored, and nothing is stored before the
        // hold ends.
        editor->nameInputView()->textField()->setText("Twice");
        click(editor->saveButton());
        EXPECT_EQ(topEditor(), editor);
        EXPECT_EQ(category(food.primaryID)->title, "Food");
    }
    // Once the hold ends the queued rename runs: the title becomes Meals, not Twice, and the
    // loading toast is gone.
    step(1.6);
    EXPECT_NE(topEditor(), editor);
    EXPECT_EQ(*updates, 1);
    EXPECT_EQ(category(food.primaryID)->title, "Meals");
    EXPECT_EQ(record(plain.md5)->categoryTitle, "Meals");
    EXPECT_NE(nm::ProgressHud::shared().kind(), nm::ProgressHud::Kind::Loading);
}

// A rename whose transaction fails (a rename hook refuses) changes nothing, keeps the screen,
// posts nothing and shows the error toast.
TEST_F(CategoryEditorTest, FailedRenameChangesNothing)
{
    // The static flag registers the hook only on the first run in the process; the atomic switch
    // decides whether it refuses, and returning false makes the rename transaction fail.
    static std::atomic<bool> refuse = false;
    static bool registered = false;
    if (!registered) {
        NMCategoryHelper::registerCategoryRenameHook([](nm::db::Database &, const QString &, const QString &, qint64) { return !refuse; });
        registered = true;
    }
    const NMCategoryModel food = addCategory("Food", NMCategoryModel::kWayCost);
    const auto plain = addRecord(food, "Food");
    int updates = 0;
    nm::NotificationCenter::defaultCenter().addObserver(host.get(), kNMDidUpdateACategoryNotification,
                                                        [&](const nm::Notification &) { ++updates; });
    NMCategoryAddingController *editor = openEditor(NMCategoryModel::kWayCost, "Food");
    ASSERT_NE(editor, nullptr);
    editor->nameInputView()->textField()->setText("Meals");
    // Refusal is on only for this save and off again right after, so other renames pass the hook.
    refuse = true;
    click(editor->saveButton());
    step(1.6);
    refuse = false;
    // The failed save keeps the editor, posts nothing, shows an error toast and leaves the
    // category, its record and its order entry unchanged.
    EXPECT_EQ(topEditor(), editor);
    EXPECT_EQ(updates, 0);
    EXPECT_EQ(nm::ProgressHud::shared().kind(), nm::ProgressHud::Kind::Error);
    EXPECT_EQ(category(food.primaryID)->title, "Food");
    EXPECT_EQ(record(plain.md5)->categoryTitle, "Food");
    EXPECT_TRUE(NMCategoryHelper::categoryOrderModel().getOrderList(1).contains("Food"));
    nm::NotificationCenter::defaultCenter().removeObservers(host.get());
}

// Five categories in a direction: the hint instead of the delete button; six: the button.
TEST_F(CategoryEditorTest, DeleteButtonOnlyAboveFiveCategories)
{
    // Marks every earning category from index 5 on as deleted, leaving exactly five live.
    auto income = NMCategoryHelper::userCategoryListForEarning();
    ASSERT_GT(income.size(), 6u);
    ASSERT_TRUE(db->write([&] {
        for (size_t i = 5; i < income.size(); ++i) {
            income[i].deleted = true;
            db->addOrUpdate(income[i]);
        }
    }));
    NMCategoryAddingController *editor = openEditor(NMCategoryModel::kWayEarn, income[0].title);
    ASSERT_NE(editor, nullptr);
    // At five the editor shows the hint text instead of a delete button; a sixth category brings
    // the button back.
    EXPECT_EQ(editor->deleteButton(), nullptr);
    ASSERT_NE(editor->hintLabel(), nullptr);
    EXPECT_EQ(editor->hintLabel()->text(), NMLocalizedString("editing_category_less_ten"));
    nav->popToRootViewController(false);
    addCategory("Gift", NMCategoryModel::kWayEarn);
    editor = openEditor(NMCategoryModel::kWayEarn, "Gift");
    ASSERT_NE(editor, nullptr);
    EXPECT_NE(editor->deleteButton(), nullptr);
    EXPECT_EQ(editor->hintLabel(), nullptr);
}

// The cloud's update of the edited category refills the fields; its removal closes the
// editor together with an open picker.
TEST_F(CategoryEditorTest, FollowsCloudChangesOfTheEditedCategory)
{
    // The typed text is about to be replaced by the cloud's version of the category.
    NMCategoryModel food = addCategory("Food", NMCategoryModel::kWayCost);
    NMCategoryAddingController *editor = openEditor(NMCategoryModel::kWayCost, "Food");
    ASSERT_NE(editor, nullptr);
    editor->nameInputView()->textField()->setText("typed");
    food.title = "Dishes";
    food.colorString = "#00FF00";
    ASSERT_TRUE(db->write([&] { db->addOrUpdate(food); }));
    // The update notification carries the primary ID itself; the editor refills name and colour,
    // the colour without its #, and says the data was updated.
    nm::NotificationCenter::defaultCenter().post(QString::fromLatin1(kNMCloudDidUpdateACategoryNotification), food.primaryID);
    EXPECT_EQ(editor->nameInputView()->textField()->text(), "Dishes");
    EXPECT_EQ(editor->colorSelectedCell()->hexString(), "00FF00");
    EXPECT_EQ(nm::ProgressHud::shared().status(), NMLocalizedString("data_category_been_updated"));

    editor->openColorPicker();
    step(1.6);
    ASSERT_NE(nav->presentedViewController(), nullptr);
    // The removal notification carries the primary ID inside a map; it closes the presented colour
    // picker and the editor, leaving the list on top.
    nm::NotificationCenter::defaultCenter().post(QString::fromLatin1(kNMCloudDidRemoveACategoryNotification),
                                                 QVariantMap{{"primaryID", food.primaryID}});
    step(1.6);
    EXPECT_EQ(nm::ProgressHud::shared().status(), NMLocalizedString("data_edited_category_been_deleted"));
    EXPECT_EQ(nav->presentedViewController(), nullptr);
    EXPECT_EQ(topEditor(), nullptr);
    EXPECT_NE(qobject_cast<NMCategoryListController *>(nav->topViewController()), nullptr);
}

// Renaming and deleting write only what changes of the category's records, and watchers of
// records hear of every record of the category, in stored order, as modified.
TEST_F(CategoryEditorTest, RenameAndDeleteReportEveryRecordOfTheCategory)
{
    const NMCategoryModel food = addCategory("Food", NMCategoryModel::kWayCost, "Lunch");
    const NMCategoryModel pet = addCategory("Pet", NMCategoryModel::kWayCost);
    const auto plain = addRecord(food, "Food");
    const auto other = addRecord(pet, "Pet");
    const auto tagged = addRecord(food, "Lunch");
    // This record is stored already deleted; the Pet record must stay untouched throughout.
    const auto gone = addRecord(food, "Food", true);
    const auto keyed = addRecord(food, "nm_tag_food");
    QStringList heard;
    // Each non-initial change set becomes one line of keys marked + for inserted, ~ for modified
    // and - for deleted.
    const nm::db::NotificationToken token = db->observe<NMSingleRecordModel>([&](const nm::db::ChangeSet &c) {
        QStringList line;
        for (const QVariant &k : c.insertions)
            line << "+" + k.toString();
        for (const QVariant &k : c.modifications)
            line << "~" + k.toString();
        for (const QVariant &k : c.deletions)
            line << "-" + k.toString();
        if (!c.initial)
            heard << line.join(' ');
    });
    // Stored values without the linked category (whose own row changes), and its key.
    const auto stored = [&](const NMSingleRecordModel &r) {
        // A record that can no longer be read yields empty values, which would fail the
        // comparisons below.
        const auto now = record(r.md5);
        if (!now)
            return nm::db::ObjectValues();
        nm::db::ObjectValues v = NMSingleRecordModel::schema().toValues(&*now);
        v.insert("categoryModel", v.value("categoryModel").toMap().value("primaryID"));
        return v;
    };
    // Expected values: the record as now stored with one field changed.
    const auto withValue = [&](const NMSingleRecordModel &r, const char *name, const QVariant &value) {
        nm::db::ObjectValues v = stored(r);
        v.insert(name, value);
        return v;
    };
    // Every Food record, in the order added and all as modifications, including those whose values
    // do not change.
    const QString every = QStringList{"~" + plain.md5, "~" + tagged.md5, "~" + gone.md5, "~" + keyed.md5}.join(' ');
    const auto otherBefore = stored(other);

    // For the rename the records showing the title or the key take Meals, the already deleted one
    // included; the tagged record keeps its values.
    auto expected = std::vector{withValue(plain, "categoryTitle", "Meals"), stored(tagged),
                                withValue(gone, "categoryTitle", "Meals"), withValue(keyed, "categoryTitle", "Meals")};
    // Saves directly, without the screen, with a new name, colour and icon and an unchanged way.
    ASSERT_TRUE(NMCategoryEditing::saveCategoryHere(food.primaryID, "Meals", "123456", "icon_cate_pet", food.way, food.way));
    // The change notification arrives after the save returns, so this waits for the first one.
    ASSERT_TRUE(nmtest::waitUntil([&] { return !heard.isEmpty(); }));
    EXPECT_EQ(heard, QStringList{every});
    EXPECT_EQ((std::vector{stored(plain), stored(tagged), stored(gone), stored(keyed)}), expected);
    // The record's link still points at the same category primary ID.
    EXPECT_EQ(stored(plain).value("categoryModel"), food.primaryID);

    heard.clear();
    // Deleting marks the three live records deleted and leaves the already deleted one as it was,
    // yet all four are reported.
    expected = {withValue(plain, "deleted", true), withValue(tagged, "deleted", true), stored(gone),
                withValue(keyed, "deleted", true)};
    ASSERT_TRUE(NMCategoryEditing::deleteCategoryHere(food.primaryID));
    ASSERT_TRUE(nmtest::waitUntil([&] { return !heard.isEmpty(); }));
    EXPECT_EQ(heard, QStringList{every});
    EXPECT_EQ((std::vector{stored(plain), stored(tagged), stored(gone), stored(keyed)}), expected);
    EXPECT_EQ(stored(other), otherBefore);
}

// Deleting a category takes its budget and its place in the budget order with it, in the same
// commit; the total stays.
TEST_F(CategoryEditorTest, DeleteRemovesTheCategoryBudget)
{
    const NMCategoryModel drinks = addCategory("Drinks", NMCategoryModel::kWayCost);
    NMBudgetModel budget;
    budget.budgetValue = "1500";
    // The budget order is a comma-separated title list and the values are title:amount entries,
    // each ending in a semicolon.
    budget.categoriesOrderStr = "Food,Drinks,Shopping";
    budget.categoriesBudgetValues = "Food:50;Drinks:20;Shopping:300;";
    ASSERT_TRUE(db->write([&] { db->addOrUpdate(budget); }));

    // Drinks leaves both strings; the other entries keep their order and amounts, and the overall
    // budget of 1500 stays.
    ASSERT_TRUE(NMCategoryEditing::deleteCategoryHere(drinks.primaryID));
    const auto after = NMBudgetModel::budgetObject(db);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->categoriesOrderStr, "Food,Shopping");
    EXPECT_EQ(after->categoriesBudgetValues, "Food:50;Shopping:300;");
    EXPECT_EQ(after->budgetValue, "1500");
    // Drinks is no longer among the live expense titles.
    EXPECT_FALSE(NMBudgetModel::liveExpenseTitles(*db).contains("Drinks"));
}

} // namespace

/*
 * Drives the entry screen's tag picker sheet through the EntryScreenTest fixture. Each test stores
 * a category whose tags are Taxi, Bus and nm_tag_food, then opens the picker by selecting that
 * category and tapping the drawer's tag label. It then acts on the picker's cells, add bar, edit
 * bar or controller methods. Records filed through NMRecordStore show which stored records a
 * rename or delete rewrites, and every notification of the four watched names is gathered in
 * posted. Work handed to the background worker shows up in the store, the list or posted only
 * after settle, so each check of these follows a settle.
 */
#include "EntryScreenTestSupport.h"

#include "Glossmer.h"
#include "NMActionButton.h"
#include "NMAddTagBar.h"
#include "NMEditTagView.h"
#include "NMTagCell.h"
#include "NMTagPickerController.h"
#include "NMDateUtil.h"
#include "NotificationCenter.h"
#include "PanGestureRecognizer.h"
#include "PopupController.h"
#include "StringExtensions.h"

using namespace entrytest;

namespace {

class TagPickerTest : public EntryScreenTest {
protected:
    void SetUp() override
    {
        EntryScreenTest::SetUp();
        // Index 1 of the costing list is the category under test; its tags are stored as one
        // comma-joined string, and nm_tag_food is in key form.
        category = NMCategoryHelper::userCategoryListForCosting()[1];
        category.subCategoryString = "Taxi,Bus,nm_tag_food";
        // Written before any picker opens, because both the picker and storedTags read the
        // category back from db.
        ASSERT_TRUE(db->write([&] { db->addOrUpdate(category); }));
        // other is only read here, not written; records filed under it show that renames and
        // deletes stay within category.
        other = NMCategoryHelper::userCategoryListForCosting()[2];
        // Observers are owned by the member observer, so they go when the fixture goes. Each post
        // of these four names is appended to posted in delivery order, which the order checks rely
        // on.
        for (const char *name : {kTagPickerDidSelectNotification, kNMDidDeleteACategorySubTagAlwaysCallCompletionNotification,
                                 kNMDidDeleteACategorySubTagCompletionNotification, kTagTitleNameDidChangeNotification})
            nm::NotificationCenter::defaultCenter().addObserver(&observer, QString::fromLatin1(name),
                                                               [this](const nm::Notification &n) { posted.push_back(n); });
    }

    // The picker in a sheet over the entry screen, as a tap on the tag label opens it.
    NMTagPickerController *openPicker()
    {
        // Returns null if the entry screen fails to open, so callers ASSERT_NE before using the
        // result.
        if (!open(QDate::currentDate()))
            return nullptr;
        entry->screen()->drawerView()->categoryPickerView->setSelectedCategory(category);
        // The category is selected and its cell clicked before the tag label is tapped, so the
        // sheet that opens is the picker for category.
        click(entry->screen()->drawerView()->categoryPickerView->cellAt(1));
        click(entry->screen()->drawerView()->tagLabel);
        // Advances the test clock so the sheet finishes presenting before its top controller is
        // read.
        step(0.6);
        // Null both when no popup is shown and when the top controller is not an
        // NMTagPickerController.
        return entry->presentedPopup() ? qobject_cast<NMTagPickerController *>(entry->presentedPopup()->topViewController())
                                       : nullptr;
    }

    // Files a record of 1.00 under c with the given tag title, dated now, on the DEFAULT account.
    // With deleted set it is removed at once, so it stays readable through reread but marked
    // deleted; the rename test uses this to show that deleted records keep their old title.
    NMSingleRecordModel file(const NMCategoryModel &c, const QString &title, bool deleted = false)
    {
        NMSingleRecordModel r;
        r.categoryModel = c;
        r.categoryTitle = title;
        r.number = "1.00";
        r.createdTime = QDateTime::currentDateTime();
        // dayStr is derived from createdTime, so the record's day and time agree.
        r.dayStr = NMDateUtil::nm_YMDStringWithDate(r.createdTime);
        r.accountName = "DEFAULT";
        NMRecordStore store;
        EXPECT_TRUE(store.actionAddRecord(r));
        if (deleted) {
            EXPECT_TRUE(store.actionRemoveRecord(r));
        }
        return r;
    }
    // Dereferences the lookup unchecked, so the record must exist under r.md5.
    NMSingleRecordModel reread(const NMSingleRecordModel &r) { return *db->object<NMSingleRecordModel>(r.md5); }
    // The tags as the database holds them, as opposed to picker->tagList(); several tests compare
    // both.
    QStringList storedTags() { return db->object<NMCategoryModel>(category.primaryID)->getSubCategories(); }
    QStringList postedNames() const
    {
        QStringList names;
        for (const auto &n : posted)
            names << n.name;
        return names;
    }
    // What was handed to the background worker ends and answers; the clock runs on.
    void settle()
    {
        // Order matters: the worker's job finishes first, then its queued answers are delivered,
        // then the clock runs so that closing animations complete.
        nmtest::drainWorker();
        QCoreApplication::processEvents();
        step(0.6);
    }

    NMCategoryModel category, other;
    QObject observer;
    // Every notification of the four names since SetUp or the last clear(), in delivery order.
    std::vector<nm::Notification> posted;
};

TEST_F(TagPickerTest, ListsTheCategoryTagsAndChoosingOnePostsItAndCloses)
{
    NMTagPickerController *picker = openPicker();
    ASSERT_NE(picker, nullptr);
    // tagList keeps the stored order and raw keys, while the cell's title shows nm_tag_food
    // through nm_tagWithTagKey.
    EXPECT_EQ(picker->tagList(), QStringList({"Taxi", "Bus", "nm_tag_food"}));
    ASSERT_EQ(picker->cells().size(), 3u);
    EXPECT_EQ(picker->cells()[2]->titleLabel()->text(), nm_tagWithTagKey("nm_tag_food"));
    // A positive container height shows the sheet was laid out before any cell is tapped.
    EXPECT_EQ(entry->presentedPopup()->containerView()->height() > 0, true);
    click(picker->cells()[2]->topContentView());
    settle();
    // Choosing a tag posts exactly one notification, carrying the raw key as its object. It also
    // closes the sheet and sets the drawer's tagStr to that key.
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].name, kTagPickerDidSelectNotification);
    EXPECT_EQ(posted[0].object.toString(), "nm_tag_food");
    EXPECT_EQ(entry->presentedPopup(), nullptr);
    EXPECT_EQ(entry->screen()->tagStr(), "nm_tag_food");
}

TEST_F(TagPickerTest, AddingTrimsStoresAndRefusesDuplicatesAndBadNames)
{
    NMTagPickerController *picker = openPicker();
    ASSERT_NE(picker, nullptr);
    struct Case {
        QString input;
        QString toast; // empty: accepted
    };
    // Cases run in order against a growing list. The first adds Metro trimmed of spaces and the
    // newline, so metro then clashes without regard to case, and so does TAXI with Taxi. The
    // category's own title in upper case is also refused. A comma, which would split the
    // comma-joined stored string, the nm_tag_ key prefix and blank text all give the input error.
    const std::vector<Case> cases = {
        {"  Metro \n", {}},
        {"metro", "same_category"},
        {"TAXI", "same_category"},
        {category.title.toUpper(), "same_category"},
        {"a,b", "input_category_error"},
        {"nm_tag_mine", "input_category_error"},
        {"   ", "input_category_error"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.input.toStdString());
        // Cleared per case so each check sees only this case's toast.
        nm::ProgressHud::resetShared();
        QLineEdit *input = picker->addTagBar()->input();
        input->setText(c.input);
        picker->addTagBar()->add();
        // Acceptance is checked as the absence of an error toast, not as a particular status.
        if (c.toast.isEmpty()) {
            EXPECT_NE(nm::ProgressHud::shared().kind(), nm::ProgressHud::Kind::Error);
        } else {
            EXPECT_EQ(nm::ProgressHud::shared().status(), NMLocalizedString(c.toast));
        }
        // The field is cleared unless the text was blank.
        EXPECT_EQ(input->text().isEmpty(), !c.input.trimmed().isEmpty());
    }
    // Only Metro was stored, appended after the existing tags, and adding posts nothing.
    EXPECT_EQ(storedTags(), QStringList({"Taxi", "Bus", "nm_tag_food", "Metro"}));
    EXPECT_EQ(picker->cells().size(), 4u);
    EXPECT_TRUE(posted.empty());
}

TEST_F(TagPickerTest, RenamingRewritesTheCategorysLiveRecordsAndPostsTheChange)
{
    // Only taxi should change: gone is deleted, bus has another tag, and elsewhere has the same
    // tag in another category.
    const auto taxi = file(category, "Taxi");
    const auto gone = file(category, "Taxi", true);
    const auto bus = file(category, "Bus");
    const auto elsewhere = file(other, "Taxi");
    NMTagPickerController *picker = openPicker();
    ASSERT_NE(picker, nullptr);
    // The drawer shows Taxi; the picker's rename must carry it over.
    click(picker->cells()[0]->topContentView());
    settle();
    // Choosing Taxi closed the first sheet, so its pointer is dropped and a fresh picker is read
    // from the reopened sheet.
    picker = nullptr;
    click(entry->screen()->drawerView()->tagLabel);
    step(0.6);
    picker = qobject_cast<NMTagPickerController *>(entry->presentedPopup()->topViewController());
    ASSERT_NE(picker, nullptr);
    posted.clear();
    std::vector<std::pair<QString, QString>> updates;
    // The picker's own handler is kept and called from the wrapper, so whatever it updates still
    // happens while the call is recorded.
    auto chained = picker->didUpdateSubTag;
    picker->didUpdateSubTag = [&, chained](const QString &o, const QString &n) {
        updates.push_back({o, n});
        EXPECT_TRUE(posted.empty()); // called before the notification is delivered
        chained(o, n);
    };

    // Opens the edit bar for row 0, prefilled with that tag's title.
    picker->editingWithCell(picker->cells()[0]);
    NMEditTagView *bar = picker->editTagView();
    step(0.3);
    EXPECT_TRUE(bar->isShowing());
    EXPECT_EQ(bar->input()->text(), "Taxi");
    // Surrounding spaces are trimmed, so the stored name is Cab.
    bar->input()->setText(" Cab ");
    click(bar->completionButton());
    step(0.4);
    settle();
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0], std::make_pair(QString("Taxi"), QString("Cab")));
    ASSERT_EQ(postedNames(), QStringList({kTagTitleNameDidChangeNotification}));
    // The payload carries the old and new names plus the category's title under the key tag.
    EXPECT_EQ(posted[0].object.toMap(),
              QVariantMap({{"new", "Cab"}, {"old", "Taxi"}, {"tag", category.title}}));
    EXPECT_EQ(storedTags(), QStringList({"Cab", "Bus", "nm_tag_food"}));
    EXPECT_EQ(reread(taxi).categoryTitle, "Cab");
    // The deleted record and the record in the other category keep Taxi, because only live records
    // of this category are rewritten.
    EXPECT_EQ(reread(gone).categoryTitle, "Taxi");
    EXPECT_EQ(reread(bus).categoryTitle, "Bus");
    EXPECT_EQ(reread(elsewhere).categoryTitle, "Taxi");
    // The drawer showed Taxi, so it follows the rename to Cab.
    EXPECT_EQ(entry->screen()->drawerView()->tagLabel->text(), "Cab");
    EXPECT_EQ(picker->cells()[0]->titleLabel()->text(), "Cab");
}

TEST_F(TagPickerTest, RenameAppliesTheChecksOfAdding)
{
    NMTagPickerController *picker = openPicker();
    ASSERT_NE(picker, nullptr);
    struct Case {
        QString text;
        QString toast; // empty: ignored silently
    };
    // Every case is tried on row 0, which is Taxi, and every one returns false. Empty text and the
    // unchanged name are ignored without a toast. bus clashes with another tag regardless of case,
    // and the category title clashes too. A comma and the nm_tag_ prefix give the input error.
    const std::vector<Case> cases = {
        {"", {}},
        {"Taxi", {}},
        {"bus", "same_category"},
        {category.title, "same_category"},
        {"x,y", "input_category_error"},
        {"nm_tag_x", "input_category_error"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        nm::ProgressHud::resetShared();
        EXPECT_FALSE(picker->renameTag(0, c.text));
        if (c.toast.isEmpty())
            EXPECT_NE(nm::ProgressHud::shared().kind(), nm::ProgressHud::Kind::Error);
        else
            EXPECT_EQ(nm::ProgressHud::shared().status(), NMLocalizedString(c.toast));
    }
    // Even after the worker drains, refused renames have stored and posted nothing.
    settle();
    EXPECT_EQ(storedTags(), QStringList({"Taxi", "Bus", "nm_tag_food"}));
    EXPECT_TRUE(posted.empty());
    // A change of case of the tag itself is a rename.
    EXPECT_TRUE(picker->renameTag(0, "TAXI"));
    settle();
    EXPECT_EQ(storedTags(), QStringList({"TAXI", "Bus", "nm_tag_food"}));
}

TEST_F(TagPickerTest, DeletingSoftDeletesTheTagsRecordsAndResetsTheDrawer)
{
    // Two Bus records in category show that every record with the tag is deleted, not just one;
    // taxi and elsewhere must survive.
    const auto bus1 = file(category, "Bus");
    const auto bus2 = file(category, "Bus");
    const auto taxi = file(category, "Taxi");
    const auto elsewhere = file(other, "Bus");
    NMTagPickerController *picker = openPicker();
    ASSERT_NE(picker, nullptr);
    // Bus is chosen first so the drawer shows it, which lets the test see the drawer reset once
    // Bus is deleted.
    click(picker->cells()[1]->topContentView());
    settle();
    ASSERT_EQ(entry->screen()->tagStr(), "Bus");
    click(entry->screen()->drawerView()->tagLabel);
    step(0.6);
    picker = qobject_cast<NMTagPickerController *>(entry->presentedPopup()->topViewController());
    ASSERT_NE(picker, nullptr);
    posted.clear();

    // The delete button asks for a second tap.
    NMTagCell *cell = picker->cells()[1];
    // The delete button is the first of the right buttons revealed on the cell.
    cell->showRightButtons();
    step(0.4);
    nm::NMActionButton *del = cell->rightButtons().front();
    click(del);
    step(0.3);
    // One tap only arms the button; nothing is removed yet.
    EXPECT_EQ(storedTags(), QStringList({"Taxi", "Bus", "nm_tag_food"}));
    click(del);
    step(0.4);
    settle();
    EXPECT_EQ(storedTags(), QStringList({"Taxi", "nm_tag_food"}));
    // When records carry the tag, both notifications are posted in this order, with the category's
    // id and the deleted tag key as payload.
    ASSERT_EQ(postedNames(), QStringList({kNMDidDeleteACategorySubTagAlwaysCallCompletionNotification,
                                          kNMDidDeleteACategorySubTagCompletionNotification}));
    EXPECT_EQ(posted[0].object.toMap(), QVariantMap({{"tagKeyId", category.primaryID}, {"tagKey", "Bus"}}));
    EXPECT_TRUE(reread(bus1).deleted);
    EXPECT_TRUE(reread(bus2).deleted);
    EXPECT_FALSE(reread(taxi).deleted);
    EXPECT_FALSE(reread(elsewhere).deleted);
    // The drawer's tag was deleted, so it falls back to the category's title.
    EXPECT_EQ(entry->screen()->tagStr(), category.title);
    EXPECT_EQ(picker->cells().size(), 2u);

    // A tag no record carries: only the always-posted notification.
    posted.clear();
    // With Bus gone, row 1 is nm_tag_food, which no record carries, so only the always-posted
    // notification is sent.
    picker->deleteTagAt(1);
    settle();
    EXPECT_EQ(postedNames(), QStringList({kNMDidDeleteACategorySubTagAlwaysCallCompletionNotification}));
    // Deleting the last tag leaves an empty stored string and brings up the empty face.
    picker->deleteTagAt(0);
    settle();
    EXPECT_EQ(db->object<NMCategoryModel>(category.primaryID)->subCategoryString, "");
    EXPECT_TRUE(picker->emptyFaceView()->isVisible());
}

// The background worker busy with a long job (a sync's pages, an erase): a rename and a delete
// are handed over with the loading look shown, the sheet answers meanwhile, and both land once
// the worker is free.
TEST_F(TagPickerTest, RenameAndDeleteNeverWaitForABusyBackgroundWorker)
{
    // Records under both tags show that neither the rename nor the delete touches the store while
    // the worker is held.
    const auto taxi = file(category, "Taxi");
    const auto bus = file(category, "Bus");
    NMTagPickerController *picker = openPicker();
    ASSERT_NE(picker, nullptr);
    posted.clear();
    {
        // The hold keeps the worker busy for this scope. ranOut() being true means the call
        // blocked until the hold gave way, as the failure message says.
        nmtest::WorkerHold hold;
        // renameTag returns true as soon as the job is handed over, and the HUD shows the loading
        // look.
        EXPECT_TRUE(picker->renameTag(0, "Cab"));
        EXPECT_FALSE(hold.ranOut()) << "the rename waited for the worker";
        EXPECT_EQ(nm::ProgressHud::shared().kind(), nm::ProgressHud::Kind::Loading);
        // Until it is stored the list takes no other change.
        EXPECT_FALSE(picker->renameTag(1, "Car"));
        // The delete is refused silently too, so the list stays at its old names.
        picker->deleteTagAt(1);
        EXPECT_EQ(picker->tagList(), QStringList({"Taxi", "Bus", "nm_tag_food"}));
        EXPECT_EQ(reread(taxi).categoryTitle, "Taxi");
    }
    // Leaving the scope frees the worker; settle lets the queued rename land.
    settle();
    EXPECT_EQ(storedTags(), QStringList({"Cab", "Bus", "nm_tag_food"}));
    EXPECT_EQ(picker->tagList(), QStringList({"Cab", "Bus", "nm_tag_food"}));
    EXPECT_EQ(reread(taxi).categoryTitle, "Cab");
    // Only the rename posted, so the refused rename and delete left no trace.
    EXPECT_EQ(postedNames(), QStringList({kTagTitleNameDidChangeNotification}));
    EXPECT_NE(nm::ProgressHud::shared().kind(), nm::ProgressHud::Kind::Loading);

    posted.clear();
    {
        nmtest::WorkerHold hold;
        picker->deleteTagAt(1);
        EXPECT_FALSE(hold.ranOut()) << "the delete waited for the worker";
        EXPECT_EQ(nm::ProgressHud::shared().kind(), nm::ProgressHud::Kind::Loading);
        // While the worker is held, the record is still live.
        EXPECT_FALSE(reread(bus).deleted);
    }
    settle();
    EXPECT_EQ(storedTags(), QStringList({"Cab", "nm_tag_food"}));
    EXPECT_TRUE(reread(bus).deleted);
    EXPECT_EQ(postedNames(), QStringList({kNMDidDeleteACategorySubTagAlwaysCallCompletionNotification,
                                          kNMDidDeleteACategorySubTagCompletionNotification}));
    EXPECT_NE(nm::ProgressHud::shared().kind(), nm::ProgressHud::Kind::Loading);
}

TEST_F(TagPickerTest, ReorderModeMovesRowsByDragAndStoresTheOrder)
{
    NMTagPickerController *picker = openPicker();
    ASSERT_NE(picker, nullptr);
    ASSERT_NE(picker->sortButton(), nullptr);
    EXPECT_TRUE(picker->sortButton()->isVisible());
    // Reordering disables the sheet's pan gesture so that a drag moves rows rather than the sheet;
    // leaving the mode enables it again.
    click(picker->sortButton());
    ASSERT_TRUE(picker->isReordering());
    EXPECT_FALSE(entry->presentedPopup()->panGestureRecognizer()->isEnabled());
    QWidget *rows = picker->cells()[0]->parentWidget();
    // The drag starts at y 27 inside the rows' parent and moves down two steps of 54. The test
    // expects Taxi to move from first to third, stored at once and with no notification.
    drag(rows, {100, 27}, {100, 27 + 2 * 54});
    EXPECT_EQ(storedTags(), QStringList({"Bus", "nm_tag_food", "Taxi"}));
    EXPECT_EQ(picker->cells()[2]->title(), "Taxi");
    EXPECT_TRUE(posted.empty());
    click(picker->sortButton());
    EXPECT_FALSE(picker->isReordering());
    EXPECT_TRUE(entry->presentedPopup()->panGestureRecognizer()->isEnabled());

    // The next picker of the category shows the stored order.
    NMTagPickerController again(*db->object<NMCategoryModel>(category.primaryID));
    EXPECT_EQ(again.tagList(), QStringList({"Bus", "nm_tag_food", "Taxi"}));
}

TEST_F(TagPickerTest, ACategoryWithoutTagsShowsTheEmptyFaceAndNoSortItem)
{
    // The tags are cleared and stored before the picker opens, so it starts empty.
    category.subCategoryString.clear();
    ASSERT_TRUE(db->write([&] { db->addOrUpdate(category); }));
    NMTagPickerController *picker = openPicker();
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(picker->emptyFaceView()->isVisible());
    // The sort button may either be absent or hidden when there are no tags.
    EXPECT_TRUE(!picker->sortButton() || !picker->sortButton()->isVisible());
    // Adding the first tag hides the empty face and shows the sort button.
    EXPECT_TRUE(picker->addTag("Metro"));
    EXPECT_FALSE(picker->emptyFaceView()->isVisible());
    ASSERT_NE(picker->sortButton(), nullptr);
    EXPECT_TRUE(picker->sortButton()->isVisible());
}

} // namespace

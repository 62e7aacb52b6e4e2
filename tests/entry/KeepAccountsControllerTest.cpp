/*
 * Exercises the whole entry screen through clicks, keys and drags on a hosted window, with the
 * animation clock stepped by hand. open() is called with a day, plus a record when editing, and
 * the tests work on entry, host and liveRecords; the helpers here open the tag sheet, the date
 * sheet and the remark editor through their labels, as a user would. The tests check what a
 * confirm stores, and how the category grid, wallet key, remark editor, photo option and first-run
 * guide behave. They also check that a busy database, a zero amount, a blocked state or a second
 * confirm writes nothing extra.
 */
#include "EntryScreenTestSupport.h"

#include "ColorExtensions.h"
#include "FlatGlyphButton.h"
#include "Glossmer.h"
#include "NMGobalModel.h"
#include "PickerSetters.h"
#include "StringExtensions.h"
#include "NMAddTagBar.h"
#include "NMDateUtil.h"
#include "NMEntryDatePickerController.h"
#include "NMIntroGuideView.h"
#include "NMPhotoOptions.h"
#include "NMTagCell.h"
#include "NMTagPickerController.h"
#include "PopupController.h"
#include "ProgressHud.h"
#include "TestSupport.h"
#include "WidgetRendering.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <sqlite3.h>

using namespace entrytest;

namespace {

// Adds helpers that act through the drawer's visible controls and sheets, each stepping the clock
// so the sheet animations finish.
class KeepAccountsControllerTest : public EntryScreenTest {
protected:
    NMDrawerView *drawer() { return entry->screen()->drawerView(); }

    // The top controller of the popup the entry presents, cast to T; null when no popup is shown
    // or its top is another type.
    template <class T> T *sheetContent()
    {
        nm::PopupController *popup = entry->presentedPopup();
        return popup ? qobject_cast<T *>(popup->topViewController()) : nullptr;
    }

    // Opens the tag sheet from the tag label, adds tag and chooses it.
    void addAndChooseTag(const QString &tag)
    {
        click(drawer()->tagLabel);
        // 0.6 s of clock lets the sheet finish presenting before its content is looked up.
        step(0.6);
        auto *picker = sheetContent<NMTagPickerController>();
        ASSERT_NE(picker, nullptr);
        QLineEdit *input = picker->addTagBar()->input();
        input->setFocus();
        // Return in the add bar appends the tag, so it becomes the last tag in the list and its
        // cell the last cell.
        QTest::keyClicks(input, tag);
        QTest::keyClick(input, Qt::Key_Return);
        ASSERT_EQ(picker->tagList().back(), tag);
        // Clicking the tag's cell chooses it and closes the sheet.
        click(picker->cells().back()->topContentView());
        step(0.6);
        EXPECT_EQ(entry->presentedPopup(), nullptr);
    }

    // Opens the date sheet from the date label and sets the day offset, hour and minute.
    void pickDate(int dayOffset, int hour, int minute)
    {
        click(drawer()->timeDisplayLabel);
        step(0.6);
        auto *sheet = sheetContent<NMEntryDatePickerController>();
        ASSERT_NE(sheet, nullptr);
        NMFlatDatePicker *picker = sheet->datePicker();
        // A click on the row above the middle scrolls it into the middle.
        for (int i = 0; i < -dayOffset; ++i) {
            // Only negative offsets are handled: -1 clicks once, and 0 or a positive offset clicks
            // none.
            click(picker->dateTable(), QPoint(picker->dateTable()->width() / 2, int(1.5 * 54)));
            step(0.4);
        }
        // Searches outward from the wheel's centre row for a two-digit label such as "08", so the
        // nearest matching row wins; if nothing matches within 60 rows, the centre row is used.
        auto centre = [](NMFlatDatePickerWheel *wheel, int value) {
            const int c = wheel->centerRow();
            for (int d = 0; d < 60; ++d)
                for (int r : {c - d, c + d})
                    if (wheel->rows().value(r) == QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')))
                        return r;
            return c;
        };
        picker->hourTable()->scrollToRow(centre(picker->hourTable(), hour), true);
        picker->minuteTable()->scrollToRow(centre(picker->minuteTable(), minute), true);
        step(0.4);
        click(sheet->confirmButton());
        step(0.6);
        EXPECT_EQ(entry->presentedPopup(), nullptr);
    }

    void typeRemark(const QString &remark)
    {
        click(drawer()->remarkLabel);
        // The remark label opens the text view; done closes it and accepts the text.
        ASSERT_TRUE(drawer()->isTextViewShown());
        QTest::keyClicks(drawer()->textView, remark);
        click(drawer()->textViewDoneButton);
        EXPECT_FALSE(drawer()->isTextViewShown());
    }
};

// One expense and one income entered by clicks and keys: category, 12.5+3, a tag, yesterday
// 08:30, a remark, confirm.
TEST_F(KeepAccountsControllerTest, EntersARecordByClicksAndKeysInBothDirections)
{
    // Runs the whole entry as an expense and then as income, clearing live records first so each
    // pass expects exactly one record.
    for (const bool income : {false, true}) {
        SCOPED_TRACE(income ? "income" : "expense");
        for (auto &r : liveRecords())
            ASSERT_TRUE(db->write([&] { db->remove(r); }));
        ASSERT_NE(open(QDate::currentDate()), nullptr);
        EXPECT_EQ(entry->presenter().recordDate().date(), QDate::currentDate());
        if (income) {
            // The wallet key switches to income, and the grid follows the direction.
            click(entry->numberKeyboard()->walletKey());
            EXPECT_TRUE(entry->screen()->isIncome());
            EXPECT_TRUE(entry->numberKeyboard()->inState());
        }
        NMCategoryPickerView *grid = drawer()->categoryPickerView;
        ASSERT_EQ(grid->isIncome(), income);
        // Cell 1 rather than cell 0, so the choice differs from the first category selected on
        // open.
        click(grid->cellAt(1));
        const NMCategoryModel category = *grid->selectedCategory();
        EXPECT_EQ(category.primaryID, grid->categories()[1].primaryID);
        EXPECT_EQ(category.way, income ? NMCategoryModel::kWayEarn : NMCategoryModel::kWayCost);

        // 12.5+3 evaluates to 15.50, while the expression stays shown and is stored as typed.
        typeKeys("12.5+3");
        EXPECT_EQ(entry->screen()->result(), "15.50");
        EXPECT_TRUE(drawer()->isExpressionShown());

        addAndChooseTag("Lunch");
        EXPECT_EQ(drawer()->tagLabel->text(), "Lunch");
        pickDate(-1, 8, 30);
        // Yesterday at 08:30 in local time: the moment the date sheet should have set.
        const QDateTime moment = NMDateUtil::nm_localDateTime(QDate::currentDate().addDays(-1), QTime(8, 30));
        EXPECT_EQ(drawer()->date(), moment);
        typeRemark("team lunch");

        // Return on the host window confirms; 0.8 s lets the close finish.
        QTest::keyClick(host.get(), Qt::Key_Return);
        step(0.8);
        const auto records = liveRecords();
        ASSERT_EQ(records.size(), 1u);
        const NMSingleRecordModel &r = records[0];
        EXPECT_EQ(r.number, "15.50");
        EXPECT_EQ(r.positive, income);
        // The chosen tag, not the grid category's title, becomes categoryTitle, while
        // categoryModel stays the cell 1 category.
        EXPECT_EQ(r.categoryTitle, "Lunch");
        ASSERT_TRUE(r.categoryModel);
        EXPECT_EQ(r.categoryModel->primaryID, category.primaryID);
        EXPECT_EQ(r.createdTime, moment);
        EXPECT_EQ(r.dayStr, NMDateUtil::nm_YMDStringWithDate(moment));
        EXPECT_EQ(r.remark, "team lunch");
        EXPECT_EQ(r.expression, "12.5+3");
        EXPECT_FALSE(isEntryShown());

        // The day's totals follow.
        NMRecordStore store;
        ASSERT_TRUE(store.actionToggleDate(moment));
        ASSERT_TRUE(store.dayAccountOfCurrentDate());
        EXPECT_DOUBLE_EQ(income ? store.dayAccountOfCurrentDate()->incomeNumber : store.dayAccountOfCurrentDate()->outNumber,
                         15.5);
        // The tag is stored with the category.
        EXPECT_TRUE(db->object<NMCategoryModel>(category.primaryID)->getSubCategories().contains("Lunch"));
    }
}

TEST_F(KeepAccountsControllerTest, NewEntryStartsAsAnExpenseAndTheWalletKeyKeepsThreePlacesInStep)
{
    ASSERT_NE(open(QDate::currentDate()), nullptr);
    NMCategoryPickerView *grid = drawer()->categoryPickerView;
    // The first expense category is what a new entry selects, its title shown through
    // nm_tagWithTagKey.
    const auto expense = NMCategoryHelper::userCategoryListForCosting();
    EXPECT_FALSE(entry->screen()->isIncome());
    EXPECT_FALSE(entry->numberKeyboard()->inState());
    EXPECT_EQ(grid->selectedCategory()->primaryID, expense.front().primaryID);
    EXPECT_EQ(drawer()->tagLabel->text(), nm_tagWithTagKey(expense.front().title));
    // The expense state also gives the view the calBackgroundColorOut colour in the normal theme.
    EXPECT_EQ(nm::dk_backgroundColorPicker(entry->view()).color(nm::ThemeVersion::Normal),
              nm::dk_calBackgroundColorOut().color(nm::ThemeVersion::Normal));
    // Two wallet clicks, first to income and then back to expense, each selecting its list's first
    // category and the matching background.
    for (const bool income : {true, false}) {
        click(entry->numberKeyboard()->walletKey());
        EXPECT_EQ(entry->screen()->isIncome(), income);
        EXPECT_EQ(entry->numberKeyboard()->inState(), income);
        EXPECT_EQ(nm::dk_backgroundColorPicker(entry->view()).color(nm::ThemeVersion::Normal),
                  (income ? nm::dk_calBackgroundColorIn() : nm::dk_calBackgroundColorOut()).color(nm::ThemeVersion::Normal));
        const auto list = income ? NMCategoryHelper::userCategoryListForEarning() : expense;
        EXPECT_EQ(grid->selectedCategory()->primaryID, list.front().primaryID);
        EXPECT_EQ(entry->screen()->tagStr(), list.front().title);
    }
}

// The entrance shows the grid as it will stay: from its first frame, before the screen has
// appeared, each card carries its category's icon and title (no blank cards).
TEST_F(KeepAccountsControllerTest, TheGridIsDrawnWithItsCategoriesFromTheFirstFrameOfTheEntrance)
{
    // Presents directly rather than through open(), and advances only 0.02 s, so the grid is
    // inspected at the start of the entrance.
    nm::presentCalculatorControllerWithRecord(root, QVariant::fromValue(dayOf(QDate::currentDate())), nullptr, nullptr,
                                              true, {});
    QCoreApplication::processEvents();
    advance(0.02);
    entry = qobject_cast<NMKeepAccountsController *>(root->presentedViewController());
    ASSERT_NE(entry, nullptr);
    NMCategoryPickerView *grid = drawer()->categoryPickerView;
    const auto expense = NMCategoryHelper::userCategoryListForCosting();
    // The expense list must fill a whole page, so every slot on it has a category to show.
    ASSERT_GE(expense.size(), size_t(grid->itemsPerPage()));
    for (int slot = 0; slot < grid->itemsPerPage(); ++slot) {
        NMCategoryCell *cell = grid->cellAt(slot);
        EXPECT_EQ(cell->text(), nm_tagWithTagKey(expense[size_t(slot)].title)) << slot;
        // Painted: the card holds pixels of its content colour (the icon and the title).
        const QImage shot = nm::nm_grab(cell).toImage();
        const QColor card = cell->cardColor();
        // A band down the middle of the card, clear of its rounded corners.
        const QRectF c = cell->cardRect();
        // A band 30 points wide, centred on the card and 4 points in from its top and bottom.
        const QRectF inside(c.center().x() - 15, c.top() + 4, 30, c.height() - 8);
        const qreal ratio = shot.devicePixelRatio();
        int marks = 0;
        // Counts pixels in the band that differ from the card colour, scaled by the device pixel
        // ratio; more than 20 means something is painted on the card.
        for (int y = int(inside.top() * ratio); y < int(inside.bottom() * ratio); ++y)
            for (int x = int(inside.left() * ratio); x < int(inside.right() * ratio); ++x)
                marks += shot.pixelColor(x, y) != card ? 1 : 0;
        EXPECT_GT(marks, 20) << slot;
    }
    // Once the entrance finishes, the first expense category is still the one selected.
    step(1.0);
    EXPECT_EQ(grid->selectedCategory()->primaryID, expense.front().primaryID);
    EXPECT_EQ(drawer()->tagLabel->text(), nm_tagWithTagKey(expense.front().title));
}

TEST_F(KeepAccountsControllerTest, ZeroAmountShakesTheAmountAndWritesNothing)
{
    ASSERT_NE(open(QDate::currentDate()), nullptr);
    // An empty amount, 5-5 and 0.00 all come to zero, so each confirm shakes the amount instead of
    // saving.
    for (const QString &keys : {QString(), QStringLiteral("5-5"), QStringLiteral("0.00")}) {
        SCOPED_TRACE(keys.toStdString());
        typeKeys(keys);
        QTest::keyClick(host.get(), Qt::Key_Return);
        // The shaker hides the label under its swinging snapshot.
        EXPECT_FALSE(drawer()->priceLabel->isVisible());
        // 0.7 s covers the shake; after it the label is visible again and the screen still open.
        step(0.7);
        EXPECT_TRUE(drawer()->priceLabel->isVisible());
        EXPECT_TRUE(isEntryShown());
        EXPECT_TRUE(liveRecords().empty());
        // Six backspaces clear the keys just typed before the next case.
        for (int i = 0; i < 6; ++i)
            QTest::keyClick(host.get(), Qt::Key_Backspace);
    }
}

// Another program holding the book's write lock costs a confirm a failure toast, soon, with the
// screen and its amount kept; once the lock is gone the same confirm saves once.
TEST_F(KeepAccountsControllerTest, ABusyBookFailsTheConfirmSoonAndKeepsTheScreen)
{
    ASSERT_NE(open(QDate::currentDate()), nullptr);
    click(drawer()->categoryPickerView->cellAt(1));
    typeKeys("12.5");
    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open(db->configuration().path.toUtf8().constData(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE on a second connection holds the database's write lock until ROLLBACK.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

    QElapsedTimer waited;
    waited.start();
    QTest::keyClick(host.get(), Qt::Key_Return);
    EXPECT_LT(waited.elapsed(), 1500); // a limit on the freeze, far above the 0.75 s wait
    EXPECT_EQ(nm::ProgressHud::shared().kind(), nm::ProgressHud::Kind::Error);
    EXPECT_EQ(nm::ProgressHud::shared().status(), Glossmer::sharedInstance().localizedStringForKey("save_record_failed"));
    step(0.7);
    EXPECT_TRUE(isEntryShown());
    typeKeys("5");
    // Typing still works after the failure: 12.5 followed by 5 gives 12.55, so the amount was
    // kept.
    EXPECT_EQ(entry->screen()->result(), "12.55");

    ASSERT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    // Nothing was written while the lock was held.
    EXPECT_TRUE(liveRecords().empty());
    QTest::keyClick(host.get(), Qt::Key_Return);
    step(0.8);
    ASSERT_EQ(liveRecords().size(), 1u);
    EXPECT_EQ(liveRecords()[0].number, "12.55");
}

// Once a confirm has saved, the closing screen takes no more keys or clicks: a second confirm
// never stores the record again, for a new record and for an edit.
TEST_F(KeepAccountsControllerTest, InputDuringTheCloseAfterAConfirmIsIgnored)
{
    // The two ways to confirm: Return on the host window, or a click on the pad's confirm key.
    auto returnKey = [this] { QTest::keyClick(host.get(), Qt::Key_Return); };
    auto confirmKey = [this] { click(entry->numberKeyboard()->getViewWithNumber(NMNumberKeyboard::kKeyConfirm)); };
    struct Case {
        const char *name;
        std::function<void()> first, then;
    };
    // Each case confirms with first and then tries again with then while the screen closes.
    const std::vector<Case> cases = {
        {"Return, Return", returnKey, returnKey},
        {"Return, confirm key", returnKey, confirmKey},
        {"confirm key, confirm key", confirmKey, confirmKey},
        {"confirm key, Return", confirmKey, returnKey},
        {"Return, digits and Return", returnKey, [this] { typeKeys("9"); QTest::keyClick(host.get(), Qt::Key_Enter); }},
        {"Return, Escape", returnKey, [this] { QTest::keyClick(host.get(), Qt::Key_Escape); }},
        {"Return, tag label", returnKey, [this] { click(drawer()->tagLabel); }},
        {"Return, date label", returnKey, [this] { click(drawer()->timeDisplayLabel); }},
    };
    // For an edit, a 5.00 record is saved first and reopened for editing; for a new record the
    // screen opens empty.
    for (const bool editing : {false, true}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (editing ? " (edit)" : " (new)"));
            for (auto &r : liveRecords())
                ASSERT_TRUE(db->write([&] { db->remove(r); }));
            std::optional<NMSingleRecordModel> edited;
            if (editing) {
                ASSERT_NE(open(QDate::currentDate()), nullptr);
                typeKeys("5");
                returnKey();
                step(0.8);
                ASSERT_EQ(liveRecords().size(), 1u);
                edited = liveRecords().front();
            }
            ASSERT_NE(open(QDate::currentDate(), edited), nullptr);
            expectOneRecordOf12(entry, c.first, c.then);
        }
    }
}

// The photo option is off, so the guide does not point at it: it starts at the tag.
TEST_F(KeepAccountsControllerTest, FirstRunGuideMarksTagDateAndWalletKeyOnceWhilePhotoIsOff)
{
    // Clearing the guide's stored flag makes this open count as a first run.
    NMUserDefaults::nm_saveObject(QVariant(), QStringLiteral("nmud_NMKeepAccountsController"));
    ASSERT_NE(open(QDate::currentDate()), nullptr);
    ASSERT_FALSE(drawer()->isPhotoEnabled());
    auto *guide = entry->view()->findChild<nm::NMIntroGuideView *>();
    ASSERT_NE(guide, nullptr);
    // A widget's frame in the entry view's coordinates, to compare with the guide's coach marks.
    auto frameOf = [this](QWidget *w) { return QRectF(QPointF(w->mapTo(entry->view(), QPoint(0, 0))), QSizeF(w->size())); };
    // Three marks, in order: tag label, date label, wallet key; with the photo option off, the
    // photo view has none.
    const QList<QRectF> expected = {frameOf(drawer()->tagLabel), frameOf(drawer()->timeDisplayLabel),
                                    frameOf(entry->numberKeyboard()->getViewWithNumber(NMNumberKeyboard::kKeyWallet))};
    ASSERT_EQ(guide->coachMarks().size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(guide->coachMarks()[i].ctFrame, expected[i]) << i;
    EXPECT_EQ(guide->coachMarks()[0].caption, NMLocalizedString("2_guide_caption_of_keep"));
    const QRectF photo = frameOf(drawer()->placeholderImageView);
    // The steps let the guide animate in; after them the cutout frames the first mark, the tag
    // label, clear of the photo view.
    step(0.3);
    step(0.6);
    EXPECT_EQ(guide->cutoutRect(), expected[0]);
    EXPECT_FALSE(guide->cutoutRect().intersects(photo));
    step(0.3);
    nmtest::renderToPng(host.get(), "entry_guide");
    // Clicks through the guide, at most six times, until it is gone; flushing DeferredDelete makes
    // a finished guide really leave the view.
    for (int i = 0; i < 6; ++i) {
        auto *shown = entry->view()->findChild<nm::NMIntroGuideView *>();
        if (!shown)
            break;
        QTest::mouseClick(shown, Qt::LeftButton, {}, QPoint(10, 10));
        step(0.8);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Finishing the guide stores true under its key, so the next open shows no guide.
    EXPECT_TRUE(NMUserDefaults::nm_objectForKey("nmud_NMKeepAccountsController").toBool());
    entry->dismissViewController(false);
    step(0.8);
    ASSERT_NE(open(QDate::currentDate()), nullptr);
    EXPECT_EQ(entry->view()->findChild<nm::NMIntroGuideView *>(), nullptr);
}

// The drawer's grid fills a page column by column, its titles span the whole cell, the date
// shows through the time label (no time for another year) and the photo option is inert.
TEST_F(KeepAccountsControllerTest, GridColumnsTimeLabelAndInertPhotoOption)
{
    ASSERT_NE(open(QDate::currentDate()), nullptr);
    NMCategoryPickerView *grid = drawer()->categoryPickerView;
    // Cell 1 sits below cell 0, at the same x and one height plus an 8-point gap down, and cell 2
    // to its right, so a page fills column by column.
    const QRect first = grid->cellAt(0)->geometry(), below = grid->cellAt(1)->geometry(),
                right = grid->cellAt(2)->geometry();
    EXPECT_EQ(below.x(), first.x());
    EXPECT_NEAR(below.y() - first.y(), first.height() + 8, 1);
    EXPECT_EQ(right.y(), first.y());
    EXPECT_NEAR(right.x() - first.x(), first.width(), 1);
    click(grid->cellAt(1));
    EXPECT_EQ(grid->selectedCategory()->primaryID, grid->categories()[1].primaryID);

    // A date in another year shows month, day and year but no time: "MAR.03,2023 ", in a 14-pixel
    // font, on a label 135 wide.
    drawer()->setDate(QDateTime(QDate(2023, 3, 3), QTime(18, 30)));
    const nm::AttributedText text = drawer()->timeDisplayLabel->displayLabel()->attributedText();
    EXPECT_EQ(text.string(), "MAR.03,2023 ");
    EXPECT_EQ(text.runs().first().font.pixelSize(), 14);
    EXPECT_EQ(drawer()->timeDisplayLabel->width(), 135);

    EXPECT_FALSE(drawer()->isPhotoEnabled());
    // With the photo option off, a click on the placeholder opens nothing.
    click(drawer()->placeholderImageView);
    step(0.6);
    EXPECT_EQ(entry->presentedPopup(), nullptr);
    EXPECT_TRUE(isEntryShown());
}

// With a photo picker registered the photo option is on: a click asks the picker over the entry
// screen with the shown image, and the picked image lands in the drawer; a call flagged YES
// is ignored.
TEST_F(KeepAccountsControllerTest, PhotoOptionAsksTheRegisteredPickerAndShowsThePickedImage)
{
    struct Call {
        nm::ViewController *controller;
        QImage current;
        nm::NMPhotoOptions::CallBack callBack;
    };
    std::vector<Call> calls;
    // The registered presenter records each call instead of showing a picker; Reset unregisters it
    // on scope exit.
    nm::NMPhotoOptions::setPresenter([&calls](nm::ViewController *c, const QImage &current, nm::NMPhotoOptions::CallBack cb) {
        calls.push_back({c, current, std::move(cb)});
    });
    struct Reset {
        ~Reset() { nm::NMPhotoOptions::setPresenter({}); }
    } reset;
    ASSERT_NE(open(QDate::currentDate()), nullptr);
    EXPECT_TRUE(drawer()->isPhotoEnabled());
    click(drawer()->placeholderImageView);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].controller, entry);
    // The first ask carries no image, since none is shown yet.
    EXPECT_TRUE(calls[0].current.isNull());

    QImage picked(60, 40, QImage::Format_RGB32);
    picked.fill(Qt::green);
    const QVariantMap info{{"UIImagePickerControllerOriginalImage", picked}};
    // A callback flagged true is ignored: no image is shown and no photo counts as picked; the
    // same call flagged false shows the image and marks it picked.
    calls[0].callBack(info, true);
    EXPECT_TRUE(entry->screen()->image().isNull());
    EXPECT_FALSE(entry->presenter().hasPickedPhoto());
    calls[0].callBack(info, false);
    EXPECT_EQ(entry->screen()->image(), picked);
    EXPECT_TRUE(entry->presenter().hasPickedPhoto());

    // The shown photo's own view asks again with the image.
    step(0.6);
    // The shown photo's view asks the picker again, this time with the picked image.
    click(drawer()->imageView);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].current, picked);
}

TEST_F(KeepAccountsControllerTest, EditingKeepsCreatedTimeUnlessTheDateChanges)
{
    // Index 1 of the expense list; the record is marked positive, so it opens in the income state
    // even though its category comes from the expense list.
    const auto food = NMCategoryHelper::userCategoryListForCosting()[1];
    NMSingleRecordModel r;
    r.categoryModel = food;
    r.categoryTitle = "Taxi";
    r.number = "20.00";
    r.positive = true;
    r.remark = "old";
    r.expression = "20";
    // Three days back at 07:15:42, seconds included, so a kept moment can be told apart from one
    // rebuilt from the date.
    const QDateTime created = NMDateUtil::nm_localDateTime(QDate::currentDate().addDays(-3), QTime(7, 15, 42));
    r.createdTime = created;
    r.dayStr = NMDateUtil::nm_YMDStringWithDate(created);
    r.accountName = "DEFAULT";
    ASSERT_TRUE(NMRecordStore::sharedInstance().actionAddRecord(r));

    // An edit of the amount and remark keeps the moment to the second.
    ASSERT_NE(open(created.date(), r), nullptr);
    EXPECT_TRUE(entry->screen()->isIncome());
    EXPECT_TRUE(entry->numberKeyboard()->inState());
    EXPECT_TRUE(entry->numberKeyboard()->isShowingRight());
    EXPECT_EQ(drawer()->date(), created);
    EXPECT_EQ(drawer()->tagLabel->text(), "Taxi");
    EXPECT_EQ(drawer()->remark(), "old");
    // +5 appends to the loaded 20, giving 25.00; the date is untouched, so createdTime stays to
    // the second.
    typeKeys("+5");
    QTest::keyClick(host.get(), Qt::Key_Return);
    step(0.8);
    auto stored = liveRecords();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].number, "25.00");
    EXPECT_EQ(stored[0].createdTime, created);
    EXPECT_EQ(stored[0].categoryTitle, "Taxi");
    EXPECT_TRUE(stored[0].positive);

    // An edit through the date sheet moves it.
    ASSERT_NE(open(created.date(), stored[0]), nullptr);
    // The date sheet moves the record one more day back, to 21:05, and dayStr follows.
    pickDate(-1, 21, 5);
    QTest::keyClick(host.get(), Qt::Key_Return);
    step(0.8);
    stored = liveRecords();
    ASSERT_EQ(stored.size(), 1u);
    const QDateTime moved = NMDateUtil::nm_localDateTime(created.date().addDays(-1), QTime(21, 5));
    EXPECT_EQ(stored[0].createdTime, moved);
    EXPECT_EQ(stored[0].dayStr, NMDateUtil::nm_YMDStringWithDate(moved));
}

TEST_F(KeepAccountsControllerTest, BackKeyEscapeAndAFastRightDragCloseWithoutSaving)
{
    struct Case {
        const char *name;
        std::function<void()> act;
        bool closes;
    };
    // Back key, Escape and a fast right drag close the screen; a slow right drag and a fast drag
    // that is mostly vertical do not.
    const std::vector<Case> cases = {
        {"back key", [this] { entry->numberKeyboard()->tapKeyWithCode(NMNumberKeyboard::kKeyBack); }, true},
        {"escape", [this] { QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : host.get(), Qt::Key_Escape); }, true},
        {"fast right drag", [this] { drag(entry->view(), {40, 600}, {340, 610}, 6, 0.01); }, true},
        {"slow right drag", [this] { drag(entry->view(), {40, 600}, {140, 600}, 10, 0.2); }, false},
        {"fast vertical drag", [this] { drag(entry->view(), {100, 400}, {130, 660}, 6, 0.01); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(open(QDate::currentDate()), nullptr);
        typeKeys("7");
        c.act();
        step(0.8);
        EXPECT_EQ(isEntryShown(), !c.closes);
        // A screen still shown is dismissed, so the next case opens a fresh one.
        if (isEntryShown()) {
            entry->dismissViewController(false);
            step(0.8);
        }
        // However the screen was left, the typed 7 is never saved.
        EXPECT_TRUE(liveRecords().empty());
    }
}

TEST_F(KeepAccountsControllerTest, AnUnfinishedCategoryImportOrAnEraseBlocksInputAndClosesAfterThreeSeconds)
{
    // Nothing can be filed before the cloud's categories are in, and what would be entered during
    // an erase would go with the erased book.
    struct Case {
        const char *name;
        std::function<void()> arrange;
        const char *text;
    } cases[] = {{"an unfinished category import", [&] { leaveCategoryImportUnfinished(); }, "icloud_category_syncing_not_completed"},
                 {"an erase under way", [] { NMGobalModel::sharedInstance().setIsErasingLocalData(true); }, "erasing_no_entry"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The blocking state is set before open, so the screen opens blocked with an error toast.
        ASSERT_NO_FATAL_FAILURE(c.arrange());
        ASSERT_NE(open(QDate::currentDate()), nullptr);
        EXPECT_TRUE(entry->isInputBlocked());
        EXPECT_EQ(nm::ProgressHud::shared().kind(), nm::ProgressHud::Kind::Error);
        EXPECT_EQ(nm::ProgressHud::shared().status(), NMLocalizedString(c.text));
        typeKeys("5");
        // Keys typed while blocked are ignored.
        EXPECT_EQ(entry->screen()->result(), "0.00");
        EXPECT_TRUE(isEntryShown());
        // Waits past the three-second close.
        QTest::qWait(3300);
        step(0.8);
        EXPECT_FALSE(isEntryShown());
    }
    // The erase flag is shared global state, so it is cleared for later tests.
    NMGobalModel::sharedInstance().setIsErasingLocalData(false);
}

TEST_F(KeepAccountsControllerTest, RemarkCancelKeepsTheAcceptedRemark)
{
    ASSERT_NE(open(QDate::currentDate()), nullptr);
    typeRemark("coffee");
    EXPECT_EQ(drawer()->remarkLabel->text(), "coffee");
    // Cancel and Escape restore the accepted remark.
    const std::vector<std::function<void()>> leaves = {
        [this] { click(drawer()->textViewCancelButton); },
        [this] { QTest::keyClick(drawer()->textView, Qt::Key_Escape); },
    };
    // Each pass reopens the editor, types more and leaves without accepting; the remark in the
    // drawer, the screen and the label stays "coffee".
    for (const auto &leave : leaves) {
        click(drawer()->remarkLabel);
        ASSERT_TRUE(drawer()->isTextViewShown());
        QTest::keyClicks(drawer()->textView, " and cake");
        leave();
        EXPECT_FALSE(drawer()->isTextViewShown());
        EXPECT_EQ(drawer()->remark(), "coffee");
        EXPECT_EQ(entry->screen()->remark(), "coffee");
        EXPECT_EQ(drawer()->remarkLabel->text(), "coffee");
    }
    typeKeys("3");
    QTest::keyClick(host.get(), Qt::Key_Return);
    step(0.8);
    ASSERT_EQ(liveRecords().size(), 1u);
    EXPECT_EQ(liveRecords()[0].remark, "coffee");
}

// While the remark is edited the pad's keys are faded out: a click where a key was presses
// nothing, and it ends the editing keeping the typed remark.
// While the remark is edited the editor covers the number keys: a click where a key is goes to
// the editor, no key is taken, and done brings the keys back.
TEST_F(KeepAccountsControllerTest, CoveredKeysTakeNoClickWhileTheRemarkIsEdited)
{
    ASSERT_NE(open(QDate::currentDate()), nullptr);
    typeKeys("42");
    ASSERT_EQ(entry->screen()->result(), "42.00");
    NMNumberKeyboard *pad = entry->numberKeyboard();
    struct Case {
        int code;
        const char *remark;
    };
    // Keys of the rows above the editor's bar (the bottom row lies under the bar's buttons).
    const Case cases[] = {
        {NMNumberKeyboard::digitCode(7), "seven"}, {NMNumberKeyboard::digitCode(1), "one"},
        {NMNumberKeyboard::kKeyAdd, "plus"},       {NMNumberKeyboard::kKeyWallet, "wallet"},
        {NMNumberKeyboard::kKeyBack, "back"},      {NMNumberKeyboard::digitCode(9), "nine"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.remark);
        click(drawer()->remarkLabel);
        ASSERT_TRUE(drawer()->isTextViewShown());
        // selectAll makes the typed text replace the previous case's remark.
        drawer()->textView->selectAll();
        QTest::keyClicks(drawer()->textView, c.remark);
        step(0.3); // the keys have faded out
        // After 0.3 s the keys are fully faded and disabled, and tapKeyWithCode refuses them.
        EXPECT_EQ(pad->keysOpacity(), 0);
        QWidget *key = pad->getViewWithNumber(c.code);
        ASSERT_NE(key, nullptr);
        EXPECT_FALSE(key->isEnabled());
        EXPECT_FALSE(pad->tapKeyWithCode(c.code));
        // A user's click on the window where the key is: the editor is there.
        const QPoint where = key->mapTo(host.get(), key->rect().center());
        // The widget under the key's centre belongs to the text view, so the click cannot reach
        // the key.
        EXPECT_TRUE(drawer()->textView->isAncestorOf(host->childAt(where)) || host->childAt(where) == drawer()->textView);
        // A click sent to the window handle is hit-tested like a user's click, unlike one sent
        // straight to the key.
        QTest::mouseClick(host->windowHandle(), Qt::LeftButton, Qt::NoModifier, where);
        QCoreApplication::processEvents();
        step(0.3);
        EXPECT_TRUE(isEntryShown());
        EXPECT_TRUE(drawer()->isTextViewShown());
        click(drawer()->textViewDoneButton);
        step(0.3);
        // Amount and direction are unchanged, so no covered key was pressed, not even wallet or
        // back.
        EXPECT_EQ(entry->screen()->result(), "42.00");
        EXPECT_FALSE(entry->screen()->isIncome());
        EXPECT_TRUE(liveRecords().empty());
        EXPECT_FALSE(drawer()->isTextViewShown());
        EXPECT_EQ(drawer()->remark(), c.remark);
        EXPECT_EQ(drawer()->remarkLabel->text(), c.remark);
        // The keys are back and take clicks again.
        EXPECT_EQ(pad->keysOpacity(), 1);
        EXPECT_TRUE(key->isEnabled());
    }
    // With the keys back, 7 appends: 42 becomes 427.00.
    click(pad->getViewWithNumber(NMNumberKeyboard::digitCode(7)));
    EXPECT_EQ(entry->screen()->result(), "427.00");

    // Another window taking the keys leaves the editor open with what was typed.
    click(drawer()->remarkLabel);
    QTest::keyClicks(drawer()->textView, " tea");
    // Another window taking focus and giving it back leaves the editor open with focus, so "nine",
    // " tea" and "s" give "nine teas".
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    QCoreApplication::processEvents();
    EXPECT_TRUE(drawer()->isTextViewShown());
    QApplication::setActiveWindow(host.get());
    QCoreApplication::processEvents();
    EXPECT_TRUE(drawer()->textView->hasFocus());
    QTest::keyClicks(drawer()->textView, "s");
    click(drawer()->textViewDoneButton);
    EXPECT_EQ(drawer()->remark(), "nine teas");

    QTest::keyClick(host.get(), Qt::Key_Return);
    step(0.8);
    ASSERT_EQ(liveRecords().size(), 1u);
    EXPECT_EQ(liveRecords()[0].number, "427.00");
    EXPECT_EQ(liveRecords()[0].remark, "nine teas");
}

// The open remark editor takes the whole entry screen, its bar along the window's bottom: no
// empty pane is left where the number keys were (painted frames, day and night).
TEST_F(KeepAccountsControllerTest, TheRemarkEditorCoversTheWholeScreen)
{
    // The same checks in the day theme and the night theme.
    for (const nm::ThemeVersion version : {nm::ThemeVersion::Normal, nm::ThemeVersion::Night}) {
        SCOPED_TRACE(int(version));
        nm::ThemeManager::sharedInstance().setThemeVersion(version);
        ASSERT_NE(open(QDate::currentDate()), nullptr);
        click(drawer()->remarkLabel);
        ASSERT_TRUE(drawer()->isTextViewShown());
        step(0.5);
        const QImage frame = nm::nm_grab(host.get()).toImage();
        const qreal ratio = frame.devicePixelRatio();
        const auto at = [&](int x, int y) { return frame.pixelColor(int(x * ratio), int(y * ratio)); };
        const int w = host->width(), h = host->height();
        // The bar uses the input background colour and the page the background colour of the theme
        // under test.
        const QColor bar = nm::dk_inputBgColor().color(version);
        const QColor page = nm::dk_backgroundColor().color(version);
        // The bar's colour on the window's last rows, the editor's page above it and at the
        // middle of the window.
        EXPECT_EQ(at(w / 2, h - 3), bar);
        EXPECT_EQ(at(w / 2, h - 40), bar);
        EXPECT_EQ(at(w / 2, h - 60), page);
        EXPECT_EQ(at(w / 2, h / 2), page);
        EXPECT_EQ(at(w / 2, h - 200), page);
        nmtest::renderToPng(host.get(), QStringLiteral("entry_remark_editor_%1").arg(version == nm::ThemeVersion::Night ? "night" : "day"));
        click(drawer()->textViewCancelButton);
        entry->dismissViewController(false);
        step(0.8);
    }
    // The theme is shared, so it is set back to normal for later tests.
    nm::ThemeManager::sharedInstance().setThemeVersion(nm::ThemeVersion::Normal);
}

TEST_F(KeepAccountsControllerTest, SelectedTagIsClearedByGridChoiceAndDirectionSwitch)
{
    ASSERT_NE(open(QDate::currentDate()), nullptr);
    addAndChooseTag("Bus");
    EXPECT_EQ(drawer()->selectedTag(), std::optional<QString>("Bus"));
    EXPECT_EQ(entry->screen()->tagStr(), "Bus");
    // A grid choice clears the chosen tag, and the screen's tag becomes that category's title.
    click(drawer()->categoryPickerView->cellAt(2));
    EXPECT_FALSE(drawer()->selectedTag());
    EXPECT_EQ(entry->screen()->tagStr(), drawer()->categoryPickerView->categories()[2].title);

    click(drawer()->categoryPickerView->cellAt(0));
    addAndChooseTag("Metro");
    // Switching direction also clears the tag and selects the first income category.
    click(entry->numberKeyboard()->walletKey());
    EXPECT_FALSE(drawer()->selectedTag());
    EXPECT_EQ(entry->screen()->tagStr(), NMCategoryHelper::userCategoryListForEarning().front().title);
}

TEST_F(KeepAccountsControllerTest, AFlickOverTheCellsPagesTheGridWithoutChoosing)
{
    ASSERT_NE(open(QDate::currentDate()), nullptr);
    NMCategoryPickerView *grid = drawer()->categoryPickerView;
    const QString before = grid->selectedCategory()->primaryID;
    // The grid needs at least two pages for the flick to land on page 1.
    ASSERT_GT(grid->pageCount(), 1);
    NMCategoryCell *cell = grid->cellAt(2);
    // A 120-point leftward drag that starts on a cell pages forward without choosing the cell.
    drag(cell, cell->rect().center(), cell->rect().center() - QPoint(120, 0));
    EXPECT_EQ(grid->currentPage(), 1);
    EXPECT_EQ(grid->selectedCategory()->primaryID, before);
    EXPECT_TRUE(isEntryShown());
    // The same distance to the right brings page 0 back.
    drag(cell, cell->rect().center(), cell->rect().center() + QPoint(120, 0), 6, 0.2);
    EXPECT_EQ(grid->currentPage(), 0);
    EXPECT_TRUE(isEntryShown());
}

} // namespace

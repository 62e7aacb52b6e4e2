// The pad's entry screen in a 768 x 1024 window: the centred column and its turns, the shared
// entry rules (edit time, category import, one save per confirm), silence, the one-row grid,
// the sheets' sizes and the screen's pictures.

#include "EntryScreenTestSupport.h"

#include "DeviceProfile.h"
#include "FontExtensions.h"
#include "Glossmer.h"
#include "IPadCategoryPickerView.h"
#include "IPadKeepAccountsController.h"
#include "NMCategoryCell.h"
#include "NMDateUtil.h"
#include "NMEntryDatePickerController.h"
#include "NMPhotoOptions.h"
#include "NMTagPickerController.h"
#include "NotificationCenter.h"
#include "PhoneWindow.h"
#include "PopupController.h"
#include "ProgressHud.h"
#include "RecordingSoundPlayer.h"
#include "TestSupport.h"
#include "WidgetRendering.h"

using namespace entrytest;

namespace {

// Fixture for the pad entry screen: it forces the pad idiom with a 20-point top inset and a 768 x
// 1024 window, and keeps the last opened controller in `pad` so the helpers can reach its drawer,
// keyboard and sheets.
class PadEntryScreenTest : public EntryScreenTest {
protected:
    void SetUp() override
    {
        // The profile is set before the base set-up runs, so anything the base builds already sees
        // the pad idiom and window size.
        setProfile(QMargins(0, 20, 0, 0), QSize(768, 1024));
        EntryScreenTest::SetUp();
        // Registered after the base set-up. openPad needs present() to return this controller
        // type, because its qobject_cast yields null for any other type.
        IPadKeepAccountsController::registerScreen();
        // Goes through resizeWindow so the host widget and the device profile agree on the size
        // from the start.
        resizeWindow(QSize(768, 1024));
    }
    void TearDown() override
    {
        // Cleared before the base tear-down, so the fixture holds no pointer into a screen that
        // has been torn down.
        pad = nullptr;
        EntryScreenTest::TearDown();
        // Reset last, so the next test does not inherit the pad idiom, insets or window size.
        nm::DeviceProfile::current().reset();
    }

    static void setProfile(QMargins insets, QSize size)
    {
        // The profile is shared, so setProfile changes it for every view that reads it afterwards,
        // including the pad opened next.
        nm::DeviceProfile &profile = nm::DeviceProfile::current();
        profile.setIdiom(nm::DeviceProfile::Idiom::Pad);
        profile.setSafeAreaInsets(insets);
        profile.setWindowSize(size);
    }

    // Resizes the window as the pad's window does, telling of a turn when it changes between
    // taller and wider.
    void resizeWindow(QSize size)
    {
        // Read from the host before it is resized, so the turn test compares the old shape with
        // the new one. For example, 768x1024 to 1024x768 goes from tall to wide and posts a turn.
        // 1024x768 to 900x1000 also posts one, while 768x1024 to 900x1000 does not.
        const bool wasWide = host->width() > host->height();
        host->resize(size);
        nm::DeviceProfile::current().setWindowSize(size);
        // Lets the resize's layout settle before any turn is announced. The second processEvents
        // delivers whatever the notification triggers.
        QCoreApplication::processEvents();
        if ((size.width() > size.height()) != wasWide)
            nm::NotificationCenter::defaultCenter().post(QString::fromLatin1(nm::kOrientationDidChangeNotification));
        QCoreApplication::processEvents();
    }

    IPadKeepAccountsController *openPad(const QDate &date, const std::optional<NMSingleRecordModel> &edited = std::nullopt)
    {
        // Null when present() gives back any other controller, which is why every test asserts the
        // result is not null.
        pad = qobject_cast<IPadKeepAccountsController *>(present(date, edited));
        return pad;
    }

    NMDrawerView *drawer() { return pad->screen()->drawerView(); }

    template <class T> T *sheetContent()
    {
        // Null both when no sheet is up and when the top controller is of another type, so tests
        // can assert on the sheet's kind.
        nm::PopupController *popup = pad->presentedPopup();
        return popup ? qobject_cast<T *>(popup->topViewController()) : nullptr;
    }

    // The column is inside the view and centred in it.
    void expectColumnCentredAndWhole()
    {
        // The view rect is in the view's own coordinates while the other two are geometries, so
        // this compares them as children laid directly in the view.
        const QRect view = pad->view()->rect();
        const QRect display = pad->screen()->geometry();
        const QRect keys = pad->numberKeyboard()->geometry();
        EXPECT_TRUE(view.contains(display)) << display.x() << "," << display.y();
        EXPECT_TRUE(view.contains(keys)) << keys.x() << "," << keys.y() << " " << keys.width() << "x" << keys.height();
        // A tolerance of 1 allows for centres that land between pixels when the free width is odd.
        EXPECT_NEAR(display.center().x(), view.center().x(), 1);
        EXPECT_EQ(keys.left(), display.left());
        EXPECT_EQ(keys.width(), display.width());
        // QRect::bottom is top + height - 1, so the +1 gives the first row below the display, then
        // a 15-point gap follows. For example, display {96,0,576,512} has bottom 511, and 511 + 1
        // + 15 = 527, the keyboard's y.
        EXPECT_EQ(keys.top(), display.bottom() + 1 + 15);
    }

    IPadKeepAccountsController *pad = nullptr;
};

TEST_F(PadEntryScreenTest, ColumnFollowsTheTopInsetAndTheWindowSize)
{
    struct Case {
        int topInset;
        QSize window;
        QRect display, keyboard;
    };
    // The column is 576 wide and centred: x 96 = (768 - 576) / 2 and x 224 = (1024 - 576) / 2. The
    // display is half the window high (512 or 384), and the keyboard is 364 high in every case.
    // Inset 32 moves the display down to y 24 (keyboard at 24 + 512 + 15 = 551), while insets 24
    // and 20 leave it at 0.
    const std::vector<Case> cases = {
        {32, {768, 1024}, {96, 24, 576, 512}, {96, 551, 576, 364}},
        {24, {768, 1024}, {96, 0, 576, 512}, {96, 527, 576, 364}},
        {20, {768, 1024}, {96, 0, 576, 512}, {96, 527, 576, 364}},
        {20, {1024, 768}, {224, 0, 576, 384}, {224, 399, 576, 364}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "inset " << c.topInset << ", " << c.window.width() << "x" << c.window.height());
        setProfile(QMargins(0, c.topInset, 0, 0), c.window);
        // The static layout is checked first, without a screen. The opened screen must then match
        // it exactly.
        const auto column = IPadKeepAccountsController::columnFor(c.window);
        EXPECT_EQ(column.display, c.display);
        EXPECT_EQ(column.keyboard, c.keyboard);

        resizeWindow(c.window);
        ASSERT_NE(openPad(QDate::currentDate()), nullptr);
        EXPECT_EQ(pad->view()->size(), c.window);
        EXPECT_EQ(pad->screen()->geometry(), c.display);
        EXPECT_EQ(pad->numberKeyboard()->geometry(), c.keyboard);
        // Closes without animation, and the step lets the dismissal finish before the next case
        // opens another pad.
        pad->dismissViewController(false);
        step(0.8);
    }
}

TEST_F(PadEntryScreenTest, TurningWithTheScreenOpenKeepsTheColumnCentredAndRelaysTheKeys)
{
    for (const QSize start : {QSize(768, 1024), QSize(1024, 768)}) {
        SCOPED_TRACE(testing::Message() << "opened at " << start.width() << "x" << start.height());
        resizeWindow(start);
        ASSERT_NE(openPad(QDate::currentDate()), nullptr);
        NMNumberKeyboard *keys = pad->numberKeyboard();
        // A keyboard built in its opening orientation has not been laid out for a turn yet.
        ASSERT_FALSE(keys->isTurned());
        // As built: 10 points above the first row, the confirm key 10 points in on each side.
        const QRect backBefore = keys->getViewWithNumber(NMNumberKeyboard::kKeyBack)->geometry();
        const QRect confirmBefore = keys->getViewWithNumber(NMNumberKeyboard::kKeyConfirm)->geometry();
        EXPECT_EQ(backBefore.top(), 10);
        // The confirm key sits in the last quarter, inset by 10. For example, a 576-wide keyboard
        // gives int(432) + 10 = 442.
        EXPECT_EQ(confirmBefore.left(), int(3 * keys->width() / 4.0) + 10);
        expectColumnCentredAndWhole();

        // Two turns bring the window back to its starting shape. The keyboard still reports turned
        // after the second turn, so the flag marks a layout after any turn, not a wide window.
        for (int turn = 0; turn < 2; ++turn) {
            resizeWindow(pad->view()->size().transposed());
            SCOPED_TRACE(testing::Message() << "turned to " << host->width() << "x" << host->height());
            expectColumnCentredAndWhole();
            EXPECT_EQ(pad->screen()->width(), 576);
            // The display stays 576 wide both ways, while its height follows the window: 1024
            // gives 512 and 768 gives 384.
            EXPECT_EQ(pad->screen()->height(), host->height() / 2);
            EXPECT_TRUE(keys->isTurned());
            // Laid out again: rows from the top, the confirm key a full cell.
            const qreal w = keys->width() / 4.0, h = keys->height() / 5.0;
            EXPECT_EQ(keys->getViewWithNumber(NMNumberKeyboard::kKeyBack)->geometry(), QRectF(0, 0, w, h).toRect());
            EXPECT_EQ(keys->getViewWithNumber(NMNumberKeyboard::kKeyConfirm)->geometry(), QRectF(3 * w, 4 * h, w, h).toRect());
        }
        // A free resize that does not turn the window keeps the column too.
        resizeWindow(QSize(900, 1000));
        expectColumnCentredAndWhole();
        // 675 is three quarters of 900. When the loop started wide, this resize also counts as a
        // turn.
        EXPECT_EQ(pad->screen()->width(), 675);
        pad->dismissViewController(false);
        step(0.8);
    }
}

TEST_F(PadEntryScreenTest, EditOfTheAmountKeepsTheRecordsTimeOfDay)
{
    const auto category = NMCategoryHelper::userCategoryListForCosting()[2];
    NMSingleRecordModel r;
    r.categoryModel = category;
    r.categoryTitle = category.title;
    r.number = "30.00";
    r.positive = false;
    r.expression = "30";
    // Four days back at 9:15, so a save that took the current time or midnight would fail the
    // createdTime check.
    const QDateTime created = NMDateUtil::nm_localDateTime(QDate::currentDate().addDays(-4), QTime(9, 15));
    r.createdTime = created;
    r.dayStr = NMDateUtil::nm_YMDStringWithDate(created);
    r.accountName = "DEFAULT";
    ASSERT_TRUE(NMRecordStore::sharedInstance().actionAddRecord(r));

    // Opens on the record's own day with the stored record as the one being edited.
    ASSERT_NE(openPad(created.date(), liveRecords().front()), nullptr);
    EXPECT_EQ(drawer()->date(), created);
    EXPECT_TRUE(pad->numberKeyboard()->isShowingRight());
    // Six backspaces are enough to empty the shown "30.00" before the new amount is typed.
    for (int i = 0; i < 6; ++i)
        QTest::keyClick(host.get(), Qt::Key_Backspace);
    typeKeys("42");
    QTest::keyClick(host.get(), Qt::Key_Return);
    step(0.8);
    EXPECT_FALSE(isEntryShown());
    const auto stored = liveRecords();
    // One record means the edit replaced the stored record rather than adding a second one.
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].number, "42.00");
    EXPECT_EQ(stored[0].createdTime, created);
    EXPECT_EQ(stored[0].categoryModel->primaryID, category.primaryID);
}

TEST_F(PadEntryScreenTest, UnfinishedCategoryImportBlocksInputAndClosesWithoutWriting)
{
    // The support helper leaves the category import unfinished; the pad must then open blocked and
    // show the error.
    ASSERT_NO_FATAL_FAILURE(leaveCategoryImportUnfinished());
    ASSERT_NE(openPad(QDate::currentDate()), nullptr);
    EXPECT_TRUE(pad->isInputBlocked());
    EXPECT_EQ(nm::ProgressHud::shared().kind(), nm::ProgressHud::Kind::Error);
    EXPECT_EQ(nm::ProgressHud::shared().status(), NMLocalizedString("icloud_category_syncing_not_completed"));
    typeKeys("5");
    QTest::keyClick(host.get(), Qt::Key_Return);
    // The typed 5 and Return are both ignored: the amount stays at its empty 0.00 and the screen
    // stays open.
    EXPECT_EQ(pad->screen()->result(), "0.00");
    EXPECT_TRUE(isEntryShown());
    // Only after this wait does the screen close by itself, and it has written nothing.
    QTest::qWait(3300);
    step(0.8);
    EXPECT_FALSE(isEntryShown());
    EXPECT_TRUE(liveRecords().empty());
}

TEST_F(PadEntryScreenTest, TwoQuickConfirmsStoreOneRecord)
{
    auto returnKey = [this] { QTest::keyClick(host.get(), Qt::Key_Return); };
    auto confirmKey = [this] { click(pad->numberKeyboard()->getViewWithNumber(NMNumberKeyboard::kKeyConfirm)); };
    // The first confirm is always Return. The second comes by key, by button or by a tap on the
    // date label, each racing the first save.
    const std::vector<std::pair<const char *, std::function<void()>>> seconds = {
        {"Return", returnKey}, {"confirm key", confirmKey}, {"date label", [this] { click(drawer()->timeDisplayLabel); }}};
    for (const auto &[name, second] : seconds) {
        SCOPED_TRACE(name);
        // Each case starts with no records, so the one-record check counts only that case's saves.
        for (auto &r : liveRecords())
            ASSERT_TRUE(db->write([&] { db->remove(r); }));
        ASSERT_NE(openPad(QDate::currentDate()), nullptr);
        expectOneRecordOf12(pad, returnKey, second);
    }
}

// A whole entry (keys, wallet, operators, delete, confirm) plays no key click and no coin
// sound; the save closes.
TEST_F(PadEntryScreenTest, AWholeEntryIsSilentAndConfirmSavesAndCloses)
{
    // The recorder replaces the shared player, and the raw pointer stays usable because the shared
    // player owns it until Reset runs.
    auto owned = std::make_unique<nmtest::RecordingSoundPlayer>(true);
    nmtest::RecordingSoundPlayer *player = owned.get();
    nm::SoundPlayer::setShared(std::move(owned));
    // Its destructor restores the sound manager and player on every way out, including an ASSERT
    // that returns early.
    struct Reset {
        ~Reset()
        {
            nm::SoundEffectManager::resetShared();
            nm::SoundPlayer::setShared(nullptr);
        }
    } reset;
    // Reset after the recorder is installed. The click check below proves the manager's sounds now
    // reach the recorder.
    nm::SoundEffectManager::resetShared();
    // The recorder hears what is played.
    nm::SoundEffectManager::shared().playClick();
    ASSERT_EQ(player->played, std::vector<QString>{"click.wav"});
    player->played.clear();

    ASSERT_NE(openPad(QDate::currentDate()), nullptr);
    // The grid's own light click on a category choice is the only sound.
    click(drawer()->categoryPickerView->cellAt(2));
    EXPECT_EQ(player->played, std::vector<QString>{"lightclick.wav"});
    player->played.clear();
    NMNumberKeyboard *keys = pad->numberKeyboard();
    // Two taps on the wallet key switch to income and back, so the record is saved as an expense
    // (positive false).
    click(keys->walletKey());
    EXPECT_TRUE(pad->screen()->isIncome());
    click(keys->walletKey());
    EXPECT_FALSE(pad->screen()->isIncome());
    // Digits, the point, an operator and delete go by clicks, and the last digit is typed, so both
    // ways of input are heard for sound.
    for (int code : std::initializer_list<int>{NMNumberKeyboard::digitCode(8), NMNumberKeyboard::kKeyPoint, NMNumberKeyboard::digitCode(5),
                     NMNumberKeyboard::kKeyAdd, NMNumberKeyboard::digitCode(2), NMNumberKeyboard::digitCode(9),
                     NMNumberKeyboard::kKeyDelete})
        click(keys->getViewWithNumber(code));
    typeKeys("1");
    EXPECT_EQ(pad->screen()->result(), "9.50");
    click(keys->getViewWithNumber(NMNumberKeyboard::kKeyConfirm));
    step(0.8);
    EXPECT_FALSE(isEntryShown());
    const auto records = liveRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].number, "9.50");
    EXPECT_FALSE(records[0].positive);
    // The message reads front() only when the check fails, when the list is not empty.
    EXPECT_TRUE(player->played.empty()) << player->played.front().toStdString();
}

TEST_F(PadEntryScreenTest, BackKeyAndEscapeCloseWithoutSaving)
{
    const std::vector<std::pair<const char *, std::function<void()>>> cases = {
        {"back key", [this] { click(pad->numberKeyboard()->getViewWithNumber(NMNumberKeyboard::kKeyBack)); }},
        {"escape", [this] { QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : host.get(), Qt::Key_Escape); }},
    };
    for (const auto &[name, act] : cases) {
        SCOPED_TRACE(name);
        ASSERT_NE(openPad(QDate::currentDate()), nullptr);
        typeKeys("7");
        // There is an unsaved amount, so closing must be what drops it.
        EXPECT_EQ(pad->screen()->result(), "7.00");
        act();
        step(0.8);
        EXPECT_FALSE(isEntryShown());
        EXPECT_TRUE(liveRecords().empty());
    }
}

TEST_F(PadEntryScreenTest, GridShowsEightCategoriesPerPageInOneRowAndPadsTheLastPage)
{
    ASSERT_NE(openPad(QDate::currentDate()), nullptr);
    auto *grid = qobject_cast<IPadCategoryPickerView *>(drawer()->categoryPickerView);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->itemsPerPage(), 8);
    // The grid is 124 high, ends 15 above the tag card and is inset 5 on each side of the drawer.
    EXPECT_EQ(grid->geometry(), QRect(5, drawer()->tagCardView->y() - 15 - 124, drawer()->width() - 10, 124));
    // The cells split the width left after 10 on each side. For example, a 566-wide grid gives
    // 68.25, and toRect rounds each cell's edges.
    const qreal w = (grid->width() - 20) / 8.0;
    for (int slot = 0; slot < 8; ++slot) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(grid->cellAt(slot)->geometry(), QRectF(10 + slot * w, 0, w, grid->height() - 8).toRect());
        EXPECT_FALSE(grid->cellAt(slot)->isPlaceholder());
    }
    // Only eight cells exist; a ninth slot has none.
    EXPECT_EQ(grid->cellAt(8), nullptr);

    const int count = int(grid->categories().size());
    ASSERT_NE(count % 8, 0) << "the built-in list should leave a part page";
    // With, say, 21 categories there are (21 + 7) / 8 = 3 pages. The last page fills slots 0 to 4,
    // and slots 5 to 7 are padding.
    EXPECT_EQ(grid->pageCount(), (count + 7) / 8);
    grid->setCurrentPage(grid->pageCount() - 1);
    for (int slot = 0; slot < 8; ++slot)
        EXPECT_EQ(grid->cellAt(slot)->isPlaceholder(), slot >= count % 8) << slot;

    // A tap on a filled slot of the last page chooses it; a padded slot does nothing.
    click(grid->cellAt(0));
    // The last page's first slot holds index count - count % 8; for 21 categories that is 16.
    EXPECT_EQ(grid->selectedCategory()->primaryID, grid->categories()[size_t(count - count % 8)].primaryID);
    // count % 8 is between 1 and 7 here, so slot 7 is always padding, and the choice stays on the
    // one made above.
    click(grid->cellAt(7));
    EXPECT_EQ(grid->selectedCategory()->primaryID, grid->categories()[size_t(count - count % 8)].primaryID);
}

// The titles of a pad grid row share one size: a long title makes the row's titles smaller
// together instead of standing small beside large ones. Measured on the painted cells by the
// height of their letters (titles of capital H only).
TEST_F(PadEntryScreenTest, TheTitlesOfAGridRowShareOneSize)
{
    const auto list = NMCategoryHelper::userCategoryListForCosting();
    ASSERT_GE(list.size(), 3u);
    // The 24-letter title is long enough to force a smaller size, which the other two titles in
    // its row must then share.
    const QStringList titles = {"HH", "HHHHHHHHHHHHHHHHHHHHHHHH", "HHHHH"};
    for (int i = 0; i < 3; ++i) {
        NMCategoryModel c = list[size_t(i)];
        const QString old = c.title;
        c.title = titles[i];
        ASSERT_TRUE(db->write([&] { db->addOrUpdate(c); }));
        // The order list is updated under the old title, which keeps the renamed categories in
        // their slots.
        ASSERT_TRUE(NMCategoryHelper::updateAOldCateogryOrder(old, c.title, c.way));
    }
    ASSERT_NE(openPad(QDate::currentDate()), nullptr);
    auto *grid = qobject_cast<IPadCategoryPickerView *>(drawer()->categoryPickerView);
    ASSERT_NE(grid, nullptr);
    step(0.8);
    // The height of the title's letters: its drawn rows under the icon.
    const auto letterHeight = [](NMCategoryCell *cell) {
        // The grab is in device pixels, so card positions in points are scaled by the image's
        // ratio.
        const QImage image = nm::nm_grab(cell).toImage();
        const qreal ratio = image.devicePixelRatio();
        const QRectF card = cell->cardRect();
        const QColor ground = cell->cardColor();
        int first = -1, last = -1;
        // Inside the card's rounded corners.
        for (int y = int((card.center().y() + 5) * ratio); y < int((card.bottom() - 3) * ratio); ++y)
            for (int x = int((card.left() + 12) * ratio); x < int((card.right() - 12) * ratio); ++x) {
                const QColor p = image.pixelColor(x, y);
                // A summed RGB distance over 150 from the card colour counts as letter ink. One
                // ink pixel marks a row, so the first and last marked rows give the height, which
                // is 0 when there is no ink.
                if (std::abs(p.red() - ground.red()) + std::abs(p.green() - ground.green()) + std::abs(p.blue() - ground.blue()) > 150) {
                    if (first < 0)
                        first = y;
                    last = y;
                    break;
                }
            }
        return first < 0 ? 0 : last - first + 1;
    };
    // Round 0 measures portrait, then turns the window at the end of the round, so round 1
    // measures landscape.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "portrait" : "landscape");
        const int first = letterHeight(grid->cellAt(0));
        // Above 5 so that three empty measures of 0 cannot pass the equality check.
        EXPECT_GT(first, 5);
        for (int slot = 1; slot < 3; ++slot)
            EXPECT_EQ(letterHeight(grid->cellAt(slot)), first) << grid->cellAt(slot)->text().toStdString();
        nmtest::renderToPng(host.get(), QStringLiteral("pad_grid_row_%1").arg(round == 0 ? "portrait" : "landscape"));
        resizeWindow(QSize(1024, 768));
        step(0.8);
    }
}

TEST_F(PadEntryScreenTest, DrawerTakesThePadLook)
{
    ASSERT_NE(openPad(QDate::currentDate()), nullptr);
    NMDrawerView *d = drawer();
    EXPECT_EQ(d->colorBgView, nullptr);
    // The pad's amount uses the 58-point number font.
    EXPECT_EQ(d->priceLabel->font(), nm::nm_numberFontWithSize(58));
    // From the bottom up: remark card, tag card, grid, expression, amount.
    EXPECT_EQ(d->remarkCardView->geometry(), QRect(15, d->height() - 10 - 44, d->width() - 30, 44));
    EXPECT_EQ(d->tagCardView->geometry(), QRect(15, d->remarkCardView->y() - 15 - 44, d->width() - 30, 44));
    EXPECT_EQ(d->lastestExpressionLabel->geometry(), QRect(15, d->categoryPickerView->y() - 15 - 25, d->width() - 30, 25));
    // A 15-point gap between the amount and the expression, in the same bottom + 1 form as the
    // column check.
    EXPECT_EQ(d->priceLabel->geometry().bottom() + 1, d->lastestExpressionLabel->y() - 15);
    EXPECT_EQ(d->placeholderImageView->geometry().size(), QSize(44, 44));
    EXPECT_EQ(d->placeholderImageView->x(), 25);
    EXPECT_EQ(d->placeholderImageView->geometry().center().y(), d->priceLabel->geometry().center().y());
}

// The expense badge, found by its colour in a frame of the whole window, stays below the top
// inset also in a wide window, where the gaps between the drawer's rows narrow to make room.
TEST_F(PadEntryScreenTest, TheBadgeKeepsItsTopMarginInAWideWindow)
{
    // Found by exact colour, so only pixels painted in precisely this colour count as the badge.
    const QColor badge(0x4A, 0x7D, 0xC7);
    for (const QSize window : {QSize(1024, 768), QSize(768, 1024)}) {
        SCOPED_TRACE(window.width());
        resizeWindow(window);
        ASSERT_NE(openPad(QDate::currentDate()), nullptr);
        step(0.8);
        const QImage frame = nm::nm_grab(host.get()).toImage();
        const qreal ratio = frame.devicePixelRatio();
        int top = -1;
        // Rows are scanned top down, stopping at the first row holding the badge, and the
        // device-pixel row is turned back into points.
        for (int y = 0; y < frame.height() && top < 0; ++y)
            for (int x = 0; x < frame.width(); ++x)
                if (frame.pixelColor(x, y) == badge) {
                    top = int(y / ratio);
                    break;
                }
        ASSERT_GE(top, 0) << "no badge painted";
        // 20 is the top inset set in SetUp.
        EXPECT_GE(top, 20);
        NMDrawerView *d = drawer();
        // The rows keep their order without overlapping.
        EXPECT_LT(d->priceLabel->geometry().bottom(), d->lastestExpressionLabel->y());
        EXPECT_LT(d->lastestExpressionLabel->geometry().bottom(), d->categoryPickerView->y());
        EXPECT_LT(d->categoryPickerView->geometry().bottom(), d->tagCardView->y());
        EXPECT_LT(d->tagCardView->geometry().bottom(), d->remarkCardView->y());
        // The full 15-point gap holds only in a tall window, because the wide window narrows the
        // gaps.
        if (window.width() < window.height())
            EXPECT_EQ(d->priceLabel->geometry().bottom() + 1, d->lastestExpressionLabel->y() - 15);
        pad->dismissViewController(false);
        step(0.8);
    }
}

// Sheets are 0.97 of the column wide and reach from their offset to the shorter side; the
// date sheet starts at 0.6 of it, its text as large in both ways. The photo option follows
// the photo service.
TEST_F(PadEntryScreenTest, SheetSizesAndThePhotoOption)
{
    for (const QSize window : {QSize(768, 1024), QSize(1024, 768)}) {
        SCOPED_TRACE(window.width());
        resizeWindow(window);
        ASSERT_NE(openPad(QDate::currentDate()), nullptr);
        click(drawer()->timeDisplayLabel);
        step(0.6);
        auto *date = sheetContent<NMEntryDatePickerController>();
        ASSERT_NE(date, nullptr);
        // The shorter side is 768 both ways, so the date sheet is 0.97 x 576 wide and 0.4 x 768
        // high, starting at 0.6 of it.
        EXPECT_EQ(nm::PopupController::contentSizeInPopup(date), QSizeF(0.97 * 576, 0.4 * 768));
        // The wheels' text keeps its upright size in a wide window.
        EXPECT_EQ(date->datePicker()->dateTable()->textFont(), nm::nm_normalFontWithSize(16 * 768 / 375.0));
        pad->presentedPopup()->dismiss();
        step(0.6);

        click(drawer()->tagLabel);
        step(0.6);
        auto *tags = sheetContent<NMTagPickerController>();
        ASSERT_NE(tags, nullptr);
        // The tag sheet starts 50 below the tag label's bottom in window coordinates and reaches
        // down to 768.
        const qreal offset = drawer()->tagLabel->mapTo(host.get(), QPoint(0, drawer()->tagLabel->height())).y() + 50;
        EXPECT_EQ(nm::PopupController::contentSizeInPopup(tags), QSizeF(0.97 * 576, 768 - offset));
        pad->presentedPopup()->dismiss();
        step(0.6);
        // No photo presenter has been set at this point, so the photo option is off.
        EXPECT_FALSE(drawer()->isPhotoEnabled());
        pad->dismissViewController(false);
        step(0.8);
    }

    int asked = 0;
    // The presenter only counts calls. Reset clears it again on every way out of the test.
    nm::NMPhotoOptions::setPresenter([&asked](nm::ViewController *, const QImage &, nm::NMPhotoOptions::CallBack) { ++asked; });
    struct Reset {
        ~Reset() { nm::NMPhotoOptions::setPresenter({}); }
    } reset;
    ASSERT_NE(openPad(QDate::currentDate()), nullptr);
    EXPECT_TRUE(drawer()->isPhotoEnabled());
    click(drawer()->placeholderImageView);
    // One tap on the photo placeholder asks the presenter exactly once.
    EXPECT_EQ(asked, 1);
}

// The screen day and night, portrait and landscape, plain and with the date sheet
// (pad_entry_*.png).
TEST_F(PadEntryScreenTest, RendersTheScreenAndTheDateSheet)
{
    for (const QSize window : {QSize(768, 1024), QSize(1024, 768)}) {
        for (const bool night : {false, true}) {
            resizeWindow(window);
            // The theme is set before the pad opens, so the screen is built in that theme.
            nm::ThemeManager::sharedInstance().setThemeVersion(night ? nm::ThemeVersion::Night : nm::ThemeVersion::Normal);
            ASSERT_NE(openPad(QDate::currentDate()), nullptr);
            // An expression and a remark give the pictures content beyond the empty screen.
            typeKeys("1280.5+36");
            drawer()->setRemark("Weekly shop");
            step(0.8);
            const QString base = QStringLiteral("pad_entry_%1_%2").arg(window.width() > window.height() ? "landscape" : "portrait",
                                                                       night ? "night" : "day");
            // Rendered at scale 1.0; an empty return means no picture was written.
            EXPECT_FALSE(nmtest::renderToPng(host.get(), base, 1.0).isEmpty());
            click(drawer()->timeDisplayLabel);
            step(0.8);
            ASSERT_NE(pad->presentedPopup(), nullptr);
            // Taken with the date sheet open, in the same window and theme as the plain picture.
            EXPECT_FALSE(nmtest::renderToPng(host.get(), base + "_date", 1.0).isEmpty());
            pad->presentedPopup()->dismiss();
            step(0.8);
            pad->dismissViewController(false);
            step(0.8);
        }
    }
}

} // namespace

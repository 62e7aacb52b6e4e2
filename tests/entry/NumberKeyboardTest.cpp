/*
 * Exercises the entry keypad widget through Qt's test tools: clicks and typed keys go in, and a
 * recording delegate collects the (code, text) pairs the pad reports. A fixture builds a shown
 * keypad for each test and clears the shared haptic engine afterwards. EntryPad wires a keypad to
 * a calculator display so that expression, result, direction and theme can be checked together.
 * Other tests cover the wallet key's status steps, the confirm key's colouring and scale
 * animation, and the category grid's paging, placeholders and title fitting, which are checked by
 * scanning grabbed pixels.
 */
#include "EntryTestSupport.h"

#include "Glossmer.h"
#include "HapticEngine.h"
#include "IPadCategoryPickerView.h"
#include "NMCalculatorScreen.h"
#include "NMNumberKeyboard.h"
#include "NMUserDefaults.h"
#include "PhoneWindow.h"
#include "WidgetRendering.h"

#include <QKeyEvent>
#include <QTest>

using namespace entrytest;

namespace {

// One reported key press; a null text is kept apart from an empty one so keys that send no text
// can be told from keys that send "".
struct Tap {
    int code;
    QString text;
};

// Appends every report in arrival order, so tests can compare the whole sequence of codes and
// texts by index.
class RecordingDelegate : public NMNumberKeyboardDelegate {
public:
    void nm_numberKeyboard(NMNumberKeyboard *, int code, const QString &text) override { taps.push_back({code, text}); }
    std::vector<Tap> taps;
};

// Counts impact calls into an int the test owns; the pointer is not owned, so the engine must be
// dropped before that int goes out of scope.
class CountingHaptics : public nm::HapticEngine {
public:
    explicit CountingHaptics(int *count) : count_(count) {}
    void impact(nm::ImpactStyle, double) override { ++*count_; }
    void selectionChanged() override {}

private:
    int *count_;
};

class NumberKeyboardTest : public EntryTest {
protected:
    // The keypad is shown and awaited before any click so that QTest mouse events reach a
    // laid-out, exposed widget; the delegate is attached last.
    void SetUp() override
    {
        EntryTest::SetUp();
        keyboard = std::make_unique<NMNumberKeyboard>();
        keyboard->resize(375, 340);
        keyboard->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(keyboard.get()));
        keyboard->setDelegate(&delegate);
    }
    // The keypad is destroyed first, then the shared haptic engine is cleared so a CountingHaptics
    // holding a pointer to a finished test's local counter does not survive into the next test.
    void TearDown() override
    {
        keyboard.reset();
        nm::HapticEngine::setShared(nullptr);
        EntryTest::TearDown();
    }
    // Clicks the centre of the key with the given code; for a 94 by 67 key that is (47, 33). The
    // ASSERT inside a void helper only leaves the helper, so a missing key fails the test without
    // stopping the caller.
    void click(int code)
    {
        QWidget *key = keyboard->getViewWithNumber(code);
        ASSERT_NE(key, nullptr) << code;
        QTest::mouseClick(key, Qt::LeftButton, {}, QRect(QPoint(), key->size()).center());
    }

    std::unique_ptr<NMNumberKeyboard> keyboard;
    RecordingDelegate delegate;
};

// Pad and display side by side, as the entry screen arranges them.
class EntryPad : public QWidget, public NMNumberKeyboardDelegate {
public:
    // Display on top (0–330) and keypad below (330–667) in a 375 by 667 window; it starts in the
    // expense direction with the wallet set positive, and the background is re-tinted whenever the
    // theme binding fires.
    EntryPad()
    {
        resize(375, 667);
        screen = new NMCalculatorScreen(this);
        screen->setGeometry(0, 0, 375, 330);
        keyboard = new NMNumberKeyboard(this);
        keyboard->setGeometry(0, 330, 375, 337);
        keyboard->setDelegate(this);
        keyboard->layoutIfNeeded();
        screen->changeToIncomeState(false);
        keyboard->changeOutState();
        keyboard->setWallectPositive(true);
        // The entry screen's background is the display's direction tint.
        nm::ThemeManager::sharedInstance().bind(this, "bg", [this](nm::ThemeVersion) { tint(); });
    }
    // Copies the display's current background colour into the window palette; autoFillBackground
    // is needed for the palette colour to be painted at all.
    void tint()
    {
        QPalette pal = palette();
        pal.setColor(QPalette::Window, screen->backgroundColor());
        setPalette(pal);
        setAutoFillBackground(true);
    }
    // For the wallet key the pad has already flipped its own state before reporting, so its new
    // income flag drives both the display and the keypad's direction, and the background is
    // re-tinted. Any non-null text is then typed into the display; lastCode records every code,
    // including those with null text.
    void nm_numberKeyboard(NMNumberKeyboard *pad, int code, const QString &text) override
    {
        if (code == NMNumberKeyboard::kKeyWallet) {
            const bool income = pad->isWalletInIncomeState();
            screen->changeToIncomeState(income);
            income ? pad->changeInState() : pad->changeOutState();
            tint();
        }
        if (!text.isNull())
            screen->inputString(text);
        lastCode = code;
    }
    NMCalculatorScreen *screen;
    NMNumberKeyboard *keyboard;
    int lastCode = -1;
};

} // namespace

TEST_F(NumberKeyboardTest, KeysReportTheirCodesAndTexts)
{
    // The counter lives on this test's stack; TearDown clears the engine before it goes away.
    int haptics = 0;
    nm::HapticEngine::setShared(std::make_unique<CountingHaptics>(&haptics));
    // 19 working keys and one blank, disabled place; no "=" and no "C".
    EXPECT_EQ(keyboard->keys().size(), 20);
    EXPECT_EQ(keyboard->getViewWithNumber(NMNumberKeyboard::kKeyEqual), nullptr);
    EXPECT_EQ(keyboard->getViewWithNumber(NMNumberKeyboard::kKeyClear), nullptr);
    // Code 0 is the blank place, so digits start at code 1: code 1 types "0" and code 10 types
    // "9".
    EXPECT_FALSE(keyboard->getViewWithNumber(0)->isEnabled());

    // Codes 20 and 21 must report a null text, not an empty one; the isNull check below enforces
    // that separately from string equality.
    const std::vector<Tap> expected = {{1, "0"}, {2, "1"}, {10, "9"}, {11, "+"}, {12, "-"}, {13, "×"},
                                       {14, "÷"}, {16, "."}, {18, "Del"}, {20, QString()}, {21, QString()}};
    for (const Tap &t : expected)
        click(t.code);
    click(0); // disabled: nothing
    ASSERT_EQ(delegate.taps.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(delegate.taps[i].code, expected[i].code);
        EXPECT_EQ(delegate.taps[i].text, expected[i].text) << expected[i].code;
        EXPECT_EQ(delegate.taps[i].text.isNull(), expected[i].text.isNull());
    }
    // Eleven accepted taps give eleven impacts; the click on the disabled key adds neither a
    // report nor an impact.
    EXPECT_EQ(haptics, int(expected.size()));

    // With the haptic setting off the taps still report, silently.
    NMUserDefaults::setImpactFeedbackEnabled(false);
    // Code 5 is digit "4" (code is digit plus one); with impact feedback turned off the report
    // still arrives but the counter stays at 11.
    click(5);
    EXPECT_EQ(haptics, int(expected.size()));
    EXPECT_EQ(delegate.taps.back().text, "4");
}

TEST_F(NumberKeyboardTest, DesktopKeysMapToPadCodes)
{
    struct Case {
        Qt::Key key;
        QString text;
        int code;
    };
    // An unmapped key yields -1, and "=" is refused because the pad has no equals key. Return and
    // Enter both map to the confirm code 21, and a Key_unknown event carrying "*" still maps to
    // 13, so the event's text alone is enough for operators.
    const Case cases[] = {
        {Qt::Key_0, "0", 1},          {Qt::Key_7, "7", 8},           {Qt::Key_Period, ".", 16},
        {Qt::Key_Plus, "+", 11},      {Qt::Key_Minus, "-", 12},      {Qt::Key_Asterisk, "*", 13},
        {Qt::Key_Slash, "/", 14},     {Qt::Key_Backspace, "", 18},   {Qt::Key_Return, "\r", 21},
        {Qt::Key_Enter, "\r", 21},    {Qt::Key_Escape, "", 20},      {Qt::Key_A, "a", -1},
        {Qt::Key_Equal, "=", -1},     {Qt::Key_unknown, "*", 13},
    };
    for (const Case &c : cases) {
        QKeyEvent e(QEvent::KeyPress, c.key, Qt::NoModifier, c.text);
        EXPECT_EQ(NMNumberKeyboard::keyCodeForKeyEvent(&e), c.code) << c.text.toStdString();
    }
    // Typed keys press the pad's keys.
    QTest::keyClicks(keyboard.get(), "12*3/");
    QTest::keyClick(keyboard.get(), Qt::Key_Backspace);
    QTest::keyClick(keyboard.get(), Qt::Key_Enter);
    std::vector<int> codes;
    for (const Tap &t : delegate.taps)
        codes.push_back(t.code);
    EXPECT_EQ(codes, (std::vector<int>{2, 3, 13, 4, 14, 18, 21}));
    EXPECT_EQ(delegate.taps[2].text, "×");
    EXPECT_EQ(delegate.taps[4].text, "÷");
}

TEST_F(NumberKeyboardTest, DirectionColoursTheConfirmKeyOnly)
{
    // Code 21 is the confirm key and code 8 is digit "7"; both are expected to be
    // NMEntryKeyButton, which the ASSERT checks before they are used.
    auto *confirm = qobject_cast<NMEntryKeyButton *>(keyboard->getViewWithNumber(21));
    auto *seven = qobject_cast<NMEntryKeyButton *>(keyboard->getViewWithNumber(8));
    ASSERT_TRUE(confirm && seven);
    EXPECT_EQ(confirm->backgroundColor(), QColor("#4A7DC7"));
    const QColor digit = seven->titleColor();
    EXPECT_EQ(digit, QColor("#585858"));
    keyboard->changeInState();
    EXPECT_TRUE(keyboard->inState());
    EXPECT_EQ(confirm->backgroundColor(), QColor("#03A64A"));
    // Switching direction must recolour only the confirm key's background; the digit's title
    // colour is compared with the one captured before the switch.
    EXPECT_EQ(seven->titleColor(), digit);
    keyboard->changeOutState();
    EXPECT_EQ(confirm->backgroundColor(), QColor("#4A7DC7"));
    // A theme change alone, with no direction change, must recolour the digit titles.
    nm::ThemeManager::sharedInstance().setThemeVersion(nm::ThemeVersion::Night);
    EXPECT_EQ(seven->titleColor(), QColor("#989898"));
}

TEST_F(NumberKeyboardTest, ConfirmKeyAnimatesInOnceAndKeysResetTheFlag)
{
    auto *confirm = qobject_cast<NMEntryKeyButton *>(keyboard->getViewWithNumber(21));
    // Showing the confirm key starts a "scaleAni" animation; after 0.1 s its content is still
    // partly transparent, which shows the animation is running.
    keyboard->showOrHideRightButton(true);
    EXPECT_TRUE(keyboard->isShowingRight());
    auto &am = nm::AnimationManager::shared();
    const auto first = am.animation(confirm, "scaleAni");
    ASSERT_TRUE(first);
    advance(0.1);
    EXPECT_LT(confirm->contentOpacity(), 1.0);
    // While the flag is up a second request keeps the same animation object instead of restarting
    // it; after a further second scale and opacity have both settled at 1.
    keyboard->showOrHideRightButton(true); // no second animation
    EXPECT_EQ(am.animation(confirm, "scaleAni"), first);
    advance(1.0);
    EXPECT_DOUBLE_EQ(confirm->contentScale(), 1.0);
    EXPECT_DOUBLE_EQ(confirm->contentOpacity(), 1.0);
    // NO only lowers the flag, so the next YES animates again.
    keyboard->showOrHideRightButton(false);
    keyboard->showOrHideRightButton(true);
    EXPECT_TRUE(am.isAnimating(confirm, "scaleAni"));
    // Code 19 is the wallet key; it leaves the showing flag up, while any other key, here code 3
    // (digit "2"), lowers it.
    click(19); // the wallet keeps it
    EXPECT_TRUE(keyboard->isShowingRight());
    click(3);
    EXPECT_FALSE(keyboard->isShowingRight());
}

TEST_F(NumberKeyboardTest, WalletKeyFlipsDirectionBeforeReporting)
{
    NMWallectButton *wallet = keyboard->walletKey();
    ASSERT_NE(wallet, nullptr);
    // Status starts at 0 with the fixed particle scale settings; setting it positive moves it to 2
    // and fires one burst.
    EXPECT_EQ(wallet->status(), 0);
    EXPECT_DOUBLE_EQ(wallet->particleScale(), 0.23);
    EXPECT_DOUBLE_EQ(wallet->particleScaleRange(), 0.02);
    keyboard->setWallectPositive(true);
    EXPECT_EQ(wallet->status(), 2);
    EXPECT_EQ(wallet->fireworksView()->burstCount(), 1);
    EXPECT_FALSE(keyboard->isWalletInIncomeState());
    bool incomeWhenReported = false;
    // This delegate records the keypad's income flag at the moment the wallet report ("+/-", code
    // 19) arrives, proving the flip happens before the delegate is called.
    struct D : NMNumberKeyboardDelegate {
        bool *seen;
        void nm_numberKeyboard(NMNumberKeyboard *k, int code, const QString &text) override
        {
            if (code == 19 && text == "+/-")
                *seen = k->isWalletInIncomeState();
        }
    } d;
    d.seen = &incomeWhenReported;
    keyboard->setDelegate(&d);
    click(19);
    EXPECT_TRUE(incomeWhenReported);
    // The first tap moves status 2 to 1 without a burst; the second tap returns to 2 and adds the
    // second burst.
    EXPECT_EQ(wallet->status(), 1);
    EXPECT_EQ(wallet->fireworksView()->burstCount(), 1); // no burst towards 1
    click(19);
    EXPECT_EQ(wallet->status(), 2);
    EXPECT_EQ(wallet->fireworksView()->burstCount(), 2);
}

// The currency symbol stands inside the wallet's body, clear of its pocket, however long it
// is: a longer symbol is painted smaller.
TEST_F(NumberKeyboardTest, WalletSymbolIsPaintedInsideTheWallet)
{
    nm::loadBundledFonts();
    // For each symbol, the cached currency symbol is replaced before a new wallet is built, so the
    // button picks it up on construction; status 1 is set and animations are advanced a full
    // second so the painted state is final.
    for (const QString symbol : {"$", "NT$", "HK$", "R$", "CHF", "\uFFE5"}) {
        SCOPED_TRACE(symbol.toStdString());
        NMCacheManager::sharedInstance().setObject(symbol, NMCacheManager::currencySymbolCachedKey());
        NMWallectButton wallet;
        wallet.resize(94, 67);
        ASSERT_EQ(wallet.symbolText(), symbol);
        wallet.setStatus(1); // the green body with the white symbol
        advance(1.0);
        const QImage shot = nm::nm_grab(&wallet).toImage();
        const qreal ratio = shot.devicePixelRatio();
        const QRectF wr = wallet.wallectRect();
        const qreal side = std::min(wr.width(), wr.height());
        const qreal left = wr.center().x() - side / 2;
        // Opaque, bright pixels are taken as the symbol's ink. Device pixels are divided by the
        // ratio to give logical bounds, and x + 1 gives a pixel's right edge: with ratio 2, pixel
        // 41 spans 20.5 to 21.
        qreal inkLeft = 1e9, inkRight = -1;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                if (c.alpha() > 100 && c.red() > 150 && c.green() > 150 && c.blue() > 150) {
                    inkLeft = std::min(inkLeft, x / ratio);
                    inkRight = std::max(inkRight, (x + 1) / ratio);
                }
            }
        ASSERT_GE(inkRight, 0) << "no symbol painted";
        // Between the body's left side and its pocket: the wallet outline's strokes end 5/24 of
        // its side from its left and the pocket's round end begins at 13/24.
        EXPECT_GE(inkLeft, left + 5.0 / 24 * side);
        EXPECT_LE(inkRight, left + 13.0 / 24 * side);
        // A long symbol may be shrunk to fit but never below the button's minimum symbol size.
        EXPECT_GE(wallet.fittedSymbolFont().pixelSize(), NMWallectButton::kMinSymbolSize);
    }
}

TEST(WallectButtonTest, TwoWayAndThreeStepTaps)
{
    // The manager is reset at the start and reset again with false at the end, around two wallet
    // buttons built outside the fixture.
    nm::AnimationManager::shared().reset(true);
    NMWallectButton twoWay;
    twoWay.resize(94, 67);
    twoWay.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&twoWay));
    // A positive button taps between 0 and 2 only; tapped at its centre from 0 it stays at 0 but
    // the handler still reports 0.
    twoWay.setPositive(true);
    std::vector<int> reported;
    twoWay.setStatusDidChangeHandler([&](NMWallectButton *, int s) { reported.push_back(s); });
    QTest::mouseClick(&twoWay, Qt::LeftButton, {}, QPoint(47, 33));
    EXPECT_EQ(twoWay.status(), 0); // stays 0 but still reports
    EXPECT_EQ(reported, std::vector<int>{0});

    NMWallectButton three;
    three.resize(94, 67);
    three.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&three));
    std::vector<int> steps;
    three.setStatusDidChangeHandler([&](NMWallectButton *, int s) { steps.push_back(s); });
    // An unset button steps 1, 2, 0 on three taps, with 0.6 s of animation after each tap; the
    // full image shows fully after the first step and has faded to 0 after the last.
    for (int i = 0; i < 3; ++i) {
        QTest::mouseClick(&three, Qt::LeftButton, {}, QPoint(47, 33));
        nm::AnimationManager::shared().advance(0.6);
        if (i == 0) {
            EXPECT_NEAR(three.fullImageAlpha(), 1.0, 1e-6);
            EXPECT_EQ(three.fullImageTint(), QColor("#03A64A"));
        }
        if (i == 1) {
            EXPECT_EQ(three.fullImageTint(), QColor("#4A7DC7"));
        }
    }
    EXPECT_EQ(steps, (std::vector<int>{1, 2, 0}));
    EXPECT_NEAR(three.fullImageAlpha(), 0.0, 1e-6); // the last step fades the colour out
    // Only one burst is fired across the three steps.
    EXPECT_EQ(three.fireworksView()->burstCount(), 1);

    // Disabling a two-way button fades it to 0 and dims it; enabling restores the looks only.
    twoWay.setStatus(2);
    nm::AnimationManager::shared().advance(0.6);
    const QColor normal = twoWay.outlineColor();
    twoWay.setEnabled(false);
    nm::AnimationManager::shared().advance(0.6);
    EXPECT_EQ(twoWay.status(), 0);
    EXPECT_NEAR(twoWay.fullImageAlpha(), 0.0, 1e-6);
    EXPECT_NE(twoWay.outlineColor(), normal);
    QTest::mouseClick(&twoWay, Qt::LeftButton, {}, QPoint(47, 33));
    EXPECT_EQ(reported.size(), 1u); // taps refused
    twoWay.setEnabled(true);
    EXPECT_EQ(twoWay.outlineColor(), normal);
    EXPECT_EQ(twoWay.status(), 0);
    nm::AnimationManager::shared().reset(false);
}

TEST_F(NumberKeyboardTest, DisplayFollowsTheKeysAndRendersDayAndNight)
{
    EntryPad pad;
    pad.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pad));
    // Typing "12+3" shows the expression and gives 15.00. Two backspaces remove "3" and then "+",
    // leaving "12", at which point the separate expression line is hidden.
    QTest::keyClicks(pad.keyboard, "12+3");
    NMCalculatorScreen *screen = pad.screen;
    EXPECT_TRUE(screen->drawerView()->isExpressionShown());
    EXPECT_EQ(screen->expression(), "12+3");
    EXPECT_EQ(screen->result(), "15.00");
    QTest::keyClick(pad.keyboard, Qt::Key_Backspace);
    QTest::keyClick(pad.keyboard, Qt::Key_Backspace);
    EXPECT_EQ(screen->expression(), "12");
    EXPECT_FALSE(screen->drawerView()->isExpressionShown());
    advance(0.6);
    nmtest::renderToPng(&pad, "entry_pad_expense_day");

    // "+/-" keeps expression and amount, switches badge text and colour and the grid.
    const QString badgeBefore = screen->drawerView()->priceRemarkLabel->text();
    // Flipping the wallet keeps "12" and its 12.00 result, but switches to the income category
    // grid, whose default selection has way 2 and tag "nm_tag_general", and changes the badge text
    // and colour.
    QTest::mouseClick(pad.keyboard->walletKey(), Qt::LeftButton, {}, QPoint(40, 30));
    advance(0.6);
    EXPECT_TRUE(screen->isIncome());
    EXPECT_EQ(screen->expression(), "12");
    EXPECT_EQ(screen->result(), "12.00");
    EXPECT_NE(screen->drawerView()->priceRemarkLabel->text(), badgeBefore);
    EXPECT_EQ(screen->badgeColor(), QColor("#03A64A"));
    EXPECT_EQ(screen->selectedCategory()->way, 2);
    EXPECT_EQ(screen->backgroundColor(), QColor(235, 249, 239));
    EXPECT_EQ(screen->tagStr(), "nm_tag_general");
    // Pick the third category of the income grid.
    NMCategoryCell *cell = screen->drawerView()->categoryPickerView->cellAt(2);
    QTest::mouseClick(cell, Qt::LeftButton, {}, cell->rect().center());
    advance(0.6);
    EXPECT_EQ(screen->tagStr(), "nm_tag_drinks");
    EXPECT_TRUE(cell->isSelected());
    EXPECT_EQ(cell->cardColor(), QColor("#03A64A"));
    nmtest::renderToPng(&pad, "entry_pad_income_day");

    // In the night theme the display's background is the same for both directions, so flipping
    // back to expense must leave it unchanged.
    nm::ThemeManager::sharedInstance().setThemeVersion(nm::ThemeVersion::Night);
    advance(0.6);
    EXPECT_EQ(screen->backgroundColor(), QColor(27, 29, 31));
    nmtest::renderToPng(&pad, "entry_pad_income_night");
    QTest::mouseClick(pad.keyboard->walletKey(), Qt::LeftButton, {}, QPoint(40, 30));
    advance(0.6);
    EXPECT_EQ(screen->backgroundColor(), QColor(27, 29, 31));
    nmtest::renderToPng(&pad, "entry_pad_expense_night");
}

TEST_F(NumberKeyboardTest, GridPadsTheLastPageWithPlaceholders)
{
    NMCategoryPickerView grid;
    grid.resize(375, 170);
    grid.setIsIncome(false);
    // Twenty categories at eight a page fill pages 0 and 1 (16) and leave four on page 2, so slots
    // 4 to 7 there are placeholders.
    EXPECT_EQ(grid.pageCount(), 3); // 20 categories, 8 a page
    grid.setCurrentPage(2);
    for (int slot = 0; slot < 8; ++slot)
        EXPECT_EQ(grid.cellAt(slot)->isPlaceholder(), slot >= 4) << slot;
    int picks = 0;
    grid.didSelectCategoryHandler = [&](const NMCategoryModel &) { ++picks; };
    // Tapping a placeholder must neither call the handler nor change the selection, which keeps
    // its default.
    QTest::mouseClick(grid.cellAt(6), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(picks, 0);
    EXPECT_EQ(grid.selectedCategory()->title, "nm_tag_general");
    // Selecting a category shows its page.
    grid.setSelectedCategory(grid.categories()[9]);
    EXPECT_EQ(grid.currentPage(), 1);
    EXPECT_TRUE(grid.cellAt(1)->isSelected());
}

// Every title of the grid is painted inside its card, selected (white on the card's colour,
// which would vanish beside it) or not, in each language and each shape of grid: a long title
// gets smaller, then ends in an ellipsis.
TEST_F(NumberKeyboardTest, GridTitlesArePaintedInsideTheirCards)
{
    nm::loadBundledFonts();
    struct Shape {
        bool pad;
        QSize window;
        int gridWidth;
    };
    // A phone grid and two pad grids, each shape with its own window and grid width; the window
    // height later picks the title font size.
    const Shape shapes[] = {{false, {375, 667}, 365}, {true, {576, 768}, 422}, {true, {768, 1024}, 580}};
    // The current language is saved and restored at the end, since the loop switches through every
    // available language.
    const QString language = Glossmer::sharedInstance().currentLanguage();
    int elided = 0;
    for (const QString &name : Glossmer::availableLanguagesArray()) {
        ASSERT_TRUE(Glossmer::sharedInstance().setLanguage(name));
        for (const Shape &shape : shapes) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(name).arg(shape.gridWidth).toStdString());
            QWidget window;
            window.resize(shape.window);
            std::unique_ptr<NMCategoryPickerView> grid(shape.pad ? new IPadCategoryPickerView(&window)
                                                                  : new NMCategoryPickerView(&window));
            grid->setGeometry(5, 100, shape.gridWidth, shape.pad ? 124 : 170);
            for (const bool income : {false, true}) {
                grid->setIsIncome(income);
                for (int page = 0; page < grid->pageCount(); ++page) {
                    grid->setCurrentPage(page);
                    for (int slot = 0; slot < grid->itemsPerPage(); ++slot) {
                        NMCategoryCell *cell = grid->cellAt(slot);
                        if (cell->isPlaceholder())
                            continue;
                        for (const bool selected : {false, true}) {
                            cell->setSelected(selected);
                            advance(1.0);
                            const QImage shot = nm::nm_grab(cell).toImage();
                            const qreal ratio = shot.devicePixelRatio();
                            // The card and its one-point shadow below.
                            const QRectF card = cell->cardRect().adjusted(-1, -1, 1, 2);
                            int outside = 0;
                            for (int y = 0; y < shot.height(); ++y)
                                for (int x = 0; x < shot.width(); ++x)
                                    if (shot.pixelColor(x, y).alpha() > 0 && !card.contains(QPointF(x + 0.5, y + 0.5) / ratio))
                                        ++outside;
                            EXPECT_EQ(outside, 0) << cell->text().toStdString() << (selected ? " selected" : "");
                            // The title is fitted at 12 points when the window is 667 high or
                            // less, otherwise 14, within the card width minus the inset on both
                            // sides; a result ending in "…" counts as elided.
                            const auto fit = NMCategoryCell::fitTitle(cell->text(), shape.window.height() <= 667 ? 12 : 14,
                                                                      cell->cardRect().width() - 2 * NMCategoryCell::kTitleInset);
                            elided += fit.text.endsWith(QChar(0x2026)) ? 1 : 0;
                        }
                    }
                }
            }
        }
    }
    Glossmer::sharedInstance().setLanguage(language);
    // At least one title across all languages and shapes must be elided, so the ellipsis path is
    // actually exercised and not only the shrinking path.
    EXPECT_GT(elided, 0) << "no title was long enough to need its ellipsis";
}

/*
 * Tests the two number keypads and the begin-day grid. NMBudgetInputView edits the total budget,
 * and NQNumberKeyBoard writes a category amount into a bound Label; both are fed by taps on
 * NMNumberInputView keys or by key presses. The grid tests cover selection, the confirm key that
 * first closes the grid, and a highlight pill that must fit the month label in each language.
 * Further tests check that a drag on the total keypad does not join the dismissal pan, and that
 * every key lies whole inside its pad. The NMCalculator digit limit is shared between keypads, so
 * the category test sets it to 7 before and after.
 */
#include "BudgetTestSupport.h"

#include "BouncyButton.h"
#include "FlatGlyphButton.h"
#include "Glossmer.h"
#include "Label.h"
#include "NMBudgetBeginDayPickerView.h"
#include "NMBudgetInputView.h"
#include "NMCalculator.h"
#include "NMNumberInputView.h"
#include "NMPresentDismissInteractiveTransition.h"
#include "NMReverseChangeButton.h"
#include "NMRippleButton.h"
#include "NQNumberKeyBoard.h"
#include "PanGestureRecognizer.h"
#include "ViewController.h"

#include <QTest>

using budgettest::BudgetTest;
using namespace nm;

namespace {

// Key code of a key text on the pad.
int codeOf(QChar c)
{
    // '.' maps to 16, '<' (delete) to 18, and a digit d to d + 1, so '0' is 1 and '9' is 10.
    if (c == QLatin1Char('.'))
        return 16;
    if (c == QLatin1Char('<'))
        return 18;
    return c.digitValue() + 1;
}

class BudgetKeypadTest : public BudgetTest {
protected:
    // Clicks each key at its centre and processes events so each tap is handled before the next; a
    // missing key fails the test.
    void tapKeys(NMNumberInputView *pad, const QString &keys)
    {
        for (QChar c : keys) {
            NMRippleButton *key = pad->keys().value(codeOf(c));
            ASSERT_NE(key, nullptr);
            QTest::mouseClick(key, Qt::LeftButton, {}, key->rect().center());
            QCoreApplication::processEvents();
        }
    }
    // '<' is sent as Backspace and every other character as its Latin-1 key.
    void typeKeys(QWidget *sheet, const QString &keys)
    {
        for (QChar c : keys) {
            if (c == QLatin1Char('<'))
                QTest::keyClick(sheet, Qt::Key_Backspace);
            else
                QTest::keyClick(sheet, c.toLatin1());
        }
    }
};

} // namespace

TEST_F(BudgetKeypadTest, TotalKeypadTypesByTapsAndKeys)
{
    struct Case {
        QString start, keys, shown;
    } cases[] = {
        {"", "1234567895", "123456785"}, // nine integer digits, then the last one is replaced
        {"", "5<", "0"},
        {"", "<", "0"},
        {"", "0012.345", "12.35"},
        {"", "1..5", "1.5"},
        {"12.5", "", "12.5"},
        {"", "", "0"},
    };
    // Every case runs once by taps and once by key presses, on a fresh sheet that is deleted after
    // the case.
    for (bool byKeys : {false, true}) {
        for (const Case &c : cases) {
            auto *sheet = new NMBudgetInputView(host.get());
            sheet->showWithValue(c.start);
            step(1);
            if (byKeys)
                typeKeys(sheet, c.keys);
            else
                tapKeys(sheet->numberKeyBoard(), c.keys);
            EXPECT_EQ(sheet->valueLabel()->text(), c.shown) << c.keys.toStdString() << (byKeys ? " typed" : " tapped");
            delete sheet;
        }
    }
}

TEST_F(BudgetKeypadTest, CategoryKeypadKeepsTheDigitLimitLastSet)
{
    NMCalculator::setupNumberMaxLength(7);
    Label row("0", host.get());
    auto *sheet = new NQNumberKeyBoard(host.get());
    sheet->bindResultLabel(&row);
    int confirms = 0;
    sheet->confirmActionHandler = [&] { ++confirms; };
    sheet->showAndFocus();
    step(1);
    EXPECT_FALSE(sheet->needDimBackground());
    // With a limit of 7, each digit past the seventh replaces the last one: 123456 then 7, 8 and 9
    // gives "1234569". Two deletes and ".5" then give "12345.5".
    tapKeys(sheet->numberKeyBoard(), "123456789");
    EXPECT_EQ(row.text(), "1234569");
    typeKeys(sheet, "<<.5");
    EXPECT_EQ(row.text(), "12345.5");
    // Return confirms exactly once.
    QTest::keyClick(sheet, Qt::Key_Return);
    EXPECT_EQ(confirms, 1);
    step(1);

    // After a total keypad was shown, nine digits.
    NMBudgetInputView total(host.get());
    total.showWithValue({});
    Label other("0", host.get());
    NQNumberKeyBoard second(host.get());
    // A stack object must not be deleted when the keypad is removed.
    second.deletesOnRemoval = false;
    second.bindResultLabel(&other);
    second.showAndFocus();
    step(1);
    // Now the limit is nine, and the tenth digit replaces the ninth: "123456789".
    tapKeys(second.numberKeyBoard(), "1234567899");
    EXPECT_EQ(other.text(), "123456789");
    QTest::keyClick(&second, Qt::Key_Escape); // dismissed without a confirm
    EXPECT_FALSE(second.isShowed());
    // Sets the limit back to 7, as it was at the start.
    NMCalculator::setupNumberMaxLength(7);
}

TEST_F(BudgetKeypadTest, BeginDayGridAdoptsTheTappedDayAndConfirmHandsItOver)
{
    NMBudgetInputView sheet(host.get());
    std::vector<std::pair<unsigned, QString>> confirmed;
    sheet.confirmDidTapHandler = [&](unsigned day, const QString &value) { confirmed.push_back({day, value}); };
    sheet.showWithValue("1500");
    step(1);

    QTest::mouseClick(sheet.beginDayButton(), Qt::LeftButton);
    ASSERT_TRUE(sheet.isGridOpen());
    NMBudgetBeginDayPickerView *grid = sheet.beginDayPicker();
    // The grid opens on index 0, and while it is open the confirm key shows the Close glyph.
    EXPECT_EQ(grid->selectedIndex(), 0u);
    EXPECT_EQ(sheet.confirmButton()->glyphType(), FlatGlyphButton::Close);
    // A tap between labels changes nothing; a tap on 15 selects it.
    const QRect l8 = grid->labelForIndex(8)->geometry();
    // The tap lands 60 above label 8, between rows, so the selection stays at 0.
    QTest::mouseClick(grid, Qt::LeftButton, {}, QPoint(l8.center().x(), l8.top() - 60));
    EXPECT_EQ(grid->selectedIndex(), 0u);
    QTest::mouseClick(grid, Qt::LeftButton, {}, grid->labelForIndex(15)->geometry().center());
    step(0.5);
    EXPECT_EQ(grid->selectedIndex(), 15u);
    // The highlight moves to centre on label 15 after half a second.
    EXPECT_NEAR(grid->highlightRect().center().x(), grid->labelForIndex(15)->geometry().center().x(), 1);
    EXPECT_NEAR(grid->highlightRect().center().y(), grid->labelForIndex(15)->geometry().center().y(), 1);
    renderDayAndNight(host.get(), "budget_keypad_grid");

    // With the grid open, the confirm key closes the grid and adopts 15 without calling the
    // confirm handler.
    QTest::mouseClick(sheet.confirmButton(), Qt::LeftButton);
    EXPECT_FALSE(sheet.isGridOpen());
    EXPECT_EQ(sheet.beginDayIndex(), 15u);
    EXPECT_TRUE(confirmed.empty()); // closing the grid stores nothing
    step(0.5);
    renderDayAndNight(host.get(), "budget_keypad_total");

    // Reopened, the grid shows the day chosen last even when the index was set in between.
    sheet.setBeginDayIndex(3);
    QTest::mouseClick(sheet.beginDayButton(), Qt::LeftButton);
    EXPECT_EQ(sheet.beginDayPicker()->selectedIndex(), 15u);
    QTest::keyClick(&sheet, Qt::Key_Return); // closes the grid
    EXPECT_EQ(sheet.beginDayIndex(), 15u);

    // With the grid closed, Return confirms and hands over the day with the value, (15, "1500"),
    // and the sheet hides.
    QTest::keyClick(&sheet, Qt::Key_Return); // confirms
    ASSERT_EQ(confirmed.size(), 1u);
    EXPECT_EQ(confirmed[0], std::make_pair(15u, QString("1500")));
    EXPECT_FALSE(sheet.isShowed());

    // Escape dismisses without confirming.
    step(1);
    // After the confirm, the sheet is attached to the host again and sized to it before it is
    // shown once more.
    sheet.setParent(host.get());
    sheet.setGeometry(host->rect());
    sheet.showWithValue({});
    ASSERT_TRUE(sheet.isShowed());
    step(1);
    QTest::keyClick(&sheet, Qt::Key_Escape);
    EXPECT_FALSE(sheet.isShowed());
    EXPECT_EQ(confirmed.size(), 1u);
}

// The month pill holds its whole label (its white text was cut where the text is wider than
// 88), and is never narrower than 88.
TEST_F(BudgetKeypadTest, MonthPillFitsItsLabel)
{
    struct Case {
        const char *language;
        bool wide; // the text alone is wider than 88
    } cases[] = {{"English", true}, {"简体中文", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.language);
        ASSERT_TRUE(Glossmer::sharedInstance().setLanguage(QString::fromUtf8(c.language)));
        NMBudgetBeginDayPickerView grid(QSize(364, 455), host.get());
        grid.setSelectedIndex(0);
        Label *month = grid.labelForIndex(0);
        // Measures the month label's text with no width limit at a height of 44.
        const double textW = month->sizeThatFits({1e6, 44}).width();
        EXPECT_EQ(textW > 88, c.wide);
        const QRect pill = grid.highlightRect();
        EXPECT_GE(pill.width(), 88);
        // The pill is at least 88 wide and, for a wide label, the text plus 12 on each side,
        // centred on the label.
        EXPECT_GE(pill.width(), textW + 2 * 12); // clear of the rounded ends
        EXPECT_GE(month->width(), textW);
        EXPECT_NEAR(pill.center().x(), month->geometry().center().x(), 1);
        EXPECT_NEAR(pill.center().y(), month->geometry().center().y(), 1);
        // Back from a day, the pill takes the month's width again.
        grid.setSelectedIndex(5);
        // A day's pill is 44 wide, and going back to the month gives exactly the same rect as
        // before.
        EXPECT_NEAR(grid.highlightRect().width(), 44, 1);
        grid.setSelectedIndex(0);
        EXPECT_EQ(grid.highlightRect(), pill);
    }
    ASSERT_TRUE(Glossmer::sharedInstance().setLanguage(QStringLiteral("English")));
    NMBudgetInputView sheet(host.get());
    sheet.showWithValue("100");
    step(1);
    sheet.openBeginDayPicker();
    step(0.5);
    renderDayAndNight(host.get(), "budget_begin_day_grid_month");
}

TEST_F(BudgetKeypadTest, DragOnTheTotalKeypadNeverStartsTheDismissal)
{
    auto *screen = new ViewController;
    screen->view()->setParent(host.get());
    screen->view()->resize(375, 667);
    auto transition = std::make_shared<NMPresentDismissInteractiveTransition>();
    transition->addPanGestureForViewController(screen);
    ASSERT_TRUE(transition->pan);

    auto *sheet = new NMBudgetInputView(screen->view());
    sheet->showWithValue({});
    step(1);
    // The dismissal pan must not be recognized together with the keypad's pan, so a drag on the
    // keypad never starts the dismissal.
    EXPECT_FALSE(transition->pan->shouldRecognizeSimultaneously(transition->pan, sheet->panGesture()));

    auto *other = new NQNumberKeyBoard(screen->view());
    EXPECT_STREQ(sheet->metaObject()->className(), "nm::NMBudgetInputView");
    (void)other;
    delete screen;
}

// Both keypads show all four rows whole: each key lies inside its pad, a quarter of the key
// area high less its 3-point insets (the last row was cut off at the pad's edge).
TEST_F(BudgetKeypadTest, EveryKeyShowsWhole)
{
    NMBudgetInputView total(host.get());
    total.showWithValue({});
    Label row("0", host.get());
    NQNumberKeyBoard category(host.get());
    // A stack object must not be deleted when the keypad is removed.
    category.deletesOnRemoval = false;
    category.bindResultLabel(&row);
    category.showAndFocus();
    step(1);
    for (NMNumberInputView *pad : {total.numberKeyBoard(), category.numberKeyBoard()}) {
        ASSERT_EQ(pad->keys().size(), 12);
        for (NMRippleButton *key : pad->keys()) {
            SCOPED_TRACE(key->objectName().toStdString());
            EXPECT_TRUE(pad->rect().contains(key->geometry()));
            // 200 / 4 - 6 = 44 points for each key.
            EXPECT_NEAR(key->height(), 200 / 4 - 6, 1); // a 667-high screen: 200-high key area
        }
    }
}

// The budget screens: the setting screen, the main screen with its panel, rows and keypads, and
// a category's detail with its transitions.
#include "BudgetTestSupport.h"

#include "ColorExtensions.h"
#include "DeviceOption.h"
#include "FlatGlyphButton.h"
#include "NMBasePresentNavController.h"
#include "NotificationCenter.h"
#include "PhoneWindow.h"
#include "CountingLabel.h"
#include "Label.h"
#include "NMAmazingLoadingView.h"
#include "NMBaseNavigationController.h"
#include "NMBudgetInputView.h"
#include "NMCacheManager.h"
#include "NMCalculator.h"
#include "NMCategoryHelper.h"
#include "NMProgressBar.h"
#include "NMNumberInputView.h"
#include "NMReverseChangeButton.h"
#include "NMRippleButton.h"
#include "NMScreenRegistry.h"
#include "NQBudgetCategoryCell.h"
#include "NQBudgetDetailOfCategory.h"
#include "NQBudgetDetailOfCategoryInfoView.h"
#include "NQBudgetGeneralView.h"
#include "NQBudgetIconButton.h"
#include "NQBudgetMainPresenter.h"
#include "NQBudgetMainViewController.h"
#include "NQBudgetSettingViewController.h"
#include "NQBudgetTopInfoView.h"
#include "NQBudgetViewController.h"
#include "NQBugetInfoCard.h"
#include "NQBugetSettingView.h"
#include "NQNumberKeyBoard.h"
#include "NQSingleCategoryBudgetDetailController.h"
#include "NQSingleCategoryBudgetDetailPresenter.h"
#include "NavigationController.h"
#include "TransitionCanvas.h"
#include "ViewControllerExtensions.h"
#include "WindowHost.h"
#include "WidgetRendering.h"

#include "FontExtensions.h"
#include "KQPhotoGroupCell.h"
#include "KQPhotoGroupView.h"
#include "NMCreamAsset.h"
#include "NMFlowDetailImageView.h"
#include "NQBudgetCategoryDetailCell.h"

#include <QApplication>
#include <QBuffer>
#include <QMap>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using budgettest::BudgetTest;
using namespace nm;

namespace {

// Each test gets a fresh 375 × 667 window whose navigation controller is rooted at a plain
// controller, plus two stored categories, food and car, ordered in that sequence; budget screens
// are presented over that root and found again through currentViewController().
class BudgetScreensTest : public BudgetTest {
protected:
    void SetUp() override
    {
        // The base setup runs first because storeCategory and the db handle used below come from
        // BudgetTest.
        BudgetTest::SetUp();
        // The budget screen is registered before any test calls open(), and TearDown clears the
        // registry with NMScreenRegistry::reset().
        NQBudgetViewController::registerScreen();
        // The helper's guard is reset before the categories are stored and ordered, so the order
        // set next is the one the rows follow in this test.
        NMCategoryHelper::resetInitializeGuard();
        food = storeCategory("nm_tag_food");
        car = storeCategory("nm_tag_car");
        // Food comes before car; tests that pick rows by index (cells().at(2)) extend this list,
        // while row() finds rows by tag key whatever the order.
        NMCategoryHelper::updateCategoryOrderWithWay(1, QStringList{"nm_tag_food", "nm_tag_car"});
        window = std::make_unique<WindowHost>();
        // The 375 × 667 size is the one the later figures are worked from: 667 - 305 for the
        // keypad's top edge and 0.21 × 667 for a popping drag.
        window->resize(375, 667);
        root = new NMBaseController;
        window->setRootViewController(NMBaseNavigationController::navigationControllerWithRootController(root, true));
        // The window is shown and events are processed so the root has real geometry before any
        // screen is presented over it.
        window->show();
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        // The window goes first; its widgets' deferred deletions are then flushed so they end
        // before the registries they may use are reset.
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // This undoes useDeviceIdiom and setWindowSize from the pad test, and clearing the browser
        // maker undoes registerBrowser, so neither carries into the next test.
        DeviceProfile::current().reset();
        NMPhotoBrowser::registerMaker({});
        NMScreenRegistry::reset();
        BudgetTest::TearDown();
    }
    NQBudgetViewController *open()
    {
        // After the present starts, one second of animation lets it finish, so the top controller
        // is the presented budget screen.
        presentBudgetController(root);
        step(1.0);
        // A non-budget top controller gives null with a non-fatal failure; callers ASSERT on the
        // result or on its child screens before using it.
        auto *c = qobject_cast<NQBudgetViewController *>(currentViewController());
        EXPECT_NE(c, nullptr);
        return c;
    }
    // Waits for the main screen's newest load and lets its counting and fades end.
    void settle(NQBudgetMainViewController *main)
    {
        // A new computation is started and awaited so the figures a change notification asked for
        // are ready; the flag is captured by reference, and the ASSERT only returns from settle,
        // not from the calling test.
        bool done = false;
        NMBudgetInfo::computeAsync([&](auto) { done = true; });
        ASSERT_TRUE(nmtest::waitUntil([&] { return done; }));
        QCoreApplication::processEvents();
        step(2.0);
        // A reload that a change notification started after this computation may still be
        // on its way on a loaded machine; its loader must go too.
        EXPECT_TRUE(nmtest::waitUntil([&] {
            // Each poll moves the animation clock by 0.1 s, so a loader that is fading out can
            // finish while the wait runs.
            step(0.1);
            return main->presenter()->loadingViewCount() == 0;
        })) << main->presenter()->loadingViewCount();
        step(2.0);
        QCoreApplication::processEvents();
    }
    NQBudgetCategoryCell *row(NQBudgetMainViewController *main, const QString &tagKey)
    {
        // Cells without a display model are skipped; the first cell whose tag key matches is
        // returned.
        for (NQBudgetCategoryCell *c : main->budgetGeneralView()->cells())
            if (c->displayModel() && c->displayModel()->tagKey == tagKey)
                return c;
        // Null means no row shows that tag, so callers ASSERT before using the result.
        return nullptr;
    }
    // The named item of the running transition's canvas.
    const CanvasItem *canvasItem(const QString &name) const
    {
        // Only visible canvases are searched, so once a transition ends and its canvas is hidden
        // or gone this returns null, which the detail test uses to tell that a push or pop has
        // ended.
        for (const TransitionCanvas *canvas : window->findChildren<TransitionCanvas *>())
            if (canvas->isVisible())
                for (const CanvasItem *item : canvas->items())
                    if (item->name == name)
                        return item;
        return nullptr;
    }
    // A point on the row's amount text (its label is wider than the text).
    static QPoint amountPoint(NQBudgetCategoryCell *cell)
    {
        // The point sits 4 in from the label's left edge at half its height, on the text rather
        // than on the empty end of the wider label; it is used as a click position on the cell.
        return cell->primaryLabel()->geometry().topLeft() + QPoint(4, cell->primaryLabel()->height() / 2);
    }
    void typeOn(QWidget *w, const QString &keys)
    {
        // Each character goes as a single Latin-1 key click, which covers the digits and '.' typed
        // here.
        for (QChar c : keys)
            QTest::keyClick(w, c.toLatin1());
    }

    NMCategoryModel food, car;
    // The window is held by a unique_ptr so TearDown can destroy it before the registries are
    // reset.
    std::unique_ptr<WindowHost> window;
    NMBaseController *root = nullptr;
};

} // namespace

TEST_F(BudgetScreensTest, SettingScreenStoresTheTotalAndConfirmOpensTheMainScreen)
{
    NQBudgetViewController *c = open();
    ASSERT_TRUE(c->settingVC());
    NQBugetSettingView *setting = c->settingVC()->budgetSettingView();
    // Tapping the grey amount field opens the setting view's own budget keypad.
    QTest::mouseClick(setting->inputTextBG(), Qt::LeftButton);
    step(1);
    auto *keypad = setting->findChild<NMBudgetInputView *>();
    ASSERT_TRUE(keypad && keypad->isShowed());
    // Return confirms the typed 1500; the label then reads it with two decimals after the currency
    // symbol, hence endsWith.
    typeOn(keypad, "1500");
    QTest::keyClick(keypad, Qt::Key_Return);
    step(1);
    EXPECT_TRUE(setting->inputLabel()->text().endsWith("1500.00"));
    // The total is stored as the typed text without decimals, and the month start day stays 0.
    EXPECT_EQ(NMBudgetModel::budgetObject(db)->budgetValue, "1500");
    EXPECT_EQ(NMBudgetModel::budgetObject(db)->monthStartDay, 0);
    // Screenshots are written for both themes before the colours are checked one by one.
    renderDayAndNight(window.get(), "budget_setting");
    // The screen's grey shows around the white amount field; the confirm button settles on
    // its themed colour with a white title, looking as live at night as by day.
    QColor green = nm_mainGreenColor();
    // By day the confirm button is the main green at 75% alpha; the hex ARGB names below compare
    // that alpha too.
    green.setAlphaF(0.75);
    const struct {
        ThemeVersion version;
        QColor screen, button;
    } themes[] = {{ThemeVersion::Night, nq_viewGaryColor_night(), QColor(51, 51, 51)},
                  {ThemeVersion::Normal, nq_viewGaryColor(), green}};
    // Night comes first and day last, so the rest of the test runs in the day theme.
    for (const auto &t : themes) {
        SCOPED_TRACE(int(t.version));
        ThemeManager::sharedInstance().setThemeVersion(t.version);
        step(0.3);
        const QImage shot = setting->grab().toImage();
        // x = 8 at the field's vertical centre falls left of the field, on the screen's own
        // background.
        EXPECT_EQ(shot.pixelColor(8, setting->inputTextBG()->geometry().center().y()), t.screen);
        EXPECT_EQ(setting->nextButton()->currentBackgroundColor().name(QColor::HexArgb), t.button.name(QColor::HexArgb));
        EXPECT_EQ(setting->nextButton()->titleLabel()->textColor(), QColor(Qt::white));
    }

    // Reopened, the keypad shows the confirmed total.
    QTest::mouseClick(setting->inputTextBG(), Qt::LeftButton);
    // Reopening shows the stored total formatted with two decimals, not the raw "1500".
    EXPECT_EQ(keypad->valueLabel()->text(), "1500.00");
    // Escape closes the keypad without storing anything.
    QTest::keyClick(keypad, Qt::Key_Escape);
    step(1);

    // The main screen is created during the click's handling; processEvents lets it attach before
    // mainVC() is read.
    QTest::mouseClick(setting->nextButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    ASSERT_TRUE(c->mainVC());
    settle(c->mainVC());
    // After the switch the container's fade-out back item is the main screen's own back item.
    EXPECT_EQ(c->fadeOutBackItem(), c->mainVC()->backItem());
    // targetValue is the number the counting label counts toward, 1500, not its formatted text.
    EXPECT_EQ(c->mainVC()->budgetGeneralView()->infoView()->moneyLabel()->targetValue(), 1500);
}

// The round dismiss buttons of the setting and main screens turn with the theme while they
// show, as the screens around them do (a disc and chevron of the opening theme stood out after
// a turn).
TEST_F(BudgetScreensTest, DismissButtonsTurnWithTheTheme)
{
    const struct {
        ThemeVersion version;
        QColor disc, chevron;
    } looks[] = {{ThemeVersion::Night, QColor(33, 57, 78), QColor(Qt::white)},
                 {ThemeVersion::Normal, QColor(242, 242, 242), QColor(75, 75, 80)}};
    // An ASSERT inside this lambda only returns from the lambda; the test goes on to its next
    // steps.
    auto expectTurns = [&](FlatGlyphButton *button, const QString &name) {
        ASSERT_TRUE(button);
        for (const auto &look : looks) {
            SCOPED_TRACE(look.version == ThemeVersion::Night ? "night" : "day");
            ThemeManager::sharedInstance().setThemeVersion(look.version);
            step(0.3);
            EXPECT_EQ(button->tintColor(), look.chevron);
            // The pixel at (10, 3) near the button's top edge is taken as the disc's colour, while
            // tintColor gives the chevron's.
            EXPECT_EQ(button->grab().toImage().pixelColor(10, 3), look.disc);
            // Each theme writes its own screenshot, named with a _turned_night or _turned_day
            // suffix.
            nmtest::renderToPng(window.get(), name + (look.version == ThemeVersion::Night ? "_turned_night" : "_turned_day"));
        }
    };
    NQBudgetViewController *c = open();
    ASSERT_TRUE(c && c->settingVC());
    NQBugetSettingView *setting = c->settingVC()->budgetSettingView();
    expectTurns(setting->backButton(), "budget_setting");

    QTest::mouseClick(setting->inputTextBG(), Qt::LeftButton);
    step(1);
    auto *keypad = setting->findChild<NMBudgetInputView *>();
    ASSERT_TRUE(keypad);
    typeOn(keypad, "1500");
    QTest::keyClick(keypad, Qt::Key_Return);
    step(1);
    QTest::mouseClick(setting->nextButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    ASSERT_TRUE(c->mainVC());
    settle(c->mainVC());
    expectTurns(c->mainVC()->budgetGeneralView()->backButton(), "budget_main");
}

TEST_F(BudgetScreensTest, ConfirmWithoutAnAmountOpensAMainScreenWithoutLoader)
{
    NQBudgetViewController *c = open();
    // No amount was typed, so the confirm goes straight to the main screen with nothing stored.
    QTest::mouseClick(c->settingVC()->budgetSettingView()->nextButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    ASSERT_TRUE(c->mainVC());
    settle(c->mainVC());
    // Both stored categories still get a row without a total.
    EXPECT_EQ(c->mainVC()->budgetGeneralView()->cells().size(), 2);
    EXPECT_FALSE(NMBudgetModel::budgetObject(db));
}

TEST_F(BudgetScreensTest, TotalBelowTheCategoryBudgetsIsRefused)
{
    // A total of 1000 with food at 300 and car at 200, so the category budgets together come to
    // 500.
    storeBudget("1000", 0, "nm_tag_food:300;nm_tag_car:200;", "nm_tag_food,nm_tag_car");
    NQBudgetViewController *c = open();
    ASSERT_TRUE(c->mainVC());
    settle(c->mainVC());
    QTest::mouseClick(c->mainVC()->budgetGeneralView()->infoView()->editButton(), Qt::LeftButton);
    step(1);
    auto *keypad = c->mainVC()->view()->findChild<NMBudgetInputView *>();
    ASSERT_TRUE(keypad && keypad->isShowed());
    EXPECT_EQ(keypad->valueLabel()->text(), "1000.00");
    // The keypad starts from the stored total; seven backspaces clear all seven characters of
    // "1000.00".
    for (int i = 0; i < 7; ++i)
        QTest::keyClick(keypad, Qt::Key_Backspace);
    // 400 is below the 500 the categories already hold, so the confirm is refused.
    typeOn(keypad, "400");
    QTest::keyClick(keypad, Qt::Key_Return);
    step(1);
    EXPECT_EQ(NMBudgetModel::budgetObject(db)->budgetValue, "1000"); // nothing stored
}

// The pencil sits just after the total's text on every frame of a count, down or up, and
// never over it.
TEST_F(BudgetScreensTest, ThePencilFollowsTheTotalsTextWidth)
{
    // A total of 1500 with no category budgets.
    storeBudget("1500", 0, "", "");
    NQBudgetViewController *c = open();
    ASSERT_TRUE(c->mainVC());
    settle(c->mainVC());
    NQBudgetTopInfoView *info = c->mainVC()->budgetGeneralView()->infoView();
    // The text's right edge comes from the font metrics of the text shown on this frame, so the
    // gap follows the counting text rather than the fixed label width.
    auto gap = [info] {
        const QFontMetrics fm(info->moneyLabel()->font());
        const int textRight = info->moneyLabel()->x() + fm.horizontalAdvance(info->moneyLabel()->text());
        return info->editButton()->x() - textRight;
    };
    // Either form is accepted: with or without a thousands separator.
    EXPECT_TRUE(info->moneyLabel()->text().endsWith("1,500.00") || info->moneyLabel()->text().endsWith("1500.00"))
        << info->moneyLabel()->text().toStdString();
    EXPECT_GE(gap(), 0);
    EXPECT_LE(gap(), 10);
    // The totals count down (350, then 0) and then up (2000), so the pencil is checked in both
    // directions.
    for (const char *total : {"350", "0", "2000"}) {
        SCOPED_TRACE(total);
        QTest::mouseClick(info->editButton(), Qt::LeftButton);
        step(1);
        auto *keypad = c->mainVC()->view()->findChild<NMBudgetInputView *>();
        ASSERT_TRUE(keypad && keypad->isShowed());
        // Eight backspaces clear the longest value the keypad can start from here, "1500.00" with
        // its seven characters.
        for (int i = 0; i < 8; ++i)
            QTest::keyClick(keypad, Qt::Key_Backspace);
        typeOn(keypad, QString::fromLatin1(total));
        QTest::keyClick(keypad, Qt::Key_Return);
        // The wait on a fresh computation lets the reload that the confirm started reach the label
        // before the frames are sampled.
        bool done = false;
        NMBudgetInfo::computeAsync([&](auto) { done = true; });
        ASSERT_TRUE(nmtest::waitUntil([&] { return done; }));
        QCoreApplication::processEvents();
        // The loop samples at 20 frames a second for up to 2 s, and only stops early once counting
        // has ended after frame 25, so at least 26 frames are checked.
        for (int frame = 0; frame < 40; ++frame) {
            step(1.0 / 20);
            EXPECT_GE(gap(), 0) << frame;
            EXPECT_LE(gap(), 10) << frame << " " << info->moneyLabel()->text().toStdString();
            if (!info->moneyLabel()->isCounting() && frame > 25)
                break;
        }
        settle(c->mainVC());
        // A total of zero clears the stored budget.
        EXPECT_EQ(NMBudgetModel::budgetObject(db)->budgetValue, QString::fromLatin1(total) == "0" ? QString() : QString::fromLatin1(total));
        // targetValue for "0" is 0, matching the cleared store.
        EXPECT_EQ(info->moneyLabel()->targetValue(), QString::fromLatin1(total).toDouble());
        EXPECT_GE(gap(), 0);
        EXPECT_LE(gap(), 10) << info->moneyLabel()->text().toStdString();
    }
}

// A total too wide for the top panel (francs, yen, won) is drawn smaller, whole: the painted
// total is the same as the whole text in that font, and it ends before the pencil.
TEST_F(BudgetScreensTest, AWideTotalIsDrawnSmallerAndWhole)
{
    struct Case {
        const char *symbol;
        const char *total;
    };
    // Each case pairs a currency symbol with a total long enough to overflow the panel at the
    // usual size.
    const Case cases[] = {{"CHF", "2500000"}, {"\u20A9", "98765432"}, {"NT$", "12345678"}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.symbol);
        // The symbol is put in the cache under the currency key, and the total label's text is
        // then expected to start with it.
        NMCacheManager::sharedInstance().setObject(QString::fromUtf8(k.symbol), NMCacheManager::currencySymbolCachedKey());
        storeBudget(QString::fromLatin1(k.total), 0, "", "");
        NQBudgetViewController *c = open();
        ASSERT_TRUE(c && c->mainVC());
        settle(c->mainVC());
        NQBudgetTopInfoView *info = c->mainVC()->budgetGeneralView()->infoView();
        CountingLabel *total = info->moneyLabel();
        ASSERT_TRUE(total->text().startsWith(QString::fromUtf8(k.symbol))) << total->text().toStdString();
        // The label's font has been reduced below 32 pixels.
        EXPECT_LT(total->font().pixelSize(), 32);
        // The same pixels as a label given all the room it needs.
        Label whole;
        // The reference label copies the total's font, colour, alignment and height but is 1000
        // wide, so its text is never cut.
        whole.setFont(total->font());
        whole.setTextColor(total->textColor());
        whole.setTextAlignment(total->textAlignment());
        whole.setText(total->text());
        // Both labels are later drawn over the total's own size, so any elision or clipping in the
        // total shows as a pixel difference.
        whole.resize(1000, total->height());
        // Each widget is drawn with its children at device pixel ratio 2 into a transparent image,
        // limited to the given region.
        const auto picture = [](QWidget *w, QSize size) {
            QImage image(size * 2, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(2);
            image.fill(Qt::transparent);
            nm_render(w, &image, QPoint(), QRegion(QRect(QPoint(), size)), QWidget::DrawChildren);
            return image;
        };
        const QImage drawn = picture(total, total->size());
        const QImage full = picture(&whole, total->size());
        EXPECT_TRUE(drawn == full) << "the total is drawn whole";
        // Its last drawn column is left of the pencil and inside the panel.
        const qreal ratio = drawn.devicePixelRatio();
        // Columns are scanned left to right; the inner break stops at the first pixel with alpha
        // above 60, so right ends as the last column that has any painted pixel.
        int right = -1;
        for (int x = 0; x < drawn.width(); ++x)
            for (int y = 0; y < drawn.height(); ++y)
                if (qAlpha(drawn.pixel(x, y)) > 60) {
                    right = x;
                    break;
                }
        ASSERT_GE(right, 0);
        // right is in device pixels and is divided by the ratio of 2; the text may reach at most 4
        // points past the pencil's left edge.
        EXPECT_LE(total->x() + right / ratio, info->editButton()->x() + 4);
        EXPECT_LE(info->editButton()->geometry().right(), info->width());
        nmtest::renderToPng(window.get(), QStringLiteral("budget_wide_total_%1").arg(QString::fromLatin1(k.total)));
        // The screen is dismissed without animation so the next currency opens a new one.
        c->dismissViewController(false);
        step(1.0);
    }
}

TEST_F(BudgetScreensTest, RowsPanelAndTheirKeypad)
{
    // Trip has no budget of its own, unlike food and car.
    const NMCategoryModel trip = storeCategory("Trip");
    NMCategoryHelper::updateCategoryOrderWithWay(1, QStringList{"nm_tag_food", "nm_tag_car", "Trip"});
    storeBudget("1000", 0, "nm_tag_food:50;nm_tag_car:50;", "nm_tag_food,nm_tag_car");
    spend(food, "30");
    spend(car, "80");
    spend(trip, "12.5");
    // A spend without a category adds to the total only: 30 + 80 + 12.5 + 1077.5 = 1200.
    spend(std::nullopt, "1077.5"); // the total reaches 1200
    NQBudgetViewController *c = open();
    NQBudgetMainViewController *main = c->mainVC();
    ASSERT_TRUE(main);
    settle(main);

    struct Expect {
        QString tag;
        bool set, over;
        double progress;
        QString right;
    } rows[] = {{"nm_tag_food", true, false, 0.6, "Left 20.00"},
                {"nm_tag_car", true, true, 1.6, "Overspent 30.00"},
                {"Trip", false, false, 0, "Expense 12.50"}};
    // Food: 30 of 50 gives progress 0.6 with 20 left. Car: 80 of 50 gives 1.6, over by 30. Trip:
    // not set, progress 0, its 12.50 shown as an expense and no bar.
    for (const Expect &e : rows) {
        NQBudgetCategoryCell *cell = row(main, e.tag);
        ASSERT_TRUE(cell) << e.tag.toStdString();
        EXPECT_EQ(cell->displayModel()->isSetted, e.set);
        EXPECT_EQ(cell->displayModel()->isOver, e.over);
        EXPECT_DOUBLE_EQ(cell->displayModel()->progress, e.progress);
        EXPECT_EQ(cell->percentLabel()->text(), e.right);
        EXPECT_EQ(cell->progressBar()->isVisible(), e.set);
    }
    // The bar is clamped at 1.0 while the model keeps 1.6.
    EXPECT_DOUBLE_EQ(row(main, "nm_tag_car")->progressBar()->progress(), 1.0); // clamped
    EXPECT_EQ(row(main, "Trip")->primaryLabel()->text(), "Not set");
    // The tap area ends 13 points past the amount.
    NQBudgetCategoryCell *foodRow = row(main, "nm_tag_food");
    // The unwrapped text width, rounded up, plus 13 gives the tap area's end; right() is
    // inclusive, hence the + 1.
    const QRect amount = foodRow->primaryLabel()->geometry();
    EXPECT_EQ(foodRow->settingAreaRect().right() + 1,
              amount.left() + int(std::ceil(foodRow->primaryLabel()->sizeThatFits({1e6, 100}).width())) + 13);

    NQBudgetTopInfoView *panel = main->budgetGeneralView()->infoView();
    EXPECT_TRUE(panel->isOver());
    // 1200 spent of 1000 gives 1.2, and 1000 - 1200 leaves -200.00.
    EXPECT_DOUBLE_EQ(panel->progress(), 1.2);
    EXPECT_EQ(panel->remainMarkLabel()->text(), "-200.00");
    EXPECT_EQ(panel->usedMarkLabel()->text(), "1200.00");
    EXPECT_TRUE(panel->dateLabel()->text().contains(","));
    // Cards start 16 in and are spaced 16 apart, each at least 85 wide; right() + 1 is the card's
    // exclusive right edge.
    int x = 16;
    for (NQBugetInfoCard *card : panel->infoCards()) {
        EXPECT_EQ(card->x(), x);
        EXPECT_GE(card->width(), 85);
        x = card->geometry().right() + 1 + 16;
    }
    renderDayAndNight(window.get(), "budget_main");

    // Cancel restores the row; a confirmed amount is stored and reloaded.
    QTest::mouseClick(foodRow, Qt::LeftButton, {}, amountPoint(foodRow));
    step(1);
    auto *keypad = window->findChild<NQNumberKeyBoard *>();
    ASSERT_TRUE(keypad);
    // The row's label follows the keypad live: "50", one backspace gives "5", then '9' gives "59".
    QTest::keyClick(keypad, Qt::Key_Backspace);
    QTest::keyClick(keypad, '9');
    EXPECT_EQ(foodRow->primaryLabel()->text(), "59");
    QTest::keyClick(keypad, Qt::Key_Escape);
    step(1);
    // Escape puts back the stored 50.
    EXPECT_EQ(foodRow->primaryLabel()->text(), "50");

    QTest::mouseClick(foodRow, Qt::LeftButton, {}, amountPoint(foodRow));
    step(1);
    keypad = window->findChild<NQNumberKeyBoard *>();
    ASSERT_TRUE(keypad);
    // "50" becomes "5", then "55.5", and Return stores it.
    QTest::keyClick(keypad, Qt::Key_Backspace);
    QTest::keyClick(keypad, '5');
    QTest::keyClick(keypad, '.');
    QTest::keyClick(keypad, '5');
    QTest::keyClick(keypad, Qt::Key_Return);
    settle(main);
    // The category amount is stored as the typed text.
    EXPECT_EQ(NMBudgetModel::budgetObject(db)->getBudgetValueDict().value("nm_tag_food"), "55.5");
    // 55.5 - 30 spent leaves 25.50.
    EXPECT_EQ(row(main, "nm_tag_food")->percentLabel()->text(), "Left 25.50");
}

namespace {
// Counts the paint events each watched widget receives.
class PaintCounter : public QObject {
public:
    // Counts are keyed by widget pointer.
    QMap<QObject *, int> paints;
    void watch(QWidget *w)
    {
        // watch starts the count at 0, so a key that never paints still has an entry and reads 0.
        paints.insert(w, 0);
        w->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The filter only counts; returning false lets every paint go through to the widget.
        if (event->type() == QEvent::Paint)
            ++paints[watched];
        return false;
    }
};
} // namespace

TEST_F(BudgetScreensTest, TotalKeypadKeysPaintAfterACategoryKeypadWasUsed)
{
    const NMCategoryModel trip = storeCategory("Trip");
    NMCategoryHelper::updateCategoryOrderWithWay(1, QStringList{"nm_tag_food", "nm_tag_car", "Trip"});
    // Only food gets a budget, so Trip's row reads "Not set".
    storeBudget("1000", 0, "nm_tag_food:50;", "nm_tag_food");
    NQBudgetViewController *c = open();
    NQBudgetMainViewController *main = c->mainVC();
    ASSERT_TRUE(main);
    settle(main);
    for (auto version : {ThemeVersion::Normal, ThemeVersion::Night}) {
        SCOPED_TRACE(version == ThemeVersion::Night ? "night" : "day");
        ThemeManager::sharedInstance().setThemeVersion(version);
        step(0.3);
        NQBudgetCategoryCell *unset = row(main, "Trip");
        ASSERT_TRUE(unset);
        ASSERT_EQ(unset->primaryLabel()->text(), "Not set");
        // Tapping the amount opens the row's number keypad.
        QTest::mouseClick(unset, Qt::LeftButton, {}, amountPoint(unset));
        step(1);
        auto *categoryKeypad = window->findChild<NQNumberKeyBoard *>();
        ASSERT_TRUE(categoryKeypad && categoryKeypad->isShowed());
        QTest::keyClick(categoryKeypad, Qt::Key_Escape);
        step(1);
        // The row keypad is closed and deleted before the total keypad is opened.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        QTest::mouseClick(main->budgetGeneralView()->infoView()->editButton(), Qt::LeftButton);
        // The keypad is looked up before any animation step, so the watchers are in place before
        // its keys first paint.
        auto *keypad = main->view()->findChild<NMBudgetInputView *>();
        ASSERT_TRUE(keypad);
        const auto keys = keypad->numberKeyBoard()->keys();
        // The keypad is expected to have twelve keys.
        ASSERT_EQ(keys.size(), 12);
        PaintCounter counter;
        for (NMRippleButton *key : keys)
            counter.watch(key);
        step(1);
        ASSERT_TRUE(keypad->isShowed());
        // An explicit update plus five rounds of events and 0.1 s of animation give every key the
        // chance to paint.
        keypad->update();
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
            step(0.1);
        }
        // keys is a keyed container, so it.key() names the key that did not paint.
        for (auto it = keys.cbegin(); it != keys.cend(); ++it)
            EXPECT_GT(counter.paints.value(it.value()), 0) << "key " << it.key();
        nmtest::renderToPng(window.get(), QString("budget_total_keypad_after_row_keypad_") +
                                              (version == ThemeVersion::Night ? "night" : "day"));
        QTest::keyClick(keypad, Qt::Key_Escape);
        step(1);
    }
    // The loop ends in the night theme; the day theme is put back here.
    ThemeManager::sharedInstance().setThemeVersion(ThemeVersion::Normal);
}

TEST_F(BudgetScreensTest, CoveredRowLiftsExactlyAboveTheKeypadAndReturns)
{
    QStringList order;
    for (int i = 0; i < 6; ++i) {
        // Six extra categories make eight rows in all.
        storeCategory(QStringLiteral("C%1").arg(i));
        order << QStringLiteral("C%1").arg(i);
    }
    NMCategoryHelper::updateCategoryOrderWithWay(1, QStringList{"nm_tag_food", "nm_tag_car"} + order);
    storeBudget("100");
    NQBudgetViewController *c = open();
    NQBudgetMainViewController *main = c->mainVC();
    settle(main);
    NQBudgetGeneralView *general = main->budgetGeneralView();
    // Row 2 ends at 20 + 300 + 3 × 105 = 635: covered by the 305-high keypad.
    NQBudgetCategoryCell *cell = general->cells().at(2);
    // The bottom of row 2 in the general view's coordinates.
    const int bottom = cell->mapTo(general, QPoint(0, cell->height())).y();
    QTest::mouseClick(cell, Qt::LeftButton, {}, cell->primaryLabel()->geometry().center());
    step(1);
    auto *keypad = window->findChild<NQNumberKeyBoard *>();
    ASSERT_TRUE(keypad);
    // The view lifts by how far the row's bottom passes the keypad's top edge: with a 667-high
    // view that edge is at 362, so a bottom at 635 gives y = -273.
    EXPECT_EQ(general->y(), -(bottom - (general->height() - 305)));
    // After the lift the row's bottom meets the keypad's top at 667 - 305 = 362 in the window.
    EXPECT_EQ(cell->mapTo(window.get(), QPoint(0, cell->height())).y(), 667 - 305);
    renderDayAndNight(window.get(), "budget_keypad_over_row");
    QTest::keyClick(keypad, Qt::Key_Escape);
    step(1);
    // Escape brings the view back to 0.
    EXPECT_EQ(general->y(), 0);

    // A row that is not covered does not move (the list scrolled so the first row is high).
    general->tableView()->verticalScrollBar()->setValue(200);
    // The ASSERT confirms that, with the list scrolled to 200, row 0's bottom is above the keypad,
    // so the tap that follows must not lift the view.
    NQBudgetCategoryCell *first = general->cells().at(0);
    ASSERT_LT(first->mapTo(general, QPoint(0, first->height())).y(), general->height() - 305);
    QTest::mouseClick(first, Qt::LeftButton, {}, first->primaryLabel()->geometry().center());
    step(1);
    EXPECT_EQ(general->y(), 0);
    QTest::keyClick(window->findChild<NQNumberKeyBoard *>(), Qt::Key_Escape);
    step(1);
}

TEST_F(BudgetScreensTest, OverlappingLoadsKeepTheNewerAndLeaveNoLoader)
{
    storeBudget("100");
    NQBudgetViewController *c = open();
    NQBudgetMainViewController *main = c->mainVC();
    settle(main);
    NQBudgetMainPresenter *p = main->presenter();
    // Two loads are started back to back; each returns its own id.
    const quint64 older = p->startLoadBudgetData();
    const quint64 newer = p->startLoadBudgetData();
    NMBudgetInfo fresh = NMBudgetInfo::compute(*db, QDate::currentDate());
    fresh.budgetCents = 77700;
    // Figures carrying the newer id are accepted.
    EXPECT_TRUE(p->applyFigures(newer, std::make_shared<NMBudgetInfo>(fresh)));
    NMBudgetInfo stale = fresh;
    stale.budgetCents = 100;
    // Figures carrying the older id are refused after the newer ones, so the shown figures stay at
    // 77700 cents.
    EXPECT_FALSE(p->applyFigures(older, std::make_shared<NMBudgetInfo>(stale)));
    EXPECT_EQ(p->budgetInfo()->budgetCents, 77700);
    settle(main); // both real loads end; each takes down its own loader
    EXPECT_EQ(p->loadingViewCount(), 0);
}

TEST_F(BudgetScreensTest, DetailFiguresRowsAndItsTransitions)
{
    // Food has 200 and spends 100 then 150.
    storeBudget("1000", 0, "nm_tag_food:200;", "nm_tag_food");
    spend(food, "100");
    spend(food, "150");
    NQBudgetViewController *c = open();
    NQBudgetMainViewController *main = c->mainVC();
    settle(main);

    // The model is built the way the detail presenter asks for it, with food's tag key and the
    // stored budget.
    NMBudgetInfo info = NMBudgetInfo::compute(*db, QDate::currentDate(), "nm_tag_food"); // as the presenter asks
    const NQBudgetDetailOfCategoryUIModel m =
        NQSingleCategoryBudgetDetailPresenter::modelFor("nm_tag_food", info, NMBudgetModel::budgetObject(db), "food", "#e0861a");
    EXPECT_EQ(m.usedBudget, "250.00");
    // 250 of 200 used gives 200 - 250 = -50.00 and progress 1.25.
    EXPECT_EQ(m.unusedBudget, "-50.00");
    EXPECT_DOUBLE_EQ(m.budgetProgress, 1.25);
    ASSERT_EQ(m.dataList.size(), 2u);
    EXPECT_EQ(m.dataList[0]->number, "150"); // newest first

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        NQBudgetCategoryCell *cell = row(main, "nm_tag_food");
        // The card's rectangle is taken to window coordinates by the cell's offset in the window.
        const QRect card = cell->cardRect().translated(cell->mapTo(window.get(), QPoint()));
        const QPoint nameOnRow = cell->nameLabel()->mapTo(window.get(), QPoint());
        // The click lands 40 from the row's right and 60 down, away from the amount's tap area.
        QTest::mouseClick(cell, Qt::LeftButton, {}, QPoint(cell->width() - 40, 60));
        // Events are processed without advancing the animation, so the canvas items are read at
        // the push's first frame.
        QCoreApplication::processEvents();
        // The push starts on the row without its side margins (the card and the gap below
        // it, 105 high), the name where the row shows it.
        const CanvasItem *body = canvasItem("budgetDetailBody");
        // The body starts clipped to the card and the gap below it, 105 high and as wide as the
        // card.
        ASSERT_TRUE(body && body->clip);
        EXPECT_NEAR(body->frame.y(), card.y(), 1);
        EXPECT_NEAR(body->frame.x(), card.x(), 1);
        EXPECT_NEAR(body->clip->height(), 105, 1);
        EXPECT_NEAR(body->clip->width(), card.width(), 1);
        const CanvasItem *name = canvasItem("budgetDetailPart1");
        ASSERT_TRUE(name);
        EXPECT_NEAR(name->frame.x(), nameOnRow.x(), 1);
        EXPECT_NEAR(name->frame.y(), nameOnRow.y(), 1);
        // 0.3 s in, a screenshot is taken; 0.6 s more lets the push end.
        step(0.3);
        nmtest::renderToPng(window.get(), QStringLiteral("budget_detail_mid_push_%1").arg(round));
        step(0.6);
        // It ends full screen with the header in its own layout.
        EXPECT_EQ(canvasItem("budgetDetailBody"), nullptr);
        auto *detail = qobject_cast<NQSingleCategoryBudgetDetailController *>(currentViewController());
        ASSERT_TRUE(detail);
        // The detail's figures arrive asynchronously; the rows and header are checked once the
        // model is set.
        ASSERT_TRUE(nmtest::waitUntil([&] { return detail->budgetDetailView()->model().has_value(); }));
        step(0.5);
        NQBudgetDetailOfCategory *view = detail->budgetDetailView();
        EXPECT_TRUE(view->infoView()->isEndLayout());
        EXPECT_EQ(view->cells().size(), 2);
        EXPECT_TRUE(view->infoView()->isOver());
        EXPECT_EQ(view->infoView()->ununsedMoneyLabel()->text(), "-50.00");
        if (round == 0) {
            renderDayAndNight(window.get(), "budget_detail");
            QTest::mouseClick(view->backButton(), Qt::LeftButton);
        } else {
            // A drag to 0.8 of the height pops.
            QWidget *vp = view->tableView()->viewport();
            // A press at y = 100 and one move down by 0.21 × 667 ≈ 140 shrinks the view to about
            // 0.79, past the 0.8 at which it pops.
            QTest::mousePress(vp, Qt::LeftButton, {}, QPoint(10, 100));
            QMouseEvent move(QEvent::MouseMove, QPointF(10, 100 + 0.21 * 667), vp->mapToGlobal(QPointF(10, 100 + 0.21 * 667)),
                             Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(vp, &move);
            // The view is dismissing as soon as the move is handled, before any release.
            EXPECT_TRUE(view->isDismissing());
            step(0.02);
        }
        QCoreApplication::processEvents();
        // The pop shrinks the detail into the card, 95 high with corners of 16, then fades.
        step(0.63);
        // 0.63 s into the pop the body has reached the card's top, 95 high with corners of 16 and
        // no transform left.
        body = canvasItem("budgetDetailBody");
        ASSERT_TRUE(body);
        EXPECT_NEAR(body->frame.y(), card.y(), 1);
        EXPECT_NEAR(body->frame.height(), 95, 1);
        EXPECT_NEAR(body->cornerRadius, 16, 0.5);
        EXPECT_TRUE(body->isIdentity());
        step(0.3);
        QCoreApplication::processEvents();
        // The canvas is gone, the budget screen is back on top, and the row shows again.
        EXPECT_EQ(canvasItem("budgetDetailBody"), nullptr);
        EXPECT_EQ(currentViewController(), c);
        EXPECT_TRUE(cell->isVisible());
    }
}

TEST_F(BudgetScreensTest, ShortDragSpringsBack)
{
    storeBudget("100", 0, "nm_tag_food:20;", "nm_tag_food");
    // The controller is built directly, not presented, so its view is sized by hand.
    NQSingleCategoryBudgetDetailController detail("nm_tag_food", {});
    NQBudgetDetailOfCategory *view = detail.budgetDetailView();
    view->resize(375, 667);
    view->dragBegan({10, 100});
    // A drag of 0.1 × 667 down shrinks the view to 1 - 0.1 = 0.9.
    view->dragMoved({10, 100 + 0.1 * 667});
    EXPECT_NEAR(view->scale(), 0.9, 1e-6);
    view->dragEnded();
    // On release the scale springs back to 1 within 0.25 s and the list stays visible.
    step(0.25);
    EXPECT_EQ(view->scale(), 1);
    EXPECT_FALSE(view->isDismissing());
    EXPECT_TRUE(view->tableView()->isVisibleTo(view));

    // Started more than 30 points from the left edge, a rightward drag shrinks it.
    view->dragBegan({100, 100});
    // A rightward drag of 37.5, 0.1 of the 375 width, also gives 0.9.
    view->dragMoved({100 + 0.1 * 375, 105});
    EXPECT_NEAR(view->scale(), 0.9, 1e-6);
    view->dragEnded();
    step(0.25);
}

TEST_F(BudgetScreensTest, RemarkRowsGrowAndNoBudgetGivesNoProgress)
{
    NMBudgetInfo info;
    auto r = std::make_shared<NMSingleRecordModel>();
    r->number = "5";
    r->remark = "two\nlines";
    // One record of 5 with a two-line remark, 500 cents in all, and no stored budget.
    info.categoryExpensesDict["Food"].dataDict["20270310"].push_back(r);
    info.categoryExpensesDict["Food"].totalExpenseCents = 500;
    const auto m = NQSingleCategoryBudgetDetailPresenter::modelFor("Food", info, std::nullopt, {}, {});
    ASSERT_EQ(m.cellHeights.size(), 1u);
    // The row is taller than 60 + 12 because of the remark's two lines.
    EXPECT_GT(m.cellHeights[0], 60 + 12);
    // Without a budget the progress is 0, and 0 - 5.00 leaves -5.00.
    EXPECT_EQ(m.budgetProgress, 0);
    EXPECT_EQ(m.unusedBudget, "-5.00");
}

namespace {
// A JPEG of w × h: a blue to orange gradient.
QByteArray photoBytes(int w, int h)
{
    // The image is painted with a diagonal gradient and saved as JPEG into memory; failures are
    // reported but the bytes are still returned.
    QImage photo(w, h, QImage::Format_RGB32);
    QPainter p(&photo);
    QLinearGradient g(0, 0, w, h);
    g.setColorAt(0, QColor("#4a90d9"));
    g.setColorAt(1, QColor("#e0861a"));
    p.fillRect(photo.rect(), g);
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    EXPECT_TRUE(buffer.open(QIODevice::WriteOnly));
    EXPECT_TRUE(photo.save(&buffer, "JPG"));
    return bytes;
}
} // namespace

// A 4000 × 3000 photo shows 300 × 225 under its remark; its row grows by that and the gaps.
TEST_F(BudgetScreensTest, PhotoRowShowsItsThumbnail)
{
    // A record with a photo asset made from 4000 × 3000 JPEG bytes.
    NMSingleRecordModel record;
    record.number = "8";
    record.remark = "receipt";
    record.dayStr = "20270310";
    record.createdTime = QDateTime::currentDateTime();
    record.firstImageAsset =
        NMCreamAsset::createWithObject(record, QString::fromLatin1(NMCreamAsset::kPhotoKey), photoBytes(4000, 3000), true);
    ASSERT_TRUE(record.firstImageAsset);
    NMBudgetInfo info;
    info.categoryExpensesDict["Food"].dataDict["20270310"].push_back(std::make_shared<NMSingleRecordModel>(record));
    info.categoryExpensesDict["Food"].totalExpenseCents = 800;
    const auto m = NQSingleCategoryBudgetDetailPresenter::modelFor("Food", info, std::nullopt, {}, {});
    ASSERT_EQ(m.cellImages.size(), 1u);
    // 300 / 4000 = 0.075 and 3000 × 0.075 = 225, so the thumbnail keeps the photo's shape.
    EXPECT_DOUBLE_EQ(m.cellImages[0].showWidth, 300);
    EXPECT_DOUBLE_EQ(m.cellImages[0].showHeight, 225);
    // The remark's height is measured in a 14-pixel font wrapped at 375 - 32 = 343.
    const double remark = QFontMetricsF(nm_normalFontWithSize(14)).boundingRect(QRectF(0, 0, 375 - 32, 1e6), Qt::TextWordWrap, "receipt").height();
    // The row's height adds the remark, the 225 of the thumbnail and two gaps of 12 to 60, within
    // 2.
    EXPECT_NEAR(m.cellHeights[0], 60 + remark + 12 + 225 + 12, 2);

    NQBudgetDetailOfCategory view;
    view.resize(375, 667);
    // The view is not shown; loading the model is enough to create its cells.
    view.loadUIModel(m);
    ASSERT_EQ(view.cells().size(), 1);
    NQBudgetCategoryDetailCell *cell = view.cells().first();
    EXPECT_EQ(cell->thumbImageView()->size(), QSize(300, 225));
    // The thumbnail lines up with the name on the left.
    EXPECT_EQ(cell->thumbImageView()->geometry().left(), cell->nameLabel()->geometry().left());
    // Without a photo browser in the app the click opens nothing.
    QTest::mouseClick(cell->thumbImageView(), Qt::LeftButton);
    // No browser maker is registered in this test, so the click leaves the cell without a browser
    // and no popup opens.
    EXPECT_EQ(cell->photoBrowser(), nullptr);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    // Loading the model still gave the cell an image block.
    EXPECT_FALSE(cell->getLargeImageBlock().isNull());
}

// A row whose photo is not stored shows the full image getLargeImageBlock gives.
TEST_F(BudgetScreensTest, ThumbnailWithoutAStoredPhotoShowsTheBlocksImage)
{
    // With the photo-group browser registered, a thumbnail click can create a browser.
    KQPhotoGroupView::registerBrowser();
    NQBudgetCategoryDetailCell *cell = new NQBudgetCategoryDetailCell(root->view());
    auto record = std::make_shared<NMSingleRecordModel>();
    record->number = "3";
    QImage thumb(300, 225, QImage::Format_RGB32);
    thumb.fill(QColor("#4a90d9"));
    // The record has no photo asset; the cell only gets a blue 300 × 225 thumbnail.
    cell->setRecord(record, {thumb, 300, 225});
    cell->setGeometry(0, 100, 375, 300);
    cell->show();
    QImage full(640, 480, QImage::Format_RGB32);
    full.fill(QColor("#e0861a"));
    // The block returns a copy of the orange 640 × 480 image captured by value.
    cell->getLargeImageBlock = [full] { return full; };
    QTest::mouseClick(cell->thumbImageView(), Qt::LeftButton);
    QPointer<NMPhotoBrowser> browser = cell->photoBrowser();
    ASSERT_TRUE(browser);
    // The browser is placed in the view the cell was created in.
    EXPECT_EQ(browser->parentWidget(), root->view());
    step(1);
    // The browser is cast to the registered photo-group view to reach its first page.
    KQPhotoGroupCell *page = qobject_cast<KQPhotoGroupView *>(browser.data())->cellForPage(0);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->displayedImage(), full);
    browser->dismiss();
    step(1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The QPointer reads null once the dismissed browser has been deleted.
    EXPECT_FALSE(browser);
    // Without the block (a row without a record) the thumbnail opens nothing.
    cell->getLargeImageBlock = {};
    QTest::mouseClick(cell->thumbImageView(), Qt::LeftButton);
    // With the block cleared the click creates no browser.
    EXPECT_EQ(cell->photoBrowser(), nullptr);
}

// In the category's detail a row's thumbnail opens its photo over the screen, and Escape
// closes it back into the thumbnail with the detail still there.
TEST_F(BudgetScreensTest, ThumbnailOpensThePhotoBrowser)
{
    KQPhotoGroupView::registerBrowser();
    // Food has 200 with one spend of 100, and a second record of 42 carries a photo.
    storeBudget("1000", 0, "nm_tag_food:200;", "nm_tag_food");
    spend(food, "100");
    NMSingleRecordModel r;
    r.categoryModel = food;
    r.categoryTitle = food.title;
    r.number = "42";
    r.remark = "Market";
    r.dayStr = QDate::currentDate().toString("yyyyMMdd");
    r.accountName = QStringLiteral("DEFAULT");
    // Dated today and created a second later, the photo record falls in this month's figures and
    // is the newest, so it comes first.
    r.createdTime = QDateTime::currentDateTime().addSecs(1);
    r.firstImageAsset = NMCreamAsset::createWithObject(r, QString::fromLatin1(NMCreamAsset::kPhotoKey), photoBytes(1600, 1200), true);
    ASSERT_TRUE(r.firstImageAsset);
    ASSERT_TRUE(r.saveOrUpdate(*db));

    NQBudgetViewController *c = open();
    NQBudgetMainViewController *main = c->mainVC();
    settle(main);
    NQBudgetCategoryCell *foodRow = row(main, "nm_tag_food");
    ASSERT_TRUE(foodRow);
    QTest::mouseClick(foodRow, Qt::LeftButton, {}, QPoint(foodRow->width() - 40, 60));
    QCoreApplication::processEvents();
    step(1);
    auto *detail = qobject_cast<NQSingleCategoryBudgetDetailController *>(currentViewController());
    ASSERT_TRUE(detail);
    ASSERT_TRUE(nmtest::waitUntil([&] { return detail->budgetDetailView()->model().has_value(); }));
    step(0.5);
    const QList<NQBudgetCategoryDetailCell *> cells = detail->budgetDetailView()->cells();
    // Row 0 is the photo record, row 1 the spend of 100 without a thumbnail.
    ASSERT_EQ(cells.size(), 2);
    NQBudgetCategoryDetailCell *withPhoto = cells[0];
    NQBudgetCategoryDetailCell *without = cells[1];
    ASSERT_TRUE(withPhoto->thumbImageView()->isVisible());
    ASSERT_FALSE(without->thumbImageView()->isVisible());
    // The hidden thumbnail cannot be clicked, so its action is called directly.
    without->tapThumbImageAction();
    EXPECT_EQ(without->photoBrowser(), nullptr) << "a row without a photo opens nothing";

    // The browser is opened and closed once by day and once at night.
    for (bool night : {false, true}) {
        SCOPED_TRACE(night ? "night" : "day");
        ThemeManager::sharedInstance().setThemeVersion(night ? ThemeVersion::Night : ThemeVersion::Normal);
        step(0.5);
        NMFlowDetailImageView *thumb = withPhoto->thumbImageView();
        QTest::mouseClick(thumb, Qt::LeftButton);
        QPointer<NMPhotoBrowser> browser = withPhoto->photoBrowser();
        ASSERT_TRUE(browser);
        // The browser is placed in the detail's view, over the detail.
        EXPECT_EQ(browser->parentWidget(), detail->view());
        auto *group = qobject_cast<KQPhotoGroupView *>(browser.data());
        ASSERT_TRUE(group);
        // The thumbnail is recorded as the view the browser opens from.
        EXPECT_EQ(group->fromView(), thumb);
        KQPhotoGroupCell *page = group->cellForPage(0);
        ASSERT_TRUE(page);
        EXPECT_EQ(page->displayedImage(), thumb->image()) << "the thumbnail shows at once";
        // A second click while it is open opens no second browser.
        QTest::mouseClick(thumb, Qt::LeftButton);
        // The second click leaves exactly one browser in the window.
        EXPECT_EQ(window->findChildren<NMPhotoBrowser *>().size(), 1);
        step(0.1);
        nmtest::renderToPng(window.get(), QString("budget_detail_photo_opening_") + (night ? "night" : "day"));
        step(1);
        EXPECT_TRUE(group->isPresented());
        ASSERT_TRUE(nmtest::waitUntil([&] { return page->hasLargeImage(); }));
        // With a 375-wide page, 3 × 375 = 1125 wide, and 1200 × 1125 / 1600 = 843.75 gives 843
        // high.
        EXPECT_EQ(page->displayedImage().size(), QSize(1125, 843)) << "decoded at 3 × the page, not at full size";
        step(1);
        nmtest::renderToPng(window.get(), QString("budget_detail_photo_browser_") + (night ? "night" : "day"));

        // Escape goes to the window, not to the browser widget.
        QTest::keyClick(window.get(), Qt::Key_Escape);
        step(0.1);
        ASSERT_TRUE(browser);
        // Closing into the thumbnail.
        const QRectF into(thumb->mapTo(detail->view(), QPoint(0, 0)), QSizeF(thumb->size()));
        // The closing frame is the thumbnail's rectangle in the detail view's coordinates, as the
        // browser sees it.
        step(0.1);
        EXPECT_EQ(page->transitionImageFrame(), into);
        step(1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(browser);
        // After closing, the cell's browser reference is null and no overlay is left in the
        // window.
        EXPECT_EQ(withPhoto->photoBrowser(), nullptr);
        EXPECT_EQ(window->topmostOverlay(), nullptr);
        EXPECT_EQ(currentViewController(), detail) << "Escape closed only the browser";
        EXPECT_TRUE(thumb->isVisible());
    }
    // The theme is put back to day after the night round.
    ThemeManager::sharedInstance().setThemeVersion(ThemeVersion::Normal);
}

namespace {
// A mouse drag on w from `from` by `by` on the screen (w may move under it), in small timed
// moves (the recognisers read velocities from the animation clock); the button stays down.
void dragOn(QWidget *w, QPoint from, QPoint by, int moves = 6)
{
    // The start is fixed in screen coordinates and each move is mapped back to w, so the drag
    // stays put on screen even if w moves under it.
    const QPointF start = w->mapToGlobal(QPointF(from));
    QTest::mousePress(w, Qt::LeftButton, {}, from);
    for (int i = 1; i <= moves; ++i) {
        // The animation clock moves 16 ms before each move, so each step has a time delta for a
        // velocity.
        AnimationManager::shared().advance(0.016);
        const QPointF global = start + QPointF(by) * i / moves;
        // Each move is sent with no changed button and the left button held; no release is sent,
        // so the caller releases.
        QMouseEvent move(QEvent::MouseMove, w->mapFromGlobal(global), global, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &move);
    }
}
} // namespace

// Who takes a drag on the main screen: the list scrolls for a vertical drag unless it is a
// downward one at the top, which (like a mostly horizontal one) goes to the dismissal of the
// presented screens; a sideways drag on the card strip moves the cards.
TEST_F(BudgetScreensTest, MainListDragsScrollOrDismissByDirection)
{
    QStringList order{"nm_tag_food", "nm_tag_car"};
    // Six extra categories make eight rows, enough for the list to scroll past 200.
    for (int i = 0; i < 6; ++i) {
        storeCategory(QStringLiteral("C%1").arg(i));
        order << QStringLiteral("C%1").arg(i);
    }
    NMCategoryHelper::updateCategoryOrderWithWay(1, order);
    storeBudget("100");
    NQBudgetViewController *c = open();
    NQBudgetMainViewController *main = c->mainVC();
    settle(main);
    NQBudgetGeneralView *general = main->budgetGeneralView();
    QScrollBar *list = general->tableView()->verticalScrollBar();
    QScrollBar *strip = general->infoView()->infoScrollView()->horizontalScrollBar();
    ASSERT_GT(list->maximum(), 200);
    // The card strip must scroll more than the 30 the strip case moves it.
    ASSERT_GT(strip->maximum(), 30);

    const struct {
        const char *name;
        bool onStrip;
        int listAt;
        QPoint by;
        int listAfter, stripAfter;
        bool dismissing;
    } cases[] = {{"down on a scrolled list scrolls it", false, 150, {0, 60}, 90, 0, false},
                 {"up at the top scrolls", false, 0, {0, -60}, 60, 0, false},
                 {"down at the top dismisses", false, 0, {0, 60}, 0, 0, true},
                 {"sideways on a row dismisses", false, 150, {60, 5}, 150, 0, true},
                 {"sideways on the strip moves the cards", true, 0, {-30, 2}, 0, 30, false}};
    // The cases give the expected list and strip positions and whether a transition is running.
    // Down 60 from 150 scrolls to 90. Up 60 from the top scrolls to 60. Down at the top dismisses
    // and leaves 0. Sideways on a row dismisses and keeps 150. Left 30 on the strip moves it to
    // 30.
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        list->setValue(k.listAt);
        strip->setValue(0);
        // The drag starts at the same point a tap uses to open a row's detail.
        QWidget *target = general->cells().at(2);
        QPoint from(target->width() - 40, 60);
        if (k.onStrip) {
            // On the strip the drag starts at the centre of card 1 instead.
            target = general->infoView()->infoCards().at(1);
            from = target->rect().center();
        }
        dragOn(target, from, k.by);
        EXPECT_NEAR(list->value(), k.listAfter, 1);
        EXPECT_NEAR(strip->value(), k.stripAfter, 1);
        // A transition running while the button is still down means the interactive dismissal took
        // the drag.
        EXPECT_EQ(window->isTransitioning(), k.dismissing);
        // After release one second lets a started dismissal settle back.
        QTest::mouseRelease(target, Qt::LeftButton, {}, from + k.by);
        step(1);
        // Short drags: the screens stay, and no row opened its detail.
        EXPECT_FALSE(window->isTransitioning());
        EXPECT_EQ(currentViewController(), c);
    }
}

// A drag on the detail's list scrolls it while it is scrolled down, and only once it is back
// at its top does the drag go on to shrink it.
TEST_F(BudgetScreensTest, ScrolledDetailListScrollsBeforeItShrinks)
{
    NMBudgetInfo info;
    // Fourteen records of 1 to 14, one per day from 01 to 14, zero-padded to two digits; they
    // total 10500 cents.
    for (int i = 0; i < 14; ++i) {
        auto r = std::make_shared<NMSingleRecordModel>();
        r->number = QString::number(i + 1);
        r->dayStr = QStringLiteral("202703%1").arg(i + 1, 2, 10, QLatin1Char('0'));
        r->createdTime = QDateTime::currentDateTime();
        info.categoryExpensesDict["Food"].dataDict[r->dayStr].push_back(r);
        info.categoryExpensesDict["Food"].totalExpenseCents += (i + 1) * 100;
    }
    // The view is built standalone in the base fixture's host, without a controller.
    auto *view = new NQBudgetDetailOfCategory(host.get());
    view->resize(375, 667);
    view->show();
    view->loadUIModel(NQSingleCategoryBudgetDetailPresenter::modelFor("Food", info, std::nullopt, {}, {}));
    QScrollBar *bar = view->tableView()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 200);
    // With the list at 120, a 100-point drag down scrolls it to 20 without shrinking.
    bar->setValue(120);
    QWidget *vp = view->tableView()->viewport();

    dragOn(vp, {100, 200}, {0, 100});
    EXPECT_NEAR(bar->value(), 20, 1);
    EXPECT_FALSE(view->scale() > 0 && view->scale() < 1); // not shrunk
    EXPECT_TRUE(view->tableView()->isVisible());
    // On from the top: the last 40 to 50 points shrink the list, not the whole drag.
    for (int i = 1; i <= 6; ++i) {
        // Six more moves of 10 go from 300 to 360; the first 20 scroll the list to its top and the
        // rest shrink the view.
        step(0.016);
        const QPointF at(100, 300 + 10 * i);
        QMouseEvent move(QEvent::MouseMove, at, vp->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(vp, &move);
    }
    EXPECT_EQ(bar->value(), bar->minimum());
    // The shrink lies between 30 and 60 points of the 667 height, so the scale lies between (667 -
    // 60) / 667 and (667 - 30) / 667.
    EXPECT_GT(view->scale(), (667.0 - 60) / 667);
    EXPECT_LT(view->scale(), (667.0 - 30) / 667);
    EXPECT_FALSE(view->isDismissing());
    // Released short of a pop, the view springs back to a scale of 1 within 0.3 s.
    QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(100, 360));
    step(0.3);
    EXPECT_EQ(view->scale(), 1);
}

// Budgets have no pad branch: in the pad window the screen covers the window in either shape,
// follows a turn, and no drag closes it.
TEST_F(BudgetScreensTest, PadWindowCoversTheWindowInBothShapes)
{
    // The pad idiom is set before the screen opens; TearDown resets the device profile.
    useDeviceIdiom(DeviceProfile::Idiom::Pad);
    storeBudget("1000", 0, "nm_tag_food:50;", "nm_tag_food");
    spend(food, "30");
    spend(car, "80");
    window->resize(768, 1024);
    NQBudgetViewController *c = open();
    ASSERT_TRUE(c && c->mainVC());
    settle(c->mainVC());
    auto *nav = qobject_cast<NMBasePresentNavController *>(c->navigationController());
    ASSERT_TRUE(nav);
    // Portrait comes first, then landscape.
    for (const QSize shape : {QSize(768, 1024), QSize(1024, 768)}) {
        const QString name = shape.width() > shape.height() ? "landscape" : "portrait";
        SCOPED_TRACE(name.toStdString());
        // The turn is judged before the resize, from the current window's shape against the new
        // one, so only the switch to landscape posts an orientation change.
        const bool turned = (window->width() > window->height()) != (shape.width() > shape.height());
        window->resize(shape);
        // The device profile is given the same size as the window.
        DeviceProfile::current().setWindowSize(shape);
        if (turned)
            NotificationCenter::defaultCenter().post(QString::fromLatin1(kOrientationDidChangeNotification));
        settle(c->mainVC());
        // The navigation view fills the whole window in both shapes.
        EXPECT_EQ(nav->view()->geometry(), window->rect());
        EXPECT_EQ(c->mainVC()->view()->width(), shape.width());
        // No interaction controller for dismissal means no drag can close the screen.
        EXPECT_EQ(nav->interactionControllerForDismissal(nullptr), nullptr);
        for (const ThemeVersion version : {ThemeVersion::Normal, ThemeVersion::Night}) {
            ThemeManager::sharedInstance().setThemeVersion(version);
            step(0.5);
            nmtest::renderToPng(window.get(), "budget_pad_" + name + (version == ThemeVersion::Night ? "_night" : "_day"));
        }
        // The day theme is put back before the next shape.
        ThemeManager::sharedInstance().setThemeVersion(ThemeVersion::Normal);
    }
    // After both shapes the navigation controller still holds no percent.
    EXPECT_EQ(nav->percent(), nullptr);
}

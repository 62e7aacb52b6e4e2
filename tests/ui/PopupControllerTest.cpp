// The popup controller: bottom sheet presentation, push and pop, dismissal and drag to dismiss.

#include "AnimationManager.h"
#include "DragSupport.h"
#include "NavigationController.h"
#include "PopupController.h"
#include "ThemeManager.h"
#include "ViewController.h"
#include "WidgetRendering.h"
#include "WindowHost.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace nm;

namespace {

// A screen whose popup content size is set as it is built. It counts its viewDidAppear and
// viewDidDisappear calls after the base class has handled each, so the tests can check how often
// each is called.
class Screen : public ViewController {
public:
    explicit Screen(const QString &t, QSizeF size)
    {
        setTitle(t);
        PopupController::setContentSizeInPopup(this, size);
    }
    int appeared = 0;
    int disappeared = 0;
    void viewDidAppear(bool a) override
    {
        ViewController::viewDidAppear(a);
        ++appeared;
    }
    void viewDidDisappear(bool a) override
    {
        ViewController::viewDidDisappear(a);
        ++disappeared;
    }
};

// The host is a bare 375 by 667 widget. Setup waits until it is exposed, so sheet geometry is
// measured against a real window height.
class PopupControllerTest : public testing::Test {
protected:
    void SetUp() override
    {
        AnimationManager::shared().reset(true);
        host.resize(375, 667);
        host.show();
        QTest::qWaitForWindowExposed(&host);
    }
    void TearDown() override { AnimationManager::shared().reset(false); }
    void step(double s) { AnimationManager::shared().advance(s); }
    // Builds a bottom sheet with corner radius 20 in the host and steps the animation by 1.0
    // before returning. Callers therefore get a sheet that has finished presenting.
    PopupController *present(Screen *root)
    {
        auto *popup = new PopupController(root);
        popup->setStyle(PopupController::Style::BottomSheet);
        popup->setCornerRadius(20);
        popup->presentInView(&host);
        step(1.0);
        return popup;
    }
    // Presses in w and moves in w's parent, which stays put while w follows the drag.
    void drag(QWidget *w, int dy)
    {
        // Each move of the drag is followed by a 0.02 animation step. The press is 20 pixels below
        // the top, at the horizontal centre.
        nmtest::dragVertically(w, QPoint(w->width() / 2, 20), w->parentWidget(), dy, [this] { step(0.02); });
    }

    QWidget host;
};

// The box of the pixels painted (alpha above zero) in a picture, in its device pixels.
QRect inkBox(const QImage &image)
{
    // Grows a rectangle over every pixel with any alpha. If nothing is painted it stays a default
    // QRect, which isEmpty reports.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).alpha() > 0)
                box |= QRect(x, y, 1, 1);
    return box;
}

} // namespace

// QRect's bottom() is inclusive, so bottom() + 1 equal to 667 means the sheet touches the host's
// lower edge. Its height is the content's 138 plus 44. The width is a fractional 363.75 laid out
// in whole pixels, hence the tolerance of 1. The root's view sits one widget below the container.
TEST_F(PopupControllerTest, BottomSheetStandsOnTheBottomEdge)
{
    auto *root = new Screen("First", {363.75, 138});
    QPointer<PopupController> popup = present(root);
    ASSERT_EQ(popup->state(), PopupController::State::Presented);
    QWidget *c = popup->containerView();
    EXPECT_EQ(c->geometry().bottom() + 1, 667);
    EXPECT_EQ(c->height(), 138 + 44);
    EXPECT_NEAR(c->width(), 363.75, 1);
    EXPECT_EQ(root->appeared, 1);
    EXPECT_EQ(root->view()->parentWidget()->parentWidget(), c);
}

// Between the heights of the two screens after 0.1, the container is animating its resize. After a
// further 0.5 it has reached the pushed screen's 300 plus 44. The pushed view has slid to x 0, and
// the root is hidden and told once that it disappeared. stackChanged is emitted once for the push
// and once for the pop.
TEST_F(PopupControllerTest, PushAndPopSlideAndResize)
{
    auto *root = new Screen("First", {360, 138});
    QPointer<PopupController> popup = present(root);
    QSignalSpy stack(popup.data(), &PopupController::stackChanged);
    QPointer<Screen> second = new Screen("Second", {360, 300});
    popup->pushViewController(second, true);
    EXPECT_EQ(popup->stackCount(), 2);
    step(0.1);
    EXPECT_GT(popup->containerView()->height(), 138 + 44);
    EXPECT_LT(popup->containerView()->height(), 300 + 44);
    step(0.5);
    EXPECT_EQ(popup->containerView()->height(), 300 + 44);
    EXPECT_EQ(second->view()->x(), 0);
    EXPECT_FALSE(root->view()->isVisible());
    EXPECT_EQ(root->disappeared, 1);

    popup->popViewController(true);
    step(0.5);
    // Runs pending deleteLater calls, so the QPointer shows whether the popped screen was deleted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(second.isNull()); // a popped screen goes away
    EXPECT_EQ(popup->stackCount(), 1);
    EXPECT_EQ(popup->containerView()->height(), 138 + 44);
    EXPECT_EQ(stack.count(), 2);
    // A pop with only the root left is ignored, so the stack stays at one and the popup keeps its
    // content.
    popup->popViewController(true); // never pops the root
    EXPECT_EQ(popup->stackCount(), 1);
}

// Once a dismissal is under way, further dismiss calls are ignored. Only the first completion
// runs, and didDismiss is emitted once. After deferred deletes both the popup and its root screen
// are gone.
TEST_F(PopupControllerTest, DismissRunsItsCompletionOnceAndGoesAway)
{
    QPointer<Screen> root = new Screen("First", {360, 138});
    QPointer<PopupController> popup = present(root);
    int completions = 0, dismissed = 0;
    QObject::connect(popup.data(), &PopupController::didDismiss, [&] { ++dismissed; });
    popup->dismissWithCompletion([&] { ++completions; });
    popup->dismissWithCompletion([&] { ++completions; }); // closing already: ignored
    popup->dismiss();
    step(1.0);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(dismissed, 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(popup.isNull());
    EXPECT_TRUE(root.isNull());
}

TEST_F(PopupControllerTest, DragPastTheDistanceDismissesAShorterOneSpringsBack)
{
    struct Case {
        int dy;
        bool dismisses;
    };
    // 150 pixels dismisses and 149 does not, which places the threshold between them. A new sheet
    // is presented for each case, and any that survive are dismissed, so every case starts clean.
    for (const Case c : {Case{150, true}, Case{149, false}, Case{60, false}}) {
        SCOPED_TRACE(c.dy);
        QPointer<PopupController> popup = present(new Screen("First", {360, 200}));
        std::vector<double> offsets;
        popup->dragHandler = [&](double d) { offsets.push_back(d); };
        drag(popup->containerView(), c.dy);
        step(1.5);
        EXPECT_EQ(popup->state() == PopupController::State::Dismissed, c.dismisses);
        if (!c.dismisses) {
            EXPECT_NEAR(popup->containerOffset(), 0, 0.5);
            // dragHandler receives each offset. After a short drag the last value reported is 0,
            // so whatever follows the handle sees it back at rest.
            EXPECT_EQ(offsets.back(), 0); // the handle is reset
            popup->dismiss();
            step(1.0);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(PopupControllerTest, OutsideTapDismissesInsideTapDoesNot)
{
    QPointer<PopupController> popup = present(new Screen("First", {360, 200}));
    QWidget *c = popup->containerView();
    // A click inside the container hits the sheet itself and leaves it presented. Only a click on
    // the container's parent, outside the sheet, dismisses it.
    QTest::mouseClick(c, Qt::LeftButton, {}, QPoint(100, 100));
    step(1.0);
    EXPECT_EQ(popup->state(), PopupController::State::Presented);
    QTest::mouseClick(c->parentWidget(), Qt::LeftButton, {}, QPoint(100, 100));
    step(1.0);
    EXPECT_EQ(popup->state(), PopupController::State::Dismissed);
}

// The sheet is presented over the pushed screen. The first Escape closes only the sheet and leaves
// two screens in the navigation stack, and topmostIn then finds no popup. The second Escape, with
// nothing on top, pops the pushed screen.
TEST_F(PopupControllerTest, EscapeClosesTheSheetFirstThenPopsTheScreenBelow)
{
    WindowHost window;
    window.resize(375, 667);
    window.show();
    auto *nav = new NavigationController(new Screen("Home", {}));
    window.setRootViewController(nav);
    auto *pushed = new Screen("Pushed", {});
    nav->pushViewController(pushed, false);
    step(1.0);
    ASSERT_EQ(nav->viewControllers().size(), 2u);

    auto *sheet = new PopupController(new Screen("Sheet", {375, 200}));
    sheet->setStyle(PopupController::Style::BottomSheet);
    QPointer<PopupController> open(sheet);
    sheet->presentInViewController(pushed);
    step(1.0);
    ASSERT_EQ(PopupController::topmostIn(&window), sheet);

    QTest::keyClick(&window, Qt::Key_Escape);
    step(1.0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The sheet may already be deleted through deferred delete, or may still exist in the
    // Dismissed state, and either one passes.
    EXPECT_TRUE(!open || open->state() == PopupController::State::Dismissed);
    EXPECT_EQ(nav->viewControllers().size(), 2u) << "the screen below stays";
    EXPECT_EQ(PopupController::topmostIn(&window), nullptr);

    QTest::keyClick(&window, Qt::Key_Escape);
    step(1.5);
    EXPECT_EQ(nav->viewControllers().size(), 1u);
}

// A title that fits stays whole on one line at 16 pixels. The longer title wraps onto two lines at
// a smaller size that is still at least 11. Four copies of it fit neither way, so the text is
// changed by eliding and is not wrapped. In every case the painted ink must stay clear of all four
// edges of the label.
TEST_F(PopupControllerTest, ATitleTooWideForTheBarShrinksWrapsOrElidesInsideItsPlace)
{
    const QString longTitle = QStringLiteral("No se puede acceder a las fotos");
    struct Case {
        QString title;
        bool whole;   // the whole text shows
        bool wrapped; // on two lines
    };
    const Case cases[] = {
        {QStringLiteral("Moneda"), true, false},
        {longTitle, true, true},
        {(longTitle + QLatin1Char(' ')).repeated(4).trimmed(), false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        auto *popup = new PopupController(new Screen(c.title, {322, 150}));
        popup->presentInView(&host);
        step(1.0);
        // The first QLabel found under the bar is taken to be its title.
        auto *title = popup->navigationBar()->findChild<QLabel *>();
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->text() == c.title, c.whole);
        EXPECT_EQ(title->wordWrap(), c.wrapped);
        EXPECT_EQ(title->font().pixelSize() == 16, !c.wrapped && c.whole);
        EXPECT_GE(title->font().pixelSize(), 11);
        // Painted inside its place in the bar: a clipped line would touch both of its ends.
        const QImage shot = nm_grab(title).toImage();
        const QRect ink = inkBox(shot);
        ASSERT_FALSE(ink.isEmpty());
        EXPECT_GT(ink.left(), 0);
        EXPECT_LT(ink.right(), shot.width() - 1);
        EXPECT_GT(ink.top(), 0);
        EXPECT_LT(ink.bottom(), shot.height() - 1);
        popup->dismiss();
        step(1.0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// setBarAppearance is static, so it affects every popup built after it, and both it and the theme
// are put back at the end. Each sheet is opened in one theme and then checked in that theme and in
// the other, so the title must recolour while it is shown.
TEST_F(PopupControllerTest, TheBarsTitleColourFollowsTheAppearanceWhileShown)
{
    ThemeManager &theme = ThemeManager::sharedInstance();
    const ColorPicker picker(QColor(0x21, 0x21, 0x21), Qt::white);
    PopupController::setBarAppearance({QFont(), picker, QColor()});
    for (const ThemeVersion opened : {ThemeVersion::Normal, ThemeVersion::Night}) {
        theme.setThemeVersion(opened);
        auto *popup = new PopupController(new Screen("Title", {360, 150}));
        popup->presentInView(&host);
        step(1.0);
        auto *title = popup->navigationBar()->findChild<QLabel *>();
        ASSERT_NE(title, nullptr);
        for (const ThemeVersion now : {opened, opened == ThemeVersion::Night ? ThemeVersion::Normal : ThemeVersion::Night}) {
            theme.setThemeVersion(now);
            // The darkest or the brightest painted pixel is the title's colour.
            const QImage shot = nm_grab(title).toImage();
            QColor extreme;
            for (int y = 0; y < shot.height(); ++y)
                for (int x = 0; x < shot.width(); ++x) {
                    const QColor c = shot.pixelColor(x, y);
                    // Only fully opaque pixels count, which skips anti-aliased edges blended with
                    // the background. At night the lightest pixel is taken, by day the darkest.
                    if (c.alpha() == 255 && (!extreme.isValid() || (now == ThemeVersion::Night ? c.lightness() > extreme.lightness()
                                                                                             : c.lightness() < extreme.lightness())))
                        extreme = c;
                }
            EXPECT_EQ(extreme, picker.color(now)) << int(opened) << " " << int(now);
        }
        popup->dismiss();
        step(1.0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    PopupController::setBarAppearance({});
    theme.reset();
}

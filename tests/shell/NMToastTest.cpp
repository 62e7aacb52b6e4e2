/*
 * Tests the feedback overlays driven through NMToast: the shared ProgressHud used for toasts and
 * loading, and the MessageBanner that topMessage slides in. Each test runs in a 375x667 WindowHost
 * covered by a full-size button, so a change in the button's clicked count shows whether a click
 * passed through an overlay to the screen below. Time is stepped with AnimationManager advance
 * calls in seconds rather than waited for. Several cases also render the window to named PNG
 * images in day and night looks.
 */
#include "AnimationManager.h"
#include "MessageBanner.h"
#include "NMToast.h"
#include "PhoneWindow.h"
#include "AppDelegate.h"
#include "NMUserDefaults.h"
#include "ProgressHud.h"
#include "TestSupport.h"
#include "ThemeManager.h"
#include "WidgetRendering.h"
#include "WindowHost.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace nm;

namespace {
class NMToastTest : public testing::Test {
protected:
    void SetUp() override
    {
        AnimationManager::shared().reset(true);
        loadBundledFonts();
        host = std::make_unique<WindowHost>();
        host->resize(375, 667);
        // The button fills the whole host, so childAt returns it for any point that no overlay
        // claims.
        button = new QPushButton(QStringLiteral("below"), host.get());
        button->setGeometry(host->rect());
        host->show();
    }
    void TearDown() override
    {
        // The shared hud gets reparented into the host (ContainerAndPictures checks this), so it
        // is reset before the host is destroyed.
        ProgressHud::resetShared();
        host.reset();
        AnimationManager::shared().reset(false);
    }
    std::unique_ptr<WindowHost> host;
    QPushButton *button = nullptr;
};
} // namespace

TEST_F(NMToastTest, ToastsLetClicksThroughLoadingSwallowsThem)
{
    QSignalSpy clicked(button, &QPushButton::clicked);
    NMToast::toastInfo(QStringLiteral("Saved"));
    // (187, 333) is about the centre of the 375x667 host; the toast lets it through, so childAt
    // still finds the button.
    QTest::mouseClick(host->childAt(187, 333), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicked.count(), 1);

    NMToast::showLoadingWithInfo(QStringLiteral("Loading"));
    // Unlike a toast, the loading hud claims the centre point, so the click below lands on the hud
    // and never reaches the button.
    EXPECT_EQ(host->childAt(187, 333), &ProgressHud::shared());
    QTest::mouseClick(host->childAt(187, 333), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicked.count(), 1);
    // Loading stays however long it takes.
    AnimationManager::shared().advance(30);
    // Thirty seconds is far past the 5.0 s ceiling that displayDuration gives long text, yet the
    // loading kind remains.
    EXPECT_EQ(ProgressHud::shared().kind(), ProgressHud::Kind::Loading);

    // A toast replaces the loading indicator and lets clicks through again.
    NMToast::toastErrorInfo(QStringLiteral("Failed"));
    EXPECT_EQ(ProgressHud::shared().kind(), ProgressHud::Kind::Error);
    EXPECT_EQ(ProgressHud::shared().borderColor(), QColor("#ff8907"));
    QTest::mouseClick(host->childAt(187, 333), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicked.count(), 2);
}

TEST_F(NMToastTest, ToastHidesAfterATimeFollowingItsLength)
{
    // Two characters give just over 1.5 s, and 200 characters give the 5.0 s ceiling.
    EXPECT_DOUBLE_EQ(ProgressHud::displayDuration(QStringLiteral("OK")), 1.5 + 0.12);
    EXPECT_DOUBLE_EQ(ProgressHud::displayDuration(QString(200, 'x')), 5.0);
    NMToast::toastSuccessInfo(QStringLiteral("Done"));
    AnimationManager::shared().advance(1.5);
    EXPECT_TRUE(ProgressHud::shared().isShowing());
    AnimationManager::shared().advance(0.3);
    // Still showing at 1.5 s and gone by 1.8 s, so the hide for "Done" falls inside that gap.
    EXPECT_FALSE(ProgressHud::shared().isShowing());
}

TEST_F(NMToastTest, HudFadesInAndOut)
{
    NMToast::toastInfo(QStringLiteral("Saved"));
    auto &hud = ProgressHud::shared();
    EXPECT_TRUE(hud.isVisible());
    // Right after the call the hud is visible but still faint, because it fades in instead of
    // appearing at full strength.
    EXPECT_LT(hud.opacity(), 0.5);
    AnimationManager::shared().advance(0.05);
    EXPECT_GT(hud.opacity(), 0);
    EXPECT_LT(hud.opacity(), 1);
    AnimationManager::shared().advance(0.15);
    EXPECT_DOUBLE_EQ(hud.opacity(), 1);
    NMToast::dismissLoading();
    // isShowing drops the moment the hud is dismissed, while isVisible stays true until the
    // fade-out ends.
    EXPECT_FALSE(hud.isShowing());
    AnimationManager::shared().advance(0.05);
    EXPECT_TRUE(hud.isVisible()) << "still fading out";
    EXPECT_GT(hud.opacity(), 0);
    EXPECT_LT(hud.opacity(), 1);
    AnimationManager::shared().advance(0.15);
    EXPECT_FALSE(hud.isVisible());
}

TEST_F(NMToastTest, HudTakesTheColoursOfTheAppearanceChosen)
{
    struct Case {
        // As the case comments show, 0 follows the desktop, 1 forces day and 2 forces night.
        qint64 style;
        std::optional<ThemeVersion> desktop;
        QColor background, foreground;
    } cases[] = {
        {2, ThemeVersion::Normal, QColor("#383838"), Qt::white}, // night chosen on a light desktop
        {1, ThemeVersion::Night, Qt::white, QColor("#333333")},  // day chosen on a dark desktop
        {0, ThemeVersion::Night, QColor("#383838"), Qt::white},  // following the desktop
        {0, ThemeVersion::Normal, Qt::white, QColor("#333333")},
    };
    for (const Case &c : cases) {
        NMUserDefaults::setSkinToggleStyle(c.style);
        ThemeManager::sharedInstance().setForcedSystemThemeVersion(c.desktop);
        // The stored style and the forced desktop theme only reach the hud once the style is
        // applied.
        AppDelegate::applyStoredSkinStyle();
        EXPECT_EQ(ProgressHud::shared().backgroundColor(), c.background) << c.style;
        EXPECT_EQ(ProgressHud::shared().foregroundColor(), c.foreground) << c.style;
    }
    // Clears the forced desktop theme so later tests do not inherit it.
    ThemeManager::sharedInstance().reset();
}

TEST_F(NMToastTest, ContainerAndPictures)
{
    QWidget container(host.get());
    container.setGeometry(20, 100, 300, 300);
    container.show();
    NMToast::setShowContainer(&container);
    NMToast::showLoading();
    // While a container is set, the hud is parented to it instead of the host.
    EXPECT_EQ(ProgressHud::shared().parentWidget(), &container);
    NMToast::dismissLoading();
    NMToast::clearContainer();

    // In this table, kinds 0 to 2 go to toastInfo, and 3 stands for the loading indicator.
    struct Case { const char *name; int kind; bool dark; };
    for (const Case &c : {Case{"toast_info_day", 0, false}, Case{"toast_error_day", 1, false},
                          Case{"toast_success_day", 2, false}, Case{"toast_loading_day", 3, false},
                          Case{"toast_info_night", 0, true}, Case{"toast_error_night", 1, true},
                          Case{"toast_success_night", 2, true}, Case{"toast_loading_night", 3, true}}) {
        c.dark ? NMToast::darkMode() : NMToast::lightMode();
        const QString text = c.kind == 1 ? QStringLiteral("Export failed") : c.kind == 2 ? QStringLiteral("Saved")
                             : c.kind == 0 ? QStringLiteral("Nothing to export") : QStringLiteral("Loading");
        if (c.kind == 3)
            NMToast::showLoadingWithInfo(text);
        else
            NMToast::toastInfo(text, c.kind);
        // After clearContainer the hud is parented to the host again.
        EXPECT_EQ(ProgressHud::shared().parentWidget(), host.get());
        nmtest::renderToPng(host.get(), QString::fromLatin1(c.name));
    }
}

TEST_F(NMToastTest, TopMessageSlidesInAtTheTopRightStaysAndGoes)
{
    QSignalSpy clicked(button, &QPushButton::clicked);
    const QString text = QStringLiteral("Synced 12 records");
    NMToast::topMessage(text);
    auto *banner = host->findChild<MessageBanner *>();
    ASSERT_TRUE(banner);
    EXPECT_EQ(banner->text(), text);
    const QFontMetrics fm(banner->font());
    // The banner is 25 px wider than its text and 8 px taller than a line of its font. It sits 15
    // px from the right edge of the 375 px host.
    EXPECT_EQ(banner->width(), fm.horizontalAdvance(text) + 25);
    EXPECT_EQ(banner->height(), fm.height() + 8);
    EXPECT_EQ(banner->x(), 375 - banner->width() - 15);
    // It starts at y = -100, above the window, and slides down to 35 within 0.25 s.
    EXPECT_EQ(banner->y(), -100);
    AnimationManager::shared().advance(0.125);
    EXPECT_GT(banner->y(), -100);
    EXPECT_LT(banner->y(), 35);
    AnimationManager::shared().advance(0.125);
    EXPECT_EQ(banner->y(), 20 + 15);
    // Clicks reach the screen below it.
    QTest::mouseClick(host->childAt(banner->geometry().center()), Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(clicked.count(), 1);
    for (ThemeVersion v : {ThemeVersion::Normal, ThemeVersion::Night}) {
        ThemeManager::sharedInstance().setThemeVersion(v);
        EXPECT_EQ(banner->borderColor(), v == ThemeVersion::Night ? QColor("#555555") : QColor("#CCCCCC"));
        // The button is hidden only while rendering, so the images show the banner without it.
        button->hide();
        nmtest::renderToPng(host.get(), v == ThemeVersion::Night ? "top_message_night" : "top_message_day");
        button->show();
    }
    ThemeManager::sharedInstance().reset();
    // It stays as long as a toast of the same text, then slides back up and goes.
    const double stay = ProgressHud::displayDuration(text);
    // Just before the toast-length stay ends, the banner is still at y = 35. The next 0.32 s
    // covers both the end of the stay and the slide back up.
    AnimationManager::shared().advance(stay - 0.01);
    EXPECT_EQ(banner->y(), 35);
    AnimationManager::shared().advance(0.02);
    AnimationManager::shared().advance(0.3);
    EXPECT_EQ(banner->y(), -100);
    QPointer<MessageBanner> gone(banner);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The banner deletes itself after sliding out. The QPointer turns null once the deferred
    // delete runs.
    EXPECT_FALSE(gone);
}

TEST_F(NMToastTest, AToastsCardTakesItsClicksAndOnlyItsTitleRunsTheAction)
{
    QSignalSpy clicked(button, &QPushButton::clicked);
    int runs = 0;
    const QString text = QStringLiteral("Saved as /home/someone/.cache/Nummo/Nummo_20260301.csv");
    const auto show = [&] {
        NMToast::toastWithAction(text, NMToast::Error, QStringLiteral("Show in Folder"), [&] { ++runs; });
    };
    show();
    ProgressHud &hud = ProgressHud::shared();
    EXPECT_EQ(hud.kind(), ProgressHud::Kind::Error);
    EXPECT_EQ(hud.actionTitle(), QStringLiteral("Show in Folder"));
    const QRect card = hud.cardRect().toAlignedRect();
    const QRect action = hud.actionRect().toAlignedRect();
    ASSERT_TRUE(card.contains(action));
    // A card more than 32 px wider than its title leaves room beside the title for the onCard
    // points to the left and right.
    ASSERT_LT(action.width(), card.width() - 32);
    // Events as the window delivers them: to the widget under the point.
    const auto at = [&](QPoint point) { return host->childAt(point); };
    const auto press = [&](QPoint point, bool down) {
        QWidget *target = at(point);
        ASSERT_NE(target, nullptr);
        if (down)
            QTest::mousePress(target, Qt::LeftButton, {}, target->mapFrom(host.get(), point));
        else
            QTest::mouseRelease(target, Qt::LeftButton, {}, target->mapFrom(host.get(), point));
    };
    const auto click = [&](QPoint point) {
        press(point, true);
        press(point, false);
    };
    const QPoint onText = hud.cardRect().center().toPoint();
    // These are the card's text centre, two points beside the title on its row, and one near the
    // top edge.
    const QPoint onCard[] = {onText,
                             {card.left() + 6, action.center().y()},
                             {card.right() - 6, action.center().y()},
                             {card.center().x(), card.top() + 6}};

    // Clicks meant for the screen, landing on the card as the toast appears, do nothing.
    AnimationManager::shared().advance(0.2);
    // Within the first 0.2 s, a click on the title or the text runs nothing and dismisses nothing.
    // It does not reach the button either.
    for (const QPoint &point : {action.center(), onText}) {
        click(point);
        EXPECT_EQ(runs, 0);
        EXPECT_EQ(clicked.count(), 0);
        EXPECT_TRUE(hud.isShowing());
    }
    // Pressed early and released late is still early.
    press(action.center(), true);
    AnimationManager::shared().advance(0.4);
    // The press came at 0.2 s and the release at 0.6 s. The early press decides the outcome, so
    // nothing runs.
    press(action.center(), false);
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(hud.isShowing());
    nmtest::renderToPng(host.get(), "toast_with_action");
    // The whole card is painted, not only its title.
    const QImage frame = nm_grab(host.get()).toImage();
    const qreal ratio = frame.devicePixelRatio();
    // Image pixels are logical points times the device pixel ratio. A point inside the card, away
    // from the title, must show the hud background.
    EXPECT_EQ(frame.pixelColor((QPointF(card.left() + 20, card.top() + 8) * ratio).toPoint()), hud.backgroundColor());

    // The whole card is the toast's; beside it, the screen's.
    for (const QPoint &point : onCard) {
        // Packs the point into one number (x*1000 + y) so a failure shows which point it was.
        SCOPED_TRACE(point.x() * 1000 + point.y());
        EXPECT_NE(at(point), button);
    }
    for (const QPoint &point : {QPoint(card.left() - 10, card.top() - 10), QPoint(card.center().x(), card.bottom() + 10)})
        EXPECT_EQ(at(point), button);
    // A click on its text closes it, runs nothing and reaches nothing below.
    click(onText);
    EXPECT_EQ(clicked.count(), 0);
    EXPECT_EQ(runs, 0);
    EXPECT_FALSE(hud.isShowing());
    // A click on its title runs the action once.
    show();
    // At 0.6 s the card is past its early window, so the title click now counts.
    AnimationManager::shared().advance(0.6);
    click(action.center());
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(clicked.count(), 0);
    EXPECT_FALSE(hud.isShowing());
    // Running the action also clears the title, so the next toast starts with none.
    EXPECT_TRUE(hud.actionTitle().isEmpty());
    // While it fades out and after, the whole window is the screen's again.
    for (const QPoint &point : onCard)
        EXPECT_EQ(at(point), button);
    // With the action toast gone, the same point reaches the button.
    click(action.center());
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(clicked.count(), 1);

    // A plain toast after it has no action and takes no click.
    NMToast::toastInfo(QStringLiteral("Saved"));
    EXPECT_TRUE(hud.actionTitle().isEmpty());
    // A toast without an action takes no clicks, so its card centre belongs to the button.
    EXPECT_EQ(host->childAt(hud.cardRect().center().toPoint()), button);
    // An action toast hides by itself like any toast.
    NMToast::toastWithAction(text, NMToast::Info, QStringLiteral("Show in Folder"), [&] { ++runs; });
    // 5.5 s is past the 5.0 s ceiling, so the action toast hides without a click, and its action
    // never runs.
    AnimationManager::shared().advance(5.5);
    EXPECT_FALSE(hud.isShowing());
    EXPECT_EQ(runs, 1);
}

/*
 * Launch tests of the app delegate on the AppTest fixture, which resets process-wide state before
 * each test and quits the app after it. They cover the window built at launch and its rounded
 * mask, Ctrl+Q closing with the widget figures written, the stored skin choice overriding the
 * system theme, which URLs and shortcut types request record entry, which remote pushes reach
 * sync, the background cover and lock timing, and how a bottom inset and the pad idiom change the
 * mask and orientations.
 */
#include "AppTestSupport.h"

#include "DeviceProfile.h"
#include "NMAppCoverView.h"
#include "NMBaseNavigationController.h"
#include "NMUserDefaults.h"
#include "NotificationCenter.h"
#include "WindowHost.h"

#include <QApplication>
#include <QTest>
#include <cmath>
#include <limits>

using namespace nm;
using apptest::AppTest;

namespace {

class AppDelegateTest : public AppTest {};

TEST_F(AppDelegateTest, LaunchBuildsTheWindowAroundTheHomeScreen)
{
    launch();
    ASSERT_NE(home(), nullptr);
    PhoneWindow *window = delegate->window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->size(), QSize(375, 667));
    EXPECT_EQ(WindowHost::keyWindow(), delegate->windowHost());
    NMBaseNavigationController *nav = delegate->navigationController();
    ASSERT_NE(nav, nullptr);
    EXPECT_FALSE(nav->fullScreenEnabled());
    EXPECT_EQ(currentViewController(), home());
    // The database is the app's before the home screen read it.
    EXPECT_NE(db::Database::defaultDatabase(), nullptr);
    // Corners rounded at radius 5: the corner pixel is outside the mask, the middle inside.
    EXPECT_FALSE(window->mask().isEmpty());
    EXPECT_FALSE(window->mask().contains(QPoint(0, 0)));
    EXPECT_TRUE(window->mask().contains(QPoint(5, 0)));
    // The window's middle: 375 / 2 and 667 / 2, rounded down.
    EXPECT_TRUE(window->mask().contains(QPoint(187, 333)));
    EXPECT_EQ(delegate->supportedInterfaceOrientations(), 2);
}

// Ctrl+Q quits as closing the window does: the window closes (the event loop's end follows)
// and the figures for the widgets are written on the way.
TEST_F(AppDelegateTest, CtrlQClosesTheWindowAndWritesTheWidgetFigures)
{
    launch();
    PhoneWindow *window = delegate->window();
    ASSERT_TRUE(window->isVisible());
    // Makes the window active so the key click reaches it as a shortcut.
    QApplication::setActiveWindow(window);
    QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_FALSE(window->isVisible());
    // Waits for the writer's pending writes before reading the app-group key the today view reads.
    NMWidgetDataWriter::shared().waitForWrites();
    EXPECT_TRUE(UserDefaults::appGroup().objectForKey("nm_widgetTodayCostKey").isValid());
}

TEST_F(AppDelegateTest, ThemeFollowsTheStoredAppearanceAndSettlesOnEveryThemeChange)
{
    struct Case {
        int skin;
        ThemeVersion system;
        ThemeVersion expected;
    } cases[] = {
        {2, ThemeVersion::Normal, ThemeVersion::Night},
        {1, ThemeVersion::Night, ThemeVersion::Normal},
        {0, ThemeVersion::Night, ThemeVersion::Night},
        {0, ThemeVersion::Normal, ThemeVersion::Normal},
        {7, ThemeVersion::Night, ThemeVersion::Night},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.skin);
        // Reset and force the system version for each case so one case's theme cannot carry into
        // the next.
        ThemeManager::sharedInstance().reset();
        ThemeManager::sharedInstance().setForcedSystemThemeVersion(c.system);
        NMUserDefaults::setSkinToggleStyle(c.skin);
        AppDelegate::applyStoredSkinStyle();
        EXPECT_EQ(ThemeManager::sharedInstance().themeVersion(), c.expected);
    }

    NMUserDefaults::setSkinToggleStyle(2);
    launch();
    EXPECT_TRUE(ThemeManager::sharedInstance().isNight());
    int posts = 0;
    QObject owner;
    NotificationCenter::defaultCenter().addObserver(&owner, kNightVersionThemeChangingNotification,
                                                    [&](const Notification &) { ++posts; });
    // Someone switches to day while the choice says night: the step sets night again, once.
    ThemeManager::sharedInstance().setThemeVersion(ThemeVersion::Normal);
    EXPECT_TRUE(ThemeManager::sharedInstance().isNight());
    // One switch counts two change notifications: the switch to day and the settling back to
    // night.
    EXPECT_EQ(posts, 2);
    // The appearance screen stores "light" and asks for the step.
    NMUserDefaults::setSkinToggleStyle(1);
    ThemeManager::postThemeChangingNotification();
    EXPECT_FALSE(ThemeManager::sharedInstance().isNight());
}

TEST_F(AppDelegateTest, OnlyTheTodayWidgetSchemeAndTheNewActionAskForEntry)
{
    launch();
    struct Case {
        const char *url;
        quint64 expected;
    } urls[] = {
        {"Nummo.todayWidget://cost", 1},
        {"nummo.todaywidget://cost", 1},
        {"NUMMO.TODAYWIDGET:", 1},
        {"Nummo.todayWidgetX://cost", 0},
        {"https://Nummo.todayWidget/cost", 0},
        {"/tmp/Nummo.todayWidget://cost", 0},
        {"Nummo.todayWidget://cost/../../etc/passwd?x=1';DROP%20TABLE%20x", 1},
        {"", 0},
    };
    for (const Case &c : urls) {
        SCOPED_TRACE(c.url);
        // Cleared before each case so a 1 left by the previous case cannot pass.
        NMGobalModel::sharedInstance().setLastShortcutItemType(0);
        EXPECT_TRUE(delegate->openURL(QString::fromUtf8(c.url)));
        EXPECT_EQ(NMGobalModel::sharedInstance().lastShortcutItemType(), c.expected);
    }
    // The shortcut type matches case-sensitively: "New" asks for entry, "new" does not; each call
    // still reports completion.
    for (const auto &[type, expected] : {std::pair<const char *, quint64>{"New", 1}, {"new", 0}, {"Other", 0}}) {
        SCOPED_TRACE(type);
        NMGobalModel::sharedInstance().setLastShortcutItemType(0);
        bool completed = false;
        delegate->performActionForShortcutItem(QString::fromLatin1(type), [&](bool ok) { completed = ok; });
        EXPECT_TRUE(completed);
        EXPECT_EQ(NMGobalModel::sharedInstance().lastShortcutItemType(), expected);
    }
    NMGobalModel::sharedInstance().setLastShortcutItemType(0);
}

TEST_F(AppDelegateTest, OnlyPrivateChangesPushesReachTheSyncEngine)
{
    launch();
    std::vector<QVariantMap> received;
    QObject owner;
    NotificationCenter::defaultCenter().addObserver(&owner, kNMCloudKitDataDidChangeRemotelyNofication,
                                                    [&](const Notification &n) { received.push_back(n.userInfo); });
    delegate->didReceiveRemoteNotification({{"subscriptionID", "other"}});
    delegate->didReceiveRemoteNotification({});
    // Only subscriptionID "private_changes" is forwarded, with the push's whole userInfo, as x = 1
    // shows.
    delegate->didReceiveRemoteNotification({{"subscriptionID", "private_changes"}, {"x", 1}});
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].value("x").toInt(), 1);
}

TEST_F(AppDelegateTest, BackgroundCoversTheWindowAndTheLockVerifiesOnlyWhenDue)
{
    int launchVerifications = 0, dueVerifications = 0;
    // The delegate is built here with test hooks instead of through launch, so state is reset by
    // hand first.
    relaunchState();
    AppDelegate::Hooks hooks;
    hooks.makeRootViewController = [] { return new NMHomeViewController; };
    hooks.presentVerification = [&] { ++launchVerifications; };
    hooks.presentVerificationIfNeed = [&] { ++dueVerifications; };
    bool calendar = false;
    hooks.calendarIsShowing = [&](ViewController *) { return calendar; };
    delegate = std::make_unique<AppDelegate>(hooks);
    delegate->didFinishLaunching();
    // Launch presents the verification once, unconditionally, apart from the due check counted by
    // dueVerifications.
    EXPECT_EQ(launchVerifications, 1);

    auto &life = AppLifecycle::shared();
    life.moveTo(AppLifecycle::State::Active);
    life.moveTo(AppLifecycle::State::Background);
    ASSERT_NE(NMAppCoverView::current(), nullptr);
    EXPECT_TRUE(NMAppCoverView::current()->isVisible());
    // The cover fills the window's whole rect.
    EXPECT_EQ(NMAppCoverView::current()->geometry(), delegate->window()->rect());
    EXPECT_TRUE(NMGobalModel::sharedInstance().showPosAnimationWhenPasscodeVerificationCompleted());
    EXPECT_TRUE(NMCacheManager::sharedInstance().lastDidEnterBackgroundTime().isValid());
    nmtest::renderToPng(delegate->window(), QStringLiteral("app_background_cover"));
    // A short stay: no verification, the cover goes.
    life.moveTo(AppLifecycle::State::Active);
    // The return follows at once, well under the 5 seconds lockIsDue needs.
    EXPECT_EQ(dueVerifications, 0);
    EXPECT_EQ(NMAppCoverView::current(), nullptr);

    // With the calendar open the entrance after unlocking is not replayed.
    calendar = true;
    life.moveTo(AppLifecycle::State::Background);
    EXPECT_FALSE(NMGobalModel::sharedInstance().showPosAnimationWhenPasscodeVerificationCompleted());
    life.moveTo(AppLifecycle::State::Active);

    struct Case {
        double seconds;
        bool due;
    } cases[] = {{0, false},
                 {4.9, false},
                 {5.0, true},
                 {3600, true},
                 {-1, true},
                 {-0.001, true},
                 {std::numeric_limits<double>::quiet_NaN(), true},
                 {std::numeric_limits<double>::infinity(), true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(AppDelegate::lockIsDue(c.seconds), c.due);
    }
}

TEST_F(AppDelegateTest, CornersStaySquareWithABottomInsetAndPadsGetEveryOrientation)
{
    DeviceProfile &profile = DeviceProfile::current();
    profile.setSafeAreaInsets(QMargins(0, 44, 0, 34));
    profile.setIdiom(DeviceProfile::Idiom::Pad);
    launch();
    // With a 34-pixel bottom inset the mask is empty, so corners stay square.
    EXPECT_TRUE(delegate->window()->mask().isEmpty());
    EXPECT_EQ(delegate->supportedInterfaceOrientations(), 30);
    quit();
    // relaunchState does not touch the device profile, so it is restored here for the tests that
    // follow.
    profile.reset();
}

} // namespace

/*
 * Tests screen controllers and their transitions: the order of lifecycle hooks on push and pop,
 * the full-screen back pan, the helpers that open registered screens, and the custom animators for
 * statistics, budget, settings, the entry screen and the strips push. The fixture drives
 * animations by hand, swaps in a sound player that records played file names and a haptic engine
 * that counts impacts, and registers factories that make NMPlaceholderController objects carrying
 * their arguments. TearDown destroys the window, flushes deferred deletes, restores the shared
 * managers and clears the registry.
 */
#include "AnimationManager.h"
#include "ColorExtensions.h"
#include "NMBaseController.h"
#include "NMBaseNavigationController.h"
#include "NMBasePresentNavController.h"
#include "NMCommonToggleTransition.h"
#include "NMHomeCalculatorToggleTransition.h"
#include "NMHSPushAnimator.h"
#include "NMDetailCalculatorToggleTransition.h"
#include "DeviceProfile.h"
#include "NMPresentAnimator.h"
#include "NMScreenRegistry.h"
#include "NMUserDefaults.h"
#include "PickerSetters.h"
#include "SoundEffectManager.h"
#include "SoundPlayer.h"
#include "HapticEngine.h"
#include "TestSupport.h"
#include "ThemeManager.h"
#include "ViewControllerExtensions.h"
#include "WindowHost.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace nm;

namespace {

// Appends "name:hook" to a shared log on each lifecycle call, so tests can compare the exact hook
// order. It does not call the base hooks.
class Recorder : public NMBaseController {
public:
    explicit Recorder(QStringList *log, QString name) : log_(log), name_(std::move(name)) {}
    void setupSubviews() override { log_->append(name_ + ":setupSubviews"); }
    void setupDefaultData() override { log_->append(name_ + ":setupDefaultData"); }
    void viewWillAppear(bool) override { log_->append(name_ + ":willAppear"); }
    void viewDidAppear(bool) override { log_->append(name_ + ":didAppear"); }
    void viewWillDisappear(bool) override { log_->append(name_ + ":willDisappear"); }
    void viewDidDisappear(bool) override { log_->append(name_ + ":didDisappear"); }

private:
    QStringList *log_;
    QString name_;
};

// Ids are 1-based positions in names, so play maps an id back with id - 1. Registering the same
// path twice gives two ids.
class CountingPlayer : public SoundPlayer {
public:
    quint32 registerSound(const QString &p) override { names.push_back(p.section('/', -1)); return quint32(names.size()); }
    void play(quint32 id) override { played.push_back(names.at(id - 1)); }
    void unregisterSound(quint32) override {}
    std::vector<QString> names, played;
};

// Counts impact calls and ignores selection changes.
class BaseCountingHaptics : public HapticEngine {
public:
    void impact(ImpactStyle, double) override { ++impacts; }
    void selectionChanged() override {}
    int impacts = 0;
};

class ScreensTest : public testing::Test {
protected:
    void SetUp() override
    {
        AnimationManager::shared().reset(true);
        ThemeManager::sharedInstance().reset();
        SoundEffectManager::resetShared();
        auto p = std::make_unique<CountingPlayer>();
        player = p.get();
        SoundPlayer::setShared(std::move(p));
        auto h = std::make_unique<BaseCountingHaptics>();
        haptics = h.get();
        HapticEngine::setShared(std::move(h));
        host = std::make_unique<WindowHost>();
        host->resize(375, 667);
        host->show();
        registerStandIns();
    }
    // Empty stand-ins for the screens the helpers open.
    static void registerStandIns()
    {
        // Each of these six names maps to a factory that makes a placeholder keeping the requested
        // screen name and the arguments it was given.
        for (const char *name : {"NMStatisticController", "NQBudgetViewController", "NMSettingController",
                                 "NMKeepAccountsController", "IPadKeepAccountsController", "NMFlowDetailController"})
            NMScreenRegistry::registerScreen(name, [screen = QString(name)](const QVariantMap &arguments) {
                auto *c = new NMPlaceholderController(screen);
                c->arguments = arguments;
                return c;
            });
    }
    void TearDown() override
    {
        // The window goes first and queued deletions are flushed before the shared managers reset,
        // so objects scheduled for deletion are gone by then.
        host.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        AnimationManager::shared().reset(false);
        SoundEffectManager::resetShared();
        SoundPlayer::setShared(nullptr);
        HapticEngine::setShared(nullptr);
        NMScreenRegistry::reset();
    }
    void step(double seconds) { AnimationManager::shared().advance(seconds); }
    // Counts plays of a file name, matched against the last path segment the player stored.
    int played(const QString &name) const { return int(std::count(player->played.begin(), player->played.end(), name)); }

    std::unique_ptr<WindowHost> host;
    CountingPlayer *player = nullptr;
    BaseCountingHaptics *haptics = nullptr;
    QStringList log;
};

} // namespace

TEST_F(ScreensTest, HookOrderOfLoadingPushingAndPopping)
{
    auto *root = new Recorder(&log, "root");
    auto *nav = new NMBaseNavigationController(root);
    host->setRootViewController(nav);
    // Setting the root loads it and runs both build hooks before the appear pair, with the default
    // white background.
    EXPECT_EQ(log, (QStringList{"root:setupSubviews", "root:setupDefaultData", "root:willAppear", "root:didAppear"}));
    EXPECT_EQ(root->view()->palette().color(QPalette::Window), QColor("#FFFFFF"));

    log.clear();
    auto *next = new Recorder(&log, "next");
    // A push builds the new screen first, then sends will-disappear to the old screen and
    // will-appear to the new one. The did hooks wait for the slide to end.
    nm_pushViewController(root, next, true);
    EXPECT_TRUE(nav->isTransitioning());
    EXPECT_EQ(log, (QStringList{"next:setupSubviews", "next:setupDefaultData", "root:willDisappear", "next:willAppear"}));
    // The common slide: 1 s; half way the new screen is still moving in from the right.
    auto *canvas = host->findChild<TransitionCanvas *>();
    ASSERT_TRUE(canvas);
    // At 0.2 s the incoming item is still offset between 0 and the full 375 width.
    step(0.2);
    CanvasItem *to = nullptr;
    for (CanvasItem *i : canvas->items())
        if (i->name == "to")
            to = i;
    ASSERT_TRUE(to);
    EXPECT_GT(to->translateX, 0);
    EXPECT_LT(to->translateX, 375);
    // The slide is still running at 0.95 s and has finished by 1.05 s, when the did hooks fire.
    step(0.75);
    EXPECT_TRUE(nav->isTransitioning());
    step(0.1);
    EXPECT_FALSE(nav->isTransitioning());
    EXPECT_EQ(log.mid(4), (QStringList{"root:didDisappear", "next:didAppear"}));
    EXPECT_EQ(nav->topViewController(), next);
    EXPECT_EQ(currentViewController(), next);
    EXPECT_TRUE(next->view()->isVisible());

    // Escape pops like the back button, with the same slide.
    log.clear();
    // Escape pops with the same pattern as the push: both will hooks first, both did hooks after
    // the slide.
    QTest::keyClick(host.get(), Qt::Key_Escape);
    EXPECT_TRUE(nav->isTransitioning());
    step(1.1);
    EXPECT_EQ(log, (QStringList{"next:willDisappear", "root:willAppear", "next:didDisappear", "root:didAppear"}));
    EXPECT_EQ(nav->viewControllers().size(), 1);
    // On the root screen Escape does nothing.
    QTest::keyClick(host.get(), Qt::Key_Escape);
    EXPECT_FALSE(nav->isTransitioning());
}

// A screen that is not registered is never made: each helper leaves the screen shown as it is.
TEST_F(ScreensTest, HelpersOpenNothingForScreensThatAreNotRegistered)
{
    // The registry is cleared after SetUp filled it, so every helper below finds no screen to
    // make.
    NMScreenRegistry::reset();
    EXPECT_FALSE(NMScreenRegistry::has("NMStatisticController"));
    EXPECT_EQ(NMScreenRegistry::make("NMStatisticController"), nullptr);
    auto *root = new Recorder(&log, "home");
    auto *nav = new NMBaseNavigationController(root);
    host->setRootViewController(nav);
    const std::function<void()> opens[] = {
        [&] { presentStatisticController(root); },
        [&] { presentBudgetController(root); },
        [&] { pushSettingViewController(root); },
        [&] { presentCalculatorControllerWithRecord(root, {}, nullptr, nullptr, true, {}); },
        [&] { presentCalculatorControllerFromFDCWithRecord(root, {}, {}, true, {}); },
        [&] { pushDetailControllerWithLayout(root, {}, {}, {}); },
    };
    // Each helper gets 1.5 s to animate. With nothing made, no transition runs, nothing is
    // presented or pushed, and no sound plays.
    for (size_t i = 0; i < std::size(opens); ++i) {
        SCOPED_TRACE(i);
        opens[i]();
        step(1.5);
        EXPECT_FALSE(host->isTransitioning());
        EXPECT_EQ(nav->presentedViewController(), nullptr);
        EXPECT_EQ(root->presentedViewController(), nullptr);
        EXPECT_EQ(nav->viewControllers().size(), 1u);
    }
    EXPECT_TRUE(player->played.empty());
}

TEST_F(ScreensTest, FullScreenPanPopsOnlyPushedScreensAndRightwards)
{
    auto *root = new Recorder(&log, "root");
    auto *nav = new NMBaseNavigationController(root);
    host->setRootViewController(nav);
    EXPECT_TRUE(nav->fullScreenEnabled());
    // The pan starts only for a rightward horizontal translation with more than one screen on the
    // stack; disabling full-screen blocks it.
    EXPECT_FALSE(nav->gestureRecognizerShouldBegin({40, 0})); // root never pops
    nav->pushViewController(new Recorder(&log, "next"), false);
    EXPECT_TRUE(nav->gestureRecognizerShouldBegin({40, 0}));
    EXPECT_FALSE(nav->gestureRecognizerShouldBegin({-40, 0}));
    EXPECT_FALSE(nav->gestureRecognizerShouldBegin({0, 40}));
    nav->setFullScreenEnabled(false);
    EXPECT_FALSE(nav->gestureRecognizerShouldBegin({40, 0}));
    nav->setFullScreenEnabled(true);

    using S = GestureRecognizer::State;
    // Released below half the width: the pop is cancelled and the screen stays.
    nav->handleNavigationTransition(int(S::Began), {20, 0}, {100, 0});
    EXPECT_TRUE(nav->isTransitioning());
    // While a pan transition runs, a new pan is refused.
    EXPECT_FALSE(nav->gestureRecognizerShouldBegin({40, 0}));
    nav->handleNavigationTransition(int(S::Changed), {100, 0}, {100, 0});
    nav->handleNavigationTransition(int(S::Ended), {100, 0}, {0, 0});
    step(0.3);
    EXPECT_EQ(nav->viewControllers().size(), 2);
    // Past half: it pops.
    nav->handleNavigationTransition(int(S::Began), {20, 0}, {100, 0});
    nav->handleNavigationTransition(int(S::Changed), {250, 0}, {100, 0});
    nav->handleNavigationTransition(int(S::Ended), {250, 0}, {0, 0});
    step(0.3);
    EXPECT_EQ(nav->viewControllers().size(), 1);
}

TEST_F(ScreensTest, PresentAndDismissStatisticsWithTheZoomAnimator)
{
    auto *root = new Recorder(&log, "home");
    host->setRootViewController(new NMBaseNavigationController(root));
    presentStatisticController(root);
    auto *presented = qobject_cast<NMBasePresentNavController *>(root->presentingViewController() ? nullptr
                                                                                                   : host->topPresentedViewController());
    ASSERT_TRUE(presented);
    auto *stats = qobject_cast<NMPlaceholderController *>(presented->topViewController());
    ASSERT_TRUE(stats);
    EXPECT_EQ(stats->screenName(), "NMStatisticController");

    auto *canvas = host->findChild<TransitionCanvas *>();
    ASSERT_TRUE(canvas);
    CanvasItem *to = nullptr, *from = nullptr;
    for (CanvasItem *i : canvas->items())
        (i->name == "to" ? to : from) = i;
    ASSERT_TRUE(to && from);
    // The incoming screen starts at 0.75 scale with corner radius 35, fully transparent.
    EXPECT_DOUBLE_EQ(to->scaleX, 0.75);
    EXPECT_DOUBLE_EQ(to->cornerRadius, 35);
    EXPECT_DOUBLE_EQ(to->opacity, 0);
    // 0.2125 is a quarter of d = 0.85 s; the extra 0.02 s gets past the end of the fade.
    step(0.2125 + 0.02); // d × 0.25: faded in, springs starting
    EXPECT_NEAR(to->opacity, 1, 1e-9);
    step(0.3);
    // The outgoing screen grows beyond 1.2 as the springs run.
    EXPECT_GT(from->scaleX, 1.2);
    step(1.5);
    EXPECT_FALSE(host->isTransitioning());
    EXPECT_EQ(host->topPresentedViewController(), presented);
    EXPECT_EQ(currentViewController(), stats);

    // Dismiss without the pan (the back action): 0.35 s and the sweep-back sound once.
    nm_popAction(stats);
    EXPECT_TRUE(host->isTransitioning());
    step(0.3);
    EXPECT_TRUE(host->isTransitioning());
    step(0.1);
    EXPECT_FALSE(host->isTransitioning());
    EXPECT_EQ(played("sweapback.wav"), 1);
    EXPECT_EQ(currentViewController(), root);
}

TEST_F(ScreensTest, InteractiveDismissalFinishesPastTheThresholdAndCancelsBelow)
{
    auto *root = new Recorder(&log, "home");
    // Here the root is a plain controller without a navigation controller.
    host->setRootViewController(root);
    presentBudgetController(root);
    step(2);
    auto *presented = qobject_cast<NMBasePresentNavController *>(host->topPresentedViewController());
    ASSERT_TRUE(presented);
    auto percent = presented->percent();
    ASSERT_TRUE(percent); // made on the first appearance
    using P = NMPresentDismissInteractiveTransition::PanState;

    // Upward start: nothing happens.
    percent->gestureRecognizeDidUpdate(P::Began, {0, -12}, {0, -300});
    EXPECT_FALSE(host->isTransitioning());
    EXPECT_EQ(percent->panDirection, 0);

    // Down a fifth of the height, then released: springs back and stays presented.
    percent->gestureRecognizeDidUpdate(P::Began, {0, 12}, {0, 300});
    ASSERT_TRUE(host->isTransitioning());
    const double h = presented->view()->height();
    // A tenth of the height gives the outgoing view scale 0.9 and corner radius 8.
    percent->gestureRecognizeDidUpdate(P::Changed, {0, 0.1 * h}, {0, 300});
    EXPECT_NEAR(percent->fromView->scaleX, 0.9, 1e-9);
    EXPECT_NEAR(percent->fromView->cornerRadius, 8, 1e-9);
    percent->gestureRecognizeDidUpdate(P::Changed, {0, 0.2 * h}, {0, 300});
    // Releasing at a fifth with zero velocity cancels: within 0.26 s the view springs back, with
    // no sound and no haptic.
    percent->gestureRecognizeDidUpdate(P::Ended, {0, 0.2 * h}, {0, 0});
    step(0.26);
    EXPECT_FALSE(host->isTransitioning());
    EXPECT_EQ(host->topPresentedViewController(), presented);
    EXPECT_EQ(played("sweapback.wav"), 0);
    EXPECT_EQ(haptics->impacts, 0);

    // Down a quarter: finishes while the finger is still down; sound and haptic once.
    percent->gestureRecognizeDidUpdate(P::Began, {0, 12}, {0, 300});
    // Reaching a quarter sets isFinished during Changed, before release. Further movement and the
    // release add no second sound or impact.
    percent->gestureRecognizeDidUpdate(P::Changed, {0, 0.25 * h}, {0, 300});
    EXPECT_TRUE(percent->isFinished);
    percent->gestureRecognizeDidUpdate(P::Changed, {0, 0.3 * h}, {0, 300});
    percent->gestureRecognizeDidUpdate(P::Ended, {0, 0.3 * h}, {0, 0});
    step(0.6);
    EXPECT_FALSE(host->isTransitioning());
    EXPECT_EQ(host->topPresentedViewController(), root);
    EXPECT_EQ(played("sweapback.wav"), 1);
    EXPECT_EQ(haptics->impacts, 1);
}

TEST_F(ScreensTest, SettingsOpenAsSheetAndEscapeClosesThem)
{
    auto *root = new Recorder(&log, "home");
    host->setRootViewController(root);
    // Settings appear as a sheet below the window's top, and Escape dismisses the sheet.
    pushSettingViewController(root);
    step(0.5);
    ViewController *top = host->topPresentedViewController();
    ASSERT_NE(top, root);
    EXPECT_TRUE(top->isPresentedAsSheet());
    EXPECT_GT(top->view()->y(), 0);
    QTest::keyClick(host.get(), Qt::Key_Escape);
    step(0.5);
    EXPECT_EQ(host->topPresentedViewController(), root);
}

namespace {
// Returns the first canvas item with the given name, or null.
CanvasItem *itemNamed(TransitionCanvas *canvas, const QString &name)
{
    for (CanvasItem *i : canvas->items())
        if (i->name == name)
            return i;
    return nullptr;
}
} // namespace

TEST_F(ScreensTest, EntryGrowsOutOfTheReceiptAndShrinksBackIntoIt)
{
    // The closing's end state, read when its animation has ended, before the completion block.
    struct End {
        QRectF pictureFrame, receiptFrame;
        double pictureOpacity = -1, receiptOpacity = -1;
    } popEnd;
    auto pop = NMHomeCalculatorToggleTransition::shared().popAnimator();
    auto popCompletion = pop->completion;
    // Wraps the shared animator's completion to record frames and opacities, then calls the
    // original. The original is restored at the end because the animator is shared across tests.
    pop->completionSet([&, popCompletion](TransitionCanvas *c, CanvasItem *from, CanvasItem *to, bool finished) {
        popEnd = {pop->fromView->frame, pop->bottomItem->frame, pop->fromView->opacity, pop->bottomItem->opacity};
        popCompletion(c, from, to, finished);
    });

    auto *home = new Recorder(&log, "home");
    host->setRootViewController(home);
    // The receipt's rectangle is where the entry screen grows from and later shrinks back into.
    auto *header = new QWidget(home->view());
    header->setGeometry(0, 20, 375, 180);
    auto *receipt = new QWidget(home->view());
    receipt->setObjectName(QStringLiteral("receipt"));
    receipt->setGeometry(20, 300, 335, 250);
    receipt->setAutoFillBackground(true);
    receipt->show();
    header->show();
    int completions = 0;
    presentCalculatorControllerWithRecord(home, QStringLiteral("20241027"), header, receipt, true,
                                          [&] { ++completions; });
    auto *canvas = host->findChild<TransitionCanvas *>();
    ASSERT_TRUE(canvas);
    CanvasItem *entry = itemNamed(canvas, "to");
    CanvasItem *slip = itemNamed(canvas, "receipt");
    ASSERT_TRUE(entry && slip);
    auto push = NMHomeCalculatorToggleTransition::shared().pushAnimator();
    // The entry screen shows first inside the receipt's rectangle, transparent.
    EXPECT_TRUE(push->maskLayer);
    ASSERT_TRUE(entry->clip);
    EXPECT_EQ(*entry->clip, QRectF(20, 300, 335, 250));
    EXPECT_NEAR(entry->opacity, 0, 1e-9);
    // At 0.125 s the clip is between 335 and 375 wide, the entry is fading in and the receipt is
    // fading out.
    step(0.125);
    EXPECT_GT(entry->clip->width(), 335);
    EXPECT_LT(entry->clip->width(), 375);
    EXPECT_GT(entry->opacity, 0);
    EXPECT_LT(slip->opacity, 1);
    // The visible area reaches the whole screen at 0.25 s; the fade runs to 0.55 s.
    step(0.13);
    EXPECT_EQ(*entry->clip, QRectF(0, 0, 375, 667));
    EXPECT_LT(entry->opacity, 1);
    step(0.25);
    EXPECT_TRUE(host->isTransitioning());
    EXPECT_EQ(completions, 0);
    step(0.05);
    EXPECT_FALSE(host->isTransitioning());
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(push->maskLayer);
    ViewController *entryScreen = host->topPresentedViewController();
    ASSERT_NE(entryScreen, home);
    EXPECT_EQ(static_cast<NMPlaceholderController *>(entryScreen)->screenName(), "NMKeepAccountsController");
    EXPECT_TRUE(entryScreen->view()->isVisible());
    EXPECT_TRUE(receipt->isVisible());
    EXPECT_EQ(played("sweapback.wav"), 0);

    // Closing: the sweep-back sound once; the entry picture collapses into the receipt's
    // rectangle and fades while the receipt returns from full screen to its place.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the opening's canvas
    nm_popAction(entryScreen);
    canvas = host->findChild<TransitionCanvas *>();
    ASSERT_TRUE(canvas);
    EXPECT_EQ(played("sweapback.wav"), 1);
    CanvasItem *picture = itemNamed(canvas, "entrySnapshot");
    slip = itemNamed(canvas, "receipt");
    ASSERT_TRUE(picture && slip);
    // The receipt starts at full screen and transparent, the reverse of the opening.
    EXPECT_EQ(slip->frame, QRectF(0, 0, 375, 667));
    EXPECT_NEAR(slip->opacity, 0, 1e-9);
    step(0.2);
    EXPECT_LT(picture->frame.width(), 375);
    EXPECT_GT(picture->frame.width(), 335);
    EXPECT_GT(slip->opacity, 0);
    // The closing runs 0.55 s: it is still running at 0.5499 s, and 0.01 s later the picture has
    // collapsed into the receipt's rectangle at opacity 0 while the receipt is back in place and
    // opaque.
    step(0.3499);
    EXPECT_TRUE(host->isTransitioning());
    step(0.01);
    EXPECT_EQ(popEnd.pictureFrame, QRectF(20, 300, 335, 250));
    EXPECT_DOUBLE_EQ(popEnd.pictureOpacity, 0);
    EXPECT_EQ(popEnd.receiptFrame, QRectF(20, 300, 335, 250));
    EXPECT_DOUBLE_EQ(popEnd.receiptOpacity, 1);
    EXPECT_FALSE(host->isTransitioning());
    EXPECT_EQ(host->topPresentedViewController(), home);
    EXPECT_TRUE(receipt->isVisible());
    EXPECT_EQ(played("sweapback.wav"), 1);
    // Restores the shared animator's own completion.
    pop->completionSet(popCompletion);
}

TEST_F(ScreensTest, EditingFromTheDetailZoomsTheDetailAwayAndBack)
{
    // The end states, read when each animation has ended and before the completion block runs.
    struct End {
        double fromScale = 0, fromOpacity = -1, toScale = 0, toOpacity = -1;
    } pushEnd, popEnd;
    // Replaces an animator's completion with one that records the from and to items' scale and
    // opacity and then forwards the call. It returns the original so the test can restore it.
    auto watch = [](std::shared_ptr<NMBaseAnimator> animator, End *end) {
        auto original = animator->completion;
        animator->completionSet([original, end](TransitionCanvas *c, CanvasItem *from, CanvasItem *to, bool finished) {
            *end = {from->scaleX, from->opacity, to->scaleX, to->opacity};
            original(c, from, to, finished);
        });
        return original;
    };
    auto &dc = NMDetailCalculatorToggleTransition::shared();
    auto pushCompletion = watch(dc.pushAnimator(), &pushEnd);
    auto popCompletion = watch(dc.popAnimator(), &popEnd);

    auto *detail = new Recorder(&log, "detail");
    host->setRootViewController(detail);
    presentCalculatorControllerFromFDCWithRecord(detail, QStringLiteral("20241027"), QStringLiteral("md5"), true, {});
    auto *canvas = host->findChild<TransitionCanvas *>();
    ASSERT_TRUE(canvas);
    CanvasItem *entry = itemNamed(canvas, "to");
    CanvasItem *card = itemNamed(canvas, "from");
    ASSERT_TRUE(entry && card);
    // The detail lies over the entry screen, which starts at 0.95.
    EXPECT_EQ(canvas->items().back(), card);
    EXPECT_DOUBLE_EQ(entry->scaleX, 0.95);
    step(0.2);
    EXPECT_GT(entry->scaleX, 0.95);
    EXPECT_LT(entry->scaleX, 1);
    EXPECT_GT(card->scaleX, 1);
    EXPECT_LT(card->scaleX, 1.2);
    EXPECT_GT(card->opacity, 0);
    EXPECT_LT(card->opacity, 1);
    // The push takes 0.55 s: it is running at 0.5499 s and finished at 0.5599 s, with the card at
    // scale 1.2 and opacity 0 and the entry at scale 1.
    step(0.3499);
    EXPECT_TRUE(host->isTransitioning());
    step(0.01);
    EXPECT_FALSE(host->isTransitioning());
    EXPECT_DOUBLE_EQ(pushEnd.toScale, 1);
    EXPECT_DOUBLE_EQ(pushEnd.fromScale, 1.2);
    EXPECT_DOUBLE_EQ(pushEnd.fromOpacity, 0);
    ViewController *entryScreen = host->topPresentedViewController();
    ASSERT_NE(entryScreen, detail);
    EXPECT_EQ(played("sweapback.wav"), 0); // opening is silent

    // Closing: the detail zooms in from the screen scale while the entry screen shrinks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the opening's canvas
    nm_popAction(entryScreen);
    canvas = host->findChild<TransitionCanvas *>();
    ASSERT_TRUE(canvas);
    EXPECT_EQ(played("sweapback.wav"), 1);
    card = itemNamed(canvas, "to");
    entry = itemNamed(canvas, "from");
    ASSERT_TRUE(entry && card);
    EXPECT_EQ(canvas->items().back(), card);
    // The card starts at the device profile's scale, transparent, then shrinks toward 1 while the
    // entry scales down to end at 0.95.
    EXPECT_NEAR(card->scaleX, DeviceProfile::current().scale(), 1e-9);
    EXPECT_NEAR(card->opacity, 0, 1e-9);
    step(0.2);
    EXPECT_LT(card->scaleX, 2);
    EXPECT_GT(card->scaleX, 1);
    EXPECT_LT(entry->scaleX, 1);
    step(0.3499);
    EXPECT_TRUE(host->isTransitioning());
    step(0.01);
    EXPECT_FALSE(host->isTransitioning());
    EXPECT_DOUBLE_EQ(popEnd.toScale, 1);
    EXPECT_DOUBLE_EQ(popEnd.toOpacity, 1);
    EXPECT_DOUBLE_EQ(popEnd.fromScale, 0.95);
    EXPECT_EQ(host->topPresentedViewController(), detail);
    EXPECT_TRUE(detail->view()->isVisible());
    EXPECT_EQ(played("sweapback.wav"), 1);
    // Both shared animators get their own completions back.
    dc.pushAnimator()->completionSet(pushCompletion);
    dc.popAnimator()->completionSet(popCompletion);
}

TEST_F(ScreensTest, StripsPushRisesTwentyStripsAndEndsWithTheLastOne)
{
    // The delegate returns the strips animator for pushes only and null for any other operation.
    struct StripsDelegate : NavigationControllerDelegate {
        std::shared_ptr<NMHSPushAnimator> push = std::make_shared<NMHSPushAnimator>();
        std::shared_ptr<AnimatedTransitioning> animationControllerForOperation(NavigationController *,
                                                                               NavigationOperation op,
                                                                               ViewController *,
                                                                               ViewController *) override
        {
            return op == NavigationOperation::Push ? push : nullptr;
        }
    } strips;
    // Strip i waits i x 0.02 s except the last, which goes first: the transition ends with it.
    strips.push->delayForPiece = [](int i) { return i == NMHSPushAnimator::kPieceCount - 1 ? 0.0 : 0.02 * i; };
    std::vector<CanvasItem *> handed;
    // The animator hands over its pieces once they are made, and the test keeps them to follow
    // each strip.
    strips.push->animatingBlock = [&](const std::vector<CanvasItem *> &pieces) { handed = pieces; };

    auto *home = new Recorder(&log, "home");
    auto *nav = new NMBaseNavigationController(home);
    host->setRootViewController(nav);
    nav->setDelegate(&strips);
    nav->pushViewController(new Recorder(&log, "stats"), true);
    ASSERT_EQ(handed.size(), 20u);
    EXPECT_EQ(handed, strips.push->pieces);
    // Twenty strips split the 375 width into 18.75-point columns, each the full 667 high, with the
    // last one ending at 375.
    EXPECT_DOUBLE_EQ(handed[0]->frame.width(), 375.0 / 20);
    EXPECT_DOUBLE_EQ(handed[19]->frame.right(), 375);
    EXPECT_DOUBLE_EQ(handed[19]->frame.height(), 667);
    step(0.3);
    EXPECT_LT(handed[19]->translateY, -100); // on its way up
    EXPECT_DOUBLE_EQ(handed[18]->translateY, 0); // still waiting (0.36 s)
    // By 0.56 s every strip has finished, including strip 18, which started at 0.36 s.
    step(0.26);
    EXPECT_FALSE(nav->isTransitioning());
    EXPECT_EQ(nav->viewControllers().size(), 2);
    // The delegate is local, so it is detached before it goes out of scope.
    nav->setDelegate(nullptr);
}

// A screen's view keeps the background its own code chose, whether the view chose it when made
// (a view given in loadView) or the screen chose it while building; otherwise the default
// background applies. Day and night, on a pushed screen.
TEST_F(ScreensTest, ViewsKeepTheirOwnBackgroundOverTheDefault)
{
    // Day and night colours the screens set themselves, chosen to differ from dk_backgroundColor.
    const ColorPicker own(QColor(236, 238, 239), QColor(27, 29, 31));
    class OwnView : public QWidget {
    public:
        explicit OwnView(const ColorPicker &picker) { dk_setBackgroundColorPicker(this, picker); }
    };
    class Screen : public NMBaseController {
    public:
        enum Kind { Default, ViewMadeInLoadView, SetWhileBuilding };
        Screen(Kind kind, ColorPicker picker) : kind_(kind), picker_(picker) {}
        // ViewMadeInLoadView installs a view that set its own picker when it was built.
        void loadView() override
        {
            if (kind_ == ViewMadeInLoadView)
                setView(new OwnView(picker_));
            else
                NMBaseController::loadView();
        }
        // SetWhileBuilding sets the picker in setupSubviews, on the view the base made.
        void setupSubviews() override
        {
            if (kind_ == SetWhileBuilding)
                dk_setBackgroundColorPicker(view(), picker_);
        }

    private:
        Kind kind_;
        ColorPicker picker_;
    };
    const struct {
        Screen::Kind kind;
        ColorPicker expected;
    } cases[] = {{Screen::Default, dk_backgroundColor()},
                 {Screen::ViewMadeInLoadView, own},
                 {Screen::SetWhileBuilding, own}};
    // Each case installs a new root navigation controller, pushes without animation, and processes
    // events before grabbing.
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.kind));
        auto *home = new Recorder(&log, "home");
        host->setRootViewController(new NMBaseNavigationController(home));
        auto *screen = new Screen(c.kind, own);
        home->navigationController()->pushViewController(screen, false);
        QCoreApplication::processEvents();
        for (ThemeVersion v : {ThemeVersion::Night, ThemeVersion::Normal}) {
            ThemeManager::sharedInstance().setThemeVersion(v);
            // The centre pixel must match the expected picker's colour in each theme. Normal is
            // set last, leaving the day theme for the next case.
            const QImage shot = screen->view()->grab().toImage();
            EXPECT_EQ(shot.pixelColor(shot.width() / 2, shot.height() / 2), c.expected.color(v));
        }
    }
}

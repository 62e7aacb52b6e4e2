#include "AnimationManager.h"
#include "NMBaseController.h"
#include "NMBaseNavigationController.h"
#include "NMBasePresentNavController.h"
#include "NMCommonToggleTransition.h"
#include "NMPresentAnimator.h"
#include "NMScreenRegistry.h"
#include "NMUserDefaults.h"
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

class CountingPlayer : public SoundPlayer {
public:
    quint32 registerSound(const QString &p) override { names.push_back(p.section('/', -1)); return quint32(names.size()); }
    void play(quint32 id) override { played.push_back(names.at(id - 1)); }
    void unregisterSound(quint32) override {}
    std::vector<QString> names, played;
};

class CountingHaptics : public HapticEngine {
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
        auto h = std::make_unique<CountingHaptics>();
        haptics = h.get();
        HapticEngine::setShared(std::move(h));
        host = std::make_unique<WindowHost>();
        host->resize(375, 667);
        host->show();
    }
    void TearDown() override
    {
        host.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        AnimationManager::shared().reset(false);
        SoundEffectManager::resetShared();
        SoundPlayer::setShared(nullptr);
        HapticEngine::setShared(nullptr);
        NMScreenRegistry::reset();
    }
    void step(double seconds) { AnimationManager::shared().advance(seconds); }
    int played(const QString &name) const { return int(std::count(player->played.begin(), player->played.end(), name)); }

    std::unique_ptr<WindowHost> host;
    CountingPlayer *player = nullptr;
    CountingHaptics *haptics = nullptr;
    QStringList log;
};

} // namespace

TEST_F(ScreensTest, HookOrderOfLoadingPushingAndPopping)
{
    auto *root = new Recorder(&log, "root");
    auto *nav = new NMBaseNavigationController(root);
    host->setRootViewController(nav);
    EXPECT_EQ(log, (QStringList{"root:setupSubviews", "root:setupDefaultData", "root:willAppear", "root:didAppear"}));
    EXPECT_EQ(root->view()->palette().color(QPalette::Window), QColor("#FFFFFF"));

    log.clear();
    auto *next = new Recorder(&log, "next");
    nm_pushViewController(root, next, true);
    EXPECT_TRUE(nav->isTransitioning());
    EXPECT_EQ(log, (QStringList{"next:setupSubviews", "next:setupDefaultData", "root:willDisappear", "next:willAppear"}));
    // The common slide: 1 s; half way the new screen is still moving in from the right.
    auto *canvas = host->findChild<TransitionCanvas *>();
    ASSERT_TRUE(canvas);
    step(0.2);
    CanvasItem *to = nullptr;
    for (CanvasItem *i : canvas->items())
        if (i->name == "to")
            to = i;
    ASSERT_TRUE(to);
    EXPECT_GT(to->translateX, 0);
    EXPECT_LT(to->translateX, 375);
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
    QTest::keyClick(host.get(), Qt::Key_Escape);
    EXPECT_TRUE(nav->isTransitioning());
    step(1.1);
    EXPECT_EQ(log, (QStringList{"next:willDisappear", "root:willAppear", "next:didDisappear", "root:didAppear"}));
    EXPECT_EQ(nav->viewControllers().size(), 1);
    // On the root screen Escape does nothing.
    QTest::keyClick(host.get(), Qt::Key_Escape);
    EXPECT_FALSE(nav->isTransitioning());
}

TEST_F(ScreensTest, FullScreenPanPopsOnlyPushedScreensAndRightwards)
{
    auto *root = new Recorder(&log, "root");
    auto *nav = new NMBaseNavigationController(root);
    host->setRootViewController(nav);
    EXPECT_TRUE(nav->fullScreenEnabled());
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
    EXPECT_DOUBLE_EQ(to->scaleX, 0.75);
    EXPECT_DOUBLE_EQ(to->cornerRadius, 35);
    EXPECT_DOUBLE_EQ(to->opacity, 0);
    step(0.2125 + 0.02); // d × 0.25: faded in, springs starting
    EXPECT_NEAR(to->opacity, 1, 1e-9);
    step(0.3);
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
    percent->gestureRecognizeDidUpdate(P::Changed, {0, 0.1 * h}, {0, 300});
    EXPECT_NEAR(percent->fromView->scaleX, 0.9, 1e-9);
    EXPECT_NEAR(percent->fromView->cornerRadius, 8, 1e-9);
    percent->gestureRecognizeDidUpdate(P::Changed, {0, 0.2 * h}, {0, 300});
    percent->gestureRecognizeDidUpdate(P::Ended, {0, 0.2 * h}, {0, 0});
    step(0.26);
    EXPECT_FALSE(host->isTransitioning());
    EXPECT_EQ(host->topPresentedViewController(), presented);
    EXPECT_EQ(played("sweapback.wav"), 0);
    EXPECT_EQ(haptics->impacts, 0);

    // Down a quarter: finishes while the finger is still down; sound and haptic once.
    percent->gestureRecognizeDidUpdate(P::Began, {0, 12}, {0, 300});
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

/*
 * Tests the launch entrance animation, its notifications and completion, and the status-bar
 * backdrop helpers. The fixture records each will-start and did-end notification into posts and
 * gives each test a white 375 by 667 stage. The animation view is checked for its layout, stepped
 * through its entrance with PNGs rendered, and run again once spent; the backdrop test moves one
 * shared widget between two key windows.
 */
#include "AppTestSupport.h"

#include "NMBrandImageView.h"
#include "NMLaunchAnimationView.h"
#include "NMUserDefaults.h"
#include "NotificationCenter.h"
#include "WindowExtensions.h"
#include "ColorExtensions.h"
#include "WindowHost.h"

#include <QPainter>

using namespace nm;
using apptest::AppTest;

namespace {

class LaunchAnimationTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        // Both observers are registered on owner and append in the order the notifications arrive,
        // so posts also checks their order.
        NotificationCenter::defaultCenter().addObserver(&owner, kLaunchAnimationWillStartNotification,
                                                        [this](const Notification &) { posts << "start"; });
        NotificationCenter::defaultCenter().addObserver(&owner, kLaunchAnimationDidEndNotification,
                                                        [this](const Notification &) { posts << "end"; });
        stage = std::make_unique<QWidget>();
        stage->resize(375, 667);
        stage->setAutoFillBackground(true);
        QPalette pal = stage->palette();
        pal.setColor(QPalette::Window, Qt::white);
        stage->setPalette(pal);
    }
    void TearDown() override
    {
        stage.reset();
        AppTest::TearDown();
    }
    QObject owner;
    QStringList posts;
    std::unique_ptr<QWidget> stage;
};

TEST_F(LaunchAnimationTest, MouthDropsTheTongueClosesAndAnnouncesItsStartAndEnd)
{
    // The stage owns the view as its parent.
    auto *view = new NMLaunchAnimationView(stage->rect(), stage.get());
    stage->show();
    const qreal H = 667;
    ASSERT_NE(view->contentView(), nullptr);
    EXPECT_EQ(view->contentView()->width(), 135);
    // 667 × 0.265 − 15 − 12 = 149.755, which rounds to 150.
    EXPECT_EQ(view->contentView()->y(), qRound(H * 0.265 - 15 - 12));
    EXPECT_EQ(view->appNameView()->y(), view->contentView()->y() + 250);
    // Centred: (375 − 135) / 2 = 120.
    EXPECT_EQ(view->contentView()->x(), (375 - 135) / 2);
    // QRect::bottom is inclusive, so +1 gives the first row below the lip.
    const int lipBottom = view->posMouth()->geometry().bottom() + 1;
    // Before the entrance the tongue starts 55 points above the lip's bottom.
    EXPECT_EQ(view->tongueView()->y(), lipBottom - 55);

    bool done = false, finishedFlag = false;
    view->showEntranceAnimationWithCompletion([&](bool finished) {
        done = true;
        finishedFlag = finished;
    });
    EXPECT_EQ(posts, QStringList{"start"});
    // A PNG series of the entrance.
    const double times[] = {0, 1.0, 1.25, 1.5, 1.65, 1.8, 2.0, 2.3};
    double t = 0;
    int frame = 0;
    for (double at : times) {
        // Steps by the difference from the previous moment, so the clock reaches each listed time
        // in turn.
        step(at - t);
        t = at;
        nmtest::renderToPng(stage.get(), QString("launch_animation_%1").arg(frame++, 2, 10, QChar('0')));
        if (at == 1.5) {
            // The tongue has dropped 22 points.
            EXPECT_NEAR(view->tongueView() ? view->tongueView()->y() : 0, lipBottom - 33, 3);
        }
    }
    // A further second brings the clock to 3.3 s, past the end of the entrance.
    step(1.0);
    EXPECT_TRUE(done);
    EXPECT_TRUE(finishedFlag);
    EXPECT_EQ(posts, (QStringList{"start", "end"}));
    EXPECT_FALSE(view->isVisible());
    EXPECT_EQ(view->tongueView(), nullptr);
    EXPECT_EQ(view->appNameView(), nullptr);
    EXPECT_LE(view->posMouth()->width(), 1);

    // One-shot: again, nothing is left to animate, but both posts and the completion come.
    done = false;
    // A second call, with the spent view, still completes and posts both notifications again.
    view->showEntranceAnimationWithCompletion([&](bool) { done = true; });
    step(0.1);
    EXPECT_TRUE(done);
    EXPECT_EQ(posts, (QStringList{"start", "end", "start", "end"}));
}

TEST_F(LaunchAnimationTest, WithoutSpecialEffectsTheViewIsEmptyButStillCompletes)
{
    // With special effects off the view is built with no children, and completion comes within
    // 0.05 s.
    NMUserDefaults::setSpecialEffectEnabled(false);
    auto *view = new NMLaunchAnimationView(stage->rect(), stage.get());
    EXPECT_EQ(view->contentView(), nullptr);
    EXPECT_TRUE(view->children().isEmpty());
    bool done = false;
    view->showEntranceAnimationWithCompletion([&](bool) { done = true; });
    step(0.05);
    EXPECT_TRUE(done);
    EXPECT_EQ(posts, (QStringList{"start", "end"}));
}

TEST_F(LaunchAnimationTest, StatusBarBackdropIsOneViewMovedToTheKeyWindow)
{
    // The backdrop is one widget that follows the key window.
    auto first = std::make_unique<WindowHost>();
    first->resize(375, 667);
    first->makeKey();
    nm_addStatusBarBackgroundViewWithDKColorPicker(dk_backgroundColor(), true);
    QWidget *backdrop = nm_statusBarBackgroundView();
    ASSERT_NE(backdrop, nullptr);
    EXPECT_EQ(backdrop->parentWidget(), first.get());
    EXPECT_EQ(backdrop->geometry(), QRect(0, 0, 375, 20));
    // It fades in from opacity 0 to 1 within 0.6 s.
    EXPECT_DOUBLE_EQ(nm_statusBarBackgroundOpacity(), 0);
    step(0.6);
    EXPECT_DOUBLE_EQ(nm_statusBarBackgroundOpacity(), 1);

    auto second = std::make_unique<WindowHost>();
    second->resize(375, 667);
    second->makeKey();
    // Adding again moves the widget to the new key window, and the red picker does not replace the
    // first.
    nm_addStatusBarBackgroundViewWithDKColorPicker(ColorPicker::constant(Qt::red), false);
    EXPECT_EQ(nm_statusBarBackgroundView(), backdrop);
    EXPECT_EQ(backdrop->parentWidget(), second.get());
    // The first picker stays.
    EXPECT_EQ(backdrop->palette().color(QPalette::Window), dk_backgroundColor().current());

    // Removing at once while a fade-in runs detaches it at once; the view survives.
    nm_addStatusBarBackgroundViewWithDKColorPicker(dk_backgroundColor(), true);
    step(0.2);
    nm_removeStatusBarBackgroundViewWithAnimated(false);
    EXPECT_EQ(backdrop->parentWidget(), nullptr);
    step(1.0);
    EXPECT_EQ(backdrop->parentWidget(), nullptr);
    nm_addStatusBarBackgroundViewWithDKColorPicker(dk_backgroundColor(), true);
    // An animated removal keeps the widget attached until its fade-out ends, and the same widget
    // is returned afterwards.
    nm_removeStatusBarBackgroundViewWithAnimated(true);
    EXPECT_EQ(backdrop->parentWidget(), second.get());
    step(0.6);
    EXPECT_EQ(backdrop->parentWidget(), nullptr);
    EXPECT_EQ(nm_statusBarBackgroundView(), backdrop);
}

} // namespace

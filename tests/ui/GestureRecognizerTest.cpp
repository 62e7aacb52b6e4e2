// Pan, tap and long press from mouse events, and the rules between recognisers.

#include "AnimationManager.h"
#include "LongPressGestureRecognizer.h"
#include "PanGestureRecognizer.h"
#include "TapGestureRecognizer.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace nm;
using S = GestureRecognizer::State;

namespace {

// A 300×300 root with a 200×200 child at (50, 50). The window must be exposed before synthesized
// mouse events reach the widgets.
class GestureTest : public testing::Test {
protected:
    void SetUp() override
    {
        AnimationManager::shared().reset(true);
        root.resize(300, 300);
        child = new QWidget(&root);
        child->setGeometry(50, 50, 200, 200);
        root.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&root));
    }
    void TearDown() override { AnimationManager::shared().reset(false); }

    void press(QWidget *w, QPoint p) { QTest::mousePress(w, Qt::LeftButton, {}, p); }
    void move(QWidget *w, QPoint p)
    {
        // Every move advances the clock 0.02 s first, so successive moves are 0.02 s apart and
        // velocity has a time base.
        AnimationManager::shared().advance(0.02);
        QTest::mouseMove(w, p);
    }
    void release(QWidget *w, QPoint p) { QTest::mouseRelease(w, Qt::LeftButton, {}, p); }

    // Records the states a recogniser's handler saw.
    static std::shared_ptr<std::vector<S>> record(GestureRecognizer *g)
    {
        auto states = std::make_shared<std::vector<S>>();
        // The handler holds the vector by shared_ptr, so it stays alive for both the recogniser
        // and the test.
        g->setHandler([states](GestureRecognizer *r) { states->push_back(r->state()); });
        return states;
    }

    QWidget root;
    QWidget *child = nullptr;
};

} // namespace

TEST_F(GestureTest, PanReportsStatesTranslationAndVelocity)
{
    auto *pan = new PanGestureRecognizer(child);
    QPointF translation, velocity;
    auto states = std::make_shared<std::vector<S>>();
    pan->setHandler([&, states](GestureRecognizer *g) {
        states->push_back(g->state());
        translation = pan->translationInView();
        velocity = pan->velocityInView();
    });
    press(child, {20, 20});
    // A 5-point move stays inside the slop, so the pan remains Possible.
    move(child, {25, 20}); // within the slop
    EXPECT_EQ(pan->state(), S::Possible);
    // Moving 20 points passes the slop; translation is measured from the press point, giving (20,
    // 0).
    move(child, {40, 20});
    EXPECT_EQ(pan->state(), S::Began);
    EXPECT_EQ(translation, QPointF(20, 0));
    move(child, {60, 30});
    EXPECT_EQ(translation, QPointF(40, 10));
    EXPECT_NEAR(velocity.x(), 40 / 0.06, 1e-6); // the last 0.1 s: 40 points in 0.06 s
    EXPECT_NEAR(velocity.y(), 10 / 0.06, 1e-6);
    // Resetting the translation makes the next 10-point move report (10, 0).
    pan->setTranslation({0, 0});
    move(child, {70, 30});
    EXPECT_EQ(translation, QPointF(10, 0));
    release(child, {70, 30});
    // The handler is not called for Possible, only for Began onward.
    EXPECT_EQ(*states, (std::vector<S>{S::Began, S::Changed, S::Changed, S::Ended}));
    // After Ended the recogniser returns to Possible for the next touch.
    EXPECT_EQ(pan->state(), S::Possible); // ready for the next touch
}

TEST_F(GestureTest, APanCancelsTheButtonUnderIt)
{
    auto *button = new QPushButton(QStringLiteral("Tap"), child);
    button->setGeometry(0, 0, 100, 40);
    button->show();
    QSignalSpy clicked(button, &QPushButton::clicked);
    auto *pan = new PanGestureRecognizer(child);
    press(button, {10, 10});
    // A 50-point drag from the press begins the pan, which takes the press away from the button,
    // so the release does not click.
    move(button, {60, 12});
    EXPECT_EQ(pan->state(), S::Began);
    EXPECT_FALSE(button->isDown());
    release(button, {12, 12});
    EXPECT_EQ(clicked.count(), 0);

    // A plain tap on the button still clicks.
    press(button, {10, 10});
    release(button, {10, 10});
    EXPECT_EQ(clicked.count(), 1);
}

TEST_F(GestureTest, TapFailsWhenTheTouchMoves)
{
    auto *tap = new TapGestureRecognizer(child);
    auto states = record(tap);
    press(child, {10, 10});
    // A 2-by-1-point drift is still a tap and ends on release.
    release(child, {12, 11});
    EXPECT_EQ(*states, std::vector<S>{S::Ended});
    press(child, {10, 10});
    // A 30-point move fails the tap, and a failed tap never reaches the handler.
    move(child, {40, 10});
    release(child, {40, 10});
    EXPECT_EQ(states->size(), 1u);
}

TEST_F(GestureTest, DeeperRecogniserWinsUnlessSimultaneousIsAllowed)
{
    auto *outer = new PanGestureRecognizer(&root);
    auto *inner = new PanGestureRecognizer(child);
    press(child, {20, 20});
    move(child, {60, 20});
    EXPECT_EQ(inner->state(), S::Began);
    // Both pans see the drag; the one on the deeper child wins and the root's fails.
    EXPECT_EQ(outer->state(), S::Failed);
    release(child, {60, 20});

    // Allowing simultaneous recognition on the outer pan lets both begin on the same drag.
    outer->shouldRecognizeSimultaneously = [](GestureRecognizer *, GestureRecognizer *) { return true; };
    press(child, {20, 20});
    move(child, {60, 20});
    EXPECT_EQ(inner->state(), S::Began);
    EXPECT_EQ(outer->state(), S::Began);
    release(child, {60, 20});

    // shouldBegin can refuse; the outer one then takes the drag.
    outer->shouldRecognizeSimultaneously = nullptr;
    inner->shouldBegin = [](GestureRecognizer *) { return false; };
    press(child, {20, 20});
    move(child, {60, 20});
    EXPECT_EQ(inner->state(), S::Failed);
    EXPECT_EQ(outer->state(), S::Began);
    release(child, {60, 20});
}

TEST_F(GestureTest, LongPressOnTheSteppedClock)
{
    auto *lp = new LongPressGestureRecognizer(child);
    auto states = record(lp);
    press(child, {20, 20});
    // The long-press threshold lies between 0.3 s and 0.55 s.
    AnimationManager::shared().advance(0.3);
    EXPECT_EQ(lp->state(), S::Possible);
    AnimationManager::shared().advance(0.25);
    EXPECT_EQ(lp->state(), S::Began);
    // A 10-point move after the long press began reports Changed rather than failing.
    move(child, {30, 20});
    release(child, {30, 20});
    EXPECT_EQ(*states, (std::vector<S>{S::Began, S::Changed, S::Ended}));

    // Released early or moved away: nothing.
    press(child, {20, 20});
    // Released after 0.2 s, before the threshold; in the next press a 40-point move before any
    // time passes keeps it from beginning.
    AnimationManager::shared().advance(0.2);
    release(child, {20, 20});
    press(child, {20, 20});
    move(child, {60, 20});
    AnimationManager::shared().advance(1);
    release(child, {60, 20});
    EXPECT_EQ(states->size(), 3u);
}

TEST_F(GestureTest, SingleTapWaitsForTheDoubleTapToFail)
{
    auto *single = new TapGestureRecognizer(child);
    auto *doubleTap = new TapGestureRecognizer(child);
    doubleTap->setNumberOfTapsRequired(2);
    single->requireToFail(doubleTap);
    auto singles = record(single);
    auto doubles = record(doubleTap);

    press(child, {10, 10});
    release(child, {10, 10});
    // The single tap cannot end while the double tap might still succeed.
    EXPECT_TRUE(singles->empty());
    // Once 0.4 s pass with no second tap, the double tap fails and the single tap ends.
    AnimationManager::shared().advance(0.4);
    EXPECT_EQ(singles->size(), 1u);

    press(child, {10, 10});
    release(child, {10, 10});
    AnimationManager::shared().advance(0.1);
    press(child, {10, 10});
    release(child, {10, 10});
    // Two taps 0.1 s apart make the double tap succeed, so the single tap never ends.
    AnimationManager::shared().advance(0.5);
    EXPECT_EQ(doubles->size(), 1u);
    EXPECT_EQ(singles->size(), 1u);
}

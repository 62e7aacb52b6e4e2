// Keys, swapping-colour and bouncy buttons on the stepped clock.

#include "AnimationManager.h"
#include "BouncyButton.h"
#include "ColorExtensions.h"
#include "NMReverseChangeButton.h"
#include "NMRippleButton.h"
#include "ThemeManager.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace nm;

namespace {

// Q_INVOKABLE lets both methods be called by the name strings handed to the keys. calls counts
// every delivery, and last keeps the key passed to the one-argument form, so a test can check
// which key fired.
class KeyTarget : public QObject {
    Q_OBJECT
public:
    int calls = 0;
    NMRippleButton *last = nullptr;
    Q_INVOKABLE void keyTapped(nm::NMRippleButton *key) { ++calls; last = key; }
    // The test of unreachable targets expects this argument-less method to be called once when it
    // is named, so a key also reaches a method that takes no key.
    Q_INVOKABLE void bareTapped() { ++calls; }
};

class ButtonsTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Resetting with true before each test and with false after it brackets the test with the
        // stepped clock, so advance() alone decides how far every animation has run.
        AnimationManager::shared().reset(true);
        ThemeManager::sharedInstance().reset();
        // The host must be shown and exposed before any click so QTest mouse events reach the
        // keys; the fixture stops here if exposure times out.
        host.resize(375, 300);
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    }
    void TearDown() override
    {
        ThemeManager::sharedInstance().reset();
        AnimationManager::shared().reset(false);
    }
    void tap(QWidget *w)
    {
        // Press and release are sent at once, so state that the key changes on the click itself,
        // such as the ripple count, can be read right after tap().
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); // queued target calls wait
    }
    QWidget host;
};

TEST_F(ButtonsTest, RippleKeyDimsCallsTargetAndRipplesOnlyWhenOn)
{
    KeyTarget target;
    auto *key = NMRippleButton::initWithText("7", {0, 0, 94, 54}, &target, "keyTapped", &host);
    key->show();
    // Both passes share one key and one target, so before is read afresh and each pass checks
    // exactly one more call.
    for (const bool ripple : {false, true}) {
        key->setRippeEffectEnabled(ripple);
        const int before = target.calls;
        tap(key);
        EXPECT_EQ(target.calls, before) << "the target call is queued";
        // A ripple exists only while the effect is on; with it off the tap still dims the title
        // and calls the target.
        EXPECT_EQ(key->rippleCount(), ripple ? 1 : 0);
        AnimationManager::shared().advance(0.1);
        EXPECT_NEAR(key->titleAlpha(), 0.4, 0.02);
        QCoreApplication::processEvents();
        // The queued call runs only when the event loop turns, here in processEvents, and it hands
        // over the tapped key itself.
        EXPECT_EQ(target.calls, before + 1);
        EXPECT_EQ(target.last, key);
        // At 0.4 s in all, the dim has faded back and the ripple has ended. sendPostedEvents with
        // DeferredDelete is needed because a bare processEvents outside an event loop does not run
        // deleteLater deletions.
        AnimationManager::shared().advance(0.3);
        QCoreApplication::processEvents(); // deleteLater of the ripple
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_NEAR(key->titleAlpha(), 1.0, 1e-6);
        EXPECT_EQ(key->rippleCount(), 0);
    }
    // The ripple takes the title's colour.
    EXPECT_EQ(key->rippleColor(), key->textLabel()->textColor());
}

TEST_F(ButtonsTest, DisabledKeyIgnoresTaps)
{
    int handled = 0;
    // handled adds one for each callback whose argument is true.
    auto *key = NMRippleButton::initWithText("C", {0, 0, 94, 54}, [&](bool ok) { handled += ok; }, &host);
    key->show();
    // A disabled key takes no tap; enabling it again makes the next tap count.
    key->setEnabled(false);
    tap(key);
    EXPECT_EQ(handled, 0);
    key->setEnabled(true);
    tap(key);
    EXPECT_EQ(handled, 1);
}

TEST_F(ButtonsTest, GoneOrDeafTargetsAreSkipped)
{
    struct Case { const char *method; bool deleteTarget; int calls; };
    // A target deleted before the queued call would run and a method name the target lacks both
    // give no call; only the argument-less method is reached.
    for (const Case c : {Case{"keyTapped", true, 0}, Case{"noSuchMethod", false, 0},
                         Case{"bareTapped", false, 1}}) {
        auto *target = new KeyTarget;
        auto *key = NMRippleButton::initWithImageName("icon_delete", {0, 0, 94, 54}, target, c.method, &host);
        key->show();
        tap(key);
        // The count is read before a possible delete, since the pointer is unusable afterwards.
        int calls = target->calls;
        if (c.deleteTarget) {
            delete target;
            target = nullptr;
        }
        QCoreApplication::processEvents(); // queued call would run here
        if (target)
            calls = target->calls;
        EXPECT_EQ(calls, c.calls) << c.method;
        // Deleting a null pointer does nothing, so the deleted case needs no branch.
        delete target;
        // The key goes too, so each case starts from a fresh key and target.
        delete key;
    }
}

TEST_F(ButtonsTest, ReverseChangeSwapsColoursAndFollowsTheme)
{
    auto *b = new NMReverseChangeButton(QRectF(0, 0, 200, 44), &host);
    b->titleLabel()->setText("Done");
    b->show();
    QColor day = nm_mainGreenColor();
    day.setAlphaF(0.75);
    EXPECT_EQ(b->currentBackgroundColor().rgba(), day.rgba());

    QTest::mousePress(b, Qt::LeftButton, {}, {10, 10});
    AnimationManager::shared().advance(0.3);
    // While pressed the background fades over 0.3 s to 0.3 of its resting alpha, 0.75 × 0.3 =
    // 0.225, and the title takes the background's colour.
    EXPECT_NEAR(b->currentBackgroundColor().alphaF(), 0.75 * 0.3, 0.01);
    EXPECT_EQ(b->titleLabel()->textColor().rgb(), day.rgb()); // title took the background colour
    int clicks = 0;
    // Connected only after the press, so clicks counts just what the release emits.
    QObject::connect(b, &QAbstractButton::clicked, [&] { ++clicks; });
    QTest::mouseRelease(b, Qt::LeftButton, {}, {10, 10});
    AnimationManager::shared().advance(0.3);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(b->currentBackgroundColor().rgba(), day.rgba());
    // After release the button emits one click, the background is back to the resting green and
    // the title is white again.
    EXPECT_EQ(b->titleLabel()->textColor(), QColor(Qt::white));

    ThemeManager::sharedInstance().setThemeVersion(ThemeVersion::Night);
    AnimationManager::shared().advance(0.3);
    // Switching to night turns the background to a 0.2 grey within 0.3 s.
    EXPECT_EQ(b->currentBackgroundColor(), QColor::fromRgbF(0.2, 0.2, 0.2));

    // Created at night: grey from the start, without a tween.
    auto *night = new NMReverseChangeButton(QRectF(0, 50, 200, 44), &host);
    EXPECT_EQ(night->currentBackgroundColor(), QColor::fromRgbF(0.2, 0.2, 0.2));
}

TEST_F(ButtonsTest, BouncyGrowsWhileTouchedAnimatedOrNot)
{
    for (const bool animated : {true, false}) {
        auto *b = new BouncyButton(QRectF(100, 100, 44, 44), &host);
        auto *neighbour = new QWidget(&host);
        neighbour->setGeometry(144, 100, 44, 44);
        b->setAnimated(animated);
        b->show();
        QTest::mousePress(b, Qt::LeftButton, {}, {22, 22});
        if (animated) {
            // Right after the press the animated button is still growing; 0.16 s brings it to
            // 1.25.
            EXPECT_LT(b->scale(), 1.25);
            AnimationManager::shared().advance(0.16);
        }
        EXPECT_DOUBLE_EQ(b->scale(), 1.25);
        // Grown as a whole about its centre, over its neighbour.
        EXPECT_EQ(b->geometry(), QRect(95, 95, 55, 55));
        // Grown about its centre (122, 122) to 44 × 1.25 = 55, the frame spans 95..150. The point
        // (147, 120) lies both in it and in the neighbour at 144..188, so childAt returning the
        // button shows it sits above the neighbour.
        EXPECT_EQ(host.childAt(147, 120), b);
        // Moving the held pointer out of the button shrinks it back to 1.0 before any release.
        QTest::mouseMove(b, {200, 200}); // drag outside
        AnimationManager::shared().advance(0.16);
        EXPECT_DOUBLE_EQ(b->scale(), 1.0);
        QTest::mouseRelease(b, Qt::LeftButton, {}, {200, 200});
        AnimationManager::shared().advance(0.16);
        // Releasing outside leaves the scale at 1.0 and the frame at its first geometry.
        EXPECT_DOUBLE_EQ(b->scale(), 1.0);
        EXPECT_EQ(b->geometry(), QRect(100, 100, 44, 44));
        delete b;
        delete neighbour;
    }
}

} // namespace

#include "NMRippleButtonTest.moc"

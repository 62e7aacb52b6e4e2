// The circle menu: open in two steps (overshoot, settle), close into the centre button, taps,
// and the screen behind blocked until the users remove the menu.

#include "AnimationManager.h"
#include "Label.h"
#include "NMBlurEffectView.h"
#include "NMCircleMenu.h"
#include "ThemeManager.h"

#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>

using namespace nm;

namespace {

// Tests the circle menu on a fixed 375×667 screen that holds a 54-point centre button at (160,
// 560) and a button behind the menu that counts its clicks. SetUp resets the shared animation
// manager with true, and step advances it by a given number of seconds, so each test reads
// positions, flags and alpha at moments it chooses. Menus built by make record each tapped tag,
// close on tap, count each close completion and then delete themselves later. SetUp shows the
// screen and waits for it before any menu exists, and TearDown resets the manager with false.
class NMCircleMenuTest : public testing::Test {
protected:
    void SetUp() override
    {
        AnimationManager::shared().reset(true);
        screen.resize(375, 667);
        center = new QPushButton(&screen);
        center->setGeometry(160, 560, 54, 54);
        behind = new QPushButton(&screen);
        behind->setGeometry(10, 10, 80, 40);
        QObject::connect(behind, &QPushButton::clicked, [this] { ++behindClicks; });
        screen.show();
        // clickScreenAt sends clicks to the window handle, so the window must be exposed first;
        // the ASSERT stops the test if it never shows.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
    }
    void TearDown() override { AnimationManager::shared().reset(false); }
    void step(double s) { AnimationManager::shared().advance(s); }
    // A click through the window, reaching whatever widget lies on top at p.
    void clickScreenAt(QPoint p) { QTest::mouseClick(screen.windowHandle(), Qt::LeftButton, {}, p); }
    // The menu is made with a radius of 88 around the centre button and the whole screen as its
    // frame, with two buttons unless told otherwise.
    NMCircleMenu *make(int count = 2)
    {
        auto *m = new NMCircleMenu("Delete this record?", count, 54, {"icon_cancel_delete", "icon_yes"}, center, 88,
                                   screen.rect(), &screen);
        // deleteLater, not delete, keeps the menu alive after its close completes, so a test can
        // inspect it through a QPointer before deferred deletes run.
        m->setCloseCompletion([this](NMCircleMenu *menu) {
            ++closes;
            menu->deleteLater();
        });
        // A tap both records the tag and starts the close, so one click drives the whole close
        // path.
        m->setDidTapItemsHandler([this](NMCircleMenu *menu, int tag) {
            tags.push_back(tag);
            menu->close();
        });
        m->show();
        return m;
    }

    QWidget screen;
    QPushButton *center = nullptr;
    QPushButton *behind = nullptr;
    int behindClicks = 0;
    int closes = 0;
    std::vector<int> tags;
};

} // namespace

TEST_F(NMCircleMenuTest, OpensWithAnOvershootAndSettlesOnTheCircle)
{
    NMCircleMenu *m = make();
    EXPECT_TRUE(m->isClosed());
    EXPECT_EQ(m->buttonOriginFrame(), QRectF(160, 560, 54, 54));
    for (QAbstractButton *b : m->buttons())
        EXPECT_EQ(b->geometry(), QRect(160, 560, 54, 54));

    m->open();
    EXPECT_TRUE(m->isInProcessing());
    EXPECT_LT(m->messageScale(), 0.9); // the message pops from 0.85
    step(NMCircleMenu::kOpenDuration + 0.001);
    // cx is half the 375-point screen width, cy is the centre button's middle (560 + 27), and h is
    // half the 54-point button, which turns a centre into an x. 0.7071 is cos 45°, so the two
    // buttons lean 45° either side of vertical; settled, button 0's x is about 187.5 − 62.2 − 27 =
    // 98.3.
    const double cx = 187.5, cy = 587, h = 27;
    // Right after the open step the buttons sit at this larger radius; the settle step then pulls
    // them back to 88.
    const double over = 88 + NMCircleMenu::kOvershoot;
    EXPECT_NEAR(m->buttons()[0]->x(), cx - 0.7071 * over - h, 1);
    EXPECT_NEAR(m->buttons()[1]->x(), cx + 0.7071 * over - h, 1);
    EXPECT_NEAR(m->buttons()[0]->y(), cy - over, 1);
    // isOpening stays false through the overshoot and turns true only once the settle has
    // finished.
    EXPECT_FALSE(m->isOpening());
    step(NMCircleMenu::kSettleDuration + 0.02);
    EXPECT_NEAR(m->buttons()[0]->x(), cx - 0.7071 * 88 - h, 1);
    EXPECT_NEAR(m->buttons()[1]->x(), cx + 0.7071 * 88 - h, 1);
    EXPECT_NEAR(m->buttons()[1]->y(), cy - 88, 1);
    EXPECT_TRUE(m->isOpening());
    EXPECT_FALSE(m->isClosed());
    EXPECT_FALSE(m->isInProcessing());
    EXPECT_DOUBLE_EQ(m->contentAlpha(), 1);
    EXPECT_NEAR(m->messageScale(), 1, 0.01); // where the spring's last keyframe lands
    // The message stands centred, its bottom 25 points above the circle's reach.
    const QRect msg = m->messageLabel()->geometry();
    EXPECT_NEAR(msg.center().x(), 187, 1);
    // QRect::bottom is one less than top plus height, hence the + 1; the target works out as 560 −
    // 88 − 25 = 447.
    EXPECT_NEAR(msg.bottom() + 1, 560 - 88 - 25, 1);

    // Open again: nothing starts.
    m->open();
    EXPECT_FALSE(AnimationManager::shared().isAnimating(m));
}

TEST_F(NMCircleMenuTest, ButtonTapReportsItsTagAndCloseEndsInTheCentreButton)
{
    QPointer<NMCircleMenu> m = make();
    m->open();
    step(0.5);
    // The open menu covers the screen, so this click is swallowed and the counter stays at zero.
    clickScreenAt(behind->geometry().center()); // covered by the menu
    EXPECT_EQ(behindClicks, 0);

    QTest::mouseClick(m->buttons()[1], Qt::LeftButton);
    // Tags count from 1, so the second button reports 2.
    EXPECT_EQ(tags, std::vector<int>{2});
    EXPECT_TRUE(m->isInProcessing());
    step(NMCircleMenu::kCloseDuration + 0.02);
    EXPECT_EQ(closes, 1);
    ASSERT_FALSE(m.isNull());
    EXPECT_TRUE(m->isClosed());
    EXPECT_FALSE(m->isOpening());
    EXPECT_DOUBLE_EQ(m->contentAlpha(), 0);
    for (QAbstractButton *b : m->buttons())
        EXPECT_EQ(b->geometry(), QRect(160, 560, 54, 54));
    m->close(); // closed: nothing
    step(0.5);
    EXPECT_EQ(closes, 1);

    // Deferred deletes run only when these events are processed; after that the QPointer is null
    // and the screen behind takes clicks again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(m.isNull());
    clickScreenAt(behind->geometry().center());
    EXPECT_EQ(behindClicks, 1); // the screen takes clicks again
}

TEST_F(NMCircleMenuTest, CentreButtonTogglesAndANewMenuIgnoresClose)
{
    // A menu that was never opened ignores close, so no completion fires.
    NMCircleMenu *m = make();
    m->close();
    step(0.5);
    EXPECT_EQ(closes, 0);
    center->click(); // the centre button's action while the menu exists
    step(0.5);
    EXPECT_TRUE(m->isOpening());
    center->click();
    step(0.5);
    EXPECT_EQ(closes, 1);
}

TEST_F(NMCircleMenuTest, OtherCountsSitAroundTheMenusUpperSquare)
{
    struct Case {
        int count;
        int tag;
        double angle; // degrees, counter-clockwise from the right
    };
    // Each case expects the tag's centre on a circle of radius 88 about (187.5, 187.5), with y
    // flipped because screen y grows downward; for example, 1/1 at 90° lands at (187.5, 99.5).
    const Case cases[] = {{1, 1, 90}, {3, 1, 150}, {3, 3, 270}, {4, 1, 135}, {4, 3, -45},
                          {5, 2, 90}, {5, 1, 162}, {6, 1, 150}, {6, 4, -30}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << "/" << c.tag);
        NMCircleMenu m("", c.count, 54, {"icon_yes"}, center, 88, screen.rect(), &screen);
        const QRectF f = m.buttonFrame(c.tag, 0);
        const double a = c.angle * M_PI / 180;
        EXPECT_NEAR(f.center().x(), 187.5 + 88 * std::cos(a), 1e-6);
        EXPECT_NEAR(f.center().y(), 187.5 - 88 * std::sin(a), 1e-6);
        EXPECT_EQ(m.buttons().size(), c.count);
    }
    NMCircleMenu seven("", 7, 54, {"icon_yes"}, center, 88, screen.rect(), &screen);
    // With seven buttons, tag 3's frame is the origin frame, so that button stays over the centre
    // button.
    EXPECT_EQ(seven.buttonFrame(3, 0), seven.buttonOriginFrame());
    NMCircleMenu empty;
    empty.open(); // an empty menu opens and closes without parts
    step(0.5);
    EXPECT_TRUE(empty.isOpening());
}

TEST_F(NMCircleMenuTest, FrostIsExtraLightByDayAndDarkAtNight)
{
    // A mid-grey screen under the menu: the frost lightens it by day and darkens it at night,
    // and the message stays readable on it.
    screen.setAutoFillBackground(true);
    // A flat mid-grey makes the frost's lightening or darkening measurable at a single pixel.
    QPalette pal = screen.palette();
    pal.setColor(QPalette::Window, QColor(128, 128, 128));
    screen.setPalette(pal);
    struct Case {
        ThemeVersion version;
        int style;
        bool light;
    } cases[] = {{ThemeVersion::Normal, NMBlurEffectView::ExtraLight, true},
                 {ThemeVersion::Night, NMBlurEffectView::Dark, false}};
    for (const Case &c : cases) {
        ThemeManager::sharedInstance().setThemeVersion(c.version);
        NMCircleMenu *m = make();
        auto *blur = qobject_cast<NMBlurEffectView *>(m->blurView());
        ASSERT_NE(blur, nullptr);
        EXPECT_EQ(blur->style(), c.style);
        m->open();
        step(1);
        const QImage shot = screen.grab().toImage();
        const QColor frost = shot.pixelColor(300, 300);
        if (c.light)
            EXPECT_GT(frost.lightness(), 200) << "day frost over grey";
        else
            EXPECT_LT(frost.lightness(), 80) << "night frost over grey";
        const QColor text = m->messageLabel()->textColor();
        // A gap of more than 120 in lightness between text and frost stands in for readability.
        EXPECT_GT(std::abs(text.lightness() - frost.lightness()), 120) << "message against the frost";
        m->close();
        step(1);
    }
    // Restores the day theme so that later tests do not inherit night.
    ThemeManager::sharedInstance().setThemeVersion(ThemeVersion::Normal);
}

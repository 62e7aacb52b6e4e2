// The lock and the settings screen in the pad window: the wide keypad and the forget button at
// the right when wider than tall, the forget menu closed by a turn, the settings rows laid out
// again at the window's width on each turn, and the share choices beside their row.

#include "LockTestSupport.h"

#include "ActionSheet.h"
#include "DeviceOption.h"
#include "NMBasePresentNavController.h"
#include "NMCircleMenu.h"
#include "NMPwdVerificationController.h"
#include "NMSettingCell.h"
#include "NMSettingController.h"
#include "NMSettingSectionHeader.h"
#include "ViewControllerExtensions.h"
#include "WidgetRendering.h"

#include <QScrollArea>

using namespace nm;

namespace {

// The pad window, made before the fixture's window so that it is resizable and reports turns.
template <typename Base>
class PadFixture : public Base {
protected:
    void SetUp() override
    {
        useDeviceIdiom(DeviceProfile::Idiom::Pad);
        Base::SetUp();
    }
    void TearDown() override
    {
        Base::TearDown();
        DeviceProfile::current().reset();
    }
    void turnTo(QSize size)
    {
        this->window->resize(size);
        ASSERT_TRUE(nmtest::waitUntil([this, size] { return this->window->size() == size; }, 2000));
        this->step(0.1);
    }
    static QString shape(QSize size) { return size.width() > size.height() ? "landscape" : "portrait"; }
};

class PadLockTest : public PadFixture<locktest::LockTest> {
protected:
    // The lock with a passcode and no fingerprint, once its entry shows.
    NMPwdVerificationController *showLockEntry()
    {
        EXPECT_TRUE(NMUserDefaults::setPasscode("482915"));
        reader->available = false;
        NMFingerprintLock::presentVerification();
        auto *screen = qobject_cast<NMPwdVerificationController *>(currentViewController());
        if (!screen)
            return nullptr;
        for (int i = 0; i < 100 && !screen->isEntryShown(); ++i)
            step(0.1);
        step(0.6);
        EXPECT_TRUE(screen->isEntryShown());
        return screen;
    }
};
class PadSettingsTest : public PadFixture<locktest::SettingsBookTest> {};

TEST_F(PadLockTest, TheKeypadAndTheForgetButtonFollowTheWindowsShape)
{
    NMPwdVerificationController *screen = showLockEntry();
    ASSERT_NE(screen, nullptr);

    struct Case {
        QSize window;
        QSize keypad;
        int key;
        bool forgetAtRight;
    };
    const Case cases[] = {
        {{1024, 768}, {400, 300}, 44, true},
        {{768, 1024}, {300, 400}, 74, false},
        {{1200, 800}, {400, 300}, 44, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(shape(c.window).toStdString());
        turnTo(c.window);
        QWidget *v = screen->view();
        ASSERT_EQ(v->size(), c.window);
        EXPECT_EQ(NMBasePresentNavController::nm_isLandScape(), c.forgetAtRight);
        NMPasswordKeyboard *keypad = screen->keyboard();
        EXPECT_EQ(keypad->size(), c.keypad);
        EXPECT_EQ(keypad->x(), (c.window.width() - c.keypad.width()) / 2);
        for (QWidget *key : keypad->items()) {
            EXPECT_EQ(key->size(), QSize(c.key, c.key));
            EXPECT_TRUE(keypad->rect().contains(key->geometry()));
        }
        const QRect counter = screen->counter()->geometry();
        EXPECT_EQ(counter.x() * 2 + counter.width(), c.window.width()); // centred
        if (c.forgetAtRight) { // the keypad halfway between the circles and the bottom
            EXPECT_NEAR(keypad->geometry().center().y(), (counter.bottom() + 1 + c.window.height()) / 2.0, 1);
        }
        const QRect forget = screen->forgetButton()->geometry();
        EXPECT_EQ(forget.bottom() + 1, c.window.height() - 10);
        if (c.forgetAtRight)
            EXPECT_EQ(forget.right() + 1, c.window.width() - 10);
        else
            EXPECT_NEAR(forget.center().x(), c.window.width() / 2.0, 1);
        for (const ThemeVersion version : {ThemeVersion::Normal, ThemeVersion::Night}) {
            ThemeManager::sharedInstance().setThemeVersion(version);
            step(0.5);
            nmtest::renderToPng(window.get(), QString("lock_pad_%1_%2").arg(shape(c.window),
                                                                      version == ThemeVersion::Night ? "night" : "day"));
        }
        ThemeManager::sharedInstance().setThemeVersion(ThemeVersion::Normal);
    }

    // The forget menu closes on a turn, either way, and opens again afterwards; a resize that
    // keeps the shape leaves it open.
    for (const QSize turned : {QSize(768, 1024), QSize(1024, 768)}) {
        SCOPED_TRACE(shape(turned).toStdString());
        QTest::mouseClick(screen->forgetButton(), Qt::LeftButton);
        step(0.6);
        QPointer<NMCircleMenu> menu = screen->menu();
        ASSERT_TRUE(menu);
        const QSize same(window->width() + 20, window->height() + 20);
        turnTo(same);
        step(0.6);
        ASSERT_TRUE(menu);
        EXPECT_TRUE(menu->isVisible());
        turnTo(turned);
        step(1.0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(!menu || !menu->isVisible());
        EXPECT_EQ(screen->menu(), nullptr);
        EXPECT_EQ(currentViewController(), screen); // still locked
    }

}

// Landscape: the forget menu opens around the forget button at the right, its buttons drawn
// there (not in the middle of the screen), above the button and inside the window.
TEST_F(PadLockTest, InLandscapeTheForgetMenuOpensAroundItsButton)
{
    NMPwdVerificationController *screen = showLockEntry();
    ASSERT_NE(screen, nullptr);
    turnTo({1024, 768});
    ThemeManager::sharedInstance().setThemeVersion(ThemeVersion::Night);
    step(0.5);
    QTest::mouseClick(screen->forgetButton(), Qt::LeftButton);
    step(0.6);
    NMCircleMenu *menu = screen->menu();
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->buttons().size(), 2);
    const QRect forget = screen->forgetButton()->geometry();
    const QRect left = menu->buttons()[0]->geometry(), right = menu->buttons()[1]->geometry();
    EXPECT_NEAR((left.center().x() + right.center().x()) / 2.0, forget.center().x(), 40);
    EXPECT_NEAR(right.center().x() - left.center().x(), 2 * 0.7071 * 88, 2);
    EXPECT_EQ(left.y(), right.y());
    EXPECT_NEAR(forget.y() + forget.height() / 2.0 - left.y(), 88, 2); // their tops on the circle
    EXPECT_LE(right.right(), 1024 - 10);
    // What is painted: the white faces of the two buttons at the right, the dark blur in the
    // middle of the screen where a centred menu would have them.
    const QImage frame = nm_grab(window.get()).toImage().scaled(window->size());
    auto isFace = [&frame](QPoint p) { return qGray(frame.pixel(p)) > 230; };
    for (const QRect &b : {left, right}) {
        const QPoint face(b.center().x(), b.top() + 6); // above the icon
        EXPECT_TRUE(isFace(face)) << face.x() << "," << face.y();
        const QPoint centred(512 + (b.center().x() - (left.center().x() + right.center().x()) / 2), face.y());
        EXPECT_FALSE(isFace(centred)) << centred.x() << "," << centred.y();
    }
    nmtest::renderToPng(window.get(), "lock_pad_landscape_forget_menu_night");
    ThemeManager::sharedInstance().setThemeVersion(ThemeVersion::Normal);
    step(0.5);
    nmtest::renderToPng(window.get(), "lock_pad_landscape_forget_menu_day");
    QTest::mouseClick(menu->buttons()[0], Qt::LeftButton);
    step(0.6);
    EXPECT_EQ(currentViewController(), screen);
}

TEST_F(PadSettingsTest, ATurnReloadsTheRowsAtTheWindowsWidth)
{
    auto *settings = new NMSettingController;
    nav->pushViewController(settings, false);
    idle();
    auto *scroll = settings->view()->findChild<QScrollArea *>("settingTable");
    ASSERT_NE(scroll, nullptr);
    struct Case {
        QSize window;
        bool reloads;
    };
    const Case cases[] = {
        {{1024, 768}, true}, {{1100, 800}, false}, {{768, 1024}, true}, {{700, 1000}, false}, {{1024, 768}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.window.width() << "x" << c.window.height());
        const int reloads = settings->reloadCount();
        turnTo(c.window);
        idle();
        EXPECT_EQ(settings->reloadCount(), reloads + (c.reloads ? 1 : 0));
        ASSERT_EQ(settings->view()->width(), c.window.width());
        const NMSettingCell *cell = settings->cellForKey("currency");
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->width(), c.window.width());
        EXPECT_EQ(cell->width(), scroll->viewport()->width());
        for (const auto *header : settings->view()->findChildren<NMSettingSectionHeader *>()) {
            if (header->isVisible()) {
                EXPECT_EQ(header->width(), c.window.width());
            }
        }
    }
    for (const QSize size : {QSize(768, 1024), QSize(1024, 768)}) {
        turnTo(size);
        idle();
        for (const ThemeVersion version : {ThemeVersion::Normal, ThemeVersion::Night}) {
            ThemeManager::sharedInstance().setThemeVersion(version);
            step(0.5);
            nmtest::renderToPng(window.get(), QString("settings_pad_%1_%2").arg(shape(size),
                                                                          version == ThemeVersion::Night ? "night" : "day"));
        }
        ThemeManager::sharedInstance().setThemeVersion(ThemeVersion::Normal);
    }

    // The share choices stand beside the share row, within the window.
    NMSettingCell *share = settings->cellForKey("share");
    ASSERT_NE(share, nullptr);
    scroll->ensureWidgetVisible(share);
    idle();
    QTest::mouseClick(share, Qt::LeftButton);
    step(1.0);
    auto *sheet = window->findChild<ActionSheet *>();
    ASSERT_NE(sheet, nullptr);
    const QRect row(share->mapTo(sheet->parentWidget(), QPoint()), share->size());
    EXPECT_EQ(sheet->anchorRect(), row);
    const QRectF panel = sheet->panelRect();
    EXPECT_EQ(panel.width(), ActionSheet::kPopoverWidth);
    EXPECT_NEAR(panel.center().x(), row.center().x(), 1);
    EXPECT_TRUE(panel.top() > row.bottom() || panel.bottom() < row.top());
    EXPECT_TRUE(QRectF(sheet->rect()).contains(panel));
    nmtest::renderToPng(window.get(), "settings_pad_share");
    QTest::keyClick(sheet, Qt::Key_Escape);
    step(1.0);
}

} // namespace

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

class PadLockTest : public PadFixture<locktest::LockTest> {};
class PadSettingsTest : public PadFixture<locktest::SettingsBookTest> {};

TEST_F(PadLockTest, TheKeypadAndTheForgetButtonFollowTheWindowsShape)
{
    ASSERT_TRUE(NMUserDefaults::setPasscode("482915"));
    reader->available = false;
    NMFingerprintLock::presentVerification();
    auto *screen = qobject_cast<NMPwdVerificationController *>(currentViewController());
    ASSERT_NE(screen, nullptr);
    for (int i = 0; i < 100 && !screen->isEntryShown(); ++i)
        step(0.1);
    step(0.6);
    ASSERT_TRUE(screen->isEntryShown());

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

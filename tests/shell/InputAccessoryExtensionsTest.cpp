// The keyboard accessory bar: only on text inputs, at the window's bottom while editing,
// Cancel ends the editing unless given its own action, done runs its action.

#include "AnimationManager.h"
#include "Glossmer.h"
#include "InputAccessoryExtensions.h"
#include "PhoneWindow.h"
#include "TestSupport.h"
#include "ThemeManager.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace nm;

namespace {
// Tests the keyboard accessory bar that nm_inputViewWithDoneButton attaches to a text input and
// that nm_inputAccessoryView finds again. The fixture shows a 375x667 window holding two line
// edits, so focus can move between them. The bar is expected to appear only while its own input
// has focus, pinned to the window's bottom, and to hide once Cancel clears that focus.
// ThemeManager is reset before and after each test because the last test switches to night.
class InputAccessoryTest : public testing::Test {
protected:
    void SetUp() override
    {
        ThemeManager::sharedInstance().reset();
        loadBundledFonts();
        host.resize(375, 667);
        input = new QLineEdit(&host);
        input->setGeometry(20, 100, 335, 40);
        other = new QLineEdit(&host);
        other->setGeometry(20, 160, 335, 40);
        host.show();
        // Focus only registers in an active window, and the tests that check hasFocus depend on
        // it. The wait's result is discarded, so a failed activation surfaces in those checks.
        host.activateWindow();
        (void)QTest::qWaitForWindowActive(&host);
    }
    void TearDown() override { ThemeManager::sharedInstance().reset(); }
    // Finds a bar button by its visible title and returns null when none matches, so callers
    // assert before clicking.
    QPushButton *button(QWidget *bar, const QString &title)
    {
        for (auto *b : bar->findChildren<QPushButton *>())
            if (b->text() == title)
                return b;
        return nullptr;
    }
    QWidget host;
    QLineEdit *input = nullptr;
    QLineEdit *other = nullptr;
};
} // namespace

TEST_F(InputAccessoryTest, OnlyTextInputsGetABar)
{
    // A bare QWidget is not a text input, so no bar is made, none is registered, and nothing named
    // inputAccessoryBar is added to the window.
    QWidget plain(&host);
    EXPECT_EQ(nm_inputViewWithDoneButton(&plain, [] {}, QStringLiteral("OK")), nullptr);
    EXPECT_EQ(nm_inputAccessoryView(&plain), nullptr);
    EXPECT_EQ(host.findChild<QWidget *>(QStringLiteral("inputAccessoryBar")), nullptr);
}

TEST_F(InputAccessoryTest, BarShowsWhileEditingAndCancelEndsTheEditing)
{
    int done = 0;
    // Focus is moved away first, so the bar can be checked as hidden before its own input gets
    // focus.
    other->setFocus(); // the window gave the first input the focus
    QWidget *bar = nm_inputViewWithDoneButton(input, [&] { ++done; }, QStringLiteral("Save"));
    ASSERT_TRUE(bar);
    EXPECT_EQ(nm_inputAccessoryView(input), bar);
    EXPECT_FALSE(bar->isVisible());
    input->setFocus();
    ASSERT_TRUE(input->hasFocus());
    ASSERT_TRUE(bar->isVisible());
    // The bar spans the full width and is 44 high, with its top at 667 - 44 = 623.
    EXPECT_EQ(bar->geometry(), QRect(0, 667 - 44, 375, 44));
    EXPECT_EQ(bar->palette().color(QPalette::Window), QColor("#FFFFFF"));

    QPushButton *save = button(bar, "Save");
    QPushButton *cancel = button(bar, "Cancel");
    ASSERT_TRUE(save && cancel);
    // Both at the right end: done 15 from the edge, Cancel 25 before it, full height.
    EXPECT_EQ(save->geometry().right() + 1, 375 - 15);
    // Cancel's right edge sits 25 points before Save's left edge.
    EXPECT_EQ(cancel->geometry().right() + 1, save->x() - 25);
    EXPECT_EQ(save->height(), 44);

    QTest::mouseClick(save, Qt::LeftButton);
    EXPECT_EQ(done, 1);
    EXPECT_TRUE(input->hasFocus()); // the bar takes no focus
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_FALSE(input->hasFocus());
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(done, 1);

    // Another input's focus does not show this bar.
    other->setFocus();
    EXPECT_FALSE(bar->isVisible());
}

TEST_F(InputAccessoryTest, OwnCancelActionAndDefaultTitle)
{
    int cancelled = 0;
    // This call passes a null done action and a cancel action. The done button still appears under
    // the localized default title, and Cancel runs the given action instead of clearing focus.
    QWidget *bar = nm_inputViewWithDoneButton(input, {}, [&] { ++cancelled; });
    ASSERT_TRUE(bar);
    input->setFocus();
    QPushButton *done = button(bar, Glossmer::sharedInstance().localizedStringForKey("done"));
    ASSERT_TRUE(done);
    QTest::mouseClick(done, Qt::LeftButton); // no done action: nothing happens
    QTest::mouseClick(button(bar, "Cancel"), Qt::LeftButton);
    EXPECT_EQ(cancelled, 1);
    EXPECT_TRUE(input->hasFocus());

    // Night is set last, so the colour checks below read the night palette: a dark bar and a white
    // done title.
    for (ThemeVersion v : {ThemeVersion::Normal, ThemeVersion::Night}) {
        ThemeManager::sharedInstance().setThemeVersion(v);
        nmtest::renderToPng(&host, v == ThemeVersion::Night ? "accessory_bar_night" : "accessory_bar_day");
    }
    EXPECT_EQ(bar->palette().color(QPalette::Window), QColor("#1B1D1F"));
    EXPECT_EQ(done->palette().color(QPalette::ButtonText), QColor("#FFFFFF"));
}

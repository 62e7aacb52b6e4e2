/*
 * Tests the --device option and the PhoneWindow it shapes. parseDeviceOption turns arguments into
 * an idiom or a one-line refusal, useDeviceIdiom sets DeviceProfile::current, and a PhoneWindow
 * built afterwards takes the phone or pad size. Pad windows are resizable, report each orientation
 * crossing once, swap sides on Ctrl+Shift+R or turn(), and shrink to fit the available screen
 * while keeping their shape. TearDown removes observers, destroys the window and resets the
 * profile, so the next test starts with the default phone shape.
 */
#include "DeviceOption.h"
#include "NotificationCenter.h"
#include "PhoneWindow.h"
#include "TestSupport.h"

#include <QTest>
#include <memory>
#include <gtest/gtest.h>

using nm::DeviceProfile;
using nm::parseDeviceOption;
using nm::useDeviceIdiom;

namespace {

class DeviceOptionTest : public testing::Test {
protected:
    void TearDown() override
    {
        nm::NotificationCenter::defaultCenter().removeObservers(&observer);
        window.reset();
        DeviceProfile::current().reset();
    }
    // A shown pad window with a root widget; turns counts the orientation reports from now on.
    void openPadWindow()
    {
        // The idiom is set before the window is constructed, as each case of the first test also
        // does.
        useDeviceIdiom(DeviceProfile::Idiom::Pad);
        window = std::make_unique<nm::PhoneWindow>();
        root = new QWidget;
        window->setRootWidget(root);
        window->show();
        nm::NotificationCenter::defaultCenter().addObserver(&observer, nm::kOrientationDidChangeNotification,
                                                            [this](const nm::Notification &) { ++turns; });
    }
    bool waitForSize(QSize size)
    {
        // Resizes and turns take effect after the call returns, so the size is polled with a 2000
        // limit.
        return nmtest::waitUntil([this, size] { return window->size() == size; }, 2000);
    }

    std::unique_ptr<nm::PhoneWindow> window;
    QWidget *root = nullptr;
    int turns = 0;
    QObject observer;
};

} // namespace

TEST_F(DeviceOptionTest, TheOptionChoosesTheWindowAndTheIdiom)
{
    struct Case {
        QStringList arguments;
        DeviceProfile::Idiom idiom;
        QSize window;
        bool resizable;
    };
    // Without arguments the window is a phone; the value may follow as a separate argument or
    // after =, and --device is found after other options.
    const Case cases[] = {
        {{}, DeviceProfile::Idiom::Phone, {375, 667}, false},
        {{"--device", "phone"}, DeviceProfile::Idiom::Phone, {375, 667}, false},
        {{"--device", "pad"}, DeviceProfile::Idiom::Pad, {768, 1024}, true},
        {{"--device=pad"}, DeviceProfile::Idiom::Pad, {768, 1024}, true},
        {{"--action", "New", "--device", "pad"}, DeviceProfile::Idiom::Pad, {768, 1024}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        DeviceProfile::current().reset();
        const auto option = parseDeviceOption(c.arguments);
        ASSERT_TRUE(option.ok);
        useDeviceIdiom(option.idiom);
        nm::PhoneWindow window;
        window.show();
        EXPECT_EQ(DeviceProfile::current().idiom(), c.idiom);
        EXPECT_EQ(window.size(), c.window);
        // Resizable means the minimum and maximum sizes differ; the phone window has them equal.
        EXPECT_EQ(window.minimumSize() != window.maximumSize(), c.resizable);
        // Insets and scale are the phone's on both.
        EXPECT_EQ(DeviceProfile::current().safeAreaInsets(), QMargins(0, 20, 0, 0));
        EXPECT_EQ(DeviceProfile::current().scale(), 2.0);
    }
}

TEST_F(DeviceOptionTest, AnUnknownOrMissingValueIsRefusedWithOneLineNamingTheChoices)
{
    // Refused inputs are an unknown value, a value missing in both forms, and Pad with a capital,
    // so matching is case-sensitive.
    for (const QStringList &arguments : {QStringList{"--device", "tablet"}, QStringList{"--device"},
                                         QStringList{"--device="}, QStringList{"--device", "Pad"}}) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const auto option = parseDeviceOption(arguments);
        EXPECT_FALSE(option.ok);
        EXPECT_FALSE(option.message.contains('\n'));
        EXPECT_TRUE(option.message.contains("pad") && option.message.contains("phone")) << option.message.toStdString();
    }
}

TEST(PhoneWindowFit, AWindowLargerThanTheScreenShrinksKeepingItsShape)
{
    struct Case {
        QSize wanted, available, fitted;
    };
    // The size is scaled by the smaller of the two ratios and never enlarged. For 768x1024 in
    // 1280x800 the ratios are 1.667 and 0.781, giving 600x800. For 768x1024 in 700x2000 the ratio
    // is 0.911, giving 700x933. An empty available size leaves the wanted size unchanged.
    const Case cases[] = {
        {{768, 1024}, {1600, 1200}, {768, 1024}}, // fits
        {{768, 1024}, {1280, 800}, {600, 800}},
        {{768, 1024}, {1024, 768}, {576, 768}},
        {{1024, 768}, {1024, 768}, {1024, 768}}, // exactly
        {{1024, 768}, {900, 700}, {900, 675}},
        {{1024, 768}, {1000, 1000}, {1000, 750}},
        {{768, 1024}, {700, 2000}, {700, 933}},
        {{768, 1024}, {}, {768, 1024}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString("%1x%2 in %3x%4").arg(c.wanted.width()).arg(c.wanted.height())
                         .arg(c.available.width()).arg(c.available.height()).toStdString());
        EXPECT_EQ(nm::PhoneWindow::fittedSize(c.wanted, c.available), c.fitted);
    }
}

TEST_F(DeviceOptionTest, ThePadWindowReportsEachTurnOnceAndFollowsIntoTheProfile)
{
    openPadWindow();
    // Taller sizes, then wider ones, then back: one report per crossing, none per resize.
    const std::pair<QSize, int> steps[] = {
        {{700, 1000}, 0}, {{760, 900}, 0}, {{1000, 700}, 1}, {{1100, 760}, 1},
        {{900, 900}, 2}, {{880, 900}, 2}, {{1024, 768}, 3},
    };
    for (const auto &[size, expected] : steps) {
        window->resize(size);
        ASSERT_TRUE(waitForSize(size));
        EXPECT_EQ(turns, expected) << size.width() << "x" << size.height();
        // Both the profile's window size and the root widget follow each resize.
        EXPECT_EQ(DeviceProfile::current().windowSize(), size);
        EXPECT_EQ(root->size(), size);
    }
}

TEST_F(DeviceOptionTest, ControlShiftRSwapsThePadWindowsSides)
{
    openPadWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // The first turn swaps 768x1024 to 1024x768; the same key pressed on root also reaches the
    // window.
    QTest::keyClick(window.get(), Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(waitForSize({1024, 768}));
    EXPECT_EQ(turns, 1);
    // From inside the window as well.
    QTest::keyClick(root, Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(waitForSize({768, 1024}));
    EXPECT_EQ(turns, 2);
}

// On a screen lower than the pad the window opens at the pad's shape, and a turn starts from the
// wanted size, not the shrunk one: 1024 × 768 fits a 1024 × 768 screen. A size the user gives
// the window is what the next turn swaps.
TEST_F(DeviceOptionTest, OnASmallScreenThePadWindowKeepsItsShapeAndTurns)
{
    // The restore object's destructor clears the override even when an ASSERT leaves the test
    // early.
    nm::PhoneWindow::setAvailableSizeForTesting({1024, 768});
    struct Restore {
        ~Restore() { nm::PhoneWindow::setAvailableSizeForTesting({}); }
    } restore;
    openPadWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // 768x1024 on a 1024x768 screen scales by 0.75, giving 576x768.
    EXPECT_EQ(window->size(), QSize(576, 768));
    EXPECT_EQ(DeviceProfile::current().windowSize(), QSize(576, 768));
    // Each turn swaps the wanted size rather than the shrunk one: 1024x768 fits exactly, and
    // turning back gives 576x768 again.
    const QSize turnsTo[] = {{1024, 768}, {576, 768}, {1024, 768}};
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(window.get(), Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
        ASSERT_TRUE(waitForSize(turnsTo[i])) << i;
        EXPECT_EQ(turns, i + 1);
        EXPECT_EQ(root->size(), turnsTo[i]);
    }
    window->resize(900, 600);
    ASSERT_TRUE(waitForSize({900, 600}));
    window->turn();
    EXPECT_TRUE(waitForSize({512, 768})); // 600 × 900 shrunk to the screen's height
}

TEST_F(DeviceOptionTest, ThePhoneWindowKeepsItsSizeAndHasNoTurnKey)
{
    nm::PhoneWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // The phone window ignores the turn key and keeps 375x667 even when resized, since its minimum
    // and maximum are equal.
    QTest::keyClick(&window, Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    window.resize(667, 375);
    QCoreApplication::processEvents();
    EXPECT_EQ(window.size(), QSize(375, 667));
}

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
        EXPECT_EQ(window.minimumSize() != window.maximumSize(), c.resizable);
        // Insets and scale are the phone's on both.
        EXPECT_EQ(DeviceProfile::current().safeAreaInsets(), QMargins(0, 20, 0, 0));
        EXPECT_EQ(DeviceProfile::current().scale(), 2.0);
    }
}

TEST_F(DeviceOptionTest, AnUnknownOrMissingValueIsRefusedWithOneLineNamingTheChoices)
{
    for (const QStringList &arguments : {QStringList{"--device", "tablet"}, QStringList{"--device"},
                                         QStringList{"--device="}, QStringList{"--device", "Pad"}}) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const auto option = parseDeviceOption(arguments);
        EXPECT_FALSE(option.ok);
        EXPECT_FALSE(option.message.contains('\n'));
        EXPECT_TRUE(option.message.contains("pad") && option.message.contains("phone")) << option.message.toStdString();
    }
}

TEST(PhoneWindowFit, AWindowLargerThanTheScreenTakesTheAvailableSize)
{
    EXPECT_EQ(nm::PhoneWindow::fittedSize({768, 1024}, {1600, 1200}), QSize(768, 1024));
    EXPECT_EQ(nm::PhoneWindow::fittedSize({768, 1024}, {1280, 800}), QSize(768, 800));
    EXPECT_EQ(nm::PhoneWindow::fittedSize({1024, 768}, {900, 700}), QSize(900, 700));
    EXPECT_EQ(nm::PhoneWindow::fittedSize({768, 1024}, {}), QSize(768, 1024));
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
        EXPECT_EQ(DeviceProfile::current().windowSize(), size);
        EXPECT_EQ(root->size(), size);
    }
}

TEST_F(DeviceOptionTest, ControlShiftRSwapsThePadWindowsSides)
{
    openPadWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(window.get(), Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(waitForSize({1024, 768}));
    EXPECT_EQ(turns, 1);
    // From inside the window as well.
    QTest::keyClick(root, Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(waitForSize({768, 1024}));
    EXPECT_EQ(turns, 2);
}

TEST_F(DeviceOptionTest, ThePhoneWindowKeepsItsSizeAndHasNoTurnKey)
{
    nm::PhoneWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    window.resize(667, 375);
    QCoreApplication::processEvents();
    EXPECT_EQ(window.size(), QSize(375, 667));
}

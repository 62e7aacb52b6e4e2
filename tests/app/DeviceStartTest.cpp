// The --device option of the real program: the window it opens, the values it refuses before
// anything is made, and a running instance that is handed the option and keeps its window.

#include "AppTestSupport.h"

#include "DeviceOption.h"
#include "NMBasePresentNavController.h"
#include "PhoneWindow.h"
#include "SingleInstance.h"
#include "WindowHost.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace nm;

namespace {

// The program as a child, offscreen, in fresh folders of its own.
class ChildRun {
public:
    ChildRun()
    {
        env_ = QProcessEnvironment::systemEnvironment();
        env_.insert("HOME", home_.path());
        env_.insert("XDG_CONFIG_HOME", home_.filePath("c"));
        env_.insert("XDG_DATA_HOME", home_.filePath("d"));
        env_.insert("XDG_CACHE_HOME", home_.filePath("k"));
        env_.insert("XDG_RUNTIME_DIR", home_.filePath("r"));
        env_.insert("QT_QPA_PLATFORM", "offscreen");
        env_.insert("NUMMO_CLOUD_URL", "off");
        QDir().mkpath(home_.filePath("r"));
        QFile::setPermissions(home_.filePath("r"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    QString path(const QString &name) const { return home_.filePath(name); }

    // Runs until it ends (at most timeoutMs); stderr is kept. With steps, ends once `until` is noted.
    bool run(const QStringList &arguments, const QString &steps = {}, const QByteArray &until = {},
             int timeoutMs = 60000)
    {
        // Each run works on its own copy, so the steps given to one run never reach a later run of
        // the same child.
        QProcessEnvironment env = env_;
        if (!steps.isEmpty())
            env.insert("NM_TEST_STEPS", steps);
        QProcess app;
        app.setProcessEnvironment(env);
        app.start(NM_APP_BINARY, arguments);
        if (!app.waitForStarted(10000))
            return false;
        const QDeadlineTimer deadline(timeoutMs);
        // Reads stderr in slices of at most 100 ms. It stops when the program ends, the deadline
        // passes or the `until` text has appeared. errorText keeps growing across runs and is
        // never cleared.
        while (app.state() == QProcess::Running && !deadline.hasExpired()
               && (until.isEmpty() || !errorText.contains(until))) {
            app.waitForReadyRead(100);
            errorText += app.readAllStandardError();
        }
        // Once `until` is seen the program may still be running; it gets ten more seconds to end
        // on its own. For example, after "nummo: step close" the window has closed and the process
        // should exit.
        if (app.state() != QProcess::NotRunning && !app.waitForFinished(10000)) {
            // What it said before it stopped answering tells where it is.
            errorText += app.readAllStandardError();
            app.kill();
            app.waitForFinished();
            return false;
        }
        errorText += app.readAllStandardError();
        // A crash counts as -1, so a test that expects status 0 or 2 fails on it.
        exitCode = app.exitStatus() == QProcess::NormalExit ? app.exitCode() : -1;
        return true;
    }

    QByteArray errorText;
    int exitCode = -1;

private:
    QTemporaryDir home_;
    QProcessEnvironment env_;
};

} // namespace

// Each case starts a fresh child with the steps "window,close". The run returns once "nummo: step
// close" is seen and the program has ended. Giving no arguments must open the same phone window as
// "--device phone".
TEST(DeviceStart, TheOptionOpensThePhoneOrThePadWindow)
{
    const struct {
        QStringList arguments;
        const char *window;
    } cases[] = {
        {{}, "nummo: window 375x667 phone"},
        {{"--device", "phone"}, "nummo: window 375x667 phone"},
        {{"--device", "pad"}, "nummo: window 768x1024 pad"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        ChildRun child;
        ASSERT_TRUE(child.run(c.arguments, "window,close", "nummo: step close")) << child.errorText.toStdString();
        EXPECT_TRUE(child.errorText.contains(c.window)) << child.errorText.toStdString();
        EXPECT_EQ(child.exitCode, 0) << child.errorText.toStdString();
    }
}

// The cases are an unknown value, --device with no value after it, and --device left last after
// another option.
TEST(DeviceStart, AnUnknownOrMissingDeviceEndsWithStatusTwoBeforeAnythingOpens)
{
    const struct {
        QStringList arguments;
        QString named;
    } cases[] = {
        {{"--device", "tablet"}, "\"tablet\""},
        {{"--device"}, "--device"},
        {{"--action", "New", "--device"}, "--device"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        ChildRun child;
        // No steps are given and nothing should open, so 20 seconds is enough.
        ASSERT_TRUE(child.run(c.arguments, {}, {}, 20000));
        EXPECT_EQ(child.exitCode, 2);
        // trimmed() drops the final newline, so the check below finds any second line of text.
        const QString text = QString::fromLocal8Bit(child.errorText).trimmed();
        // The text must be exactly the message the parser builds from the same arguments.
        EXPECT_EQ(text, parseDeviceOption(c.arguments).message);
        EXPECT_FALSE(text.contains('\n'));
        EXPECT_TRUE(text.contains(c.named) && text.contains("pad") && text.contains("phone")) << text.toStdString();
        // Nothing of the app was made: no settings, no data.
        EXPECT_FALSE(QDir(child.path("c/Nummo")).exists());
        EXPECT_FALSE(QDir(child.path("d/Nummo")).exists());
    }
}

class DeviceHandOverTest : public apptest::AppTest {};

// This test process plays the running instance by listening through SingleInstance. The second
// program gets the plain system environment, not a ChildRun's folders, so it finds this listener,
// hands over its arguments and exits with 0.
TEST_F(DeviceHandOverTest, ARunningInstanceHandedTheOptionKeepsItsWindow)
{
    launch();
    SingleInstance instance;
    ASSERT_TRUE(instance.listen());
    QObject::connect(&instance, &SingleInstance::argumentsReceived, delegate.get(), &AppDelegate::handleLaunchArguments);
    bool received = false;
    QObject::connect(&instance, &SingleInstance::argumentsReceived, [&received] { received = true; });

    QProcess second;
    second.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    second.start(NM_APP_BINARY, {"--device", "pad"});
    ASSERT_TRUE(nmtest::waitUntil([&] { return second.state() == QProcess::NotRunning; }, 30000));
    EXPECT_EQ(second.exitCode(), 0);
    ASSERT_TRUE(nmtest::waitUntil([&] { return received; }, 10000));
    // Gives the handed-over arguments time to be handled before the checks. The pad request must
    // not resize the phone window or leave the home screen.
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::processEvents();
        step(0.5);
    }
    EXPECT_FALSE(DeviceProfile::current().isPad());
    EXPECT_EQ(delegate->window()->size(), QSize(375, 667));
    EXPECT_EQ(currentScreenName(), "NMHomeViewController");
}

class PadWindowTest : public apptest::AppTest {
protected:
    // The profile is reset after the base teardown, so the pad idiom does not carry into later
    // tests.
    void TearDown() override
    {
        apptest::AppTest::TearDown();
        DeviceProfile::current().reset();
    }
};

TEST_F(PadWindowTest, TheAppOpensInThePadWindowAndTurnsWithControlShiftR)
{
    // The idiom is set before launch, so the first window already opens at the pad size of
    // 768x1024.
    useDeviceIdiom(DeviceProfile::Idiom::Pad);
    launch();
    for (int i = 0; i < 8; ++i) {
        QCoreApplication::processEvents();
        step(0.5);
    }
    PhoneWindow *window = delegate->window();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->size(), QSize(768, 1024));
    EXPECT_EQ(WindowHost::keyWindow()->size(), QSize(768, 1024));
    EXPECT_FALSE(NMBasePresentNavController::nm_isLandScape());
    EXPECT_FALSE(nmtest::renderToPng(window, "pad_window_home_portrait").isEmpty());

    window->activateWindow();
    // Control+Shift+R turns the window. The test waits up to two seconds for the width and height
    // to swap to 1024x768. The key window, the profile's window size and the landscape flag must
    // all follow.
    QTest::keyClick(window, Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(nmtest::waitUntil([window] { return window->size() == QSize(1024, 768); }, 2000));
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::processEvents();
        step(0.5);
    }
    EXPECT_EQ(WindowHost::keyWindow()->size(), QSize(1024, 768));
    EXPECT_EQ(DeviceProfile::current().windowSize(), QSize(1024, 768));
    EXPECT_TRUE(NMBasePresentNavController::nm_isLandScape());
    EXPECT_FALSE(nmtest::renderToPng(window, "pad_window_home_landscape").isEmpty());
}

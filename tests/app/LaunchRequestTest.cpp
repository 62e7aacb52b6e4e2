#include "AppTestSupport.h"

#include "Label.h"
#include "SingleInstance.h"

#include <QApplication>
#include <QLabel>
#include <QLocalSocket>
#include <QProcess>
#include <QTest>

using namespace nm;
using apptest::AppTest;

namespace {

class LaunchRequestTest : public AppTest {
protected:
    // Lets the window show, the entrance (if any) end and the entry screen's opening run.
    void settle()
    {
        for (int i = 0; i < 8; ++i) {
            QCoreApplication::processEvents();
            step(0.5);
        }
        QCoreApplication::processEvents();
    }
};

TEST_F(LaunchRequestTest, AFreshLaunchWithTheActionOrTheWidgetUrlOpensTheEntryScreen)
{
    const QStringList launches[] = {{"--action", "New"}, {"Nummo.todayWidget://cost"}, {"NUMMO.TODAYWIDGET://cost"}};
    for (const QStringList &arguments : launches) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        relaunchState();
        launch(arguments);
        settle();
        EXPECT_EQ(currentScreenName(), "NMKeepAccountsController");
        EXPECT_EQ(NMGobalModel::sharedInstance().lastShortcutItemType(), 0u);
        quit();
    }
    // Anything else leaves the home screen alone.
    for (const QStringList &arguments :
         {QStringList{"--action", "Delete"}, QStringList{"https://example.com"}, QStringList{"/tmp/x"}}) {
        relaunchState();
        launch(arguments);
        settle();
        EXPECT_EQ(currentScreenName(), "NMHomeViewController");
        quit();
    }
}

TEST_F(LaunchRequestTest, ASecondLaunchHandsTheRequestToTheRunningInstance)
{
    launch();
    SingleInstance instance;
    ASSERT_TRUE(instance.listen());
    QObject::connect(&instance, &SingleInstance::argumentsReceived, delegate.get(),
                     &AppDelegate::handleLaunchArguments);
    settle();
    ASSERT_EQ(currentScreenName(), "NMHomeViewController");

    for (const QStringList &arguments : {QStringList{"--action", "New"}, QStringList{"Nummo.todayWidget://cost"}}) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        QProcess second;
        second.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
        second.start(NM_APP_BINARY, arguments);
        ASSERT_TRUE(nmtest::waitUntil([&] { return second.state() == QProcess::NotRunning; }, 30000));
        EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second.exitCode(), 0);
        // The request arrives through the event loop; the opening runs on the animation clock.
        ASSERT_TRUE(nmtest::waitUntil(
            [this] {
                step(0.1);
                return currentScreenName() == "NMKeepAccountsController";
            },
            10000));
        settle();
        EXPECT_EQ(currentScreenName(), "NMKeepAccountsController");
        // Back to the home screen for the next request.
        currentViewController()->dismissViewController(false);
        settle();
        ASSERT_EQ(currentScreenName(), "NMHomeViewController");
    }
}

TEST_F(LaunchRequestTest, TheProgramStartsFreshWithTheActionAndKeepsRunning)
{
    QProcess app;
    app.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    app.start(NM_APP_BINARY, {"--action", "New"});
    ASSERT_TRUE(app.waitForStarted(10000));
    // Running and listening: a second launch is taken by it and exits at once.
    ASSERT_TRUE(nmtest::waitUntil(
        [] {
            QLocalSocket socket;
            socket.connectToServer(SingleInstance::serverName());
            return socket.waitForConnected(200);
        },
        60000));
    QProcess second;
    second.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    second.start(NM_APP_BINARY, {"Nummo.todayWidget://cost"});
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitCode(), 0);
    QTest::qWait(500);
    EXPECT_EQ(app.state(), QProcess::Running) << app.readAllStandardError().toStdString();
    app.kill();
    app.waitForFinished(10000);
}

} // namespace

#include "AppTestSupport.h"

#include "Label.h"
#include "NMKeepAccountsBaseController.h"
#include "NMCashierReceiptView.h"
#include "NMPasswordKeyboard.h"
#include "NMPwdVerificationController.h"
#include "NMRecycleView.h"
#include "NMUserDefaults.h"
#include "PopupController.h"
#include "SecretStore.h"
#include "SingleInstance.h"

#include <QThreadPool>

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
    void TearDown() override
    {
        AppTest::TearDown();
        nm::Keychain::setSharedForTesting(nullptr);
    }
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

// "New" at every moment of the entrance, with and without the lock: entry opens once, as soon
// as home can show it, and nothing opens later when the window gains focus again.
TEST_F(LaunchRequestTest, ANewRequestDuringTheEntranceOpensEntryOnceAndNeverLater)
{
    enum class Stage { Locked, Awaiting, LastSlide, Over };
    struct Case {
        const char *name;
        bool passcode;
        double at; // seconds after the launch, or with the lock after it went
        Stage stage;
    } cases[] = {
        {"at once", false, 0, Stage::Awaiting},
        {"before the entrance starts", false, 0.5, Stage::Awaiting},
        {"tongue dropping", false, 1.2, Stage::Awaiting},
        {"mouth opening", false, 1.8, Stage::Awaiting},
        {"early in the last slide", false, 2.15, Stage::LastSlide},
        {"late in the last slide", false, 2.5, Stage::LastSlide},
        {"after", false, 4.0, Stage::Over},
        {"lock coming in", true, 0.5, Stage::Locked},
        {"lock waiting for digits", true, 4.0, Stage::Locked},
        {"home opening after the lock", true, 0.1, Stage::Awaiting},
        {"last slide after the lock", true, 0.8, Stage::LastSlide},
        {"after the lock's entrance", true, 2.5, Stage::Over},
    };
    const QString passcode = QStringLiteral("482915");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        relaunchState();
        nm::Keychain::setSharedForTesting(std::make_shared<nm::MemorySecretStore>());
        ASSERT_TRUE(NMUserDefaults::setPasscode(c.passcode ? passcode : QString()));
        launch();
        int opened = 0;
        bool shown = false;
        // Steps the clock as the event loop would, noting each time entry comes on screen.
        const auto run = [&](double seconds) {
            for (double t = 0; t < seconds - 1e-9; t += 0.1) {
                QCoreApplication::processEvents();
                QThreadPool::globalInstance()->waitForDone(30000);
                step(std::min(0.1, seconds - t));
                const bool now = currentScreenName() == "NMKeepAccountsController";
                opened += now && !shown ? 1 : 0;
                shown = now;
            }
            QCoreApplication::processEvents();
        };
        const auto lock = [] { return qobject_cast<NMPwdVerificationController *>(currentViewController()); };
        const auto unlock = [&] {
            for (int i = 0; i < 100 && lock() && !lock()->isEntryShown(); ++i)
                run(0.1);
            ASSERT_TRUE(lock());
            for (const QChar digit : passcode) {
                QTest::mouseClick(lock()->keyboard()->items().at(NMPasswordKeyboard::numberStrings().indexOf(QString(digit))),
                                  Qt::LeftButton);
                run(0.05);
            }
            for (int i = 0; i < 100 && lock(); ++i)
                run(0.05);
            ASSERT_FALSE(lock());
        };
        if (c.passcode && c.stage != Stage::Locked)
            ASSERT_NO_FATAL_FAILURE(unlock());
        run(c.at);
        // The moment is the one the case names.
        const bool awaiting = home()->isAwaitingEntrance();
        const bool animating = NMCashierReceiptView::isAnimating();
        switch (c.stage) {
        case Stage::Locked: ASSERT_TRUE(lock()); break;
        case Stage::Awaiting: ASSERT_TRUE(awaiting && animating); break;
        case Stage::LastSlide: ASSERT_TRUE(!awaiting && animating); break;
        case Stage::Over: ASSERT_TRUE(!awaiting && !animating); break;
        }
        delegate->handleLaunchArguments({"--action", "New"});
        if (c.stage == Stage::Locked) {
            run(1.0);
            EXPECT_EQ(opened, 0) << "entry opened over the lock";
            ASSERT_NO_FATAL_FAILURE(unlock());
        }
        run(4.0);
        EXPECT_EQ(opened, 1);
        EXPECT_EQ(currentScreenName(), "NMKeepAccountsController");
        EXPECT_EQ(NMGobalModel::sharedInstance().lastShortcutItemType(), 0u);
        // Back home; the window loses and gains focus: nothing opens by itself.
        if (shown) {
            currentViewController()->dismissViewController(false);
            run(1.0);
        }
        ASSERT_EQ(currentScreenName(), "NMHomeViewController");
        AppLifecycle::shared().moveTo(AppLifecycle::State::Inactive);
        AppLifecycle::shared().moveTo(AppLifecycle::State::Active);
        run(3.0);
        EXPECT_EQ(opened, 1);
        EXPECT_EQ(currentScreenName(), "NMHomeViewController");
        quit();
    }
}

// Digits typed at once after a launch with "New", before the entry screen is there, land in it
// when it opens; a confirm typed then does not save what the user has not seen yet.
TEST_F(LaunchRequestTest, DigitsTypedRightAfterTheNewRequestReachTheEntry)
{
    const auto typeAt = [](const char *keys) {
        QWidget *focus = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
        ASSERT_NE(focus, nullptr);
        QTest::keyClicks(focus, keys);
    };
    launch({"--action", "New"});
    ASSERT_NO_FATAL_FAILURE(typeAt("12"));
    for (int i = 0; i < 2; ++i) {
        QCoreApplication::processEvents();
        step(0.5);
    }
    ASSERT_EQ(currentScreenName(), "NMHomeViewController") << "typed before the entry is there";
    ASSERT_NO_FATAL_FAILURE(typeAt(".5"));
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow(),
                    Qt::Key_Return);
    settle();
    auto *entry = qobject_cast<NMKeepAccountsBaseController *>(currentViewController());
    ASSERT_NE(entry, nullptr) << currentScreenName().toStdString();
    EXPECT_EQ(entry->screen()->result(), "12.50");
    EXPECT_TRUE(db::Database::defaultDatabase()->objects<NMSingleRecordModel>().all().empty());
    // The next digits go on from there.
    ASSERT_NO_FATAL_FAILURE(typeAt("5"));
    EXPECT_EQ(entry->screen()->result(), "12.55");
}

// A record saved from the quick entry of a first start lands on today's page: the pull tip,
// which belongs to an empty page, does not come over it.
TEST_F(LaunchRequestTest, NoPullTipComesOverARecordSavedFromTheFirstQuickEntry)
{
    launch({"--action", "New"});
    settle();
    ASSERT_NE(qobject_cast<NMKeepAccountsBaseController *>(currentViewController()), nullptr);
    QWidget *focus = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
    QTest::keyClicks(focus, "5");
    QTest::keyClick(focus, Qt::Key_Return);
    settle();
    ASSERT_EQ(currentScreenName(), "NMHomeViewController");
    ASSERT_EQ(db::Database::defaultDatabase()->objects<NMSingleRecordModel>().all().size(), 1u);
    EXPECT_EQ(home()->recycleView()->findChild<QLabel *>("dragDownOperationTip"), nullptr);
}

// An alert up when "New" comes: the entry opens only once the alert has gone, so the keys
// typed meanwhile (a confirm) are the alert's; an alert over an open entry keeps its keys too.
TEST_F(LaunchRequestTest, KeysNeverReachAnEntryUnderAnAlert)
{
    launch();
    settle();
    const auto typeAt = [](const char *keys) {
        QWidget *focus = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
        QTest::keyClicks(focus, keys);
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow(),
                        Qt::Key_Return);
    };
    const auto alertUp = [this] { return PopupController::topmostIn(delegate->window()) != nullptr; };
    showSyncAlert(QStringLiteral("Sync stopped"), QStringLiteral("The cloud store is full."), QStringLiteral("OK"));
    settle();
    ASSERT_TRUE(alertUp());
    delegate->handleLaunchArguments({"--action", "New"});
    settle();
    EXPECT_EQ(currentScreenName(), "NMHomeViewController");
    typeAt("5");
    settle();
    EXPECT_FALSE(alertUp());
    EXPECT_TRUE(db::Database::defaultDatabase()->objects<NMSingleRecordModel>().all().empty());
    auto *entry = qobject_cast<NMKeepAccountsBaseController *>(currentViewController());
    ASSERT_NE(entry, nullptr) << "the entry opens once the alert has gone";
    EXPECT_EQ(entry->screen()->result(), "0.00");

    QTest::keyClicks(QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow(), "8");
    EXPECT_EQ(entry->screen()->result(), "8.00");
    showSyncAlert(QStringLiteral("Sync stopped"), QStringLiteral("The cloud store is full."), QStringLiteral("OK"));
    settle();
    ASSERT_TRUE(alertUp());
    typeAt("7");
    settle();
    EXPECT_FALSE(alertUp());
    EXPECT_EQ(currentViewController(), entry);
    EXPECT_EQ(entry->screen()->result(), "8.00");
    EXPECT_TRUE(db::Database::defaultDatabase()->objects<NMSingleRecordModel>().all().empty());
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

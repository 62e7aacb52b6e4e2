#include "SingleInstance.h"
#include "TestSupport.h"

#include <QBuffer>
#include <QDataStream>
#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <gtest/gtest.h>

TEST(SingleInstance, ASecondLaunchHandsItsArgumentsToTheRunningInstance)
{
    nm::SingleInstance running;
    ASSERT_TRUE(running.listen());
    QSignalSpy spy(&running, &nm::SingleInstance::argumentsReceived);

    // The real program, started with the same folders, finds this instance and exits at once.
    QProcess second;
    second.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    QElapsedTimer timer;
    timer.start();
    second.start(NM_APP_BINARY, {"--action", "New"});
    ASSERT_TRUE(nmtest::waitUntil([&] { return second.state() == QProcess::NotRunning; }, 20000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    ASSERT_TRUE(nmtest::waitUntil([&] { return spy.count() == 1; }));
    const QStringList args = spy.at(0).at(0).toStringList();
    EXPECT_EQ(args, (QStringList{"--action", "New"}));
    EXPECT_EQ(nm::launchActionFromArguments(args), "New");
}

TEST(SingleInstance, LaunchActionFromArguments)
{
    const struct {
        QStringList args;
        const char *action;
    } cases[] = {
        {{"--action", "New"}, "New"},
        {{"--action=New"}, "New"},
        {{"--action", "Other"}, ""},
        {{"Nummo.todayWidget://cost"}, "New"},
        {{"NUMMO.TODAYWIDGET://cost"}, "New"},
        {{"nummo.todaywidget:"}, "New"},
        {{"Nummo.todayWidgetX://cost"}, ""},
        {{"file:///etc/passwd"}, ""},
        {{"http://example.com"}, ""},
        {{}, ""},
        {{"--action"}, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(nm::launchActionFromArguments(c.args), QString(c.action)) << c.args.join(' ').toStdString();
}

TEST(SingleInstance, ALaunchMessageIsTakenWholeAndItsCountReservesNothing)
{
    QByteArray whole;
    QDataStream out(&whole, QIODevice::WriteOnly);
    out << QStringList{"--action", "New"};
    const struct {
        QByteArray bytes;
        std::optional<QStringList> arguments;
        qint64 taken;
    } cases[] = {
        {whole, QStringList{"--action", "New"}, whole.size()},
        {whole + whole, QStringList{"--action", "New"}, whole.size()}, // one message a read
        {whole.left(whole.size() - 3), std::nullopt, 0},              // the rest has not arrived
        {QByteArray("NUMM"), std::nullopt, 0},                        // 1.3 billion claimed by four bytes
        {QByteArray("\xff\xff\xff\xff\x00\x00\x00\x02hi", 10), std::nullopt, 0},
    };
    for (const auto &c : cases) {
        QByteArray bytes = c.bytes;
        QBuffer buffer(&bytes);
        ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
        EXPECT_EQ(nm::readLaunchMessage(&buffer), c.arguments) << c.bytes.toHex().toStdString();
        EXPECT_EQ(buffer.pos(), c.taken) << c.bytes.toHex().toStdString();
    }
}

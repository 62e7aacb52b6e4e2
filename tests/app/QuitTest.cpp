// The real program, started as a child offscreen: after a page swipe (with its sound) it quits
// cleanly and at once, by a window close and by SIGTERM.

#include <QDeadlineTimer>
#include <QProcess>
#include <signal.h>
#include <sys/types.h>
#include <gtest/gtest.h>

namespace {

TEST(QuitTest, TheProgramExitsWithStatusZeroAtOnceAfterASound)
{
    const struct {
        const char *name;
        const char *steps;
        bool sigterm;
    } cases[] = {
        {"window close", "right,right,close", false},
        {"SIGTERM", "right,right,idle", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QProcess app;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("NM_TEST_STEPS"), QString::fromLatin1(c.steps));
        app.setProcessEnvironment(env);
        app.setReadChannel(QProcess::StandardError);
        app.start(QStringLiteral(NM_APP_BINARY), {});
        ASSERT_TRUE(app.waitForStarted(10000));

        // The app notes each step it takes; the last one is the quit or the moment to send it.
        const QByteArray last = "nummo: step " + QByteArray(c.steps).split(',').last();
        QByteArray log;
        const QDeadlineTimer deadline(60000);
        while (!log.contains(last) && !deadline.hasExpired() && app.state() == QProcess::Running) {
            app.waitForReadyRead(100);
            log += app.readAllStandardError();
        }
        ASSERT_TRUE(log.contains(last)) << log.toStdString();
        if (c.sigterm)
            ::kill(pid_t(app.processId()), SIGTERM);

        // The app's own quit work (workers, sounds, settings) ends at once; the process then
        // ends too, given time for the sanitizers' leak check on a busy machine.
        const QDeadlineTimer quitDeadline(2000);
        while (!log.contains("nummo: shut down") && !quitDeadline.hasExpired() && app.state() == QProcess::Running) {
            app.waitForReadyRead(50);
            log += app.readAllStandardError();
        }
        log += app.readAllStandardError();
        const bool shutDown = log.contains("nummo: shut down");
        const bool ended = app.waitForFinished(30000);
        log += app.readAllStandardError();
        if (!ended) {
            app.kill();
            app.waitForFinished();
        }
        ASSERT_TRUE(shutDown) << "the quit's work still running 2 s after the quit\n" << log.toStdString();
        ASSERT_TRUE(ended) << "still running 30 s after the quit\n" << log.toStdString();
        EXPECT_EQ(app.exitStatus(), QProcess::NormalExit) << log.toStdString();
        EXPECT_EQ(app.exitCode(), 0) << log.toStdString();
    }
}

} // namespace

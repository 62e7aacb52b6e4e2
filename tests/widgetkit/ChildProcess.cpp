/*
 * Runs this test program again as a child that does one job, and reads back the child's result.
 * runChild puts the job in an environment variable, its parts joined by the 0x1f unit separator.
 * It then starts the program filtered to the disabled Child.DISABLED_Job test, which splits the
 * variable, does the job and prints a line starting "job> ". runChild keeps that line's text and
 * whether the child exited cleanly.
 */
#include "ChildProcess.h"

#include "DayFigures.h"
#include "UserDefaults.h"

#include <QCoreApplication>
#include <QLocale>
#include <QProcess>
#include <cstdio>
#include <gtest/gtest.h>

namespace widgetkit_test {

namespace {
constexpr const char *kJobVariable = "NM_WIDGETKIT_CHILD_JOB";
}

ChildResult runChild(const QStringList &job, const QProcessEnvironment &extra)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // 0x1f joins the parts so that spaces, ';' and other ordinary characters inside a part survive
    // the split.
    env.insert(QString::fromLatin1(kJobVariable), job.join(QChar(0x1f)));
    for (const QString &key : extra.keys())
        env.insert(key, extra.value(key));
    child.setProcessEnvironment(env);
    // The child's stderr goes straight to the parent's, so child diagnostics stay visible. Only
    // stdout is parsed.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Without --gtest_also_run_disabled_tests, Google Test skips a test whose name starts with
    // DISABLED_, and the child would do nothing.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_filter=Child.DISABLED_Job")});
    ChildResult result;
    // After 60 s without finishing, the result returns with ok false and empty output.
    if (!child.waitForFinished(60000))
        return result;
    const QStringList lines = QString::fromUtf8(child.readAllStandardOutput()).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        // A later "job> " line replaces an earlier one. mid(5) drops the five-character prefix.
        if (line.startsWith(QLatin1String("job> ")))
            result.output = line.mid(5);
    }
    // A failed assertion in the child makes Google Test exit non-zero, so ok is false even when a
    // "job> " line was printed.
    result.ok = child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
    return result;
}

} // namespace widgetkit_test

// The child's side: only runs when asked for by runChild.
TEST(Child, DISABLED_Job)
{
    const QStringList job = qEnvironmentVariable("NM_WIDGETKIT_CHILD_JOB").split(QChar(0x1f));
    ASSERT_FALSE(job.isEmpty());
    if (job.first() == QLatin1String("write")) {
        // The test main gives the child folders of its own: the suite file is named in full.
        ASSERT_EQ(job.size(), 4);
        nm::UserDefaults suite(job.at(1), true);
        // The job is "write", suite file, key, value, so the value at index 3 is stored under the
        // key at index 2.
        suite.setObject(job.at(3), job.at(2));
        ASSERT_TRUE(suite.synchronize());
        std::printf("job> written\n");
    } else if (job.first() == QLatin1String("todayKey")) {
        // The locale name and the key are separated by one space, which the parent splits on.
        std::printf("job> %s %s\n", qPrintable(QLocale::system().name()), qPrintable(nm::todayKey()));
    } else {
        FAIL() << "unknown job";
    }
    // The flush makes sure the line is in the pipe before the child exits.
    std::fflush(stdout);
}

/*
 * Launches this same test binary as a child process that runs only the disabled
 * GlanceChild.DISABLED_Job test. The parent passes the job in an environment variable and reads
 * the answer from the child's standard output. The parent joins the job's words with a separator
 * character, and the child splits them again. The child then either writes key-value pairs to a
 * named suite file or builds a budget tile, and prints one line prefixed "answer> ". The outcome
 * is ok only when the child finished normally with exit code zero.
 */
#include "GlanceChild.h"

#include "BudgetProvider.h"
#include "ProgressBar.h"
#include "UserDefaults.h"
#include "WidgetBudgetView.h"
#include "WidgetData.h"

#include <QCoreApplication>
#include <QLocale>
#include <QProcess>
#include <cstdio>
#include <gtest/gtest.h>

namespace glance_test {

namespace {
constexpr const char *kJobVariable = "NM_GLANCE_CHILD_JOB";
// The 0x1f control character joins the job's words, so values may contain spaces, commas or
// semicolons without being split.
const QChar kSeparator(0x1f);
} // namespace

ChildOutcome runGlanceChild(const QStringList &job, const QProcessEnvironment &extra)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kJobVariable), job.join(kSeparator));
    // The extra variables are inserted after the system ones, so they replace any with the same
    // name, as LC_ALL and LANG do in the locale test.
    for (const QString &key : extra.keys())
        env.insert(key, extra.value(key));
    child.setProcessEnvironment(env);
    // stderr is forwarded to the parent's log, while stdout is kept for the answer line.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_also_run_disabled_tests"),
                                                          QStringLiteral("--gtest_filter=GlanceChild.DISABLED_Job")});
    ChildOutcome outcome;
    // A child still running after 60 seconds yields the default outcome: not ok and with no line.
    if (!child.waitForFinished(60000))
        return outcome;
    // If several answer lines appear, the last one wins; 8 is the length of the "answer> " prefix.
    for (const QString &line : QString::fromUtf8(child.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("answer> ")))
            outcome.line = line.mid(8);
    }
    outcome.ok = child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
    return outcome;
}

} // namespace glance_test

// The child's side; runs only when runGlanceChild asks for it.
TEST(GlanceChild, DISABLED_Job)
{
    const QStringList job = qEnvironmentVariable(glance_test::kJobVariable).split(glance_test::kSeparator);
    ASSERT_FALSE(job.isEmpty());
    QString answer;
    if (job.first() == QLatin1String("write")) {
        // The test main gives the child folders of its own, so the file is named in full.
        ASSERT_TRUE(job.size() >= 4 && job.size() % 2 == 0);
        QVariantMap batch;
        for (qsizetype i = 2; i + 1 < job.size(); i += 2)
            batch.insert(job.at(i), job.at(i + 1));
        nm::UserDefaults suite(job.at(1), true);
        suite.setValues(batch);
        ASSERT_TRUE(suite.synchronize());
        answer = QStringLiteral("written");
    } else if (job.first() == QLatin1String("budget")) {
        ASSERT_EQ(job.size(), 2);
        // Stored in this process's own suite, then read the tile's way.
        auto &suite = nm::UserDefaults::appGroup();
        suite.setObject(job.at(1), QString::fromLatin1(nm::kWidgetBudgetProgressKey));
        ASSERT_TRUE(suite.synchronize());
        nm::WidgetBudgetView view;
        view.setEntry(nm::BudgetProvider::timeline(nm::WidgetData::load()), nm::WidgetData::load());
        answer = QLocale::system().name() + QLatin1Char(' ') + view.progressBar()->percentageText();
    } else {
        FAIL() << "unknown job";
    }
    // The line is flushed at once so it reaches the parent's pipe before the child exits.
    std::printf("answer> %s\n", qPrintable(answer));
    std::fflush(stdout);
}

/*
 * Checks that the launcher starts the configured app program with each argument arriving as its
 * own unchanged line, and that a missing path or a file that cannot run makes startApp return
 * false. ProgramScope sets the program for one test and passes an empty path on leaving scope. The
 * recording app writes its arguments to a file followed by "end", which the test polls for.
 */
#include "AppLauncher.h"
#include "FakeApp.h"
#include "TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using nm::AppLauncher;

namespace {

struct ProgramScope {
    explicit ProgramScope(const QString &path) { AppLauncher::setAppProgramForTesting(path); }
    ~ProgramScope() { AppLauncher::setAppProgramForTesting({}); }
};

} // namespace

TEST(AppLauncher, ArgumentsArriveOneEach)
{
    QTemporaryDir dir;
    const QString record = dir.path() + "/arguments.txt";
    const QString app = nmtest::writeRecordingApp(dir.path(), record);
    ASSERT_FALSE(app.isEmpty());
    ProgramScope scope(app);
    EXPECT_EQ(AppLauncher::appProgram(), app);

    // The cases are one URL, no arguments at all, and arguments that hold a space, shell
    // characters and a glob. Each must arrive unchanged.
    const QStringList cases[] = {{"Nummo.todayWidget://cost"}, {}, {"two words", "$HOME;`x`", "*"}};
    for (const QStringList &arguments : cases) {
        // The record is deleted first, so an "end" left from the previous case cannot satisfy the
        // wait.
        QFile::remove(record);
        ASSERT_TRUE(AppLauncher::startApp(arguments));
        ASSERT_TRUE(nmtest::waitUntil([&] { return nmtest::recordedLines(record).contains("end"); }));
        EXPECT_EQ(nmtest::recordedLines(record), arguments + QStringList{"end"});
    }
}

TEST(AppLauncher, MissingProgramFails)
{
    QTemporaryDir dir;
    ProgramScope scope(dir.path() + "/no-such-app");
    EXPECT_FALSE(AppLauncher::startApp({"Nummo.todayWidget://cost"}));
    // A file that cannot be run is no app either.
    QFile plain(dir.path() + "/plain");
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    AppLauncher::setAppProgramForTesting(plain.fileName());
    EXPECT_FALSE(AppLauncher::startApp());
}

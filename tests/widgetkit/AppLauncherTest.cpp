#include "AppLauncher.h"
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

// A stand-in app that appends each of its arguments to a file, one a line.
QString writeFakeApp(const QString &folder, const QString &record)
{
    const QString path = folder + "/Nummo";
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    const QByteArray script = "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + record.toUtf8()
                              + "'; done\nprintf 'end\\n' >> '" + record.toUtf8() + "'\n";
    if (file.write(script) != script.size() || !file.flush())
        return {};
    file.close();
    if (!file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return {};
    return path;
}

QStringList recordedLines(const QString &record)
{
    QFile file(record);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

} // namespace

TEST(AppLauncher, ArgumentsArriveOneEach)
{
    QTemporaryDir dir;
    const QString record = dir.path() + "/arguments.txt";
    const QString app = writeFakeApp(dir.path(), record);
    ASSERT_FALSE(app.isEmpty());
    ProgramScope scope(app);
    EXPECT_EQ(AppLauncher::appProgram(), app);

    const QStringList cases[] = {{"Nummo.todayWidget://cost"}, {}, {"two words", "$HOME;`x`", "*"}};
    for (const QStringList &arguments : cases) {
        QFile::remove(record);
        ASSERT_TRUE(AppLauncher::startApp(arguments));
        ASSERT_TRUE(nmtest::waitUntil([&] { return recordedLines(record).contains("end"); }));
        EXPECT_EQ(recordedLines(record), arguments + QStringList{"end"});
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

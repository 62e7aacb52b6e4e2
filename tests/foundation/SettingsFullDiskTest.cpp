// The settings files on a file system that fills: the write is reported as failed, the file on
// disk stays whole as it was, no temporary file is left, and once space returns the values kept
// in memory reach the file without a restart.

#include "Folders.h"
#include "SmallDisk.h"
#include "TestSupport.h"
#include "UserDefaults.h"

#include <QDir>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>

using nm::UserDefaults;

namespace {

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}


} // namespace

TEST(UserDefaultsOnAFullDisk, AFailedWriteLeavesTheFileWholeAndIsWrittenOnceSpaceReturns)
{
    const struct {
        const char *name;
        std::function<QString()> folder;
        std::function<UserDefaults &()> defaults;
    } cases[] = {
        {"the app's settings", [] { return nm::Folders::config(); }, [] { return std::ref(UserDefaults::standardUserDefaults()); }},
        {"the suite shared with the widgets", [] { return nm::Folders::sharedConfig(); },
         [] { return std::ref(UserDefaults::appGroup()); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        UserDefaults::resetShared();
        nmtest::SmallDisk disk(c.folder(), 64 * 1024);
        NM_REQUIRE_SMALL_DISK(disk);
        UserDefaults &d = c.defaults();
        const QString file = d.filePath();
        ASSERT_TRUE(QFileInfo(file).absolutePath() == disk.path()) << file.toStdString();
        ASSERT_TRUE(d.setObject(QStringLiteral("kept"), "nm_before"));
        ASSERT_TRUE(d.synchronize());
        const QByteArray before = contents(file);
        ASSERT_TRUE(before.contains("kept"));

        ASSERT_TRUE(disk.fill());
        d.setObject(QString(2000, QLatin1Char('n')), "nm_new");
        EXPECT_FALSE(d.synchronize()) << "a write the disk refused reads as done";
        EXPECT_EQ(contents(file), before) << "the file on disk changed";
        EXPECT_EQ(disk.files(), QStringList{QFileInfo(file).fileName()}) << "a temporary file was left";
        // What the app reads meanwhile is the new value.
        EXPECT_EQ(d.stringForKey("nm_new").size(), 2000);

        disk.release();
        EXPECT_TRUE(d.synchronize());
        EXPECT_TRUE(d.setObject(QStringLiteral("later"), "nm_later"));
        EXPECT_TRUE(d.synchronize());
        UserDefaults::resetShared(); // as a new process would read it
        UserDefaults &again = c.defaults();
        EXPECT_EQ(again.stringForKey("nm_before"), QStringLiteral("kept"));
        EXPECT_EQ(again.stringForKey("nm_new").size(), 2000);
        EXPECT_EQ(again.stringForKey("nm_later"), QStringLiteral("later"));
        UserDefaults::resetShared();
    }
}

#include "SuiteWatcher.h"
#include "TestSupport.h"
#include "UserDefaults.h"
#include "WidgetData.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QSignalSpy>
#include <gtest/gtest.h>

using nm::SuiteWatcher;

namespace {

// Replaces the file by rename, as QSettings and QSaveFile do.
bool saveByRename(const QString &path, const QByteArray &text)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.flush())
        return false;
    return file.commit();
}

} // namespace

TEST(SuiteWatcher, FolderIsMadeAndWritesByRenameSignal)
{
    const QString path = nmtest::testRoot() + "/config/fresh/group.tovel.nummo.conf";
    SuiteWatcher watcher(path);
    EXPECT_TRUE(QFileInfo(QFileInfo(path).absolutePath()).isDir());
    QSignalSpy spy(&watcher, &SuiteWatcher::changed);

    // The first write creates the file; each later one replaces it.
    for (int n = 1; n <= 3; ++n) {
        ASSERT_TRUE(saveByRename(path, "[General]\nnm_widgetTodayCostKey=$" + QByteArray::number(n) + "\n"));
        ASSERT_TRUE(nmtest::waitUntil([&] { return spy.count() >= n; })) << "write " << n;
        // Nothing more comes from this write once the debounce has passed.
        EXPECT_FALSE(spy.wait(SuiteWatcher::kDebounceMs * 3));
        EXPECT_EQ(spy.count(), n);
    }
}

TEST(SuiteWatcher, WritesOfTheAppGroupSignal)
{
    SuiteWatcher watcher;
    EXPECT_EQ(watcher.filePath(), nm::WidgetData::suitePath());
    QSignalSpy spy(&watcher, &SuiteWatcher::changed);
    auto &suite = nm::UserDefaults::appGroup();
    suite.setObject(QStringLiteral("$1.00"), nm::kWidgetTodayCostKey);
    ASSERT_TRUE(nmtest::waitUntil([&] { return spy.count() == 1; }));
    suite.setValues({{nm::kWidgetTodayCostKey, QStringLiteral("$2.00")}, {nm::kWidgetTodayEarnKey, QStringLiteral("$3.00")}});
    ASSERT_TRUE(nmtest::waitUntil([&] { return spy.count() == 2; }));
}

TEST(SuiteWatcher, ABurstOfWritesSignalsOnce)
{
    const QString path = nmtest::testRoot() + "/config/burst/suite.conf";
    SuiteWatcher watcher(path);
    QSignalSpy spy(&watcher, &SuiteWatcher::changed);
    for (int n = 0; n < 5; ++n)
        ASSERT_TRUE(saveByRename(path, "[General]\nk=" + QByteArray::number(n) + "\n"));
    ASSERT_TRUE(spy.wait(2000));
    EXPECT_FALSE(spy.wait(SuiteWatcher::kDebounceMs * 3));
    EXPECT_EQ(spy.count(), 1);
}

TEST(SuiteWatcher, SignalsAtLocalMidnight)
{
    const QString path = nmtest::testRoot() + "/config/midnight/suite.conf";
    SuiteWatcher watcher(path);
    QSignalSpy spy(&watcher, &SuiteWatcher::changed);

    // Armed at the real clock: the next midnight is at most a day (and a margin) away.
    EXPECT_GT(watcher.midnightInterval(), 0);
    EXPECT_LE(watcher.midnightInterval(), 25 * 3600 * 1000);

    QDateTime now(QDate(2024, 3, 15), QTime(23, 59, 59, 900));
    watcher.setClockForTesting([&] { return now; });
    EXPECT_EQ(watcher.midnightInterval(), 100 + 500);

    // Fired before the local date turned (a clock set back): no signal, armed again.
    now = QDateTime(QDate(2024, 3, 15), QTime(23, 59, 59, 950));
    EXPECT_FALSE(spy.wait(1200));
    EXPECT_EQ(spy.count(), 0);

    // The date has turned when it fires: one signal, armed for the next midnight.
    now = QDateTime(QDate(2024, 3, 16), QTime(0, 0, 0, 500));
    ASSERT_TRUE(spy.wait(2000));
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(watcher.midnightInterval(), 24 * 3600 * 1000 - 500 + 500);
}

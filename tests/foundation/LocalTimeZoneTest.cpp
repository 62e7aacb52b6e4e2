// The pinned local time zone: read again when the system's zone file changes, never when the
// user named a zone in TZ.

#include "LocalTimeZone.h"
#include "NotificationCenter.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <cstdio>
#include <ctime>
#include <gtest/gtest.h>

using namespace nm;

namespace {

// 1 June 2024, 12:00 UTC.
const qint64 kMoment = QDateTime(QDate(2024, 6, 1), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch();

// Integer division drops any half hour, so these hour checks use only whole-hour zones, and the
// watcher test compares minutes instead.
int localOffsetHours() { return QDateTime::fromMSecsSinceEpoch(kMoment).offsetFromUtc() / 3600; }

class LocalTimeZoneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Whether TZ was set and its value are both saved, so that TearDown can restore an unset
        // TZ as unset.
        oldTz = qgetenv("TZ");
        tzWasSet = qEnvironmentVariableIsSet("TZ");
        ASSERT_TRUE(dir.isValid());
        zoneFile = dir.filePath("localtime");
        // Every test starts at Pacific/Kiritimati, 14 hours ahead at kMoment.
        ASSERT_TRUE(point("Pacific/Kiritimati"));
        qputenv("NUMMO_ZONE_FILE", QFile::encodeName(zoneFile));
        // TZ is unset so that pinning works from the zone file.
        qunsetenv("TZ");
    }
    void TearDown() override
    {
        qunsetenv("NUMMO_ZONE_FILE");
        if (tzWasSet)
            qputenv("TZ", oldTz);
        else
            qunsetenv("TZ");
        // Calls tzset after TZ is restored so the C library's cached zone matches for later tests.
        tzset();
    }
    // Re-points the zone file as timedatectl does: a new link renamed over the old one.
    bool point(const char *zone)
    {
        const QString fresh = dir.filePath("localtime.new");
        // QFile::link will not overwrite an existing entry, so a stale link left behind would make
        // it fail.
        QFile::remove(fresh);
        // rename replaces the zone file in one step, so anything reading it sees either the old
        // link or the new one.
        return QFile::link(QStringLiteral("/usr/share/zoneinfo/") + zone, fresh)
               && std::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(zoneFile).constData()) == 0;
    }

    QTemporaryDir dir;
    QString zoneFile;
    QByteArray oldTz;
    bool tzWasSet = false;
};

} // namespace

TEST_F(LocalTimeZoneTest, PinnedZoneIsKeptUntilReloadedThenLocalTimeFollowsTheNewFile)
{
    pinLocalTimeZone();
    ASSERT_TRUE(isLocalTimeZonePinned());
    // Pinning sets TZ to a colon followed by the zone file's path.
    EXPECT_EQ(qgetenv("TZ"), ":" + QFile::encodeName(zoneFile));
    EXPECT_EQ(localOffsetHours(), 14);

    ASSERT_TRUE(point("Pacific/Pago_Pago"));
    EXPECT_EQ(localOffsetHours(), 14) << "the parsed zone is kept (no file read per conversion)";

    EXPECT_TRUE(reloadLocalTimeZone());
    EXPECT_EQ(qgetenv("TZ"), ":" + QFile::encodeName(zoneFile));
    // Pago Pago is 11 hours behind at kMoment, 25 hours from the start.
    EXPECT_EQ(localOffsetHours(), -11);
    // Qt's local conversions, old values and new ones alike, follow.
    const QDateTime utc = QDateTime::fromMSecsSinceEpoch(kMoment, Qt::UTC);
    // 12:00 UTC at minus 11 is 01:00 on the same date.
    EXPECT_EQ(utc.toLocalTime().time(), QTime(1, 0));
    EXPECT_EQ(utc.toLocalTime().date(), QDate(2024, 6, 1));
    EXPECT_EQ(QDateTime::currentDateTime().offsetFromUtc(), -11 * 3600);
    // A local time built after the reload maps back to kMoment, so conversions from local time
    // follow as well.
    EXPECT_EQ(QDateTime(QDate(2024, 6, 1), QTime(1, 0)).toMSecsSinceEpoch(), kMoment);
}

TEST_F(LocalTimeZoneTest, WatcherSeesTheFileReplacedAndPostsTheChange)
{
    pinLocalTimeZone();
    LocalTimeZoneWatcher watcher;
    QSignalSpy changed(&watcher, &LocalTimeZoneWatcher::changed);
    int posted = 0;
    QObject owner;
    NotificationCenter::defaultCenter().addObserver(&owner, QString::fromLatin1(kSystemTimeZoneDidChangeNotification),
                                                    [&](const Notification &) { ++posted; });
    const struct {
        const char *zone;
        int minutes;
    } steps[] = {{"Pacific/Pago_Pago", -660}, {"Asia/Kolkata", 330}, {"Pacific/Kiritimati", 840}};
    int expected = 0;
    for (const auto &s : steps) {
        SCOPED_TRACE(s.zone);
        ASSERT_TRUE(point(s.zone));
        ++expected;
        // Waits up to 10000 ms for the watcher to notice the replaced link.
        EXPECT_TRUE(QTest::qWaitFor([&] { return changed.count() == expected; }, 10000));
        EXPECT_EQ(posted, expected);
        EXPECT_EQ(QDateTime::fromMSecsSinceEpoch(kMoment).offsetFromUtc() / 60, s.minutes);
    }
    // Something else in the folder changing is no zone change.
    QFile other(dir.filePath("adjtime"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    ASSERT_EQ(other.write("0.0 0 0.0\n"), 10);
    other.close();
    // After 600 ms with no signal, writing another file in the folder is taken as ignored.
    QTest::qWait(600);
    EXPECT_EQ(changed.count(), expected);
}

TEST_F(LocalTimeZoneTest, ZoneNamedByTheUserIsNeverFollowed)
{
    // TZ named by the user: pinning leaves it, the watcher stays silent, reloading returns false,
    // and Tokyo's 9 hours stay in force.
    qputenv("TZ", "Asia/Tokyo");
    tzset();
    pinLocalTimeZone();
    EXPECT_FALSE(isLocalTimeZonePinned());
    EXPECT_EQ(qgetenv("TZ"), "Asia/Tokyo");
    LocalTimeZoneWatcher watcher;
    QSignalSpy changed(&watcher, &LocalTimeZoneWatcher::changed);
    ASSERT_TRUE(point("Pacific/Pago_Pago"));
    // check() forces the watcher to look now, so silence is not just a matter of timing.
    watcher.check();
    QTest::qWait(600);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_FALSE(reloadLocalTimeZone());
    EXPECT_EQ(qgetenv("TZ"), "Asia/Tokyo");
    EXPECT_EQ(localOffsetHours(), 9);
}

// The running app follows a change of the system's time zone: the zone file re-pointed as a
// user does it moves today on the home screen through the app's own watcher.

#include "AppTestSupport.h"

#include "LocalTimeZone.h"
#include "NMDateUtil.h"
#include "NMGobalModel.h"
#include "NMRecordStore.h"
#include "NotificationCenter.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <ctime>

using namespace nm;
using apptest::AppTest;

namespace {

class TimeZoneFollowTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        oldTz = qgetenv("TZ");
        tzWasSet = qEnvironmentVariableIsSet("TZ");
        ASSERT_TRUE(dir.isValid());
        zoneFile = dir.filePath("localtime");
        ASSERT_TRUE(QFile::link(QStringLiteral("/usr/share/zoneinfo/Pacific/Kiritimati"), zoneFile));
        qputenv("NUMMO_ZONE_FILE", QFile::encodeName(zoneFile));
        qunsetenv("TZ");
        pinLocalTimeZone(); // as main() does
    }
    void TearDown() override
    {
        AppTest::TearDown();
        qunsetenv("NUMMO_ZONE_FILE");
        if (tzWasSet)
            qputenv("TZ", oldTz);
        else
            qunsetenv("TZ");
        tzset();
    }
    static QDate todayIn(const char *zone)
    {
        return QDateTime::currentDateTimeUtc().toTimeZone(QTimeZone(zone)).date();
    }
    static QString shownDayKey()
    {
        const auto &day = NMRecordStore::sharedInstance().dayAccountOfCurrentDate();
        return day ? day->dayStr : QString();
    }

    QTemporaryDir dir;
    QString zoneFile;
    QByteArray oldTz;
    bool tzWasSet = false;
};

} // namespace

// UTC+14 and UTC-11 are 25 hours apart: their dates differ at every moment.
TEST_F(TimeZoneFollowTest, ZoneFileRepointedWhileRunningMovesTodayOnTheHomeScreen)
{
    launch();
    ASSERT_NE(home(), nullptr);
    step(3.0);
    const QDate before = todayIn("Pacific/Kiritimati");
    ASSERT_EQ(QDate::currentDate(), before);
    ASSERT_TRUE(nmtest::waitUntil([&] { return shownDayKey() == before.toString("yyyyMMdd"); }));
    int dayChanges = 0;
    QObject owner;
    NotificationCenter::defaultCenter().addObserver(&owner, QString::fromLatin1(kNMDayDidChangeNotification),
                                                    [&](const Notification &) { ++dayChanges; });

    // As `ln -sf /usr/share/zoneinfo/Pacific/Pago_Pago localtime` does it: unlink, then link.
    ASSERT_TRUE(QFile::remove(zoneFile));
    ASSERT_TRUE(QFile::link(QStringLiteral("/usr/share/zoneinfo/Pacific/Pago_Pago"), zoneFile));
    const QDate after = todayIn("Pacific/Pago_Pago");
    ASSERT_NE(after, before);
    const QString afterKey = after.toString("yyyyMMdd");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            step(0.05);
            return shownDayKey() == afterKey;
        },
        10000));
    EXPECT_EQ(NMGobalModel::sharedInstance().selectedDay().date(), after);
    EXPECT_EQ(dayChanges, 1);
    // What is filed now goes under the new today.
    EXPECT_EQ(NMDateUtil::nm_YMDStringWithDate(QDateTime::currentDateTime()), afterKey);
    EXPECT_EQ(QDate::currentDate(), after);
}

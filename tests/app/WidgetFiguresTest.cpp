#include "AppTestSupport.h"

#include "NMDateUtil.h"
#include "NMSingleRecordModel.h"
#include "NMDatabase.h"
#include "WidgetKitHelper.h"

#include <QProcess>
#include <QSettings>

using namespace nm;
using apptest::AppTest;

namespace {

using Amount = NMWidgetDataWriter::Amount;

const QStringList kFigureKeys = {"nm_UserDefaultTodayExpenseKey", "nm_UserDefaultMonthExpenseKey",
                                 "nm_widgetTodayCostKey",         "nm_widgetTodayEarnKey",
                                 "nm_widgetMonCostKey",           "nm_widgetMonEarnKey"};

TEST(WidgetFigures, SumsSignsAndFormats)
{
    const QString today = "20240612";
    struct Case {
        const char *name;
        std::vector<Amount> records;
        QStringList expected; // in the order of kFigureKeys
    } cases[] = {
        {"income 12.5 and expense 20 today",
         {{today, 1250, true}, {today, 2000, false}},
         {"-$7.50;20240612", "-$7.50", "$20.00", "$12.50", "$20.00", "$12.50"}},
        {"empty month", {}, {"+$0.00;20240612", "+$0.00", "$0.00", "$0.00", "$0.00", "$0.00"}},
        {"zero net is +", {{today, 500, true}, {today, 500, false}},
         {"+$0.00;20240612", "+$0.00", "$5.00", "$5.00", "$5.00", "$5.00"}},
        {"other days count into the month only",
         {{"20240601", 10000, false}, {today, 100, true}},
         {"+$1.00;20240612", "-$99.00", "$0.00", "$1.00", "$100.00", "$1.00"}},
        {"no grouping, two decimals", {{"20240603", 123456789, true}},
         {"+$0.00;20240612", "+$1234567.89", "$0.00", "$0.00", "$0.00", "$1234567.89"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QVariantMap figures = NMWidgetDataWriter::figures(c.records, today, "$");
        ASSERT_EQ(figures.size(), kFigureKeys.size());
        for (int i = 0; i < kFigureKeys.size(); ++i)
            EXPECT_EQ(figures.value(kFigureKeys[i]).toString(), c.expected[i]) << kFigureKeys[i].toStdString();
    }
}

class WidgetFiguresAppTest : public AppTest {
protected:
    NMSingleRecordModel record(const QString &number, bool positive, const QDateTime &at,
                               const QString &account = "DEFAULT")
    {
        NMSingleRecordModel r;
        r.number = number;
        r.positive = positive;
        r.dayStr = NMDateUtil::nm_YMDStringWithDate(at);
        r.accountName = account;
        r.createdTime = at;
        return r;
    }
    void save(NMSingleRecordModel r, bool deleted = false)
    {
        r.deleted = deleted;
        db::Database *db = db::Database::defaultDatabase();
        ASSERT_TRUE(db->write([&] { db->addOrUpdate(r); }));
    }
    // What another program finds in the app-group file.
    QVariantMap readInAnotherProcess()
    {
        QProcess reader;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("NM_READ_APP_GROUP", UserDefaults::appGroup().filePath());
        reader.setProcessEnvironment(env);
        reader.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=AppGroupReader.*"});
        EXPECT_TRUE(reader.waitForFinished(60000));
        QVariantMap values;
        for (const QByteArray &line : reader.readAllStandardOutput().split('\n')) {
            if (line.startsWith("KV ")) {
                const QString kv = QString::fromUtf8(line.mid(3));
                values.insert(kv.section('=', 0, 0), kv.section('=', 1));
            }
        }
        return values;
    }
};

// Run by the test above in a child process: prints the app-group file's values.
TEST(AppGroupReader, Print)
{
    const QString path = qEnvironmentVariable("NM_READ_APP_GROUP");
    if (path.isEmpty())
        GTEST_SKIP() << "only run as the reader process";
    QSettings settings(path, QSettings::IniFormat);
    for (const QString &key : settings.allKeys())
        std::printf("KV %s=%s\n", qPrintable(key), qPrintable(settings.value(key).toString()));
}

TEST_F(WidgetFiguresAppTest, ResigningActiveWritesTheFiguresForTheWidgets)
{
    launch();
    const QDateTime now = QDateTime::currentDateTime();
    const QString todayKey = NMDateUtil::nm_YMDStringWithDate(now);
    save(record("12.5", true, now));
    save(record("20", false, now));
    // Counted nowhere: last month, soft-deleted, another account.
    save(record("999", false, NMDateUtil::nm_dateByAddingMonths(-1, now)));
    save(record("50", false, now), true);
    save(record("70", false, now, "OTHER"));

    AppLifecycle::shared().moveTo(AppLifecycle::State::Active);
    AppLifecycle::shared().moveTo(AppLifecycle::State::Inactive);
    NMWidgetDataWriter::shared().waitForWrites();

    const QVariantMap values = readInAnotherProcess();
    const QStringList expected = {"-$7.50;" + todayKey, "-$7.50", "$20.00", "$12.50", "$20.00", "$12.50"};
    for (int i = 0; i < kFigureKeys.size(); ++i)
        EXPECT_EQ(values.value(kFigureKeys[i]).toString(), expected[i]) << kFigureKeys[i].toStdString();
    EXPECT_FALSE(values.value(kWidgetReloadRequestKey).toString().isEmpty());
}

TEST_F(WidgetFiguresAppTest, QuickResignsLeaveTheLastWholeBatch)
{
    launch();
    const QDateTime now = QDateTime::currentDateTime();
    auto &life = AppLifecycle::shared();
    qint64 lastReload = 0;
    for (int i = 1; i <= 20; ++i) {
        save(record("1", false, now));
        life.moveTo(AppLifecycle::State::Active);
        life.moveTo(AppLifecycle::State::Inactive);
    }
    NMWidgetDataWriter::shared().waitForWrites();
    const QVariantMap values = readInAnotherProcess();
    EXPECT_EQ(values.value("nm_widgetTodayCostKey").toString(), "$20.00");
    EXPECT_EQ(values.value("nm_widgetMonCostKey").toString(), "$20.00");
    EXPECT_TRUE(values.value("nm_UserDefaultTodayExpenseKey").toString().startsWith("-$20.00;"));
    EXPECT_GT(values.value(kWidgetReloadRequestKey).toLongLong(), lastReload);
}

} // namespace

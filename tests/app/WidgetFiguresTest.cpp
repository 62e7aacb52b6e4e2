/*
 * Tests how the widget figures are derived and how they reach the app-group file.
 * NMWidgetDataWriter::figures turns cent amounts, each with a day key and an income flag, into six
 * display strings for today and the month. budgetFigures turns an NMBudgetInfo into four budget
 * strings; both are checked case by case with the currency "$". The app tests launch the app,
 * store records and a budget in the default database, move the lifecycle to Inactive and wait for
 * the writer. They then read the file in a child process that runs this same binary filtered to
 * AppGroupReader.Print, so only what was flushed to disk is seen.
 */
#include "AppTestSupport.h"

#include "Glossmer.h"
#include "NMBudgetInfo.h"
#include "NMBudgetModel.h"
#include "NMDateUtil.h"
#include "NMSingleRecordModel.h"
#include "NMDatabase.h"
#include "WidgetKitHelper.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <clocale>

using namespace nm;
using apptest::AppTest;

namespace {

using Amount = NMWidgetDataWriter::Amount;

// The six figure keys, in the order every expected list of figures follows; an index ties each
// expected string to its key.
const QStringList kFigureKeys = {"nm_UserDefaultTodayExpenseKey", "nm_UserDefaultMonthExpenseKey",
                                 "nm_widgetTodayCostKey",         "nm_widgetTodayEarnKey",
                                 "nm_widgetMonCostKey",           "nm_widgetMonEarnKey"};

TEST(WidgetFigures, SumsSignsAndFormats)
{
    // A fixed day key keeps the cases off the clock. In the first case, 1250 cents of income less
    // 2000 of expense gives -750, shown as "-$7.50", and only the first key carries ";" and the
    // day. In the fourth case, 10000 spent on the 1st is in the month but not today: the month net
    // is 100 - 10000 = -9900, "-$99.00".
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
        // Equal sizes mean the map holds no entry beyond the six, so a stray key fails here before
        // any value is compared.
        ASSERT_EQ(figures.size(), kFigureKeys.size());
        for (int i = 0; i < kFigureKeys.size(); ++i)
            EXPECT_EQ(figures.value(kFigureKeys[i]).toString(), c.expected[i]) << kFigureKeys[i].toStdString();
    }
}

// The four budget keys: total, rest, share and period caption, in the order each expected list
// follows.
const QStringList kBudgetKeys = {"nm_widgetBudgetKey", "nm_widgetBudgetRestKey", "nm_widgetBudgetProgressKey",
                                 "nm_widgetBudgetDurKey"};

// Builds a budget that exists, with the rest clamped at zero. For example, 10000 budget cents with
// 15050 spent gives a rest of 0 rather than -5050. The period is the one
// NMBudgetPeriod::containing finds for the day and start day.
NMBudgetInfo budgetInfo(qint64 budgetCents, qint64 spentCents, const QDate &today, int startDay)
{
    NMBudgetInfo info;
    info.hasBudgetObject = true;
    info.budgetCents = budgetCents;
    info.expenseOfMonthCents = spentCents;
    info.restExpenseOfMonthCents = std::max<qint64>(0, budgetCents - spentCents);
    info.period = NMBudgetPeriod::containing(today, startDay);
    return info;
}

TEST(WidgetFigures, BudgetBatch)
{
    // In the across-the-year case, 3 January with start day 28 falls in the period from 28
    // December to 28 January, hence "12,28 - 01,28". A start day of 0 gives the calendar month,
    // captioned by its upper-case short name in the set language. The share has two decimals,
    // rounded half up: 15050 / 10000 = 1.505 gives "1.51", 2500 / 100000 = 0.025 gives "0.03", and
    // 2490 gives "0.02" with a rest of 97510 cents. A budget of 0 shows a share of "0.00".
    const QDate june20(2024, 6, 20);
    struct Case {
        const char *name;
        const char *language;
        NMBudgetInfo info;
        QStringList expected; // in the order of kBudgetKeys
    } cases[] = {
        {"period from the 15th", "English", budgetInfo(100000, 25000, june20, 15),
         {"$1000.00", "$750.00", "0.25", "06,15 - 07,15"}},
        {"period across the year", "English", budgetInfo(100000, 35000, QDate(2024, 1, 3), 28),
         {"$1000.00", "$650.00", "0.35", "12,28 - 01,28"}},
        {"calendar month", "English", budgetInfo(100000, 25000, june20, 0), {"$1000.00", "$750.00", "0.25", "JUN"}},
        {"calendar month, Spanish", "Español", budgetInfo(100000, 25000, QDate(2024, 3, 1), 0),
         {"$1000.00", "$750.00", "0.25", "MAR"}},
        {"calendar month, Chinese", "简体中文", budgetInfo(100000, 25000, QDate(2024, 12, 31), 0),
         {"$1000.00", "$750.00", "0.25", "12月"}},
        {"overspent: no rest, share above 1", "English", budgetInfo(10000, 15050, june20, 15),
         {"$100.00", "$0.00", "1.51", "06,15 - 07,15"}},
        {"2.5 % is the 3 % the app shows", "English", budgetInfo(100000, 2500, june20, 15),
         {"$1000.00", "$975.00", "0.03", "06,15 - 07,15"}},
        {"2.49 %", "English", budgetInfo(100000, 2490, june20, 15), {"$1000.00", "$975.10", "0.02", "06,15 - 07,15"}},
        {"a third rounds down, two thirds up", "English", budgetInfo(300, 100, june20, 15),
         {"$3.00", "$2.00", "0.33", "06,15 - 07,15"}},
        {"two thirds", "English", budgetInfo(300, 200, june20, 15), {"$3.00", "$1.00", "0.67", "06,15 - 07,15"}},
        {"budget of 0", "English", budgetInfo(0, 2500, june20, 15), {"$0.00", "$0.00", "0.00", "06,15 - 07,15"}},
        {"cents, no grouping", "English", budgetInfo(123456789, 1, june20, 15),
         {"$1234567.89", "$1234567.88", "0.00", "06,15 - 07,15"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The calendar-month caption depends on the language, so it is set for each case; ASSERT
        // stops the case when the language is not accepted.
        ASSERT_TRUE(Glossmer::sharedInstance().setLanguage(QString::fromUtf8(c.language)));
        const QVariantMap batch = NMWidgetDataWriter::budgetFigures(c.info, "$");
        ASSERT_EQ(batch.size(), kBudgetKeys.size());
        for (int i = 0; i < kBudgetKeys.size(); ++i)
            EXPECT_EQ(batch.value(kBudgetKeys[i]).toString(), c.expected[i]) << kBudgetKeys[i].toStdString();
    }
    // English is restored so later tests see the captions they expect.
    ASSERT_TRUE(Glossmer::sharedInstance().setLanguage("English"));

    // Without a budget object, the result is an empty map, so no budget key is written at all; the
    // last test relies on this.
    NMBudgetInfo none = budgetInfo(100000, 25000, june20, 15);
    none.hasBudgetObject = false;
    EXPECT_TRUE(NMWidgetDataWriter::budgetFigures(none, "$").isEmpty());
}

// Under German, the decimal separator is a comma, yet the share must keep a point: "0.25" and
// "0.35", and the rest must still read "$650.00".
TEST(WidgetFigures, BudgetShareIgnoresTheLocale)
{
    const QLocale before;
    // The string is copied because the pointer setlocale returns may be overwritten by the next
    // setlocale call.
    const std::string cBefore = std::setlocale(LC_ALL, nullptr);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Where the system has no German locale, the Qt one still is.
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    const QVariantMap quarter = NMWidgetDataWriter::budgetFigures(budgetInfo(100000, 25000, QDate(2024, 6, 20), 15), "$");
    const QVariantMap share35 = NMWidgetDataWriter::budgetFigures(budgetInfo(100000, 35000, QDate(2024, 6, 20), 15), "$");
    // Both locales are restored before any check, so later tests run under the former locale
    // whatever the outcome here.
    std::setlocale(LC_ALL, cBefore.c_str());
    QLocale::setDefault(before);
    EXPECT_EQ(quarter.value("nm_widgetBudgetProgressKey").toString(), "0.25");
    EXPECT_EQ(share35.value("nm_widgetBudgetProgressKey").toString(), "0.35");
    EXPECT_EQ(share35.value("nm_widgetBudgetRestKey").toString(), "$650.00");
}

class WidgetFiguresAppTest : public AppTest {
protected:
    // Builds a record dated at the given moment, with its day key taken from the same moment and
    // an account of "DEFAULT" unless one is given.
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
    // The record is taken by value, so the deleted flag is set on a copy. The write wraps
    // addOrUpdate, and a failed write fails the test.
    void save(NMSingleRecordModel r, bool deleted = false)
    {
        r.deleted = deleted;
        db::Database *db = db::Database::defaultDatabase();
        ASSERT_TRUE(db->write([&] { db->addOrUpdate(r); }));
    }
    // Reuses the stored budget object when one exists, so repeated calls update that object
    // instead of starting from an empty one.
    void saveBudget(const QString &value, qint64 startDay)
    {
        NMBudgetModel budget = NMBudgetModel::budgetObject().value_or(NMBudgetModel());
        budget.budgetValue = value;
        budget.monthStartDay = startDay;
        ASSERT_TRUE(budget.saveOrUpdate());
    }
    // Passing through Active first makes each call a fresh move from Active to Inactive.
    static void resign()
    {
        AppLifecycle::shared().moveTo(AppLifecycle::State::Active);
        AppLifecycle::shared().moveTo(AppLifecycle::State::Inactive);
    }
    // What another program finds in the app-group file.
    QVariantMap readInAnotherProcess()
    {
        // The child finds the file path in NM_READ_APP_GROUP and runs only AppGroupReader.*,
        // waiting up to 60 s. Each "KV " line is split at its first '=', since section('=', 1)
        // keeps the rest: "KV a=b=c" gives key "a" and value "b=c".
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
    // Without the variable, the test skips, so an ordinary run of the suite passes over it.
    const QString path = qEnvironmentVariable("NM_READ_APP_GROUP");
    if (path.isEmpty())
        GTEST_SKIP() << "only run as the reader process";
    // Reads the file as INI and prints every key on its own line for the parent to parse.
    QSettings settings(path, QSettings::IniFormat);
    for (const QString &key : settings.allKeys())
        std::printf("KV %s=%s\n", qPrintable(key), qPrintable(settings.value(key).toString()));
}

TEST_F(WidgetFiguresAppTest, ResigningActiveWritesTheFiguresForTheWidgets)
{
    launch();
    const QDateTime now = QDateTime::currentDateTime();
    const QString todayKey = NMDateUtil::nm_YMDStringWithDate(now);
    // Only these two records count, giving 1250 - 2000 = -750 cents, the same figures as the first
    // pure case.
    save(record("12.5", true, now));
    save(record("20", false, now));
    // Counted nowhere: last month, soft-deleted, another account.
    save(record("999", false, NMDateUtil::nm_dateByAddingMonths(-1, now)));
    save(record("50", false, now), true);
    save(record("70", false, now, "OTHER"));

    AppLifecycle::shared().moveTo(AppLifecycle::State::Active);
    AppLifecycle::shared().moveTo(AppLifecycle::State::Inactive);
    // Waits for the pending write so that the child reads finished figures.
    NMWidgetDataWriter::shared().waitForWrites();

    const QVariantMap values = readInAnotherProcess();
    const QStringList expected = {"-$7.50;" + todayKey, "-$7.50", "$20.00", "$12.50", "$20.00", "$12.50"};
    for (int i = 0; i < kFigureKeys.size(); ++i)
        EXPECT_EQ(values.value(kFigureKeys[i]).toString(), expected[i]) << kFigureKeys[i].toStdString();
    // A write also leaves a non-empty reload request for the widgets.
    EXPECT_FALSE(values.value(kWidgetReloadRequestKey).toString().isEmpty());
}

TEST_F(WidgetFiguresAppTest, QuickResignsLeaveTheLastWholeBatch)
{
    launch();
    saveBudget("1000", 15);
    const QDateTime now = QDateTime::currentDateTime();
    qint64 lastReload = 0;
    // Twenty expense records of 1 each, each followed by a resign, so the writes are started in
    // quick succession.
    for (int i = 1; i <= 20; ++i) {
        save(record("1", false, now));
        resign();
    }
    NMWidgetDataWriter::shared().waitForWrites();
    const QVariantMap values = readInAnotherProcess();
    // The file must hold the figures from after the last record, as one whole batch. That means 20
    // in today and the month, and for the budget of 1000 a rest of 980 and a share of 20 / 1000 =
    // 0.02.
    EXPECT_EQ(values.value("nm_widgetTodayCostKey").toString(), "$20.00");
    EXPECT_EQ(values.value("nm_widgetMonCostKey").toString(), "$20.00");
    EXPECT_TRUE(values.value("nm_UserDefaultTodayExpenseKey").toString().startsWith("-$20.00;"));
    EXPECT_EQ(values.value("nm_widgetBudgetRestKey").toString(), "$980.00");
    EXPECT_EQ(values.value("nm_widgetBudgetProgressKey").toString(), "0.02");
    EXPECT_GT(values.value(kWidgetReloadRequestKey).toLongLong(), lastReload);
}

TEST_F(WidgetFiguresAppTest, ResigningActiveWritesTheBudgetFigures)
{
    const QDate today = QDate::currentDate();
    struct Case {
        const char *name;
        qint64 startDay;
        QString caption;
    } cases[] = {
        // The title the budget screens show for the period.
        {"period from the 15th", 15, NMBudgetPeriod::containing(today, 15).title},
        {"calendar month", 0, QLocale::c().monthName(today.month(), QLocale::ShortFormat).toUpper()},
    };
    // Checks that the first caption has the "MM,DD - MM,DD" shape, so the case really tests a
    // period title.
    ASSERT_TRUE(QRegularExpression("^\\d\\d,\\d\\d - \\d\\d,\\d\\d$").match(cases[0].caption).hasMatch());
    launch();
    save(record("250", false, QDateTime::currentDateTime()));
    // Only the 250 expense counts, so against 1000 the rest is 750 and the share 0.25.
    save(record("40", true, QDateTime::currentDateTime())); // income: not spent
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The same budget object is updated for each case, while the records stay.
        saveBudget("1000", c.startDay);
        resign();
        NMWidgetDataWriter::shared().waitForWrites();

        const QVariantMap values = readInAnotherProcess();
        const QStringList expected = {"$1000.00", "$750.00", "0.25", c.caption};
        for (int i = 0; i < kBudgetKeys.size(); ++i)
            EXPECT_EQ(values.value(kBudgetKeys[i]).toString(), expected[i]) << kBudgetKeys[i].toStdString();
        EXPECT_EQ(values.value("nm_widgetMonCostKey").toString(), "$250.00");
    }
}

TEST_F(WidgetFiguresAppTest, WithoutABudgetTheBudgetKeysStayAndOneReloadFollows)
{
    launch();
    ASSERT_FALSE(NMBudgetModel::budgetObject().has_value());
    // Seeds the file with four budget values and a reload request of "1", flushed to disk before
    // the resign.
    const QStringList kept = {"$5.00", "$1.00", "0.80", "01,15 - 02,15"};
    QVariantMap before{{QString::fromLatin1(kWidgetReloadRequestKey), "1"}};
    for (int i = 0; i < kBudgetKeys.size(); ++i)
        before.insert(kBudgetKeys[i], kept[i]);
    UserDefaults::appGroup().setValues(before);
    UserDefaults::appGroup().flush();
    save(record("250", false, QDateTime::currentDateTime()));

    // Only the difference is compared, so requests made before this point don't count; the resign
    // must add exactly one.
    const quint64 requests = WidgetKitHelper::requestCount();
    resign();
    NMWidgetDataWriter::shared().waitForWrites();
    EXPECT_EQ(WidgetKitHelper::requestCount() - requests, 1u);

    const QVariantMap values = readInAnotherProcess();
    // With no budget object, the seeded budget values stay untouched, while the month figures and
    // the reload request change.
    for (int i = 0; i < kBudgetKeys.size(); ++i)
        EXPECT_EQ(values.value(kBudgetKeys[i]).toString(), kept[i]) << kBudgetKeys[i].toStdString();
    EXPECT_EQ(values.value("nm_widgetMonCostKey").toString(), "$250.00");
    EXPECT_NE(values.value(kWidgetReloadRequestKey).toString(), "1");
}

} // namespace

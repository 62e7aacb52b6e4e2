/*
 * Checks budget periods and the budget figures that NMBudgetInfo::compute reads from the test
 * database. The period test needs no database and uses a table of start days and dates. The
 * fixture class stores three categories in SetUp, and its helpers add records, budgets and a
 * sample month. The tests then check totals, averages, per-category breakdowns, clamping, reading
 * texts that are not plain amounts, and the asynchronous answer against hand-counted cents.
 */
#include "ModelTestSupport.h"

#include "NMBudgetInfo.h"
#include "NMNummoModel.h"
#include "SerialQueue.h"

#include <map>

using modeltest::ModelTest;

TEST(BudgetPeriodTest, PeriodsOfStartDays)
{
    // Days are calendar days, so a summer-time change inside the period changes nothing.
    const QByteArray tz = qgetenv("TZ");
    qputenv("TZ", "Europe/Berlin");
    // Start day 0, or one no month reaches such as 31, gives the calendar month with an empty
    // title. Other start days give the period from that day to the same day of the next month,
    // titled "MM,dd - MM,dd".
    struct Case {
        int startDay;
        QDate today;
        QDate first, next;
        int length, passed, rest;
        QString title;
    } cases[] = {
        // Today is one of the days passed; the days left are those after today.
        {0, {2027, 1, 1}, {2027, 1, 1}, {2027, 2, 1}, 31, 1, 30, ""},
        {0, {2027, 1, 2}, {2027, 1, 1}, {2027, 2, 1}, 31, 2, 29, ""},
        {0, {2027, 1, 31}, {2027, 1, 1}, {2027, 2, 1}, 31, 31, 0, ""},
        {0, {2024, 2, 29}, {2024, 2, 1}, {2024, 3, 1}, 29, 29, 0, ""},
        {31, {2027, 1, 2}, {2027, 1, 1}, {2027, 2, 1}, 31, 2, 29, ""}, // out of range: calendar month
        {15, {2027, 1, 15}, {2027, 1, 15}, {2027, 2, 15}, 31, 1, 30, "01,15 - 02,15"},
        {15, {2027, 1, 16}, {2027, 1, 15}, {2027, 2, 15}, 31, 2, 29, "01,15 - 02,15"},
        {15, {2027, 1, 17}, {2027, 1, 15}, {2027, 2, 15}, 31, 3, 28, "01,15 - 02,15"},
        {15, {2027, 1, 14}, {2026, 12, 15}, {2027, 1, 15}, 31, 31, 0, "12,15 - 01,15"},
        {20, {2027, 3, 3}, {2027, 2, 20}, {2027, 3, 20}, 28, 12, 16, "02,20 - 03,20"},
        {20, {2028, 3, 3}, {2028, 2, 20}, {2028, 3, 20}, 29, 13, 16, "02,20 - 03,20"},
        {10, {2026, 1, 5}, {2025, 12, 10}, {2026, 1, 10}, 31, 27, 4, "12,10 - 01,10"},
        {1, {2027, 3, 31}, {2027, 3, 1}, {2027, 4, 1}, 31, 31, 0, "03,01 - 04,01"},   // Berlin: 28 March
        {25, {2027, 10, 30}, {2027, 10, 25}, {2027, 11, 25}, 31, 6, 25, "10,25 - 11,25"}, // and 31 October
    };
    for (const Case &c : cases) {
        const NMBudgetPeriod p = NMBudgetPeriod::containing(c.today, c.startDay);
        const std::string at = c.today.toString(Qt::ISODate).toStdString() + " / " + std::to_string(c.startDay);
        EXPECT_EQ(p.firstDay, c.first) << at;
        EXPECT_EQ(p.nextFirstDay, c.next) << at;
        EXPECT_EQ(p.length, c.length) << at;
        EXPECT_EQ(p.passedDayCount, c.passed) << at;
        EXPECT_EQ(p.restDayCount, c.rest) << at;
        EXPECT_EQ(p.title, c.title) << at;
        // month is today's month even when the period began in the month before.
        EXPECT_EQ(p.month, c.today.month()) << at;
    }
    // An unset TZ is unset again rather than set to empty, so later tests see the environment as
    // it was.
    if (tz.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", tz);
}

namespace {

class BudgetInfoTest : public ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        food = modeltest::category("nm_tag_food", 1);
        car = modeltest::category("Car", 1);
        // Has an empty title; the fixture shows that expenses in such a category count neither in
        // the month nor per category.
        untitled = modeltest::category("", 1, "0123456789ABCDEF0123456789ABCDEF"); // no title, no made-up key
        for (const auto *c : {&food, &car, &untitled})
            ASSERT_TRUE(c->saveOrUpdate(*db));
    }
    // Stores one record on the given day of March 2027, an expense unless positive, with the day
    // key in yyyyMMdd and the hour as its time.
    void add(const std::optional<NMCategoryModel> &cat, const QString &number, int day, int hour = 12,
             bool positive = false)
    {
        const QDate date(2027, 3, day);
        NMSingleRecordModel r = modeltest::record(cat, number, positive, date.toString("yyyyMMdd"),
                                                  QDateTime(date, QTime(hour, 0)));
        ASSERT_TRUE(r.saveOrUpdate(*db));
    }
    // The loops below store several budgets one after another and expect compute to read the
    // latest total each time.
    void storeBudget(const QString &total, const QString &order = {}, int startDay = 0)
    {
        NMBudgetModel b;
        b.budgetValue = total;
        b.categoriesOrderStr = order;
        b.monthStartDay = startDay;
        ASSERT_TRUE(b.saveOrUpdate(*db));
    }
    // Only records go; categories and the budget stay, so one test can run several scenarios.
    void removeRecords()
    {
        ASSERT_TRUE(db->write([&] {
            for (const NMSingleRecordModel &r : db->objects<NMSingleRecordModel>().all())
                db->remove(r);
        }));
    }
    // Unlike add, this takes any date, so periods outside March can be filled.
    void spend(const QString &number, const QDate &date)
    {
        NMSingleRecordModel r = modeltest::record(food, number, false, date.toString("yyyyMMdd"),
                                                  QDateTime(date, QTime(12, 0)));
        ASSERT_TRUE(r.saveOrUpdate(*db));
    }
    // Budget 1000 in March 2027, today the 10th: income, an uncategorised, an empty-titled and a
    // future-dated expense besides the counted ones.
    void fillMonth(bool withToday)
    {
        add(food, "30.10", 1);
        // Income: left out of every expense figure.
        add(food, "500", 1, 13, true);
        add(car, "100.25", 5);
        // Uncategorised: counted in the month total (the 2000 below) but in no category entry.
        add(std::nullopt, "20", 5, 9);
        add(untitled, "7", 5, 10);
        if (withToday) {
            add(food, "12.34", 10, 8);
            add(food, "5", 10, 18);
        }
        // The 11th lies after today, the 10th, so it never counts.
        add(food, "999", 11);
        add(food, "1", 1);
        // Lies in February, before the period, so it is left out.
        NMSingleRecordModel old = modeltest::record(food, "40", false, "20270228", QDateTime(QDate(2027, 2, 28), QTime(9, 0)));
        ASSERT_TRUE(old.saveOrUpdate(*db));
    }

    NMCategoryModel food, car, untitled;
};

} // namespace

TEST_F(BudgetInfoTest, FixtureMonthGivesTheHandComputedFigures)
{
    // The order names a category that is not stored; the end of the test checks that computing
    // leaves it there.
    storeBudget("1000", "nm_tag_food,Deleted Category");
    fillMonth(true);
    const int daysBefore = db->objects<NMNummoModel>().count();

    const NMBudgetInfo info = NMBudgetInfo::compute(*db, QDate(2027, 3, 10), "nm_tag_food");
    EXPECT_TRUE(info.hasBudgetObject);
    EXPECT_EQ(info.budgetCents, 100000);
    // 16869 cents: two food expenses on the 1st, Car, the uncategorised 20 and today's two; the
    // empty-titled 7 is not included.
    EXPECT_EQ(info.expenseOfMonthCents, 3010 + 100 + 10025 + 2000 + 1234 + 500);
    EXPECT_EQ(info.expenseOfTodayCents, 1734);
    EXPECT_EQ(info.highestExpenseCents, 10025);
    // Six expenses: the same ones that make up the month total.
    EXPECT_EQ(info.transactionsCount, 6u);
    EXPECT_EQ(info.restExpenseOfMonthCents, 100000 - 16869);
    // Both averages go through whole-cent division: 16869 over 10 passed days is 1686.9, giving
    // 1687, and 83131 over 21 days left is 3958.6, giving 3959.
    EXPECT_EQ(info.avgExpenseOfPassCents, 1687); // 16.869 rounded once
    EXPECT_EQ(info.avgExpenseOfRestCents, 3959); // 39.586…
    // The double averages are these cents divided by 100.
    EXPECT_DOUBLE_EQ(info.avgExpenseOfPass, 16.87);
    EXPECT_DOUBLE_EQ(info.avgExpenseOfRest, 39.59);
    EXPECT_EQ(info.restDayCount, 21u);
    // 16869 spent of a 100000 budget.
    EXPECT_FLOAT_EQ(info.expenseProgress(), 0.16869f);

    ASSERT_EQ(info.categoryExpensesDict.size(), 2u); // food and Car; neither the untitled nor none
    const NMBudgetSingleCategoryInfo &f = info.categoryExpensesDict.at("nm_tag_food");
    // 4844 cents over four food expenses.
    EXPECT_EQ(f.totalExpenseCents, 3010 + 100 + 1234 + 500);
    EXPECT_EQ(f.totalTransactionCount, 4u);
    // The records of the category asked for only: the period so far, each day newest first.
    ASSERT_EQ(f.dataDict.size(), 2u);
    ASSERT_EQ(f.dataDict.at("20270301").size(), 2u);
    ASSERT_EQ(f.dataDict.at("20270310").size(), 2u);
    // Within a day the newest record comes first: 5 at 18:00 before 12.34 at 08:00.
    EXPECT_EQ(f.dataDict.at("20270310")[0]->number, "5");
    EXPECT_EQ(f.dataDict.at("20270310")[1]->number, "12.34");
    EXPECT_EQ(info.categoryExpensesDict.at("Car").totalExpenseCents, 10025);
    EXPECT_EQ(info.categoryExpensesDict.at("Car").totalTransactionCount, 1u);
    // Only the category asked for gets its records listed, as the Car query below shows the other
    // way round.
    EXPECT_TRUE(info.categoryExpensesDict.at("Car").dataDict.empty());
    const NMBudgetInfo car = NMBudgetInfo::compute(*db, QDate(2027, 3, 10), "Car");
    ASSERT_EQ(car.categoryExpensesDict.at("Car").dataDict.size(), 1u);
    EXPECT_EQ(car.categoryExpensesDict.at("Car").dataDict.at("20270305").front()->number, "100.25");
    EXPECT_TRUE(car.categoryExpensesDict.at("nm_tag_food").dataDict.empty());

    // Reading wrote nothing: no day object made, the order not pruned.
    EXPECT_EQ(db->objects<NMNummoModel>().count(), daysBefore);
    EXPECT_EQ(NMBudgetModel::budgetObject(db)->categoriesOrderStr, "nm_tag_food,Deleted Category");
}

TEST_F(BudgetInfoTest, FutureRecordsNeverCountAndEdgeBudgetsAreSafe)
{
    // A budget of 100 against 15135 spent: the rest clamps to 0 and the progress passes 1.
    storeBudget("100");
    fillMonth(false);
    NMBudgetInfo info = NMBudgetInfo::compute(*db, QDate(2027, 3, 10));
    EXPECT_EQ(info.expenseOfMonthCents, 3010 + 100 + 10025 + 2000); // no 999 of the 11th
    EXPECT_EQ(info.expenseOfTodayCents, 0);
    EXPECT_EQ(info.restExpenseOfMonthCents, 0); // overspent
    EXPECT_GT(info.expenseProgress(), 1.0f);

    struct Case {
        QString total;
        qint64 cents;
    } totals[] = {{"", 0}, {"abc", 0}, {"-5", -500}, {"123456789", 12345678900}};
    for (const Case &c : totals) {
        storeBudget(c.total);
        info = NMBudgetInfo::compute(*db, QDate(2027, 3, 10));
        EXPECT_EQ(info.budgetCents, c.cents);
        // Any budget of zero or less gives no progress and no rest, so nothing is divided by it.
        if (c.cents <= 0) {
            EXPECT_EQ(info.expenseProgress(), 0.0f) << c.total.toStdString();
            EXPECT_EQ(info.restExpenseOfMonthCents, 0);
        }
    }

    // The last day of the month: nothing left, no division by zero days.
    info = NMBudgetInfo::compute(*db, QDate(2027, 3, 31));
    EXPECT_EQ(info.restDayCount, 0u);
    // No days remain, so the rest average is 0.
    EXPECT_EQ(info.avgExpenseOfRest, 0);
}

TEST_F(BudgetInfoTest, EveryStoredAmountTextCountsAsTheRecordReadsIt)
{
    // The texts mix plain amounts with ones the reader rounds, refuses or clamps, so the test
    // compares compute with each record's own cents() rather than with fixed numbers.
    const char *texts[] = {"12.50", "7", "0.05", "1e3", "12,50", "-5", "+5", " 7", "5.", ".5", "1.005",
                           "99999999999999999999", "", "007.10", "1234567890123.99"};
    int hour = 0;
    for (const char *text : texts) {
        // Each text is stored twice, for food on the 10th and for Car on the 3rd, with a different
        // hour each time so the records do not share a time.
        add(food, text, 10, hour % 24);
        add(car, text, 3, hour++ % 24);
    }
    qint64 spent = 0, today = 0, highest = 0, foodSpent = 0;
    // Every stored record is an expense inside the period here, so summing them all gives what
    // compute must report.
    for (const NMSingleRecordModel &r : db->objects<NMSingleRecordModel>().all()) {
        spent += r.cents();
        highest = std::max(highest, r.cents());
        if (r.dayStr == "20270310")
            today += r.cents();
        if (r.categoryModel->title == "nm_tag_food")
            foodSpent += r.cents();
    }
    const NMBudgetInfo info = NMBudgetInfo::compute(*db, QDate(2027, 3, 10), "nm_tag_food");
    EXPECT_EQ(info.expenseOfMonthCents, spent);
    EXPECT_EQ(info.expenseOfTodayCents, today);
    EXPECT_EQ(info.highestExpenseCents, highest);
    // Every stored record counts as a transaction, including those whose text reads as zero cents.
    EXPECT_EQ(info.transactionsCount, 2 * std::size(texts));
    EXPECT_EQ(info.categoryExpensesDict.at("nm_tag_food").totalExpenseCents, foodSpent);
    EXPECT_EQ(info.categoryExpensesDict.at("Car").totalExpenseCents, spent - foodSpent);
    EXPECT_EQ(info.categoryExpensesDict.at("nm_tag_food").dataDict.at("20270310").size(), std::size(texts));
}

TEST_F(BudgetInfoTest, WithoutABudgetObjectTheAnswerStillComes)
{
    fillMonth(true);
    const NMBudgetInfo info = NMBudgetInfo::compute(*db, QDate(2027, 3, 10));
    EXPECT_FALSE(info.hasBudgetObject);
    EXPECT_FALSE(info.isBudgetSet());
    EXPECT_EQ(info.budgetCents, 0);
    EXPECT_EQ(info.expenseProgress(), 0.0f);

    int answers = 0;
    std::shared_ptr<const NMBudgetInfo> got;
    // computeAsync takes today as the current date, which is checked below.
    NMBudgetInfo::computeAsync([&](std::shared_ptr<const NMBudgetInfo> i) {
        ++answers;
        got = i;
    });
    ASSERT_TRUE(nmtest::waitUntil([&] { return answers > 0; }));
    // Lets any further queued answer arrive before the test checks that there was exactly one.
    QCoreApplication::processEvents();
    EXPECT_EQ(answers, 1);
    EXPECT_FALSE(got->hasBudgetObject);
    EXPECT_EQ(got->period.today, QDate::currentDate());
}

// Budget 1000 with 800 spent on a period's first day, 38.45 on its second and 100 on its last:
// the average so far and the days left on each of those days, against a hand count.
TEST_F(BudgetInfoTest, AveragesAndDaysLeftOnTheFirstSecondAndLastDay)
{
    // Each case is one budget period: its first, second and last day and its length. Start day 28
    // is the latest one tested.
    struct Case {
        int startDay;
        QDate first, second, last;
        int length;
    } periods[] = {
        {1, {2027, 3, 1}, {2027, 3, 2}, {2027, 3, 31}, 31},
        {15, {2027, 1, 15}, {2027, 1, 16}, {2027, 2, 14}, 31},
        {28, {2027, 2, 28}, {2027, 3, 1}, {2027, 3, 27}, 28},   // the latest start day
        {0, {2028, 2, 1}, {2028, 2, 2}, {2028, 2, 29}, 29},     // calendar month
        {31, {2027, 3, 1}, {2027, 3, 2}, {2027, 3, 31}, 31},    // no such start day: calendar month
    };
    struct Day {
        // A pointer to one of the case's dates, so a single loop visits the first, second and last
        // day of every period.
        QDate Case::*day;
        qint64 spent;
        // passed 0 marks the last day, where the number of days passed is the period's length.
        int passed;
    } const days[] = {{&Case::first, 80000, 1}, {&Case::second, 83845, 2}, {&Case::last, 93845, 0}};
    // Hand-counted averages in cents: spent / passed, rest / days left (0 on the last day).
    const std::map<std::pair<int, int>, std::pair<qint64, qint64>> averages = {
        {{31, 1}, {80000, 667}}, {{31, 2}, {41923, 557}}, {{31, 31}, {3027, 0}},
        {{28, 1}, {80000, 741}}, {{28, 2}, {41923, 621}}, {{28, 28}, {3352, 0}},
        {{29, 1}, {80000, 714}}, {{29, 2}, {41923, 598}}, {{29, 29}, {3236, 0}},
    };
    for (const Case &c : periods) {
        // Records from the previous period are cleared, so only the three expenses below count.
        removeRecords();
        storeBudget("1000", {}, c.startDay);
        spend("800", c.first);
        spend("38.45", c.second);
        spend("100", c.last);
        for (const Day &d : days) {
            const QDate today = c.*d.day;
            const int passed = d.passed ? d.passed : c.length;
            SCOPED_TRACE(today.toString(Qt::ISODate).toStdString() + " / " + std::to_string(c.startDay));
            const NMBudgetInfo info = NMBudgetInfo::compute(*db, today);
            EXPECT_EQ(info.period.firstDay, c.first);
            EXPECT_EQ(info.period.length, c.length);
            EXPECT_EQ(info.expenseOfMonthCents, d.spent);
            EXPECT_EQ(info.period.passedDayCount, passed);
            EXPECT_EQ(info.restDayCount, quint64(c.length - passed));
            const auto expected = averages.at({c.length, passed});
            EXPECT_EQ(info.avgExpenseOfPassCents, expected.first);
            EXPECT_EQ(info.avgExpenseOfRestCents, expected.second);
        }
    }
}

// The spent share in whole percent, rounded once, half away from zero.
TEST_F(BudgetInfoTest, SpentPercentIsRoundedOnce)
{
    struct Case {
        const char *budget;
        const char *spent;
        qint64 percent;
    } cases[] = {{"1000", "25", 3},      {"1000", "24.99", 2},  {"200", "29", 15},  {"1000", "995", 100},
                 {"1000", "1234.5", 123}, {"1000", "0", 0},     {"0", "50", 0},     {"-100", "50", 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.budget) + " / " + c.spent);
        removeRecords();
        storeBudget(c.budget);
        spend(c.spent, {2027, 3, 10});
        const NMBudgetInfo info = NMBudgetInfo::compute(*db, QDate(2027, 3, 10));
        EXPECT_EQ(info.spentPercent(), c.percent);
    }
}

#include "ModelTestSupport.h"

#include "NMBudgetInfo.h"
#include "NMNummoModel.h"
#include "SerialQueue.h"

using modeltest::ModelTest;

TEST(BudgetPeriodTest, PeriodsOfStartDays)
{
    // Days are calendar days, so a summer-time change inside the period changes nothing.
    const QByteArray tz = qgetenv("TZ");
    qputenv("TZ", "Europe/Berlin");
    struct Case {
        int startDay;
        QDate today;
        QDate first, next;
        int length, passed, rest;
        QString title;
    } cases[] = {
        {0, {2027, 1, 1}, {2027, 1, 1}, {2027, 2, 1}, 31, 1, 31, ""},
        {0, {2027, 1, 2}, {2027, 1, 1}, {2027, 2, 1}, 31, 2, 29, ""},
        {0, {2027, 1, 31}, {2027, 1, 1}, {2027, 2, 1}, 31, 31, 0, ""},
        {0, {2024, 2, 29}, {2024, 2, 1}, {2024, 3, 1}, 29, 29, 0, ""},
        {31, {2027, 1, 2}, {2027, 1, 1}, {2027, 2, 1}, 31, 2, 29, ""}, // out of range: calendar month
        {15, {2027, 1, 15}, {2027, 1, 15}, {2027, 2, 15}, 31, 1, 31, "01,15 - 02,15"},
        {15, {2027, 1, 16}, {2027, 1, 15}, {2027, 2, 15}, 31, 1, 31, "01,15 - 02,15"},
        {15, {2027, 1, 17}, {2027, 1, 15}, {2027, 2, 15}, 31, 2, 29, "01,15 - 02,15"},
        {15, {2027, 1, 14}, {2026, 12, 15}, {2027, 1, 15}, 31, 30, 1, "12,15 - 01,15"},
        {20, {2027, 3, 3}, {2027, 2, 20}, {2027, 3, 20}, 28, 11, 17, "02,20 - 03,20"},
        {20, {2028, 3, 3}, {2028, 2, 20}, {2028, 3, 20}, 29, 12, 17, "02,20 - 03,20"},
        {10, {2026, 1, 5}, {2025, 12, 10}, {2026, 1, 10}, 31, 26, 5, "12,10 - 01,10"},
        {1, {2027, 3, 31}, {2027, 3, 1}, {2027, 4, 1}, 31, 30, 1, "03,01 - 04,01"},   // Berlin: 28 March
        {25, {2027, 10, 30}, {2027, 10, 25}, {2027, 11, 25}, 31, 5, 26, "10,25 - 11,25"}, // and 31 October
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
        EXPECT_EQ(p.month, c.today.month()) << at;
    }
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
        untitled = modeltest::category("", 1, "0123456789ABCDEF0123456789ABCDEF"); // no title, no made-up key
        for (const auto *c : {&food, &car, &untitled})
            ASSERT_TRUE(c->saveOrUpdate(*db));
    }
    void add(const std::optional<NMCategoryModel> &cat, const QString &number, int day, int hour = 12,
             bool positive = false)
    {
        const QDate date(2027, 3, day);
        NMSingleRecordModel r = modeltest::record(cat, number, positive, date.toString("yyyyMMdd"),
                                                  QDateTime(date, QTime(hour, 0)));
        ASSERT_TRUE(r.saveOrUpdate(*db));
    }
    void storeBudget(const QString &total, const QString &order = {})
    {
        NMBudgetModel b;
        b.budgetValue = total;
        b.categoriesOrderStr = order;
        ASSERT_TRUE(b.saveOrUpdate(*db));
    }
    // Budget 1000 in March 2027, today the 10th: income, an uncategorised, an empty-titled and a
    // future-dated expense besides the counted ones.
    void fillMonth(bool withToday)
    {
        add(food, "30.10", 1);
        add(food, "500", 1, 13, true);
        add(car, "100.25", 5);
        add(std::nullopt, "20", 5, 9);
        add(untitled, "7", 5, 10);
        if (withToday) {
            add(food, "12.34", 10, 8);
            add(food, "5", 10, 18);
        }
        add(food, "999", 11);
        add(food, "1", 1);
        NMSingleRecordModel old = modeltest::record(food, "40", false, "20270228", QDateTime(QDate(2027, 2, 28), QTime(9, 0)));
        ASSERT_TRUE(old.saveOrUpdate(*db));
    }

    NMCategoryModel food, car, untitled;
};

} // namespace

TEST_F(BudgetInfoTest, FixtureMonthGivesTheHandComputedFigures)
{
    storeBudget("1000", "nm_tag_food,Deleted Category");
    fillMonth(true);
    const int daysBefore = db->objects<NMNummoModel>().count();

    const NMBudgetInfo info = NMBudgetInfo::compute(*db, QDate(2027, 3, 10), "nm_tag_food");
    EXPECT_TRUE(info.hasBudgetObject);
    EXPECT_EQ(info.budgetCents, 100000);
    EXPECT_EQ(info.expenseOfMonthCents, 3010 + 100 + 10025 + 2000 + 1234 + 500);
    EXPECT_EQ(info.expenseOfTodayCents, 1734);
    EXPECT_EQ(info.highestExpenseCents, 10025);
    EXPECT_EQ(info.transactionsCount, 6u);
    EXPECT_EQ(info.restExpenseOfMonthCents, 100000 - 16869);
    EXPECT_EQ(info.avgExpenseOfPassCents, 1687); // 16.869 rounded once
    EXPECT_EQ(info.avgExpenseOfRestCents, 3959); // 39.586…
    EXPECT_DOUBLE_EQ(info.avgExpenseOfPass, 16.87);
    EXPECT_DOUBLE_EQ(info.avgExpenseOfRest, 39.59);
    EXPECT_EQ(info.restDayCount, 21u);
    EXPECT_FLOAT_EQ(info.expenseProgress(), 0.16869f);

    ASSERT_EQ(info.categoryExpensesDict.size(), 2u); // food and Car; neither the untitled nor none
    const NMBudgetSingleCategoryInfo &f = info.categoryExpensesDict.at("nm_tag_food");
    EXPECT_EQ(f.totalExpenseCents, 3010 + 100 + 1234 + 500);
    EXPECT_EQ(f.totalTransactionCount, 4u);
    // The records of the category asked for only: the period so far, each day newest first.
    ASSERT_EQ(f.dataDict.size(), 2u);
    ASSERT_EQ(f.dataDict.at("20270301").size(), 2u);
    ASSERT_EQ(f.dataDict.at("20270310").size(), 2u);
    EXPECT_EQ(f.dataDict.at("20270310")[0]->number, "5");
    EXPECT_EQ(f.dataDict.at("20270310")[1]->number, "12.34");
    EXPECT_EQ(info.categoryExpensesDict.at("Car").totalExpenseCents, 10025);
    EXPECT_EQ(info.categoryExpensesDict.at("Car").totalTransactionCount, 1u);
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
        if (c.cents <= 0) {
            EXPECT_EQ(info.expenseProgress(), 0.0f) << c.total.toStdString();
            EXPECT_EQ(info.restExpenseOfMonthCents, 0);
        }
    }

    // The last day of the month: nothing left, no division by zero days.
    info = NMBudgetInfo::compute(*db, QDate(2027, 3, 31));
    EXPECT_EQ(info.restDayCount, 0u);
    EXPECT_EQ(info.avgExpenseOfRest, 0);
}

TEST_F(BudgetInfoTest, EveryStoredAmountTextCountsAsTheRecordReadsIt)
{
    const char *texts[] = {"12.50", "7", "0.05", "1e3", "12,50", "-5", "+5", " 7", "5.", ".5", "1.005",
                           "99999999999999999999", "", "007.10", "1234567890123.99"};
    int hour = 0;
    for (const char *text : texts) {
        add(food, text, 10, hour % 24);
        add(car, text, 3, hour++ % 24);
    }
    qint64 spent = 0, today = 0, highest = 0, foodSpent = 0;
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
    NMBudgetInfo::computeAsync([&](std::shared_ptr<const NMBudgetInfo> i) {
        ++answers;
        got = i;
    });
    ASSERT_TRUE(nmtest::waitUntil([&] { return answers > 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(answers, 1);
    EXPECT_FALSE(got->hasBudgetObject);
    EXPECT_EQ(got->period.today, QDate::currentDate());
}

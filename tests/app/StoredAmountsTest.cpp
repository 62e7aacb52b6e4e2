// A record's stored amount text is counted by one rule in every figure of the app: the day's
// totals and balance, statistics, the budget, the widget figures, the settings summary and the
// CSV export. A text that is not an unsigned plain decimal (old or synced books) counts 0 in
// the record's direction, and no figure changes the stored text.

#include "AppTestSupport.h"

#include "NMAmount.h"
#include "NMBudgetInfo.h"
#include "NMBudgetModel.h"
#include "NMCSVCreator.h"
#include "NMCategoryModel.h"
#include "NMSettingSummary.h"
#include "NMSingleRecordModel.h"
#include "NMStatsDataSource.h"

using namespace nm;
using apptest::AppTest;

namespace {

class StoredAmountsTest : public AppTest {
protected:
    void addRecord(const NMCategoryModel &category, const QString &number, bool positive, const QDateTime &at)
    {
        NMSingleRecordModel r;
        r.categoryModel = category;
        r.categoryTitle = category.title;
        r.number = number;
        r.positive = positive;
        r.createdTime = at;
        r.dayStr = at.toString("yyyyMMdd");
        NMRecordStore store;
        ASSERT_TRUE(store.actionAddRecord(r)) << store.lastError().message.toStdString();
    }
    void removeRecords(db::Database &db)
    {
        ASSERT_TRUE(db.write([&] {
            for (const NMSingleRecordModel &r : db.objects<NMSingleRecordModel>().all())
                db.remove(r);
        }));
    }
    // The export's amount column summed by direction (the first three columns hold no comma).
    static std::pair<qint64, qint64> exportedIncomeAndExpense(const QByteArray &csv)
    {
        qint64 income = 0, expense = 0;
        const QList<QByteArray> lines = csv.split('\n');
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QList<QByteArray> fields = lines[i].split(',');
            if (fields.size() < 3)
                continue;
            bool ok = false;
            const qint64 cents = NMAmount::centsFromText(QString::fromLatin1(fields[2]), &ok);
            EXPECT_TRUE(ok) << lines[i].toStdString();
            (cents > 0 ? income : expense) += cents;
        }
        return {income, -expense};
    }
};

TEST_F(StoredAmountsTest, EveryFigureCountsAStoredTextByTheOneRule)
{
    launch();
    db::Database *db = db::Database::defaultDatabase();
    ASSERT_TRUE(db);
    NMCategoryModel food = NMCategoryModel::create("nm_tag_food", NMCategoryModel::kWayCost, "#e0861a");
    NMCategoryModel salary = NMCategoryModel::create("Salary", NMCategoryModel::kWayEarn, "#03a64a");
    ASSERT_TRUE(food.saveOrUpdate() && salary.saveOrUpdate());
    NMBudgetModel budget;
    budget.budgetValue = "1000";
    ASSERT_TRUE(budget.saveOrUpdate());

    struct Case {
        const char *stored;
        qint64 cents;
    } cases[] = {{"12.50", 1250}, {"7", 700},  {"12.345", 1235}, {" 7 ", 700}, {"1e3", 0},
                 {"12,50", 0},    {"-5", 0},   {"+5", 0},        {"abc", 0},   {"", 0}};
    const QDateTime now = QDateTime::currentDateTime();
    const QString today = now.toString("yyyyMMdd");
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string("stored \"") + c.stored + "\"");
        removeRecords(*db);
        // The text as an expense and as an income, beside a plain income of 100.
        addRecord(food, c.stored, false, QDateTime(now.date(), QTime(0, 0, 1)));
        addRecord(salary, c.stored, true, QDateTime(now.date(), QTime(0, 0, 2)));
        addRecord(salary, "100", true, QDateTime(now.date(), QTime(0, 0, 3)));
        const qint64 income = 10000 + c.cents, expense = c.cents;

        NMRecordStore day;
        ASSERT_TRUE(day.actionToggleDate(QDateTime(now.date(), QTime(12, 0))));
        ASSERT_TRUE(day.dayAccountOfCurrentDate());
        EXPECT_EQ(day.dayAccountOfCurrentDate()->incomeCents, income);
        EXPECT_EQ(day.dayAccountOfCurrentDate()->outCents, expense);
        EXPECT_EQ(NMCacheManager::sharedInstance().balanceWithDayStr(today), NMAmount::toDouble(income - expense));

        EXPECT_EQ(NMStatsDataSource::compute(*db, 3, 1, false).netCents, income);
        EXPECT_EQ(NMStatsDataSource::compute(*db, 3, 2, false).netCents, -expense);

        const NMBudgetInfo info = NMBudgetInfo::compute(*db, now.date());
        EXPECT_EQ(info.expenseOfMonthCents, expense);
        EXPECT_EQ(info.expenseOfTodayCents, expense);

        const QVariantMap widget = NMWidgetDataWriter::figures(NMWidgetDataWriter::monthRecords(today.left(6)), today, "$");
        EXPECT_EQ(widget.value("nm_widgetTodayCostKey").toString(), "$" + NMAmount::plainText(expense));
        EXPECT_EQ(widget.value("nm_widgetTodayEarnKey").toString(), "$" + NMAmount::plainText(income));

        const NMSettingSummary summary = NMSettingSummary::compute(*db);
        EXPECT_EQ(summary.incomeCents, income);
        EXPECT_EQ(summary.expenseCents, expense);

        EXPECT_EQ(exportedIncomeAndExpense(NMCSVCreator::csvOfBook(*db)), std::make_pair(income, expense));

        // Nothing rewrote the stored texts.
        for (const NMSingleRecordModel &r : db->objects<NMSingleRecordModel>().all())
            if (r.number != "100")
                EXPECT_EQ(r.number, QString::fromLatin1(c.stored));
    }
}

} // namespace

#include "NMBudgetInfo.h"

#include "NMAmount.h"
#include "SharedQueues.h"

#include <QDateTime>
#include <limits>

namespace {
QString dayKey(const QDate &date)
{
    return date.toString(QStringLiteral("yyyyMMdd"));
}

nm::SerialQueue &budgetQueue()
{
    return nm::sharedQueue(QStringLiteral("com.nummo.budget.figures"));
}
} // namespace

NMBudgetPeriod NMBudgetPeriod::containing(const QDate &today, int startDay)
{
    NMBudgetPeriod p;
    p.today = today;
    p.month = today.month();
    if (startDay < 1 || startDay > 28) {
        p.firstDay = QDate(today.year(), today.month(), 1);
        p.nextFirstDay = p.firstDay.addMonths(1);
        p.length = today.daysInMonth();
    } else {
        const QDate thisMonths(today.year(), today.month(), startDay);
        p.firstDay = today.day() < startDay ? thisMonths.addMonths(-1) : thisMonths;
        p.nextFirstDay = p.firstDay.addMonths(1);
        p.length = int(p.firstDay.daysTo(p.nextFirstDay));
        p.title = p.firstDay.toString(QStringLiteral("MM,dd")) + QStringLiteral(" - ") +
                  p.nextFirstDay.toString(QStringLiteral("MM,dd"));
    }
    // One rule for both kinds: today counts among the days passed.
    p.passedDayCount = int(p.firstDay.daysTo(today)) + 1;
    p.restDayCount = p.length - p.passedDayCount;
    return p;
}

QString NMBudgetPeriod::firstDayKey() const
{
    return dayKey(firstDay);
}

QString NMBudgetPeriod::todayKey() const
{
    return dayKey(today);
}

double NMBudgetSingleCategoryInfo::totalExpense() const
{
    return NMAmount::toDouble(totalExpenseCents);
}

double NMBudgetInfo::budget() const { return NMAmount::toDouble(budgetCents); }
double NMBudgetInfo::expenseOfMonth() const { return NMAmount::toDouble(expenseOfMonthCents); }
double NMBudgetInfo::expenseOfToday() const { return NMAmount::toDouble(expenseOfTodayCents); }
double NMBudgetInfo::highestExpense() const { return NMAmount::toDouble(highestExpenseCents); }
double NMBudgetInfo::restExpenseOfMonth() const { return NMAmount::toDouble(restExpenseOfMonthCents); }

float NMBudgetInfo::expenseProgress() const
{
    if (budgetCents <= 0)
        return 0;
    return float(double(expenseOfMonthCents) / double(budgetCents));
}

qint64 NMBudgetInfo::spentPercent() const
{
    if (budgetCents <= 0)
        return 0;
    constexpr qint64 kExact = std::numeric_limits<qint64>::max() / 100;
    if (expenseOfMonthCents > -kExact && expenseOfMonthCents < kExact)
        return NMAmount::dividedCents(expenseOfMonthCents * 100, budgetCents);
    return NMAmount::centsFromDouble(double(expenseOfMonthCents) / double(budgetCents));
}

NMBudgetInfo NMBudgetInfo::compute(nm::db::Database &db, const QDate &today)
{
    return compute(db, NMBudgetModel::budgetObject(&db), today);
}

NMBudgetInfo NMBudgetInfo::compute(nm::db::Database &db, const std::optional<NMBudgetModel> &budget,
                                   const QDate &today)
{
    NMBudgetInfo info;
    info.hasBudgetObject = budget.has_value();
    if (budget) {
        info.budgetValue = budget->budgetValue;
        info.budgetCents = budget->budgetCents();
    }
    const NMBudgetPeriod period = NMBudgetPeriod::containing(today, budget ? budget->startDay() : 0);
    info.period = period;
    const QString todayKey = period.todayKey();

    // The period so far: its first day up to today, days in order, each day newest first.
    const auto records = db.query<NMSingleRecordModel>(
                               QStringLiteral("dayStr >= %@ AND dayStr <= %@ AND accountName == %@ AND deleted == false "
                                              "AND positive == false"),
                               period.firstDayKey(), todayKey, QStringLiteral("DEFAULT"))
                             .sorted(QStringLiteral("dayStr"), true)
                             .sorted(QStringLiteral("createdTime"), false)
                             .all();
    for (const NMSingleRecordModel &r : records) {
        NMBudgetSingleCategoryInfo *category = nullptr;
        if (r.categoryModel) {
            if (r.categoryModel->title.isEmpty())
                continue;
            category = &info.categoryExpensesDict[r.categoryModel->title];
        }
        const qint64 cents = r.cents();
        const auto shared = std::make_shared<const NMSingleRecordModel>(r);
        info.expenseOfMonthCents += cents;
        info.highestExpenseCents = std::max(info.highestExpenseCents, cents);
        ++info.transactionsCount;
        if (r.dayStr == todayKey)
            info.expenseOfTodayCents += cents;
        info.transactionDict[r.dayStr].push_back(shared);
        if (category) {
            category->totalExpenseCents += cents;
            ++category->totalTransactionCount;
            category->dataDict[r.dayStr].push_back(shared);
        }
    }

    // Averages in whole cents, so what is shown is the exact quotient rounded once.
    info.avgExpenseOfPassCents = NMAmount::dividedCents(info.expenseOfMonthCents, period.passedDayCount);
    info.avgExpenseOfPass = NMAmount::toDouble(info.avgExpenseOfPassCents);
    info.restExpenseOfMonthCents = std::max<qint64>(0, info.budgetCents - info.expenseOfMonthCents);
    const int restDays = period.length - period.passedDayCount;
    info.avgExpenseOfRestCents = NMAmount::dividedCents(info.restExpenseOfMonthCents, restDays);
    info.avgExpenseOfRest = NMAmount::toDouble(info.avgExpenseOfRestCents);
    info.restDayCount = quint64(std::max(0, period.restDayCount));
    return info;
}

void NMBudgetInfo::computeAsync(Completion completion)
{
    const QDate today = QDate::currentDate();
    budgetQueue().async([completion = std::move(completion), today] {
        auto info = std::make_shared<NMBudgetInfo>();
        if (nm::db::Database *db = nm::db::Database::defaultDatabase()) {
            // A book from before deletions pruned budgets is mended when its figures are read;
            // a failed repair changes no figure (deleted categories never count).
            NMBudgetModel::removeDeletedCategoryBudgets(*db);
            *info = compute(*db, today);
        }
        else
            info->period = NMBudgetPeriod::containing(today, 0);
        nm::runOnMainThread([completion, info] {
            if (completion)
                completion(info);
        });
    });
}

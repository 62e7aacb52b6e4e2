/*
 * Computes the budget figures of the current period. compute reads the budget object, derives the
 * period from its start day, then sums the period's expense rows in one pass over three columns,
 * mapping category IDs to titles through a hash read beforehand. categoryRecords loads full
 * records, but only for the one category asked for. computeAsync runs compute on a named serial
 * queue and posts the shared result to the main thread. Money stays in qint64 cents throughout;
 * the double accessors only convert for display.
 */
#include "NMBudgetInfo.h"

#include "Database.h"
#include "NMAmount.h"
#include "SharedQueues.h"

#include <QDateTime>
#include <limits>
#include <QHash>

namespace {
QString dayKey(const QDate &date)
{
    // yyyyMMdd keys sort as text in date order (20240131 < 20240201), so the dayStr range bounds
    // in expensesOf work as a plain text comparison.
    return date.toString(QStringLiteral("yyyyMMdd"));
}

nm::SerialQueue &budgetQueue()
{
    return nm::sharedQueue(QStringLiteral("com.nummo.budget.figures"));
}

// The expenses of the period so far: its first day up to today.
nm::db::Query<NMSingleRecordModel> expensesOf(nm::db::Database &db, const NMBudgetPeriod &period)
{
    // Both bounds are inclusive. Only non-deleted expenses (positive == false) of the "DEFAULT"
    // account count.
    return db.query<NMSingleRecordModel>(QStringLiteral("dayStr >= %@ AND dayStr <= %@ AND accountName == %@ AND "
                                                        "deleted == false AND positive == false"),
                                         period.firstDayKey(), period.todayKey(), QStringLiteral("DEFAULT"));
}

} // namespace

// Worked example with startDay 15 and today 2024-03-10: day 10 < 15, so firstDay is 2024-02-15 and
// nextFirstDay is 2024-03-15. That gives length 29, passed 25 and rest 4 (March 11 to 14).
NMBudgetPeriod NMBudgetPeriod::containing(const QDate &today, int startDay)
{
    NMBudgetPeriod p;
    p.today = today;
    p.month = today.month();
    // Day 0, negatives and 29 to 31 all fall back to calendar months, which leave the title empty.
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
    // This is 0 on the period's last day.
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

// Within ±kExact, cents * 100 cannot overflow, so the percent comes from exact integer division
// rounded once. For example, 12345 / 50000 gives 24.69, shown as 25. Beyond that range, the double
// ratio is scaled to hundredths by centsFromDouble.
qint64 NMBudgetInfo::spentPercent() const
{
    if (budgetCents <= 0)
        return 0;
    constexpr qint64 kExact = std::numeric_limits<qint64>::max() / 100;
    if (expenseOfMonthCents > -kExact && expenseOfMonthCents < kExact)
        return NMAmount::dividedCents(expenseOfMonthCents * 100, budgetCents);
    return NMAmount::centsFromDouble(double(expenseOfMonthCents) / double(budgetCents));
}

NMBudgetInfo NMBudgetInfo::compute(nm::db::Database &db, const QDate &today, const QString &recordsOfCategory)
{
    return compute(db, NMBudgetModel::budgetObject(&db), today, recordsOfCategory);
}

NMBudgetInfo NMBudgetInfo::compute(nm::db::Database &db, const std::optional<NMBudgetModel> &budget,
                                   const QDate &today, const QString &recordsOfCategory)
{
    NMBudgetInfo info;
    // With no budget object, budgetCents stays 0 and the start day passed below is 0, so the
    // period is the calendar month.
    info.hasBudgetObject = budget.has_value();
    if (budget) {
        info.budgetValue = budget->budgetValue;
        info.budgetCents = budget->budgetCents();
    }
    const NMBudgetPeriod period = NMBudgetPeriod::containing(today, budget ? budget->startDay() : 0);
    info.period = period;
    const QString todayKey = period.todayKey();

    // The period so far, summed without a value made per row: a record without a category (or
    // with one that is not stored) counts in the totals only, one whose category has no title
    // nowhere.
    QHash<QByteArray, QString> titles;
    // Titles are keyed by UTF-8 bytes, so each row's raw text can be looked up without building a
    // QString.
    for (const QVariantList &c : db.objects<NMCategoryModel>().values({QStringLiteral("primaryID"), QStringLiteral("title")}))
        titles.insert(c[0].toString().toUtf8(), c[1].toString());
    const QByteArray todayBytes = todayKey.toUtf8();
    std::map<QString, NMBudgetSingleCategoryInfo> categories;
    qint64 spent = 0, spentToday = 0, highest = 0;
    quint64 count = 0;
    const bool read = expensesOf(db, period).forEachRow(
        {QStringLiteral("categoryModel"), QStringLiteral("dayStr"), QStringLiteral("number")},
        [&](const nm::db::RowView &row) {
            NMBudgetSingleCategoryInfo *category = nullptr;
            if (!row.isNull(0)) {
                const QByteArrayView id = row.text(0);
                // fromRawData wraps the row's bytes without copying them; the key is used only for
                // this lookup.
                const auto title = titles.constFind(QByteArray::fromRawData(id.data(), id.size()));
                if (title != titles.constEnd()) {
                    // The row is skipped entirely, totals included.
                    if (title->isEmpty())
                        return true;
                    // Categories are keyed by title, so two categories sharing a title are summed
                    // into one entry.
                    category = &categories[*title];
                }
            }
            const qint64 cents = NMSingleRecordModel::centsOfStoredText(row.text(2));
            spent += cents;
            // highest starts at 0, so it is never negative.
            highest = std::max(highest, cents);
            ++count;
            if (row.text(1) == todayBytes)
                spentToday += cents;
            if (category) {
                category->totalExpenseCents += cents;
                ++category->totalTransactionCount;
            }
            return true;
        });
    // Sums are gathered in locals and copied only after a successful read. A failed read leaves
    // every total at 0 and the categories empty, never partial.
    if (read) {
        info.expenseOfMonthCents = spent;
        info.expenseOfTodayCents = spentToday;
        info.highestExpenseCents = highest;
        info.transactionsCount = count;
        info.categoryExpensesDict = std::move(categories);
    }
    const auto asked = info.categoryExpensesDict.find(recordsOfCategory);
    // The records are loaded only when the asked title already has counted expenses.
    if (!recordsOfCategory.isEmpty() && asked != info.categoryExpensesDict.end())
        asked->second.dataDict = categoryRecords(db, period, recordsOfCategory);

    // Averages in whole cents, so what is shown is the exact quotient rounded once.
    info.avgExpenseOfPassCents = NMAmount::dividedCents(info.expenseOfMonthCents, period.passedDayCount);
    info.avgExpenseOfPass = NMAmount::toDouble(info.avgExpenseOfPassCents);
    // When overspent, the rest is clamped to 0 rather than going negative.
    info.restExpenseOfMonthCents = std::max<qint64>(0, info.budgetCents - info.expenseOfMonthCents);
    const int restDays = period.length - period.passedDayCount;
    // On the last day restDays is 0, and the rest average is 0.
    info.avgExpenseOfRestCents = NMAmount::dividedCents(info.restExpenseOfMonthCents, restDays);
    info.avgExpenseOfRest = NMAmount::toDouble(info.avgExpenseOfRestCents);
    // The value is clamped before the cast to unsigned so it cannot wrap around.
    info.restDayCount = quint64(std::max(0, period.restDayCount));
    return info;
}

NMBudgetDayRecords NMBudgetInfo::categoryRecords(nm::db::Database &db, const NMBudgetPeriod &period, const QString &title)
{
    NMBudgetDayRecords days;
    // A category with an empty title never counts, so it has no records.
    if (title.isEmpty())
        return days;
    const auto records = expensesOf(db, period)
                             .filter(QStringLiteral("categoryModel.title == %@"), title)
                             .sorted(QStringLiteral("dayStr"), true)
                             .sorted(QStringLiteral("createdTime"), false)
                             .all();
    // Days come out ordered by their map key; within a day, records keep the query's order. Each
    // record is copied into a shared const object.
    for (const NMSingleRecordModel &r : records)
        days[r.dayStr].push_back(std::make_shared<const NMSingleRecordModel>(r));
    return days;
}

void NMBudgetInfo::computeAsync(Completion completion, const QString &recordsOfCategory)
{
    // The date is taken on the caller's thread, so the period is the one of the request's day even
    // if the queue runs after midnight.
    const QDate today = QDate::currentDate();
    budgetQueue().async([completion = std::move(completion), today, recordsOfCategory] {
        auto info = std::make_shared<NMBudgetInfo>();
        // Without a default database, the result is empty figures for the calendar month;
        // completion still runs.
        if (nm::db::Database *db = nm::db::Database::defaultDatabase()) {
            // A book from before deletions pruned budgets is mended when its figures are read;
            // a failed repair changes no figure (deleted categories never count).
            NMBudgetModel::removeDeletedCategoryBudgets(*db);
            *info = compute(*db, today, recordsOfCategory);
        }
        else
            info->period = NMBudgetPeriod::containing(today, 0);
        nm::runOnMainThread([completion, info] {
            if (completion)
                completion(info);
        });
    });
}

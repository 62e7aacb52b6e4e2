#pragma once
// The figures of the budget period that contains a day: the period itself (first day, the next
// period's first day, length, passed and remaining days, title) and the expense records of the
// period so far (its first day to today) summed in cents in the database: in total, today and
// per category, with the largest record, the count, the averages and the rest of the budget.
//
// Income is ignored. An expense whose category has an empty title counts nowhere; one without a
// category counts in the totals but in no category. Reading the figures writes nothing.

#include "NMBudgetModel.h"
#include "NMSingleRecordModel.h"

#include <QDate>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

// The budget period containing today for a start day (0 = calendar months, 1 to 28; others
// count as 0). Days are calendar days.
struct NMBudgetPeriod {
    QDate today;
    QDate firstDay;
    QDate nextFirstDay;
    int length = 0;         // days from firstDay to nextFirstDay
    int passedDayCount = 0; // the days from firstDay to today, today included
    int restDayCount = 0;   // the days after today: length - passed
    int month = 0;          // today's month, 1 to 12
    QString title;          // "MM,dd - MM,dd" of firstDay and nextFirstDay; empty for calendar months

    static NMBudgetPeriod containing(const QDate &today, int startDay);
    QString firstDayKey() const;
    QString todayKey() const;
};

using NMBudgetRecord = std::shared_ptr<const NMSingleRecordModel>;
// Day key (yyyyMMdd) -> that day's counted records, newest first.
using NMBudgetDayRecords = std::map<QString, std::vector<NMBudgetRecord>>;

struct NMBudgetSingleCategoryInfo {
    qint64 totalExpenseCents = 0;
    quint64 totalTransactionCount = 0;
    NMBudgetDayRecords dataDict;

    double totalExpense() const;
};

class NMBudgetInfo {
public:
    // Whether a budget object exists; without one every figure is that of a budget of 0.
    bool hasBudgetObject = false;
    qint64 budgetCents = 0;
    qint64 expenseOfMonthCents = 0;
    qint64 expenseOfTodayCents = 0;
    qint64 highestExpenseCents = 0;
    qint64 restExpenseOfMonthCents = 0; // budget - spent, or 0 when that is not above 0
    // spent / passed days and rest / (length - passed), in cents rounded half away from zero;
    // the rest's is 0 when the two are equal. The doubles are the same values.
    qint64 avgExpenseOfPassCents = 0;
    qint64 avgExpenseOfRestCents = 0;
    double avgExpenseOfPass = 0;
    double avgExpenseOfRest = 0;
    quint64 transactionsCount = 0;
    quint64 restDayCount = 0;
    NMBudgetPeriod period;
    // Category title -> its figures; the records (dataDict) only of the category asked for.
    std::map<QString, NMBudgetSingleCategoryInfo> categoryExpensesDict;

    double budget() const;
    double expenseOfMonth() const;
    double expenseOfToday() const;
    double highestExpense() const;
    double restExpenseOfMonth() const;
    // 0 when the budget is 0 or less, else spent / budget (above 1 when overspent).
    float expenseProgress() const;
    // The spent share in whole percent, rounded once, half away from zero, from the cents: what
    // every percentage of the budget shows. 0 when the budget is 0 or less.
    qint64 spentPercent() const;
    // The stored total is set (a non-empty budgetValue).
    bool isBudgetSet() const { return hasBudgetObject && !budgetValue.isEmpty(); }
    QString budgetValue; // the stored text

    // The figures for today's period, read from db on the calling thread, with the records of
    // the category titled recordsOfCategory (its list on screen) when one is given.
    static NMBudgetInfo compute(nm::db::Database &db, const QDate &today, const QString &recordsOfCategory = {});
    static NMBudgetInfo compute(nm::db::Database &db, const std::optional<NMBudgetModel> &budget, const QDate &today,
                                const QString &recordsOfCategory = {});
    // The counted records of the period so far of the categories titled title.
    static NMBudgetDayRecords categoryRecords(nm::db::Database &db, const NMBudgetPeriod &period, const QString &title);

    using Completion = std::function<void(std::shared_ptr<const NMBudgetInfo> info)>;
    // Computes today's figures on the budget queue (its own database connection) and hands
    // them to completion on the main thread; always exactly once.
    static void computeAsync(Completion completion, const QString &recordsOfCategory = {});
};

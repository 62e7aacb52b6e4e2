#pragma once
// The storage work of the budget screens on the one budget object (NMBudgetModel): whether a
// total is set, storing or clearing the total and its begin day, and the budget of one expense
// category. Each call reads the object afresh; each write is one write transaction on the
// calling thread's default database and reports whether it was stored.

#include <QObject>
#include <QString>

namespace nm {

class NQBudgetPresenter : public QObject {
    Q_OBJECT
public:
    explicit NQBudgetPresenter(QObject *parent = nullptr);

    static bool isBudgetAlreadySet();
    // Stores the total text and the begin day (0 = calendar months, 1 to 28), making the budget
    // object when there is none; category budgets stay.
    static bool updateBudget(const QString &total, unsigned beginDayIndex);
    // Sets (an amount other than 0) or removes (0, or text without a number) the budget of the
    // category titled title, keeping the order in which categories got theirs, and raises the
    // total to the category sum when that is above it. Refused (false, nothing written) without
    // a budget object and for a title with ",", ":" or ";", which the stored texts cannot hold.
    static bool updateSingleCategoryBudget(const QString &amount, const QString &title);
    // Unsets the total (an absent budgetValue); begin day and category budgets stay. True when
    // there is nothing to clear.
    static bool clearBudget();
    // The sum of the budgets of live expense categories; a stored amount of a deleted or
    // unknown category never counts.
    static qint64 categoryBudgetSumCents();
    // True when that sum is above totalCents.
    static bool isSumOfTheCategoryBudgetGreaterThanTheTotalBudget(qint64 totalCents);
    // A title the stored budget texts can hold.
    static bool canHoldCategoryTitle(const QString &title);
};

} // namespace nm

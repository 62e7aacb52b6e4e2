/*
 * Static storage helpers for the budget screens, all working on the single object returned by
 * NMBudgetModel::budgetObject. Reads fetch that object on each call. Each write runs inside
 * db->write on the default database and calls cancelWrite when the change cannot be stored. The
 * call returns the write's result, and updateSingleCategoryBudget also requires that a budget
 * object was found.
 */
#include "NQBudgetPresenter.h"

#include "Database.h"
#include "NMBudgetModel.h"
#include <algorithm>
#include <cmath>

namespace nm {

NQBudgetPresenter::NQBudgetPresenter(QObject *parent) : QObject(parent) {}

bool NQBudgetPresenter::isBudgetAlreadySet()
{
    const auto budget = NMBudgetModel::budgetObject();
    // A budget object with an empty budgetValue counts as unset, which is exactly the state
    // clearBudget leaves.
    return budget && !budget->budgetValue.isEmpty();
}

bool NQBudgetPresenter::updateBudget(const QString &total, unsigned beginDayIndex)
{
    db::Database *db = db::Database::defaultDatabase();
    if (!db)
        return false;
    return db->write([&] {
        // value_or supplies a default object when none is stored yet, so the first total creates
        // the budget.
        NMBudgetModel budget = NMBudgetModel::budgetObject(db).value_or(NMBudgetModel());
        budget.budgetValue = total;
        // Begin days above 28 fall back to 0: for example 31 is stored as 0, meaning calendar
        // months.
        budget.monthStartDay = beginDayIndex <= 28 ? qint64(beginDayIndex) : 0;
        if (!db->addOrUpdate(budget))
            db->cancelWrite();
    });
}

bool NQBudgetPresenter::canHoldCategoryTitle(const QString &title)
{
    return !title.isEmpty() && !title.contains(QLatin1Char(',')) && !title.contains(QLatin1Char(':')) &&
           !title.contains(QLatin1Char(';'));
}

bool NQBudgetPresenter::updateSingleCategoryBudget(const QString &amount, const QString &title)
{
    if (!canHoldCategoryTitle(title))
        return false;
    db::Database *db = db::Database::defaultDatabase();
    if (!db)
        return false;
    // found tells a missing budget object apart from a failed save, because cancelling for the
    // missing object can still leave the write reporting success.
    bool found = false;
    const bool ok = db->write([&] {
        std::optional<NMBudgetModel> budget = NMBudgetModel::budgetObject(db);
        if (!budget) {
            db->cancelWrite();
            return;
        }
        found = true;
        NMBudgetModel::ValueDict dict = budget->getBudgetValueDict();
        QStringList &order = budget->categoriesOrder();
        // An amount such as "12.50" sets or replaces the category's entry. "0", or text with no
        // number, removes it from both the values and the order.
        if (NMBudgetModel::amountCents(amount) != 0) {
            dict.insert(title, amount);
            // A title is appended only once, so setting a category's budget again keeps its
            // original position.
            if (!order.contains(title))
                order.append(title);
        } else {
            dict.remove(title);
            order.removeAll(title);
        }
        // The order is stored as comma-joined text, which is one reason titles containing commas
        // are refused.
        budget->categoriesOrderStr = order.join(QLatin1Char(','));
        if (!budget->updateBudgetValueWithoutInWriteTransaction(dict, *db))
            db->cancelWrite();
    });
    return ok && found;
}

bool NQBudgetPresenter::clearBudget()
{
    db::Database *db = db::Database::defaultDatabase();
    if (!db)
        return false;
    // When no budget object exists there is nothing to clear, so true is returned without opening
    // a write.
    if (!NMBudgetModel::budgetObject(db))
        return true;
    return db->write([&] {
        // The object is read again inside the transaction, so the change applies to it as stored
        // when the write runs.
        std::optional<NMBudgetModel> budget = NMBudgetModel::budgetObject(db);
        if (!budget)
            return;
        budget->budgetValue = QString();
        if (!db->addOrUpdate(*budget))
            db->cancelWrite();
    });
}

qint64 NQBudgetPresenter::categoryBudgetSumCents()
{
    db::Database *db = db::Database::defaultDatabase();
    const auto budget = NMBudgetModel::budgetObject(db);
    if (!budget)
        return 0;
    // Only live expense titles are passed, so amounts stored under deleted or unknown titles are
    // left out of the sum.
    return budget->getBudgetValueDictTotalBudget(NMBudgetModel::liveExpenseTitles(*db));
}

bool NQBudgetPresenter::isSumOfTheCategoryBudgetGreaterThanTheTotalBudget(qint64 totalCents)
{
    const qint64 sum = categoryBudgetSumCents();
    // A sum of 0 never counts as greater, even when totalCents is 0 or negative.
    return sum > 0 && sum > totalCents;
}

} // namespace nm

#pragma once
// The one stored budget (primary key "NMBudgetModel"): the total of one budget period, the day
// periods begin on (0 = calendar months, 1 to 28), and the budgets of single expense categories
// ("title:amount;" pieces in the order the categories first got a budget, kept as titles joined
// by "," in categoriesOrderStr). Amount texts are stored as typed, so peers read them as they are;
// every sum and comparison here is in whole cents.

#include "NMBaseModel.h"

#include <QMap>
#include <QSet>
#include <QStringList>
#include <functional>
#include <optional>

class NMBudgetModel : public NMBaseModel {
public:
    QString categoriesBudgetValues;
    QString categoriesOrderStr;
    QString budgetModelID = QStringLiteral("NMBudgetModel");
    qint64 monthStartDay = 0;
    QString budgetValue;
    QString month; // stored and synced, never used

    using ValueDict = QMap<QString, QString>;

    static const nm::db::ClassSchema &schema();
    const nm::db::ClassSchema &classSchema() const override { return schema(); }

    // The stored budget object: the first NMBudgetModel of db (soft-deleted ones too); none when
    // there is none or db is null.
    static std::optional<NMBudgetModel> budgetObject(nm::db::Database *db);
    static std::optional<NMBudgetModel> budgetObject();

    // An amount text in cents: its longest leading decimal number ("12.5kg" -> 1250), 0 when it
    // has none.
    static qint64 amountCents(const QString &text);
    // Whether text starts with a decimal number (what amountCents reads).
    static bool hasAmount(const QString &text);
    // monthStartDay, or 0 when the stored value is outside 0 to 28.
    int startDay() const;
    qint64 budgetCents() const { return amountCents(budgetValue); }

    // The titles of categoriesOrderStr, parsed on first use and kept by this instance.
    QStringList &categoriesOrder();
    // Title -> amount text parsed from categoriesBudgetValues ("a:1;b:2;"); a piece without
    // exactly one ":" is skipped, a later piece of the same title wins.
    ValueDict getBudgetValueDict() const;
    // Titles of db's live expense categories (every account): only their budgets count.
    static QSet<QString> liveExpenseTitles(nm::db::Database &db);
    // The sum of the amounts of getBudgetValueDict() whose titles are in liveTitles.
    qint64 getBudgetValueDictTotalBudget(const QSet<QString> &liveTitles) const;
    // Drops the amounts and order entries of titles whose expense categories are all deleted
    // (a title no stored category names yet may still arrive from the cloud and is kept), in a
    // write transaction of its own on db. True when there was nothing to drop or it was stored.
    static bool removeDeletedCategoryBudgets(nm::db::Database &db);

    // Appends / removes every occurrence of title in the order and stores categoriesOrderStr,
    // each in its own write transaction on the default database. False when the write failed.
    bool addObjectToCategoriesOrder(const QString &title);
    bool removeObjectForCategoriesOrder(const QString &title);

    // Keeps in the order only titles of dict that name no deleted-only category, rebuilds
    // categoriesBudgetValues from dict in that order and raises budgetValue to the sum of the
    // live categories' amounts ("%.2f") when that sum is above it. The first form
    // is its own write transaction on the default database; the second runs inside the caller's
    // transaction on db and stores the object there.
    bool updateBudgetValue(const ValueDict &dict);
    bool updateBudgetValueWithoutInWriteTransaction(const ValueDict &dict, nm::db::Database &db);

    // A category renamed from oldTitle to newTitle: its budget and its place in the order move to
    // the new title. Runs inside the caller's write transaction on db; true when there was nothing
    // to move (no budget object, an income category) or the move was stored.
    static bool moveCategoryBudget(nm::db::Database &db, const QString &oldTitle, const QString &newTitle, qint64 way);
    // A category deleted: its budget and its place in the order go; the total stays. Runs inside
    // the caller's write transaction on db; true when there was nothing to remove or it was stored.
    static bool removeCategoryBudget(nm::db::Database &db, const QString &title, qint64 way);

private:
    // Runs change on the stored object's order and amounts when title is in either, then stores
    // both again (in the order, the total unchanged) inside the caller's write transaction.
    static bool changeCategoryBudget(nm::db::Database &db, const QString &title,
                                     const std::function<void(QStringList &, ValueDict &)> &change);
    // Rebuilds the text and the total in memory from dict and the order.
    void rebuild(const ValueDict &dict, nm::db::Database &db);
    // Titles of deleted expense categories of db without a live namesake.
    static QSet<QString> deletedOnlyExpenseTitles(nm::db::Database &db);
    bool storeOrder();

    std::optional<QStringList> order_;
};

/*
 * Writes the generated book into the app's default database. The built-in categories are stored
 * first, then every generated record and one day object per distinct day, all inside a single
 * write call, followed by warm-up commits. fillDefaultDatabaseWithBudget adds a budget on top of
 * the same book.
 */
#include "BookDatabase.h"

#include "BookGenerator.h"
#include "Database.h"
#include "NMBudgetModel.h"
#include "NMCategoryModel.h"
#include "NMDateUtil.h"
#include "NMNummoModel.h"
#include "NMRecordStore.h"
#include "NMSingleRecordModel.h"

#include <QHash>
#include <QSet>

namespace nmbench {

QHash<QString, NMCategoryModel> storeBuiltInCategories(nm::db::Database &db)
{
    QHash<QString, NMCategoryModel> categories;
    for (const QString &key : builtInCategoryKeys()) {
        auto c = NMCategoryModel::create(key, NMCategoryModel::kWayCost, QStringLiteral("#e0861a"));
        // The first category that fails to save ends the loop with an empty map; categories saved
        // before it stay in db.
        if (!c.saveOrUpdate(db))
            return {};
        categories.insert(key, c);
    }
    return categories;
}

void addGeneratedRecords(nm::db::Database &db, const std::vector<GeneratedRecord> &book,
                         const QHash<QString, NMCategoryModel> &categories, QSet<QString> &days)
{
    for (const auto &g : book) {
        NMSingleRecordModel r;
        r.md5 = g.md5;
        r.dayStr = g.dayStr;
        r.accountName = QStringLiteral("DEFAULT");
        // A key that is missing from categories gives a default-constructed category model.
        r.categoryModel = categories.value(g.categoryKey);
        r.categoryTitle = g.tag.isEmpty() ? g.categoryKey : g.tag;
        r.createdTime = QDateTime::fromMSecsSinceEpoch(g.createdTimeMs);
        r.number = g.number;
        r.remark = g.remark;
        r.expression = g.expression;
        r.positive = g.positive;
        db.addOrUpdate(r);
        // The book is sorted by creation time, so each day object takes the creation time of the
        // earliest record of its day.
        if (!days.contains(g.dayStr)) {
            days.insert(g.dayStr);
            NMNummoModel day;
            day.dayStr = g.dayStr;
            day.accountName = QStringLiteral("DEFAULT");
            day.createdTime = r.createdTime;
            db.addOrUpdate(day);
        }
    }
}

void fillDefaultDatabaseWithBook()
{
    // The flag is set before any writing, so a second call returns even if the first one stopped
    // partway; the book is generated and written at most once per process.
    static bool filled = false;
    if (filled)
        return;
    filled = true;
    nm::db::Database *db = nm::db::Database::defaultDatabase();
    const QHash<QString, NMCategoryModel> categories = storeBuiltInCategories(*db);
    const auto book = generateBook();
    QSet<QString> days;
    db->write([&] { addGeneratedRecords(*db, book, categories, days); });
    // The first commits after the bulk insert checkpoint its write-ahead log; keep that out
    // of the figures.
    NMRecordStore warm;
    // Forty toggles through a throwaway store, each with its own argument derived from kBookNow.
    for (int i = 0; i < 40; ++i)
        warm.actionToggleDate(NMDateUtil::nm_date(kBookNow, 2000 + i));
}

bool fillDefaultDatabaseWithBudget(qint64 startDay)
{
    fillDefaultDatabaseWithBook();
    // A budget that is already stored is changed in place; without one, a default-constructed
    // budget is filled in and stored.
    NMBudgetModel budget = NMBudgetModel::budgetObject().value_or(NMBudgetModel());
    budget.budgetValue = QStringLiteral("3000");
    budget.monthStartDay = startDay;
    return budget.saveOrUpdate();
}

} // namespace nmbench

#pragma once
// Writes the generated book (categories, records and their day objects) into the app's
// default database, once per process.

#include "BookGenerator.h"
#include "NMCategoryModel.h"

#include <QDateTime>
#include <QHash>
#include <QSet>

namespace nm::db {
class Database;
}

namespace nmbench {

// The middle of the generated ten years.
inline const QDateTime kBookNow(QDate(2022, 6, 15), QTime(12, 0));

void fillDefaultDatabaseWithBook();

// The built-in categories stored in db (expense), by key; empty when one cannot be stored.
QHash<QString, NMCategoryModel> storeBuiltInCategories(nm::db::Database &db);
// Adds generated records to db, inside the caller's write transaction, each with a day object
// for a day not in days yet (which then joins days).
void addGeneratedRecords(nm::db::Database &db, const std::vector<GeneratedRecord> &book,
                         const QHash<QString, NMCategoryModel> &categories, QSet<QString> &days);

// The book with a budget of 3000 whose periods start on startDay (0 = calendar months).
// False when the budget was not stored.
bool fillDefaultDatabaseWithBudget(qint64 startDay);

} // namespace nmbench

#pragma once
// Writes the generated book (categories, records and their day objects) into the app's
// default database, once per process.

#include <QDateTime>

namespace nmbench {

// The middle of the generated ten years.
inline const QDateTime kBookNow(QDate(2022, 6, 15), QTime(12, 0));

void fillDefaultDatabaseWithBook();

// The book with a budget of 3000 whose periods start on startDay (0 = calendar months).
// False when the budget was not stored.
bool fillDefaultDatabaseWithBudget(qint64 startDay);

} // namespace nmbench

#pragma once
// Writes the generated book (categories, records and their day objects) into the app's
// default database, once per process.

#include <QDateTime>

namespace nmbench {

// The middle of the generated ten years.
inline const QDateTime kBookNow(QDate(2022, 6, 15), QTime(12, 0));

void fillDefaultDatabaseWithBook();

} // namespace nmbench

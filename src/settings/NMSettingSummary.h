#pragma once
// The figures of the book shown at the top of the settings list: distinct days and entries of
// the records that have a titled category, and the income and expense totals in exact cents.
// Account "DEFAULT", live records only.

#include <QtGlobal>

namespace nm::db {
class Database;
}

struct NMSettingSummary {
    qint64 days = 0;
    qint64 entries = 0;
    qint64 incomeCents = 0;
    qint64 expenseCents = 0;
    qint64 netCents() const { return incomeCents - expenseCents; }

    // Reads every live record once (any thread, on that thread's database).
    static NMSettingSummary compute(nm::db::Database &db);
};

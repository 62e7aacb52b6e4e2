/*
 * Sums the DEFAULT account's live records in one pass sorted by dayStr, skipping records whose
 * category title is missing or empty. Because equal days arrive next to each other, a day is
 * counted whenever it differs from the one before. Each amount is turned into integer cents and
 * added to income or expense by the positive flag.
 */
#include "NMSettingSummary.h"

#include "Database.h"
#include "NMSingleRecordModel.h"

NMSettingSummary NMSettingSummary::compute(nm::db::Database &db)
{
    NMSettingSummary s;
    QString previousDay;
    // Read row by row: a large book is never held whole.
    const bool read = db.query<NMSingleRecordModel>(QStringLiteral("accountName == %@ AND deleted == false"),
                                                    QStringLiteral("DEFAULT"))
                          .sorted(QStringLiteral("dayStr"), true)
                          .forEachValues({QStringLiteral("dayStr"), QStringLiteral("number"), QStringLiteral("positive"),
                                          QStringLiteral("categoryModel.title")},
                                         [&](const QVariantList &row) {
                                             if (row.size() < 4 || row.at(3).isNull() || row.at(3).toString().isEmpty())
                                                 return true; // no category, or an untitled one
                                             const QString day = row.at(0).toString();
                                             // Days A, A, B give 2 days and 3 entries; skipped
                                             // rows leave previousDay unchanged, so they never
                                             // split or add a day.
                                             if (day != previousDay) {
                                                 ++s.days;
                                                 previousDay = day;
                                             }
                                             ++s.entries;
                                             // Integer cents keep the totals exact, with no
                                             // floating-point drift over many rows.
                                             const qint64 cents = NMSingleRecordModel::centsOfNumber(row.at(1).toString());
                                             if (row.at(2).toBool())
                                                 s.incomeCents += cents;
                                             else
                                                 s.expenseCents += cents;
                                             // Returning true keeps the walk going to the next
                                             // row.
                                             return true;
                                         });
    // A book that cannot be read counts nothing, not what was read before the failure.
    return read ? s : NMSettingSummary();
}

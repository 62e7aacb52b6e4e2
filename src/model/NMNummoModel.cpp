/*
 * Describes how a day is stored, fills its in-memory totals from whole cents, and builds the query
 * of the day's live records.
 */
#include "NMNummoModel.h"

#include "NMAmount.h"

const nm::db::ClassSchema &NMNummoModel::schema()
{
    // Built once on first call; incomeNumber, outNumber and balance are marked ignored, so they
    // are never written and read back as 0.
    static const auto s = nm::db::SchemaBuilder<NMNummoModel>(QStringLiteral("NMNummoModel"))
                              .primaryKey(QStringLiteral("dayStr"), &NMNummoModel::dayStr)
                              .property(QStringLiteral("accountName"), &NMNummoModel::accountName)
                              .property(QStringLiteral("createdTime"), &NMNummoModel::createdTime)
                              .property(QStringLiteral("deleted"), &NMNummoModel::deleted)
                              .ignored(QStringLiteral("incomeNumber"))
                              .ignored(QStringLiteral("outNumber"))
                              .ignored(QStringLiteral("balance"))
                              .build();
    return s;
}

void NMNummoModel::setTotalCents(qint64 income, qint64 out)
{
    incomeCents = income;
    outCents = out;
    // The doubles are made from the cents, so they cannot drift from them; balance comes from the
    // cent difference, e.g. 1250 in and 300 out give 950 cents before conversion.
    incomeNumber = NMAmount::toDouble(income);
    outNumber = NMAmount::toDouble(out);
    balance = NMAmount::toDouble(income - out);
}

nm::db::Query<NMSingleRecordModel> NMNummoModel::fetchRecords() const
{
    nm::db::Database *db = nm::db::Database::defaultDatabase();
    // Without a default database on this thread the result is a default-built, empty query.
    if (!db)
        return {};
    return fetchRecords(*db);
}

nm::db::Query<NMSingleRecordModel> NMNummoModel::fetchRecords(nm::db::Database &db) const
{
    return db.query<NMSingleRecordModel>(QStringLiteral("dayStr == %@ AND accountName == %@ AND deleted == false"),
                                         dayStr, accountName)
        .sorted(QStringLiteral("createdTime"), false);
}

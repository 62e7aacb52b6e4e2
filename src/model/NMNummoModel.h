#pragma once
// One day of the book: stored when the day has (or had) records, and the in-memory carrier of
// the day's totals while the day store shows it.

#include "NMBaseModel.h"
#include "NMSingleRecordModel.h"

#include <QDateTime>

class NMNummoModel : public NMBaseModel {
public:
    QString dayStr; // primary key, "yyyyMMdd"
    QString accountName;
    QDateTime createdTime; // a moment on that day

    // In memory only: 0 on every object read from the database. The totals are kept in whole
    // cents; the doubles are made from them (setTotalCents).
    qint64 incomeCents = 0;
    qint64 outCents = 0;
    double incomeNumber = 0;
    double outNumber = 0;
    double balance = 0;
    void setTotalCents(qint64 income, qint64 out);

    static const nm::db::ClassSchema &schema();
    const nm::db::ClassSchema &classSchema() const override { return schema(); }

    // The day's live records, newest first, on the calling thread's default database (or db).
    // The query runs anew each time it is read, so it follows later writes.
    nm::db::Query<NMSingleRecordModel> fetchRecords() const;
    nm::db::Query<NMSingleRecordModel> fetchRecords(nm::db::Database &db) const;

    static std::optional<NMNummoModel> parseFromRecord(const nm::CKRecord &record, nm::db::Database &db)
    {
        return parseRecord<NMNummoModel>(record, db);
    }
};

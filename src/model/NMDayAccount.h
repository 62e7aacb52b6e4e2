#pragma once
// A row of "bg_nummobookModel": one day of the old store.

#include "NMModelObject.h"

#include <QDateTime>
#include <QString>

class NMDayAccount : public NMModelObject {
public:
    static constexpr const char *kRecordType = "bg_nummobookModel";

    // A row for now: date = now, day = its day key.
    NMDayAccount();
    // An empty row the store fills in.
    struct ForReading {};
    explicit NMDayAccount(ForReading) {}

    quint64 dayAccountId = 0; // row id, 0 until saved
    QString day;              // "yyyyMMdd"
    QDateTime date;           // a moment of that day
    double incomeNumber = 0;  // not maintained
    double outNumber = 0;     // not maintained

    // Day-key helpers: null / invalid in, null / invalid out.
    static QString dayStrWithDate(const QDateTime &date);
    static QDateTime dateWithDayStr(const QString &dayStr);

    // The day's old-format record, named by the day key; "user" set when userRecordID is not
    // empty. Invalid for a row without a day key.
    nm::CKRecord transformToRecordWithParentRecordID(const nm::CKRecordID &userRecordID) const override;
    // Day rows are never read back from the cloud.
    void reversalFromRecord(const nm::CKRecord &) override {}
};

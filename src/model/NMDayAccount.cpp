/*
 * Builds day rows for now and turns them into the old day record named by the day key.
 */
#include "NMDayAccount.h"

#include "CKReference.h"
#include "NMDateUtil.h"

// day is derived from date, so a new row's two fields name the same local day.
NMDayAccount::NMDayAccount() : date(QDateTime::currentDateTime())
{
    day = dayStrWithDate(date);
}

QString NMDayAccount::dayStrWithDate(const QDateTime &date)
{
    if (!date.isValid())
        return {};
    return NMDateUtil::nm_dayStrWithDate(date);
}

QDateTime NMDayAccount::dateWithDayStr(const QString &dayStr)
{
    if (dayStr.isNull())
        return {};
    return NMDateUtil::nm_dateWithDayStr(dayStr);
}

nm::CKRecord NMDayAccount::transformToRecordWithParentRecordID(const nm::CKRecordID &userRecordID) const
{
    if (day.isEmpty())
        return {};
    // Named by the day key, so each day has one record in the default zone.
    nm::CKRecord record(QString::fromLatin1(kRecordType), nm::CKRecordID(day, nm::CKRecordZoneID::defaultZone()));
    if (!userRecordID.isEmpty())
        record.setObject(QStringLiteral("user"), nm::CKReference(userRecordID, nm::CKReference::Action::None));
    record.setObject(QStringLiteral("day"), day);
    record.setObject(QStringLiteral("date"), date.isValid() ? nm::CKRecordValue(date) : nm::CKRecordValue());
    return record;
}

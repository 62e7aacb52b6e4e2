#pragma once
// A query for records of one type whose field equals a record ID (as a reference or a record
// name), and the cursor of its next page.

#include "CKRecordID.h"

#include <QString>

namespace nm {

class CKQuery {
public:
    CKQuery() = default;
    CKQuery(const QString &recordType, const QString &fieldName, const CKRecordID &value)
        : recordType_(recordType), fieldName_(fieldName), value_(value)
    {
    }
    const QString &recordType() const { return recordType_; }
    const QString &fieldName() const { return fieldName_; }
    const CKRecordID &value() const { return value_; }

private:
    QString recordType_;
    QString fieldName_;
    CKRecordID value_;
};

class CKQueryCursor {
public:
    CKQueryCursor() = default;
    CKQueryCursor(const CKQuery &query, const CKRecordZoneID &zoneID, const QString &after)
        : query_(query), zoneID_(zoneID), after_(after)
    {
    }
    const CKQuery &query() const { return query_; }
    const CKRecordZoneID &zoneID() const { return zoneID_; }
    // The record name the next page starts after.
    const QString &after() const { return after_; }

private:
    CKQuery query_;
    CKRecordZoneID zoneID_;
    QString after_;
};

} // namespace nm

/*
 * Pairs a record name with a zone ID. Equality, the hash and the stream operators all take both
 * parts, so the same name in two zones, or under two owners, names two different records.
 */
#pragma once
// Identity of a record: its name within a zone.

#include "CKRecordZoneID.h"

namespace nm {

class CKRecordID {
public:
    CKRecordID() = default; // empty name: no record
    explicit CKRecordID(const QString &recordName, const CKRecordZoneID &zoneID = CKRecordZoneID());

    const QString &recordName() const { return recordName_; }
    const CKRecordZoneID &zoneID() const { return zoneID_; }
    // Only the name counts: an empty name is empty whatever the zone.
    bool isEmpty() const { return recordName_.isEmpty(); }

    friend bool operator==(const CKRecordID &a, const CKRecordID &b)
    {
        return a.recordName_ == b.recordName_ && a.zoneID_ == b.zoneID_;
    }
    friend bool operator!=(const CKRecordID &a, const CKRecordID &b) { return !(a == b); }

private:
    QString recordName_;
    CKRecordZoneID zoneID_;
};

size_t qHash(const CKRecordID &id, size_t seed = 0);
QDataStream &operator<<(QDataStream &out, const CKRecordID &id);
QDataStream &operator>>(QDataStream &in, CKRecordID &id);

} // namespace nm

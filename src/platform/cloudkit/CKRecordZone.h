#pragma once
// A custom record zone of a database.

#include "CKRecordZoneID.h"

namespace nm {

class CKRecordZone {
public:
    CKRecordZone() = default;
    explicit CKRecordZone(const CKRecordZoneID &zoneID) : zoneID_(zoneID) {}
    const CKRecordZoneID &zoneID() const { return zoneID_; }

private:
    CKRecordZoneID zoneID_;
};

} // namespace nm

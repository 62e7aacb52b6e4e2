#pragma once
// Base of the rows of the old store (NMLegacyStore). Each row class maps itself to the cloud
// record of the older format and back; this base yields no record and reads nothing.

#include "CKRecord.h"

class NMModelObject {
public:
    virtual ~NMModelObject() = default;

    // The old-format cloud record of the row; invalid here. parent may be empty (no parent).
    virtual nm::CKRecord transformToRecordWithParentRecordID(const nm::CKRecordID &parent) const;
    // Fills the row from an old-format cloud record; nothing here.
    virtual void reversalFromRecord(const nm::CKRecord &record);

protected:
    NMModelObject() = default;
    NMModelObject(const NMModelObject &) = default;
    NMModelObject &operator=(const NMModelObject &) = default;
};

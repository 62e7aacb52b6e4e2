#pragma once
// Base of run-time model objects that are never stored. It takes the record-conversion calls of
// the stored rows but never yields a cloud record, and archives its properties by name.

#include "CKRecord.h"

#include <QVariantMap>

class NMModel {
public:
    virtual ~NMModel() = default;

    // Never a record: invalid.
    virtual nm::CKRecord transformToRecordWithParentRecordID(const nm::CKRecordID &) const { return {}; }
    virtual void reversalFromRecord(const nm::CKRecord &) {}

    // Every property by name, and back; a subclass lists its own.
    virtual QVariantMap archivedProperties() const { return {}; }
    virtual void restoreProperties(const QVariantMap &) {}

protected:
    NMModel() = default;
    NMModel(const NMModel &) = default;
    NMModel &operator=(const NMModel &) = default;
};

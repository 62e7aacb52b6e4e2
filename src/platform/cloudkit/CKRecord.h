#pragma once
// A cloud record: a type, an identity and named field values. The record remembers which keys
// were set since it was made (or since clearChangedKeys()), and a key set to null stays known
// as an explicit null, so that a save can clear that field on the server.

#include "CKRecordID.h"
#include "CKRecordValue.h"

#include <QDateTime>
#include <QMap>
#include <QStringList>
#include <optional>

namespace nm {

class CKRecord {
public:
    CKRecord() = default; // invalid: no type, no identity
    CKRecord(const QString &recordType, const CKRecordID &recordID);

    bool isValid() const { return !recordType_.isEmpty() && !recordID_.isEmpty(); }
    const QString &recordType() const { return recordType_; }
    const CKRecordID &recordID() const { return recordID_; }

    // The field's value; null when absent or explicitly null.
    CKRecordValue objectForKey(const QString &key) const;
    // Sets a field and marks it changed; a null value clears it (kept as an explicit null).
    void setObject(const QString &key, const CKRecordValue &value);
    bool hasValue(const QString &key) const;       // present and not null
    bool isExplicitNull(const QString &key) const; // set to null
    // Keys with a non-null value, sorted.
    QStringList allKeys() const;
    // Keys set since creation or the last clearChangedKeys(), in the order first set.
    const QStringList &changedKeys() const { return changedKeys_; }
    void clearChangedKeys() { changedKeys_.clear(); }

    // Server-side bookkeeping, kept by the cloud database.
    const QString &recordChangeTag() const { return changeTag_; }
    void setRecordChangeTag(const QString &tag) { changeTag_ = tag; }
    const QDateTime &modificationDate() const { return modificationDate_; }
    void setModificationDate(const QDateTime &date) { modificationDate_ = date; }

    // Self-contained bytes of the whole record (fields, explicit nulls, changed keys, change tag).
    QByteArray encode() const;
    static std::optional<CKRecord> decode(const QByteArray &bytes);

    // Same type, identity and field values (changed keys and bookkeeping ignored).
    friend bool operator==(const CKRecord &a, const CKRecord &b)
    {
        return a.recordType_ == b.recordType_ && a.recordID_ == b.recordID_ && a.fields_ == b.fields_;
    }
    friend bool operator!=(const CKRecord &a, const CKRecord &b) { return !(a == b); }

private:
    QString recordType_;
    CKRecordID recordID_;
    // Ordered and small: a book of records is held in memory during a push.
    QMap<QString, CKRecordValue> fields_;
    QStringList changedKeys_;
    QString changeTag_;
    QDateTime modificationDate_;
};

} // namespace nm

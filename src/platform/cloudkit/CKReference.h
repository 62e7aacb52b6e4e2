/*
 * Holds a target record ID and an action, by default an empty ID and None; equality compares both,
 * so one target under two actions gives unequal references.
 */
#pragma once
// A field value that points at another record.

#include "CKRecordID.h"

namespace nm {

class CKReference {
public:
    // These numbers are what the stream operators write and read.
    enum class Action : int { None = 0, DeleteSelf = 1 };

    CKReference() = default;
    explicit CKReference(const CKRecordID &recordID, Action action = Action::None);

    const CKRecordID &recordID() const { return recordID_; }
    Action referenceAction() const { return action_; }

    friend bool operator==(const CKReference &a, const CKReference &b)
    {
        return a.recordID_ == b.recordID_ && a.action_ == b.action_;
    }
    friend bool operator!=(const CKReference &a, const CKReference &b) { return !(a == b); }

private:
    CKRecordID recordID_;
    Action action_ = Action::None;
};

QDataStream &operator<<(QDataStream &out, const CKReference &ref);
QDataStream &operator>>(QDataStream &in, CKReference &ref);

} // namespace nm

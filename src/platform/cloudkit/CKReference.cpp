/*
 * Constructor and stream form of CKReference: the record ID, then the action as a qint32; on
 * reading, 1 gives DeleteSelf and any other number None.
 */
#include "CKReference.h"

namespace nm {

CKReference::CKReference(const CKRecordID &recordID, Action action)
    : recordID_(recordID), action_(action)
{
}

QDataStream &operator<<(QDataStream &out, const CKReference &ref)
{
    return out << ref.recordID() << qint32(ref.referenceAction());
}

QDataStream &operator>>(QDataStream &in, CKReference &ref)
{
    CKRecordID id;
    qint32 action = 0;
    in >> id >> action;
    ref = CKReference(id, action == 1 ? CKReference::Action::DeleteSelf : CKReference::Action::None);
    return in;
}

} // namespace nm

/*
 * Constructor, hash and stream operators of CKRecordID; the hash and the stream both take the
 * record name and then the zone ID, the same members operator== compares.
 */
#include "CKRecordID.h"

namespace nm {

CKRecordID::CKRecordID(const QString &recordName, const CKRecordZoneID &zoneID)
    : recordName_(recordName), zoneID_(zoneID)
{
}

size_t qHash(const CKRecordID &id, size_t seed)
{
    return qHashMulti(seed, id.recordName(), id.zoneID());
}

QDataStream &operator<<(QDataStream &out, const CKRecordID &id)
{
    return out << id.recordName() << id.zoneID();
}

QDataStream &operator>>(QDataStream &in, CKRecordID &id)
{
    QString name;
    CKRecordZoneID zone;
    in >> name >> zone;
    id = CKRecordID(name, zone);
    return in;
}

} // namespace nm

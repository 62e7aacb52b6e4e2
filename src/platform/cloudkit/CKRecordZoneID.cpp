/*
 * Constructors, hash and stream operators of CKRecordZoneID. The default constructor delegates
 * with the default zone name, so the owner becomes the current-user name and a default-constructed
 * ID equals defaultZone(). The stream writes zone then owner and reads them back unchanged.
 */
#include "CKRecordZoneID.h"

namespace nm {

CKRecordZoneID::CKRecordZoneID()
    : CKRecordZoneID(QString::fromLatin1(kCKDefaultZoneName))
{
}

CKRecordZoneID::CKRecordZoneID(const QString &zoneName, const QString &ownerName)
    : zoneName_(zoneName), ownerName_(ownerName)
{
}

CKRecordZoneID CKRecordZoneID::defaultZone()
{
    return CKRecordZoneID();
}

size_t qHash(const CKRecordZoneID &id, size_t seed)
{
    return qHashMulti(seed, id.zoneName(), id.ownerName());
}

QDataStream &operator<<(QDataStream &out, const CKRecordZoneID &id)
{
    return out << id.zoneName() << id.ownerName();
}

QDataStream &operator>>(QDataStream &in, CKRecordZoneID &id)
{
    QString zone, owner;
    in >> zone >> owner;
    id = CKRecordZoneID(zone, owner);
    return in;
}

} // namespace nm

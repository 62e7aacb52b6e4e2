#pragma once
// Identity of a record zone: its name and the owner's name.

#include <QDataStream>
#include <QHashFunctions>
#include <QString>

namespace nm {

// Owner name that stands for the signed-in user.
inline constexpr const char *kCKCurrentUserDefaultName = "__defaultOwner__";
// Name of the zone every database has.
inline constexpr const char *kCKDefaultZoneName = "_defaultZone";

// Scope of a cloud database.
enum class CKDatabaseScope : int { Public = 1, Private = 2, Shared = 3 };

class CKRecordZoneID {
public:
    CKRecordZoneID();
    explicit CKRecordZoneID(const QString &zoneName,
                            const QString &ownerName = QString::fromLatin1(kCKCurrentUserDefaultName));

    static CKRecordZoneID defaultZone();

    const QString &zoneName() const { return zoneName_; }
    const QString &ownerName() const { return ownerName_; }
    bool isEmpty() const { return zoneName_.isEmpty(); }

    friend bool operator==(const CKRecordZoneID &a, const CKRecordZoneID &b)
    {
        return a.zoneName_ == b.zoneName_ && a.ownerName_ == b.ownerName_;
    }
    friend bool operator!=(const CKRecordZoneID &a, const CKRecordZoneID &b) { return !(a == b); }

private:
    QString zoneName_;
    QString ownerName_;
};

size_t qHash(const CKRecordZoneID &id, size_t seed = 0);
QDataStream &operator<<(QDataStream &out, const CKRecordZoneID &id);
QDataStream &operator>>(QDataStream &in, CKRecordZoneID &id);

} // namespace nm

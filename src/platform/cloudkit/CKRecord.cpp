/*
 * Implements field storage and the byte form of CKRecord. Fields live in a sorted map in which a
 * null value marks an explicit null, and setObject records each key once in changedKeys_, in the
 * order first set. encode writes a magic number and version, the identity, the bookkeeping, the
 * changed keys and then every field, nulls included. decode reads the same order back and gives
 * nothing on a wrong header or on any stream error.
 */
#include "CKRecord.h"

#include "StreamReading.h"

#include <QDataStream>
#include <algorithm>

namespace nm {

namespace {
constexpr quint32 kRecordMagic = 0x4e4d434b; // "NMCK"
constexpr quint16 kRecordVersion = 1;
} // namespace

CKRecord::CKRecord(const QString &recordType, const CKRecordID &recordID)
    : recordType_(recordType), recordID_(recordID)
{
}

CKRecordValue CKRecord::objectForKey(const QString &key) const
{
    return fields_.value(key);
}

void CKRecord::setObject(const QString &key, const CKRecordValue &value)
{
    // An empty key is ignored: it is neither stored nor marked changed.
    if (key.isEmpty())
        return;
    fields_.insert(key, value);
    // A key set twice keeps the place it got when first set.
    if (!changedKeys_.contains(key))
        changedKeys_.append(key);
}

bool CKRecord::hasValue(const QString &key) const
{
    auto it = fields_.constFind(key);
    return it != fields_.constEnd() && !it->isNull();
}

bool CKRecord::isExplicitNull(const QString &key) const
{
    auto it = fields_.constFind(key);
    return it != fields_.constEnd() && it->isNull();
}

QStringList CKRecord::allKeys() const
{
    QStringList keys;
    for (auto it = fields_.constBegin(); it != fields_.constEnd(); ++it)
        if (!it->isNull())
            keys.append(it.key());
    return keys;
}

QByteArray CKRecord::encode() const
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_4);
    // An invalid modification date is written as -1, which decode leaves unset.
    out << kRecordMagic << kRecordVersion << recordType_ << recordID_ << changeTag_
        << (modificationDate_.isValid() ? modificationDate_.toMSecsSinceEpoch() : qint64(-1))
        << changedKeys_;
    // Sorted keys keep the bytes stable for equal records.
    out << quint32(fields_.size());
    // Null values are written too, so explicit nulls survive a round trip.
    for (auto it = fields_.constBegin(); it != fields_.constEnd(); ++it)
        out << it.key() << it.value();
    return bytes;
}

std::optional<CKRecord> CKRecord::decode(const QByteArray &bytes)
{
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_6_4);
    quint32 magic = 0;
    quint16 version = 0;
    in >> magic >> version;
    if (in.status() != QDataStream::Ok || magic != kRecordMagic || version != kRecordVersion)
        return std::nullopt;
    CKRecord record;
    qint64 modified = -1;
    quint32 count = 0;
    in >> record.recordType_ >> record.recordID_ >> record.changeTag_ >> modified;
    readStringList(in, record.changedKeys_);
    in >> count;
    if (in.status() != QDataStream::Ok)
        return std::nullopt;
    if (modified >= 0)
        record.modificationDate_ = QDateTime::fromMSecsSinceEpoch(modified, Qt::UTC);
    // Stops at the first field that fails to read, so a truncated field or one of unknown kind
    // rejects the whole record.
    for (quint32 i = 0; i < count; ++i) {
        QString key;
        CKRecordValue value;
        in >> key >> value;
        if (in.status() != QDataStream::Ok)
            return std::nullopt;
        record.fields_.insert(key, value);
    }
    return record;
}

} // namespace nm

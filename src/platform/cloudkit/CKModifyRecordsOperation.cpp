/*
 * Turns a records operation into bytes and back, so that a long-lived one can be kept and resumed.
 * The layout is the magic number, the count and encoded bytes of each record to save, then the
 * count and each ID to delete. A fixed QDataStream version lets both sides agree. Decoding
 * rebuilds the operation under the given ID and marks it long-lived; savePolicy, atomic and the
 * blocks are not stored.
 */
#include "CKModifyRecordsOperation.h"

#include <QDataStream>

namespace nm {

namespace {
constexpr quint32 kMagic = 0x4e4d4f50; // "NMOP"
}

QByteArray CKModifyRecordsOperation::encode() const
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_4);
    out << kMagic << quint32(recordsToSave.size());
    for (const CKRecord &r : recordsToSave)
        out << r.encode();
    out << quint32(recordIDsToDelete.size());
    for (const CKRecordID &id : recordIDsToDelete)
        out << id;
    return bytes;
}

std::shared_ptr<CKModifyRecordsOperation> CKModifyRecordsOperation::decode(const QByteArray &bytes,
                                                                           const QString &operationID)
{
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_6_4);
    quint32 magic = 0, saves = 0, deletes = 0;
    in >> magic >> saves;
    // A wrong magic number or a stream too short for the first count gives nullptr, not an empty
    // operation.
    if (in.status() != QDataStream::Ok || magic != kMagic)
        return nullptr;
    std::vector<CKRecord> records;
    for (quint32 i = 0; i < saves && in.status() == QDataStream::Ok; ++i) {
        QByteArray encoded;
        in >> encoded;
        auto record = CKRecord::decode(encoded);
        if (!record)
            return nullptr;
        records.push_back(*record);
    }
    in >> deletes;
    std::vector<CKRecordID> ids;
    for (quint32 i = 0; i < deletes && in.status() == QDataStream::Ok; ++i) {
        CKRecordID id;
        in >> id;
        ids.push_back(id);
    }
    // Both loops stop at the first failed read, so a truncated list ends up here and is refused.
    if (in.status() != QDataStream::Ok)
        return nullptr;
    auto op = std::make_shared<CKModifyRecordsOperation>(std::move(records), std::move(ids));
    op->setOperationID(operationID);
    op->configuration.isLongLived = true;
    return op;
}

} // namespace nm

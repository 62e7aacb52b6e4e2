#pragma once
// Saves and deletes records in one request, all or nothing. A save writes the record's changed
// keys over the stored record; a key set to null removes the field. Deleting a record that does
// not exist succeeds. At most 400 items a request (27 beyond).

#include "CKError.h"
#include "CKOperation.h"
#include "CKRecord.h"

#include <functional>
#include <optional>

namespace nm {

class CKModifyRecordsOperation : public CKOperation {
public:
    enum class SavePolicy { IfServerRecordUnchanged = 0, ChangedKeys = 1, AllKeys = 2 };

    CKModifyRecordsOperation(std::vector<CKRecord> save, std::vector<CKRecordID> remove)
        : recordsToSave(std::move(save)), recordIDsToDelete(std::move(remove))
    {
    }
    QString operationName() const override { return QStringLiteral("modifyRecords"); }

    std::vector<CKRecord> recordsToSave;
    std::vector<CKRecordID> recordIDsToDelete;
    SavePolicy savePolicy = SavePolicy::ChangedKeys;
    bool atomic = true;
    std::function<void(const CKRecord &, const CKResult &)> perRecordCompletionBlock;
    // (saved records, deleted record IDs, error)
    std::function<void(const std::vector<CKRecord> &, const std::vector<CKRecordID> &, const CKResult &)>
        modifyRecordsCompletionBlock;

    // Self-contained bytes of what to send, for keeping a long-lived operation.
    QByteArray encode() const;
    static std::shared_ptr<CKModifyRecordsOperation> decode(const QByteArray &bytes, const QString &operationID);
};

} // namespace nm

/*
 * Carries the zones to save and the zone IDs to delete for one request, and the block that is
 * given what was saved and deleted with the overall result; operationName() gives the name that
 * fault rules match.
 */
#pragma once
// Creates and deletes custom zones. Deleting a zone deletes its records.

#include "CKError.h"
#include "CKOperation.h"
#include "CKRecordZone.h"

#include <functional>

namespace nm {

class CKModifyRecordZonesOperation : public CKOperation {
public:
    CKModifyRecordZonesOperation(std::vector<CKRecordZone> save, std::vector<CKRecordZoneID> remove)
        : recordZonesToSave(std::move(save)), recordZoneIDsToDelete(std::move(remove))
    {
    }
    QString operationName() const override { return QStringLiteral("modifyRecordZones"); }

    std::vector<CKRecordZone> recordZonesToSave;
    std::vector<CKRecordZoneID> recordZoneIDsToDelete;
    std::function<void(const std::vector<CKRecordZone> &, const std::vector<CKRecordZoneID> &, const CKResult &)>
        modifyRecordZonesCompletionBlock;
};

} // namespace nm

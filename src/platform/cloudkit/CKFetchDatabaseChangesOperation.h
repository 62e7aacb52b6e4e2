#pragma once
// Which zones changed or were deleted since a database change token (every zone without one).

#include "CKError.h"
#include "CKOperation.h"
#include "CKRecordZoneID.h"
#include "CKServerChangeToken.h"

#include <functional>
#include <optional>

namespace nm {

class CKFetchDatabaseChangesOperation : public CKOperation {
public:
    explicit CKFetchDatabaseChangesOperation(std::optional<CKServerChangeToken> previous = std::nullopt)
        : previousServerChangeToken(std::move(previous))
    {
    }
    QString operationName() const override { return QStringLiteral("fetchDatabaseChanges"); }

    std::optional<CKServerChangeToken> previousServerChangeToken;
    bool fetchAllChanges = true;
    std::function<void(const CKRecordZoneID &)> recordZoneWithIDChangedBlock;
    std::function<void(const CKRecordZoneID &)> recordZoneWithIDWasDeletedBlock;
    std::function<void(const CKServerChangeToken &)> changeTokenUpdatedBlock;
    // (final token, more coming, error)
    std::function<void(const std::optional<CKServerChangeToken> &, bool, const CKResult &)>
        fetchDatabaseChangesCompletionBlock;
};

} // namespace nm

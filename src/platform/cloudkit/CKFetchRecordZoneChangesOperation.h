#pragma once
// The changed and deleted records of some zones since each zone's change token (the current
// records without one), or only their kept deletions, in batches; each batch ends with the
// zone's new token.

#include "CKError.h"
#include "CKOperation.h"
#include "CKRecord.h"
#include "CKServerChangeToken.h"

#include <QByteArray>
#include <QHash>
#include <functional>
#include <optional>

namespace nm {

class CKFetchRecordZoneChangesOperation : public CKOperation {
public:
    struct ZoneConfiguration {
        std::optional<CKServerChangeToken> previousServerChangeToken;
        int resultsLimit = 0; // changes per batch; 0: the store's own
        // Only the deletions the store still keeps (30 days), after the token (all of them
        // without one); no record.
        bool deletionsOnly = false;
    };

    CKFetchRecordZoneChangesOperation(std::vector<CKRecordZoneID> zones, QHash<CKRecordZoneID, ZoneConfiguration> configurations)
        : recordZoneIDs(std::move(zones)), configurationsByRecordZoneID(std::move(configurations))
    {
    }
    QString operationName() const override { return QStringLiteral("fetchRecordZoneChanges"); }

    std::vector<CKRecordZoneID> recordZoneIDs;
    QHash<CKRecordZoneID, ZoneConfiguration> configurationsByRecordZoneID;
    // Keep fetching batches until the zone has nothing more.
    bool fetchAllChanges = true;

    std::function<void(const CKRecord &)> recordChangedBlock;
    // (record ID, record type)
    std::function<void(const CKRecordID &, const QString &)> recordWithIDWasDeletedBlock;
    // (zone, token, client data)
    std::function<void(const CKRecordZoneID &, const std::optional<CKServerChangeToken> &, const QByteArray &)>
        recordZoneChangeTokensUpdatedBlock;
    // (zone, token, client data, more coming, error)
    std::function<void(const CKRecordZoneID &, const std::optional<CKServerChangeToken> &, const QByteArray &, bool,
                       const CKResult &)>
        recordZoneFetchCompletionBlock;
    std::function<void(const CKResult &)> fetchRecordZoneChangesCompletionBlock;
};

} // namespace nm

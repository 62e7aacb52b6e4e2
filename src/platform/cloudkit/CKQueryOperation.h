#pragma once
// Runs a query, or goes on from a cursor, in pages of resultsLimit records.

#include "CKError.h"
#include "CKOperation.h"
#include "CKQuery.h"
#include "CKRecord.h"

#include <functional>
#include <optional>

namespace nm {

class CKQueryOperation : public CKOperation {
public:
    static constexpr int kMaximumResults = 0; // as many as the store gives in one page (400)

    explicit CKQueryOperation(const CKQuery &query) : query(query) {}
    explicit CKQueryOperation(const CKQueryCursor &cursor) : query(cursor.query()), cursor(cursor), zoneID(cursor.zoneID()) {}
    QString operationName() const override { return QStringLiteral("query"); }

    CKQuery query;
    std::optional<CKQueryCursor> cursor;
    CKRecordZoneID zoneID; // the default zone unless set
    int resultsLimit = kMaximumResults;
    std::function<void(const CKRecord &)> recordFetchedBlock;
    // (cursor of the next page when more remain, error)
    std::function<void(const std::optional<CKQueryCursor> &, const CKResult &)> queryCompletionBlock;
};

} // namespace nm

#pragma once
// Running cloud operations to completion from a test, and making containers on either backend.

#include "CKContainer.h"
#include "CKFetchDatabaseChangesOperation.h"
#include "CKFetchRecordZoneChangesOperation.h"
#include "CKModifyRecordZonesOperation.h"
#include "CKModifyRecordsOperation.h"
#include "CKModifySubscriptionsOperation.h"
#include "CKQueryOperation.h"

#include <QString>
#include <future>
#include <memory>

namespace cloudtest {

enum class Backend { Folder, Postgres };

// Where a backend keeps its data for one test; the PostgreSQL server comes from
// NUMMO_TEST_PG_URL (and the second login role from NUMMO_TEST_PG_OTHER_USER).
struct Place {
    Backend backend = Backend::Folder;
    QString folder;   // folder store
    QString unique;   // a fresh text per test, for zone names on a shared server
};

bool postgresConfigured();
// A container of user 0 or 1 (two different users), with its own instance data folder.
std::shared_ptr<nm::CKContainer> makeContainer(const Place &place, int user, const QString &dataFolder,
                                               std::shared_ptr<nm::CKFaults> faults = nullptr);
// The cloud address for a child process of user 0.
QString addressFor(const Place &place);
// Runs statements on the store's own tables as user 0 (the login's rows), bypassing the cloud
// layer: what an administrator's clean-up would do. Each is one statement with $1 the owner.
nm::CKResult runOnStore(const Place &place, const std::vector<const char *> &statements,
                        const std::vector<QVariant> &params = {});

struct ModifyResult {
    std::vector<nm::CKRecord> saved;
    std::vector<nm::CKRecordID> deleted;
    nm::CKResult error;
};
ModifyResult modify(nm::CKContainer &c, std::vector<nm::CKRecord> save, std::vector<nm::CKRecordID> remove = {},
                    bool longLived = false);
nm::CKResult modifyZones(nm::CKContainer &c, const QStringList &save, const QStringList &remove = {});
nm::CKResult saveSubscription(nm::CKContainer &c, const QString &id);
nm::CKResult deleteSubscription(nm::CKContainer &c, const QString &id);

struct ZoneFetch {
    std::vector<nm::CKRecord> changed;
    std::vector<std::pair<nm::CKRecordID, QString>> deleted;
    std::optional<nm::CKServerChangeToken> token;
    int batches = 0;      // token updates plus the zone's completion
    nm::CKResult zoneError;
    nm::CKResult error;
};
ZoneFetch fetchZone(nm::CKContainer &c, const QString &zone, std::optional<nm::CKServerChangeToken> token = {},
                    int limit = 0);

struct DatabaseFetch {
    QStringList changed, deleted;
    std::optional<nm::CKServerChangeToken> token;
    nm::CKResult error;
};
DatabaseFetch fetchDatabase(nm::CKContainer &c, std::optional<nm::CKServerChangeToken> token = {});

struct QueryPage {
    std::vector<nm::CKRecord> records;
    std::optional<nm::CKQueryCursor> cursor;
    nm::CKResult error;
};
QueryPage query(nm::CKContainer &c, std::shared_ptr<nm::CKQueryOperation> op);

nm::CKRecord makeRecord(const QString &zone, const QString &name, const QString &type = QStringLiteral("Item"));

// Waits for a future filled on the cloud layer's thread.
template <class T> T await(std::future<T> &&f)
{
    if (f.wait_for(std::chrono::seconds(60)) != std::future_status::ready)
        throw std::runtime_error("cloud operation did not complete");
    return f.get();
}

} // namespace cloudtest

#pragma once
// Fault injection for the cloud layer. A container consults its CKFaults object and, in a
// program that allows test switches (TestSwitches.h), the JSON file NUMMO_CLOUD_FAULTS names,
// re-read at every operation, so a test can switch the network of another process off. The file holds the same settings:
//   {"networkOff": true, "accountStatus": 3, "emptyIdentifier": true, "itemLimit": 400,
//    "batchSize": 100, "holdModifies": true, "tokenExpired": true,
//    "errors": [{"operation": "modifyRecords", "zone": "Z", "record": "R", "code": 23,
//                "times": 1, "perItem": false}]}
// times: -1 always, n the first n matching uses (counted in each process).

#include "CKError.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace nm {

class CKFaults {
public:
    struct Rule {
        QString operation; // "modifyRecords", "fetchRecordZoneChanges", "fetchDatabaseChanges",
                           // "modifyRecordZones", "modifySubscriptions", "query", "account"; empty: any
        QString zone;      // empty: any
        QString record;    // empty: any
        int code = 0;
        int times = -1;
        bool perItem = false;
    };

    // What an operation sees, merged from this object and the faults file.
    struct State {
        bool networkOff = false;
        std::optional<int> accountStatus;
        bool emptyIdentifier = false;
        int itemLimit = 400;
        int batchSize = 0; // 0: the store's own
        bool holdModifies = false;
        bool tokenExpired = false;
    };

    void setNetworkOff(bool off);
    void setAccountStatus(std::optional<int> status);
    void setEmptyIdentifier(bool empty);
    void setItemLimit(int limit);
    void setBatchSize(int size);
    // Record modifications wait, unsent, as if the process ended while they were in flight.
    void setHoldModifies(bool hold);
    // Every fetch from a token answers "token expired".
    void setTokenExpired(bool expired);
    void addError(const Rule &rule);
    void clear();

    // The clock of the store (deletion retention); the system clock when unset.
    void setClock(std::function<QDateTime()> clock);
    QDateTime now() const;

    State state() const;
    // The first rule for this use that still has uses left, counting the use.
    std::optional<CKError> takeError(const QString &operation, const QString &zone = {}, const QString &record = {},
                                     bool perItem = false);

    // Zone and record modifications as they ran, in order: the operation's name and how many
    // zones or records it saved. Kept only while NUMMO_CLOUD_FAULTS names a file (a test), so a
    // long-running app keeps no growing log.
    void noteRun(const QString &operation, int saved);
    std::vector<std::pair<QString, int>> runs() const;

private:
    struct Entry {
        Rule rule;
        int used = 0;
    };
    void reloadFile(std::vector<Entry> *fileEntries, State *fileState) const;

    mutable std::mutex mutex_;
    State own_;
    std::vector<Entry> rules_;
    mutable QByteArray fileBytes_;
    mutable std::vector<Entry> fileRules_;
    mutable State fileState_;
    mutable bool fileHasState_ = false;
    std::function<QDateTime()> clock_;
    std::vector<std::pair<QString, int>> runs_;
};

} // namespace nm

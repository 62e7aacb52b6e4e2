#pragma once
// Base of the database operations. An operation is configured, then added to a database, which
// runs its operations one at a time in the order added, each after its dependencies. Every
// callback of an operation runs on the cloud layer's thread, with no lock of the layer held.

#include <QString>
#include <atomic>
#include <memory>
#include <vector>

namespace nm {

class CKOperation {
public:
    struct Configuration {
        // Kept in the instance's data folder until it completes; a later process can resume it.
        bool isLongLived = false;
    };

    CKOperation();
    virtual ~CKOperation();
    CKOperation(const CKOperation &) = delete;
    CKOperation &operator=(const CKOperation &) = delete;

    // A generated identity (letters, digits and dashes only).
    const QString &operationID() const { return operationID_; }
    Configuration configuration;

    // Runs this operation only after op has finished.
    void addDependency(const std::shared_ptr<CKOperation> &op);
    const std::vector<std::weak_ptr<CKOperation>> &dependencies() const { return dependencies_; }
    bool isFinished() const { return finished_; }
    bool isQueued() const { return queued_; }

    // Name used by fault rules: "modifyRecords", "fetchRecordZoneChanges" ...
    virtual QString operationName() const = 0;

protected:
    friend class CKDatabase;
    friend class CKContainer;
    friend class CKContainerCore;
    void setOperationID(const QString &id) { operationID_ = id; }

private:
    QString operationID_;
    std::vector<std::weak_ptr<CKOperation>> dependencies_;
    std::atomic<bool> finished_{false};
    std::atomic<bool> queued_{false};
};

} // namespace nm

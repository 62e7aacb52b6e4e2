#pragma once
// A database of a container (the private one). Operations added to it run one at a time on the
// cloud layer's thread, in the order added, each after its dependencies.

#include "CKOperation.h"
#include "CKRecordZoneID.h"

#include <memory>

namespace nm {

class CKContainerCore;

class CKDatabase {
public:
    explicit CKDatabase(std::weak_ptr<CKContainerCore> core, CKDatabaseScope scope = CKDatabaseScope::Private)
        : core_(std::move(core)), scope_(scope)
    {
    }
    CKDatabaseScope databaseScope() const { return scope_; }
    void addOperation(const std::shared_ptr<CKOperation> &op);

private:
    std::weak_ptr<CKContainerCore> core_;
    CKDatabaseScope scope_;
};

} // namespace nm

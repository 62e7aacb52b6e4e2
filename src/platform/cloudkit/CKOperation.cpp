/*
 * Gives each operation a fresh UUID as its ID and keeps weak links to its dependencies, skipping
 * null and self.
 */
#include "CKOperation.h"

#include <QUuid>

namespace nm {

CKOperation::CKOperation() : operationID_(QUuid::createUuid().toString(QUuid::WithoutBraces)) {}

CKOperation::~CKOperation() = default;

void CKOperation::addDependency(const std::shared_ptr<CKOperation> &op)
{
    if (op && op.get() != this)
        dependencies_.push_back(op);
}

} // namespace nm

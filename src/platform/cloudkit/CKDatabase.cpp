/*
 * Passes operations to the container core; they are dropped once the core is gone.
 */
#include "CKDatabase.h"

#include "CKContainerCore.h"

namespace nm {

void CKDatabase::addOperation(const std::shared_ptr<CKOperation> &op)
{
    if (auto core = core_.lock())
        core->enqueue(op);
}

} // namespace nm

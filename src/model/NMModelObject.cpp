/*
 * Base-row conversions that yield an invalid record and read nothing.
 */
#include "NMModelObject.h"

nm::CKRecord NMModelObject::transformToRecordWithParentRecordID(const nm::CKRecordID &) const
{
    return {};
}

void NMModelObject::reversalFromRecord(const nm::CKRecord &) {}

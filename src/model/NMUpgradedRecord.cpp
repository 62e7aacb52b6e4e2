/*
 * Builds the stored class schema named NMUpgradedRecord, keyed by md5, once on first call.
 */
#include "NMUpgradedRecord.h"

const nm::db::ClassSchema &NMUpgradedRecord::schema()
{
    static const auto s = nm::db::SchemaBuilder<NMUpgradedRecord>(QStringLiteral("NMUpgradedRecord"))
                              .primaryKey(QStringLiteral("md5"), &NMUpgradedRecord::md5)
                              .build();
    return s;
}

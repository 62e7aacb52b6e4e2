/*
 * Builds the storage schema of an account book once: the name is the primary key, followed by the
 * theme image asset, the creation time and the deleted flag.
 */
#include "NMAccountModel.h"

const nm::db::ClassSchema &NMAccountModel::schema()
{
    // A function-local static, so every call returns the same schema object, built on the first
    // call.
    static const auto s = nm::db::SchemaBuilder<NMAccountModel>(QStringLiteral("NMAccountModel"))
                              .primaryKey(QStringLiteral("name"), &NMAccountModel::name)
                              .property(QStringLiteral("themeImageAsset"), &NMAccountModel::themeImageAsset)
                              .property(QStringLiteral("createdTime"), &NMAccountModel::createdTime)
                              .property(QStringLiteral("deleted"), &NMAccountModel::deleted)
                              .build();
    return s;
}

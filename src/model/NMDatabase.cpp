#include "NMDatabase.h"

#include "Database.h"
#include "Folders.h"
#include "NMAccountModel.h"
#include "NMCategoryModel.h"
#include "NMCategoryOrderModel.h"
#include "NMCreamAsset.h"
#include "NMNummoModel.h"
#include "NMSingleRecordModel.h"

#include <QDir>

std::vector<const nm::db::ClassSchema *> NMDatabase::classes()
{
    return {&NMCategoryOrderModel::schema(), &NMSingleRecordModel::schema(), &NMNummoModel::schema(),
            &NMCategoryModel::schema(),      &NMAccountModel::schema(),      &NMCreamAsset::schema()};
}

nm::db::Configuration NMDatabase::configurationAt(const QString &path)
{
    nm::db::Configuration configuration;
    configuration.path = path;
    configuration.schemaVersion = kSchemaVersion;
    configuration.migration = [](nm::db::Database &, int) { return true; };
    configuration.classes = classes();
    return configuration;
}

nm::db::Configuration NMDatabase::defaultConfiguration()
{
    return configurationAt(QDir(nm::Folders::documents()).filePath(nm::db::Configuration::defaultFileName()));
}

bool NMDatabase::configureDefault(nm::db::DbError *error)
{
    nm::db::Configuration::setDefault(defaultConfiguration());
    return nm::db::Database::defaultDatabase(error) != nullptr;
}

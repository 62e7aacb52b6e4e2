#pragma once
// The app's object database: "<documents>/default.sqlite", schema version 4, a migration step
// that changes nothing. configureDefault() is called once at start-up, before any screen or
// model object is made (and by tests after their folders are set).

#include "Configuration.h"
#include "DbError.h"

#include <QString>
#include <vector>

class NMDatabase {
public:
    static constexpr int kSchemaVersion = 4;

    // The stored classes of the data model.
    static std::vector<const nm::db::ClassSchema *> classes();
    // The app's configuration for a database file at path.
    static nm::db::Configuration configurationAt(const QString &path);
    // The app's configuration in the documents folder.
    static nm::db::Configuration defaultConfiguration();
    // Makes defaultConfiguration() the default and opens it on the calling thread (creating or
    // upgrading the file). False, with the reason in error, when it cannot be opened, e.g. a
    // file written by a newer version, which is left untouched.
    static bool configureDefault(nm::db::DbError *error = nullptr);
};

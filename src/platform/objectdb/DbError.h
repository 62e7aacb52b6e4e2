#pragma once
// The error of a failed database operation. Nothing in the layer throws; operations return
// false / nullopt / an empty result and leave the reason in Database::lastError().

#include <QString>

namespace nm::db {

struct DbError {
    enum Code {
        None,
        OpenFailed,        // the file cannot be opened or is not a database
        SchemaTooNew,      // the file's user_version is higher than the configuration's
        MigrationFailed,   // the migration hook reported failure (the file is unchanged)
        BadPredicate,      // malformed predicate text or wrong arguments
        NotInTransaction,  // a write outside a write transaction
        NestedTransaction, // beginWrite inside a write transaction
        Constraint,        // e.g. add() of an existing primary key, a null primary key
        Sql,               // any other SQLite failure (busy, I/O, full ...)
    };
    Code code = None;
    QString message;

    explicit operator bool() const { return code != None; }
};

} // namespace nm::db

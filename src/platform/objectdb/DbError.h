#pragma once
// The error of a failed database operation. Nothing in the layer throws; operations return
// false / nullopt / an empty result and leave the reason in Database::lastError() (the error of
// the last operation only: each operation starts with none). Reads also hand it back through
// their optional DbError* argument, so an error never looks like "no rows".

#include <QString>
#include <utility>

namespace nm::db {

struct DbError {
    enum Code {
        None,
        OpenFailed,        // the file cannot be opened
        SchemaTooNew,      // the file's user_version is higher than the configuration's
        MigrationFailed,   // the migration hook reported failure (the file is unchanged)
        BadPredicate,      // malformed predicate text or wrong arguments
        NotInTransaction,  // a write outside a write transaction
        NestedTransaction, // beginWrite inside a write transaction
        Constraint,        // e.g. add() of an existing primary key, a null primary key
        Damaged,           // the file is corrupt or no database (overwritten header, damaged pages)
        Sql,               // any other SQLite failure (busy, I/O, full ...)
        NotWritable,       // the system refuses to write the file or its folder (file, reason)
    };
    DbError() = default;
    DbError(Code c, QString text, QString part = {}, QString why = {})
        : code(c), message(std::move(text)), file(std::move(part)), reason(std::move(why))
    {
    }

    Code code = None;
    QString message;
    // NotWritable: the file or folder that cannot be written, and the system's reason.
    QString file;
    QString reason;

    explicit operator bool() const { return code != None; }
};

} // namespace nm::db

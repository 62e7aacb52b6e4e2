#pragma once
// Which file a Database opens and how its schema is brought up to date.
//   - a new file gets schemaVersion in PRAGMA user_version;
//   - an older file gets its missing tables and columns, then migration(db, oldVersion) runs,
//     all in one write transaction, then user_version becomes schemaVersion;
//   - a newer file is refused (DbError::SchemaTooNew) and left untouched.

#include "ClassSchema.h"
#include "DbError.h"

#include <QString>
#include <functional>
#include <vector>

namespace nm::db {

class Database;

struct Configuration {
    QString path;          // the SQLite file; its folder is created when missing
    int schemaVersion = 4;
    // Runs inside the opening write transaction; returning false rolls everything back.
    std::function<bool(Database &db, int oldVersion)> migration;
    // Classes whose tables are created or completed at open. Classes used later are added on
    // their first use on a connection.
    std::vector<const ClassSchema *> classes;
    int busyTimeoutMs = 10000;
    // Runs PRAGMA quick_check before anything is written at open; a damaged file is refused
    // (DbError::Damaged) and left untouched.
    bool quickCheck = false;
    // With quickCheck: when the open has nothing to write (a file of this version in
    // write-ahead mode with all its tables), the check runs on a read-only connection of its own
    // thread and the open returns at once. Until it has passed, every write to the file, from
    // any connection, waits for it, a damaged file's writes fail (DbError::Damaged) and no
    // connection copies the log into the file. onChecked gets the finding on the check's thread.
    bool checkInBackground = false;
    std::function<void(const DbError &found)> onChecked;

    // The app's configuration, set once at start-up. Until set (or after resetDefault), it is
    // "<documents>/default.sqlite", schema 4, no migration, evaluated at each call.
    static void setDefault(const Configuration &configuration);
    static Configuration defaultConfiguration();
    static void resetDefault();
    static QString defaultFileName() { return QStringLiteral("default.sqlite"); }
};

} // namespace nm::db

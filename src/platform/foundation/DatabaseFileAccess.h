#pragma once
// Whether this process may write an SQLite database file: the file, its -wal and -shm files and
// its folder (where SQLite makes them). A permission problem is found and said as such.

#include <QString>
#include <optional>

namespace nm {

struct WriteRefusal {
    QString part;   // the file or folder that cannot be written
    QString reason; // the system's words
    bool operator==(const WriteRefusal &) const = default;
};

// A system error that means a refused write: a permission, or a read-only file system.
bool isRefusedWriteErrno(int error);
WriteRefusal writeRefusalOf(const QString &part, int error);

// The first of the folder of the file at path and the file itself (each when there) that this
// process may not write. None when both may be written.
std::optional<WriteRefusal> unwritablePartOfFile(const QString &path);

// The first part of the database at path that this process may not write: its folder (when
// there), the file, then its -wal and -shm files when they exist. None when each may be written.
std::optional<WriteRefusal> unwritablePartOfDatabase(const QString &path);

// SQLite makes the -wal and -shm files with the mode the database file had then: made while the
// file was read-only, they stay read-only after the user gave the file its write permission
// back, and every write fails. When the file may be written again, those of this process's user
// get the owner's read and write permission back (one log line each).
void mendDatabaseLogModes(const QString &path);

} // namespace nm

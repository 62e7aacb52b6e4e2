#pragma once
// Refused writes of the object database, said as such (never as damage) and noted per file so
// that a failed save can say which file or folder the system refuses and why.

#include "DatabaseFileAccess.h"
#include "DbError.h"

#include <optional>

namespace nm::db {

// A DbError::NotWritable for a refused part.
DbError notWritableError(const WriteRefusal &refusal);

// What was last found unwritable of path's database by a write or an open of this process,
// until a write to it succeeds again (any thread); none when nothing was.
std::optional<DbError> lastWriteRefusal(const QString &path);
void noteWriteRefusal(const QString &path, const DbError &error);
void clearWriteRefusal(const QString &path);

} // namespace nm::db

/*
 * Records, for the whole process, the last write refusal of each database path in a mutex-guarded
 * table. An atomic flag lets the common case, where nothing has been refused, read and clear
 * without taking the lock. Noting a refusal for a path replaces any earlier one, and clearing it
 * recomputes the flag.
 */
#include "WriteAccess.h"

#include <QHash>
#include <atomic>
#include <mutex>

namespace nm::db {

DbError notWritableError(const WriteRefusal &refusal)
{
    // The part and the reason go into the message and are also passed separately.
    return DbError(DbError::NotWritable, QStringLiteral("%1 cannot be written: %2").arg(refusal.part, refusal.reason),
                   refusal.part, refusal.reason);
}

namespace {

struct Refusals {
    std::mutex mutex;
    QHash<QString, DbError> byPath;
    std::atomic<bool> any{false}; // while none is noted, a commit clears nothing and takes no lock
};

Refusals &refusals()
{
    // Allocated once and never freed, so the table stays valid for calls made while the process
    // exits.
    static auto *r = new Refusals;
    return *r;
}

} // namespace

std::optional<DbError> lastWriteRefusal(const QString &path)
{
    Refusals &r = refusals();
    if (!r.any)
        return std::nullopt;
    std::lock_guard lock(r.mutex);
    const auto it = r.byPath.constFind(path);
    if (it == r.byPath.cend())
        return std::nullopt;
    return *it;
}

void noteWriteRefusal(const QString &path, const DbError &error)
{
    Refusals &r = refusals();
    std::lock_guard lock(r.mutex);
    r.byPath.insert(path, error);
    // The flag is set while the lock is held, right after the insert.
    r.any = true;
}

void clearWriteRefusal(const QString &path)
{
    Refusals &r = refusals();
    if (!r.any)
        return;
    std::lock_guard lock(r.mutex);
    r.byPath.remove(path);
    // Once the last path is cleared, later reads and clears skip the lock again.
    r.any = !r.byPath.isEmpty();
}

} // namespace nm::db

#pragma once
// A reference to a stored object that can be handed to another thread: (class, primary key).
// resolve() reads the object's current state on that thread's database, or nullopt when it is
// no longer stored.

#include "ClassSchema.h"

#include <QVariant>
#include <optional>

namespace nm::db {

class Database;

template <class T> class ThreadSafeReference {
public:
    ThreadSafeReference() = default;
    explicit ThreadSafeReference(const T &object) : key_(T::schema().primaryKeyValue(&object)) {}
    const QVariant &primaryKey() const { return key_; }
    std::optional<T> resolve(Database &db) const; // defined in Database.h

private:
    QVariant key_;
};

} // namespace nm::db

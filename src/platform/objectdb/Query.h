#pragma once
// A query on one class of one Database (the calling thread's connection). Cheap to copy;
// nothing runs until count(), first() or all(). Results are snapshots (plain values).
//
// Predicate texts (compiled to SQL with bound parameters only, cached per connection):
//   comparisons  ==  !=  <  <=  >  >=   (exact, case-sensitive text comparison)
//   key IN %@ (a list), key LIKE %@ (* and ? wildcards), key BEGINSWITH %@,
//   key BETWEEN {%@, %@} (inclusive), AND (binds tighter) / OR, NOT ( ... ), parentheses,
//   literals true false nil and integers, arguments %@ and %ld (also %d, %i, %lld),
//   key paths of one link hop (categoryModel.title), a link compared with an object or its
//   primary key (categoryModel == %@), == nil / != nil.
// A malformed predicate makes the query invalid: isValid() is false, error() says why, and
// count()/first()/all() return 0/nullopt/empty. Each read takes an optional DbError* that is
// set to the read's error (code None on success): "no rows" and "could not read" differ only
// there.

#include "ClassSchema.h"
#include "DbError.h"

#include <QByteArrayView>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QStringList>
#include <optional>
#include <functional>
#include <vector>

struct sqlite3_stmt;

namespace nm::db {

class Database;

struct SortDescriptor {
    QString keyPath; // a property or one link hop
    bool ascending = true;
};

// Converts a predicate argument: objects with a schema() become their primary key.
template <class A> QVariant toArgument(const A &value)
{
    if constexpr (HasSchema<A>::value)
        return A::schema().primaryKeyValue(&value);
    else if constexpr (detail::IsOptional<A>::value) {
        if (!value)
            return QVariant();
        return toArgument(*value);
    } else if constexpr (std::is_same_v<A, QVariant>)
        return value;
    else if constexpr (std::is_convertible_v<A, QString> && !std::is_arithmetic_v<A>)
        return QVariant(QString(value));
    else
        return QVariant::fromValue(value);
}

// One row of Query::forEachRow, columns in the order of its key paths, read straight from the
// statement; valid only while the visit runs.
class RowView {
public:
    explicit RowView(sqlite3_stmt *statement) : s_(statement) {}
    bool isNull(int column) const;
    // Integers, booleans (0 or 1), dates (milliseconds since 1970) and links to a class without
    // a primary key (its rowid); null reads as 0.
    qint64 integer(int column) const;
    // Texts and links to a class with a text primary key, as UTF-8; null reads as empty.
    QByteArrayView text(int column) const;

private:
    sqlite3_stmt *s_;
};

// Untyped core, shared by Query<T>.
class QuerySpec {
public:
    QuerySpec() = default;
    QuerySpec(Database *db, const ClassSchema *schema) : db_(db), schema_(schema) {}

    Database *database() const { return db_; }
    const ClassSchema *schema() const { return schema_; }
    struct Filter {
        QString predicate;
        QVariantList arguments;
    };
    const std::vector<Filter> &filters() const { return filters_; }
    const std::vector<SortDescriptor> &sorts() const { return sorts_; }

    void addFilter(const QString &predicate, QVariantList arguments);
    void addSort(const QString &keyPath, bool ascending) { sorts_.push_back({keyPath, ascending}); }

    // Compiles the predicates (cached) and reports the first error.
    bool isValid() const;
    DbError error() const;
    int count(DbError *error = nullptr) const;

private:
    Database *db_ = nullptr;
    const ClassSchema *schema_ = nullptr;
    std::vector<Filter> filters_;
    std::vector<SortDescriptor> sorts_;
};

template <class T> class Query {
public:
    Query() = default;
    Query(Database *db) : spec_(db, &T::schema()) {}

    // Narrows by another predicate (ANDed with the ones before).
    template <class... Args> Query filter(const QString &predicate, const Args &...args) const
    {
        Query q = *this;
        q.spec_.addFilter(predicate, QVariantList{toArgument(args)...});
        return q;
    }
    Query filterWithArguments(const QString &predicate, const QVariantList &arguments) const
    {
        Query q = *this;
        q.spec_.addFilter(predicate, arguments);
        return q;
    }
    // Sorted by keyPath; equal keys keep insertion order. Later sorts break ties of earlier ones.
    Query sorted(const QString &keyPath, bool ascending = true) const
    {
        Query q = *this;
        q.spec_.addSort(keyPath, ascending);
        return q;
    }

    bool isValid() const { return spec_.isValid(); }
    DbError error() const { return spec_.error(); }
    int count(DbError *error = nullptr) const { return spec_.count(error); }
    std::optional<T> first(DbError *error = nullptr) const; // defined in Database.h
    // Snapshot, in natural (insertion) or sorted order; empty on error.
    std::vector<T> all(DbError *error = nullptr) const;
    // Only the given key paths (properties or one link hop, e.g. "categoryModel.title") of
    // each match, one row per object in the same order; cheaper than all() for sums. Dates
    // come in UTC (the same instants, without a local-time conversion per value).
    std::vector<QVariantList> values(const QStringList &keyPaths, DbError *error = nullptr) const;
    // The same rows handed one at a time to visit (the list is reused, nothing is kept); visit
    // returns false to stop. False on error.
    bool forEachValues(const QStringList &keyPaths, const std::function<bool(const QVariantList &)> &visit,
                       DbError *error = nullptr) const;
    // The same rows read in place, for sums over many rows: no value is made unless visit
    // makes it (see RowView).
    bool forEachRow(const QStringList &keyPaths, const std::function<bool(const RowView &)> &visit,
                    DbError *error = nullptr) const;
    const QuerySpec &plan() const { return spec_; }

private:
    QuerySpec spec_;
};

} // namespace nm::db

#pragma once
// A predicate text compiled against one class: parsed once, rendered to an SQL condition with
// '?' placeholders and the values to bind. Values never become SQL text.

#include "ClassSchema.h"
#include "DbError.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

namespace nm::db {

// A value to bind, already in its storage form (qint64, double, QString, QByteArray or null).
struct BoundValue {
    QVariant value;
    bool rawText = false; // QByteArray bound as TEXT bytes (range bounds of BEGINSWITH)
};

class Predicate {
public:
    // Parses and resolves key paths against schema; nullptr and error on a malformed text.
    static std::shared_ptr<const Predicate> compile(const ClassSchema &schema, const QString &text, DbError *error);

    int argumentCount() const { return argumentCount_; }
    // Link properties used through a key path (joined as "j_<name>").
    const QStringList &joins() const { return joins_; }

    // Appends the SQL condition to sql and its values to values; false and error when the
    // arguments do not fit (count, list where a list is needed, convertible types).
    bool render(const QVariantList &arguments, QString &sql, std::vector<BoundValue> &values, DbError *error) const;

    // Column expression and storage kind of a key path (for sorting); empty on error.
    static QString columnFor(const ClassSchema &schema, const QString &keyPath, QString *join, DbError *error);

    struct Node;

private:
    std::shared_ptr<Node> root_;
    int argumentCount_ = 0;
    QStringList joins_;
};

// Quotes an identifier after checking it is a plain name ([A-Za-z_][A-Za-z0-9_]*).
QString quoteIdentifier(const QString &name);
bool isPlainIdentifier(const QString &name);

} // namespace nm::db

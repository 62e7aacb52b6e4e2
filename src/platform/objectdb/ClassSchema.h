#pragma once
// The property table of a stored class. One table per class (named after the class), one column
// per stored property (named after the property). The table drives table creation, reading,
// writing and the generic value mapping (ObjectValues) used by the cloud record mapping.
//
// Objects are plain copyable structs. A struct describes itself with a static schema():
//
//   struct NMCategoryModel {
//       QString primaryID; QString title; qint64 way = 0; bool deleted = false;
//       static const nm::db::ClassSchema &schema();
//   };
//   const nm::db::ClassSchema &NMCategoryModel::schema() {
//       static const auto s = nm::db::SchemaBuilder<NMCategoryModel>("NMCategoryModel")
//           .primaryKey("primaryID", &NMCategoryModel::primaryID)
//           .property("title", &NMCategoryModel::title)
//           .property("way", &NMCategoryModel::way)
//           .property("deleted", &NMCategoryModel::deleted)
//           .build();
//       return s;
//   }
//
// Member types map to kinds: qint64/int -> Integer, bool -> Boolean, double/float -> Double,
// QString -> Text, QDateTime -> Date (stored as ms since 1970 UTC; read back in local time),
// QByteArray -> Bytes, std::optional<U> where U has a schema() -> Link (a to-one link; to a
// class with a primary key the column holds that key, to a class without one (attachments)
// it holds the linked row's rowid and writing the owner inserts or updates the linked row).

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

namespace nm::db {

// Passed to a class's constructor, when it has one taking it, for objects the database is about
// to fill in: such a constructor can skip work the stored values replace (a fresh identity).
struct ForReading {
    explicit ForReading() = default;
};

// A default object of T, made for reading when T allows it.
template <class T> T makeForReading()
{
    if constexpr (std::is_constructible_v<T, ForReading>)
        return T(ForReading{});
    else
        return T();
}

// Generic form of an object: property name -> value. Dates are QDateTime, links a nested
// ObjectValues (QVariantMap) or a null QVariant.
using ObjectValues = QVariantMap;

enum class PropertyKind { Integer, Boolean, Double, Text, Date, Bytes, Link };

class ClassSchema;

struct Property {
    QString name;
    PropertyKind kind = PropertyKind::Text;
    bool nullable = true;    // text, date, bytes and links may be null; numbers never are
    QVariant defaultValue;   // value of a column added to existing rows, and of a NULL read into a non-nullable property
    bool stored = true;      // false: listed for completeness, never a column
    bool primaryKey = false;
    bool indexed = false;    // an index on the column
    const ClassSchema *(*linkTarget)() = nullptr; // Link only

    // Type-erased access to the member of an object of the owning class.
    std::function<QVariant(const void *)> get;         // scalar kinds
    std::function<void(void *, const QVariant &)> set; // scalar kinds
    // Text, Date and Bytes: the member itself (a QString, QDateTime or QByteArray), read
    // without a QVariant copy.
    std::function<const void *(const void *)> address;
    std::function<const void *(const void *)> getLink; // Link: the linked object or nullptr
    std::function<void *(void *)> emplaceLink;         // Link: makes a default linked object, returns it
    std::function<void(void *)> clearLink;             // Link: sets the link to none

    bool isLink() const { return kind == PropertyKind::Link; }
};

class ClassSchema {
public:
    QString className;
    std::vector<Property> properties; // in declaration order
    int primaryKeyIndex = -1;

    std::function<std::shared_ptr<void>()> create;          // a default-constructed object
    std::function<void(void *dst, const void *src)> assign; // copy assignment
    // Called on each object read from the database (classes with setLoadedFromDatabase()).
    void (*markLoaded)(void *object) = nullptr;

    bool hasPrimaryKey() const { return primaryKeyIndex >= 0; }
    const Property *primaryKey() const { return hasPrimaryKey() ? &properties[primaryKeyIndex] : nullptr; }
    const Property *property(const QString &name) const;
    int indexOf(const QString &name) const;
    // The primary-key value of an object (null when the class has none).
    QVariant primaryKeyValue(const void *object) const;

    // Generic mapping, for the cloud record mapping and tests. Stored properties only.
    ObjectValues toValues(const void *object) const;
    // Sets every stored property present in values; absent ones keep their current value.
    void fromValues(void *object, const ObjectValues &values) const;
};

namespace detail {
template <class X> struct IsOptional : std::false_type {};
template <class U> struct IsOptional<std::optional<U>> : std::true_type { using type = U; };
} // namespace detail

struct PropertyOptions {
    bool nullable = true;
    bool indexed = false;
    QVariant defaultValue;
};

// Builds the ClassSchema of T from member pointers.
template <class T> class SchemaBuilder {
public:
    explicit SchemaBuilder(const QString &className)
    {
        s_.className = className;
        s_.create = [] {
            if constexpr (std::is_constructible_v<T, ForReading>)
                return std::static_pointer_cast<void>(std::make_shared<T>(ForReading{}));
            else
                return std::static_pointer_cast<void>(std::make_shared<T>());
        };
        s_.assign = [](void *d, const void *src) { *static_cast<T *>(d) = *static_cast<const T *>(src); };
        if constexpr (requires(T &t) { t.setLoadedFromDatabase(); })
            s_.markLoaded = [](void *o) { static_cast<T *>(o)->setLoadedFromDatabase(); };
    }

    template <class M, class C> SchemaBuilder &primaryKey(const QString &name, M C::*member)
    {
        property(name, member, {false, false, {}});
        s_.properties.back().primaryKey = true;
        s_.primaryKeyIndex = int(s_.properties.size()) - 1;
        return *this;
    }

    template <class M, class C> SchemaBuilder &indexed(const QString &name, M C::*member)
    {
        return property(name, member, {true, true, {}});
    }

    template <class M, class C>
    SchemaBuilder &property(const QString &name, M C::*member, PropertyOptions options = {})
    {
        static_assert(std::is_base_of_v<C, T>, "member of another class");
        Property p;
        p.name = name;
        p.indexed = options.indexed;
        p.defaultValue = options.defaultValue;
        if constexpr (detail::IsOptional<M>::value) {
            using U = typename detail::IsOptional<M>::type;
            p.kind = PropertyKind::Link;
            p.linkTarget = [] { return &U::schema(); };
            p.getLink = [member](const void *o) -> const void * {
                const auto &v = static_cast<const T *>(o)->*member;
                return v ? &*v : nullptr;
            };
            p.emplaceLink = [member](void *o) -> void * {
                if constexpr (std::is_constructible_v<U, ForReading>)
                    return &(static_cast<T *>(o)->*member).emplace(ForReading{});
                else
                    return &(static_cast<T *>(o)->*member).emplace();
            };
            p.clearLink = [member](void *o) { (static_cast<T *>(o)->*member).reset(); };
        } else {
            if constexpr (std::is_same_v<M, bool>)
                p.kind = PropertyKind::Boolean;
            else if constexpr (std::is_integral_v<M>)
                p.kind = PropertyKind::Integer;
            else if constexpr (std::is_floating_point_v<M>)
                p.kind = PropertyKind::Double;
            else if constexpr (std::is_same_v<M, QString>)
                p.kind = PropertyKind::Text;
            else if constexpr (std::is_same_v<M, QDateTime>)
                p.kind = PropertyKind::Date;
            else if constexpr (std::is_same_v<M, QByteArray>)
                p.kind = PropertyKind::Bytes;
            else
                static_assert(sizeof(M) == 0, "unsupported member type");
            p.nullable = options.nullable && !std::is_arithmetic_v<M>;
            p.get = [member](const void *o) { return QVariant::fromValue(static_cast<const T *>(o)->*member); };
            if constexpr (!std::is_arithmetic_v<M>)
                p.address = [member](const void *o) -> const void * { return &(static_cast<const T *>(o)->*member); };
            p.set = [member](void *o, const QVariant &v) {
                if constexpr (std::is_arithmetic_v<M>)
                    static_cast<T *>(o)->*member = v.value<M>();
                else
                    static_cast<T *>(o)->*member = v.isNull() ? M() : v.value<M>();
            };
        }
        s_.properties.push_back(std::move(p));
        return *this;
    }

    // A property the class has but never stores (in-memory only).
    SchemaBuilder &ignored(const QString &name)
    {
        Property p;
        p.name = name;
        p.stored = false;
        s_.properties.push_back(std::move(p));
        return *this;
    }

    ClassSchema build() const { return s_; }

private:
    ClassSchema s_;
};

// True for types with a static schema().
template <class T, class = void> struct HasSchema : std::false_type {};
template <class T>
struct HasSchema<T, std::void_t<decltype(T::schema())>> : std::true_type {};

} // namespace nm::db

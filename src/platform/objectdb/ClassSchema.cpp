/*
 * Implements the lookups and the generic value mapping of a class's property table. indexOf scans
 * the properties by name, and property() and primaryKeyValue() build on it or on primaryKeyIndex.
 * toValues and fromValues walk the stored properties in declaration order and recurse through link
 * targets, so a linked object becomes, or is filled from, a nested map.
 */
#include "ClassSchema.h"

namespace nm::db {

int ClassSchema::indexOf(const QString &name) const
{
    // A linear scan in declaration order: the first property with the name wins, and -1 (no such
    // property) becomes nullptr in property().
    for (size_t i = 0; i < properties.size(); ++i)
        if (properties[i].name == name)
            return int(i);
    return -1;
}

const Property *ClassSchema::property(const QString &name) const
{
    const int i = indexOf(name);
    return i < 0 ? nullptr : &properties[i];
}

QVariant ClassSchema::primaryKeyValue(const void *object) const
{
    return hasPrimaryKey() ? properties[primaryKeyIndex].get(object) : QVariant();
}

ObjectValues ClassSchema::toValues(const void *object) const
{
    ObjectValues out;
    for (const Property &p : properties) {
        if (!p.stored)
            continue;
        if (p.isLink()) {
            const void *linked = p.getLink(object);
            out.insert(p.name, linked ? QVariant(p.linkTarget()->toValues(linked)) : QVariant());
        } else {
            out.insert(p.name, p.get(object));
        }
    }
    return out;
}

void ClassSchema::fromValues(void *object, const ObjectValues &values) const
{
    for (const Property &p : properties) {
        if (!p.stored)
            continue;
        const auto it = values.constFind(p.name);
        if (it == values.constEnd())
            continue;
        if (p.isLink()) {
            // Only a nested map fills the link: a default linked object is emplaced and filled
            // recursively. Any other present value, a null QVariant included, clears the link.
            if (it->typeId() == QMetaType::QVariantMap)
                p.linkTarget()->fromValues(p.emplaceLink(object), it->toMap());
            else
                p.clearLink(object);
        } else {
            p.set(object, *it);
        }
    }
}

} // namespace nm::db

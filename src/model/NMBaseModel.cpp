/*
 * Gives every schema-described model its storage and cloud behaviour. It saves and removes objects
 * inside nm::db::Database write transactions, builds a cloud record from the schema's stored
 * properties, and parses a record back into an object. Both directions walk
 * ClassSchema::properties and switch on each property's kind. Links to NMCreamAsset travel as file
 * assets; other links travel as references to the target's record ID. Record names are mapped back
 * to primary keys by resolvePrimaryKeyForRecordID. Parsing refuses unsafe names, and drops or
 * clamps fields that do not fit, logging one line per record.
 */
#include "NMBaseModel.h"

#include "NMBudgetModel.h"
#include "NMCategoryModel.h"
#include "NMCreamAsset.h"

#include <QDebug>
#include <QFileInfo>

using nm::CKRecord;
using nm::CKRecordID;
using nm::CKRecordValue;
using nm::db::ClassSchema;
using nm::db::Database;
using nm::db::Property;
using nm::db::PropertyKind;

bool NMBaseModel::saveOrUpdate() const
{
    // Without a default database, the result is false and nothing is written.
    Database *db = Database::defaultDatabase();
    return db && saveOrUpdate(*db);
}

bool NMBaseModel::saveOrUpdate(Database &db) const
{
    const ClassSchema &schema = classSchema();
    const void *self = object();
    return db.write([&] {
        // A new object is simply added. An object read from the database is written only while its
        // key still exists, so a save cannot bring back a deleted row.
        if (loadedFromDatabase_ && schema.hasPrimaryKey()) {
            // Checked inside the transaction: a clean-up cannot slip in between.
            const bool stored = db.containsKey(schema, schema.primaryKeyValue(self));
            if (db.lastError()) {
                db.cancelWrite();
                return;
            }
            if (!stored)
                return; // deleted for good since it was read: stays deleted
        }
        if (!db.addObject(schema, self, true))
            db.cancelWrite();
    });
}

bool NMBaseModel::remove() const
{
    Database *db = Database::defaultDatabase();
    return db && remove(*db);
}

bool NMBaseModel::remove(Database &db) const
{
    const ClassSchema &schema = classSchema();
    const void *self = object();
    return db.write([&] {
        // A failed removal cancels the whole transaction.
        if (!db.removeObject(schema, self))
            db.cancelWrite();
    });
}

CKRecordID NMBaseModel::recordID() const
{
    return recordIDOf(classSchema(), object(), customeRecordIDName());
}

CKRecord NMBaseModel::record() const
{
    return recordOf(classSchema(), object());
}

nm::CKRecordZoneID NMBaseModel::zoneIDForClass(const ClassSchema &schema)
{
    return nm::CKRecordZoneID(zoneNameForClass(schema.className));
}

CKRecordID NMBaseModel::recordIDOf(const ClassSchema &schema, const void *object, const QString &customName)
{
    // A custom name wins. Otherwise a string key is used as is and a non-zero number as decimal
    // text (42 gives "42"); key 0 or null gives an empty ID.
    QString name = customName;
    if (name.isEmpty()) {
        const QVariant key = schema.primaryKeyValue(object);
        if (key.typeId() == QMetaType::QString)
            name = key.toString();
        else if (!key.isNull() && key.toLongLong() != 0)
            name = QString::number(key.toLongLong());
    }
    if (name.isEmpty())
        return {};
    return CKRecordID(name, zoneIDForClass(schema));
}

CKRecord NMBaseModel::recordOf(const ClassSchema &schema, const void *object)
{
    const CKRecordID id = recordIDOf(schema, object);
    // An object without a usable ID produces an empty record rather than one with a blank name.
    if (id.isEmpty())
        return {};
    CKRecord record(schema.className, id);
    // Every stored property goes out; an absent value as an explicit null, so that clearing a
    // field on this device clears it on the others too.
    const nm::CKRecordValue none;
    for (const Property &p : schema.properties) {
        if (!p.stored)
            continue;
        switch (p.kind) {
        case PropertyKind::Integer:
            // Numbers and booleans are always sent, default values included; only texts, dates,
            // bytes and links can go out as null.
            record.setObject(p.name, CKRecordValue(p.get(object).toLongLong()));
            break;
        case PropertyKind::Boolean:
            record.setObject(p.name, CKRecordValue(p.get(object).toBool()));
            break;
        case PropertyKind::Double:
            record.setObject(p.name, CKRecordValue(p.get(object).toDouble()));
            break;
        case PropertyKind::Text: {
            const QString text = p.get(object).toString();
            // A null text goes as null and an empty text as "", so the receiver can tell them
            // apart.
            record.setObject(p.name, text.isNull() ? none : CKRecordValue(text));
            break;
        }
        case PropertyKind::Date: {
            const QDateTime date = p.get(object).toDateTime();
            record.setObject(p.name, date.isValid() ? CKRecordValue(date) : none);
            break;
        }
        case PropertyKind::Bytes: {
            const QByteArray bytes = p.get(object).toByteArray();
            record.setObject(p.name, bytes.isNull() ? none : CKRecordValue(bytes));
            break;
        }
        case PropertyKind::Link: {
            const void *linked = p.getLink(object);
            const ClassSchema *target = p.linkTarget ? p.linkTarget() : nullptr;
            CKRecordValue value;
            if (linked && target == &NMCreamAsset::schema()) {
                // A file that went missing goes as a null field: one lost file never blocks
                // the zone's uploads.
                const QString path = static_cast<const NMCreamAsset *>(linked)->filePath();
                if (!path.isEmpty() && QFileInfo(path).isFile())
                    value = nm::CKAsset(path);
            } else if (linked && target && target->hasPrimaryKey()) {
                const CKRecordID linkedID = recordIDOf(*target, linked);
                if (!linkedID.isEmpty())
                    value = nm::CKReference(linkedID, nm::CKReference::Action::None);
            }
            record.setObject(p.name, value);
            break;
        }
        }
    }
    return record;
}

QString NMBaseModel::primaryKeyForRecordID(const ClassSchema &schema, const CKRecordID &recordID, Database &db)
{
    // When resolution gives nothing, the record name itself serves as the key.
    return resolvePrimaryKeyForRecordID(schema, recordID, db).value_or(recordID.recordName());
}

std::optional<QString> NMBaseModel::resolvePrimaryKeyForRecordID(const ClassSchema &schema, const CKRecordID &recordID,
                                                                 Database &db)
{
    std::optional<QString> key;
    // Schemas are compared by address, which relies on each schema() returning its single static
    // object.
    if (&schema == &NMCategoryModel::schema())
        key = NMCategoryModel::resolveRecordID(recordID, db);
    else
        key = customePrimaryKeyForRecordID(recordID, db);
    if (!key)
        return std::nullopt;
    // An empty key means the class has no mapping of its own, so the record name is the key.
    return key->isEmpty() ? recordID.recordName() : *key;
}

QString NMBaseModel::customePrimaryKeyForRecordID(const CKRecordID &, Database &)
{
    // An empty string, not nullopt, so the base class never makes resolution fail.
    return {};
}

QString NMBaseModel::capitalizedString(const QString &text)
{
    if (text.isEmpty())
        return text;
    // Only the first character changes: "abc" gives "Abc".
    return text.left(1).toUpper() + text.mid(1);
}

NMBaseModel::ParseResult NMBaseModel::parseInto(const ClassSchema &schema, void *object, const CKRecord &record,
                                                Database &db)
{
    // A refusal happens before any property is set, so the object stays untouched.
    if (!record.isValid() || record.recordType() != schema.className)
        return ParseResult::Refused;
    // A record name becomes a primary key and a file name: only safe identities get in.
    if (!NMCreamAsset::isSafeRecordName(record.recordID().recordName()))
        return ParseResult::Refused;
    // So does a primary key that a field of the record sets.
    if (const Property *key = schema.primaryKey(); key && key->kind == PropertyKind::Text) {
        const CKRecordValue value = record.objectForKey(key->name);
        if (value.kind() == CKRecordValue::Kind::String && !NMCreamAsset::isSafeRecordName(value.toString()))
            return ParseResult::Refused;
    }
    // What another device sent is taken as far as it makes sense; what does not is dropped or
    // clamped, and named (never shown) in one line of the log.
    QStringList issues;
    // A null value is never reported; only a present value of the wrong kind is.
    const auto wrongKind = [&](const Property &p, const CKRecordValue &value, bool fits) {
        if (!value.isNull() && !fits)
            issues << p.name + QStringLiteral(": wrong type");
    };
    for (const Property &p : schema.properties) {
        if (!p.stored)
            continue;
        const CKRecordValue value = record.objectForKey(p.name);
        switch (p.kind) {
        case PropertyKind::Integer:
            wrongKind(p, value, value.isNumber());
            // The converted value is set even when the kind was wrong, and is logged as such.
            p.set(object, QVariant(value.toInteger()));
            break;
        case PropertyKind::Boolean:
            wrongKind(p, value, value.isNumber());
            p.set(object, QVariant(value.toBool()));
            break;
        case PropertyKind::Double:
            wrongKind(p, value, value.isNumber());
            p.set(object, QVariant(value.toDouble()));
            break;
        case PropertyKind::Text:
            wrongKind(p, value, value.kind() == CKRecordValue::Kind::String);
            if (value.kind() == CKRecordValue::Kind::String) {
                QString text = value.toString();
                if (text.size() > kMaxIncomingTextLength) {
                    text.truncate(kMaxIncomingTextLength);
                    // Drops a high surrogate left at the cut, so no half of a surrogate pair
                    // remains.
                    if (text.back().isHighSurrogate())
                        text.chop(1);
                    issues << p.name + QStringLiteral(": clamped");
                }
                p.set(object, text);
            } else if (p.nullable) {
                p.set(object, QVariant());
            }
            break;
        case PropertyKind::Date:
            wrongKind(p, value, value.kind() == CKRecordValue::Kind::Date);
            if (value.kind() == CKRecordValue::Kind::Date)
                p.set(object, value.toDateTime().toLocalTime());
            else if (p.nullable)
                p.set(object, QVariant());
            break;
        case PropertyKind::Bytes:
            wrongKind(p, value, value.kind() == CKRecordValue::Kind::Data);
            if (value.kind() == CKRecordValue::Kind::Data)
                p.set(object, value.toData());
            else if (p.nullable)
                p.set(object, QVariant());
            break;
        case PropertyKind::Link: {
            const ClassSchema *target = p.linkTarget ? p.linkTarget() : nullptr;
            // A link without a target schema is left unchanged and is not reported.
            if (!target)
                break;
            wrongKind(p, value,
                      value.kind() == CKRecordValue::Kind::Asset || value.kind() == CKRecordValue::Kind::Reference);
            if (value.kind() == CKRecordValue::Kind::Asset && target == &NMCreamAsset::schema()) {
                // Cleared first, so an asset that does not parse leaves no stale link behind.
                p.clearLink(object);
                if (auto asset = NMCreamAsset::parseFromPropName(p.name, record, value.toAsset()))
                    *static_cast<NMCreamAsset *>(p.emplaceLink(object)) = std::move(*asset);
                else if (value.toAsset().hasFile())
                    issues << p.name + QStringLiteral(": not a picture, dropped");
            } else if (value.kind() == CKRecordValue::Kind::Reference && target->hasPrimaryKey()) {
                const auto key = resolvePrimaryKeyForRecordID(*target, value.toReference().recordID(), db);
                if (!key)
                    return ParseResult::Failed;
                void *linked = p.emplaceLink(object);
                // Any failure here (empty or unsafe key, or no stored object) clears the link
                // again, so an unresolved reference ends up as no link.
                if (key->isEmpty() || !NMCreamAsset::isSafeRecordName(*key) || !db.objectForPrimaryKey(*target, *key, linked))
                    p.clearLink(object);
            }
            break;
        }
        }
    }
    // Checked after every field is read, because the rule looks at the parsed value.
    if (&schema == &NMBudgetModel::schema()) {
        // A budget that is no amount is no budget.
        auto *budget = static_cast<NMBudgetModel *>(object);
        if (!budget->budgetValue.isEmpty() && !NMBudgetModel::hasAmount(budget->budgetValue)) {
            budget->budgetValue.clear();
            issues << QStringLiteral("budgetValue: not an amount, cleared");
        }
    }
    // One warning per record lists the field names and what happened, never their values.
    if (!issues.isEmpty())
        qWarning().noquote() << "Nummo: incoming" << schema.className << record.recordID().recordName() << "-"
                             << issues.join(QStringLiteral("; "));
    // Dropped or clamped fields still count as parsed.
    return ParseResult::Parsed;
}

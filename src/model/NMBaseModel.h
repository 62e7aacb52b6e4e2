#pragma once
// Base of every stored class that takes part in cloud sync. Objects are plain copyable values
// with a static property table (schema()); the table drives the database columns and the
// mapping to and from cloud records:
//   record type  = class name, record name = primary key (customeRecordIDName() when set),
//   zone         = class name + "sZone" of the current user, private database;
//   fields       = one per stored property under its own name; numbers as numbers, text, dates
//                  and bytes as they are, nulls left out, an attachment link as an asset and a
//                  link to another synced object as a reference (action none).
// The sync hooks of a class (watcher, apply, clean-up, push, tokens) live in NMSyncable.

#include "CKRecord.h"
#include "ClassSchema.h"
#include "Database.h"

#include <QString>
#include <memory>
#include <optional>

class NMBaseModel {
public:
    virtual ~NMBaseModel() = default;

    // Stored, default NO. Soft delete: hidden from every query, sent to the cloud as a deletion,
    // removed for good by the clean-up.
    bool deleted = false;
    bool isDeleted() const { return deleted; }

    virtual const nm::db::ClassSchema &classSchema() const = 0;
    // Record name to use instead of the primary key; none by default.
    virtual QString customeRecordIDName() const { return {}; }
    // Whether a live object may be handed to the cloud (a category needs a title, a record a
    // titled category).
    virtual bool isReadyForCloud() const { return true; }

    // Adds the object or updates the stored one with the same primary key, in one write
    // transaction on the calling thread's default database (or db). False when the write
    // failed; the caller must not be inside a write transaction.
    bool saveOrUpdate() const;
    bool saveOrUpdate(nm::db::Database &db) const;
    // Deletes the stored object for good, in one write transaction.
    bool remove() const;
    bool remove(nm::db::Database &db) const;

    QString recordType() const { return classSchema().className; }
    nm::CKRecordZoneID zoneID() const { return zoneIDForClass(classSchema()); }
    nm::CKDatabaseScope databaseScope() const { return nm::CKDatabaseScope::Private; }
    // Empty when the object has no record name.
    nm::CKRecordID recordID() const;
    // Invalid (isValid() false) when the object has no record ID.
    nm::CKRecord record() const;
    QVariant primaryKeyValue() const { return classSchema().primaryKeyValue(object()); }

    // Set by the database on every object it reads (copies keep it).
    void setLoadedFromDatabase() { loadedFromDatabase_ = true; }
    bool isLoadedFromDatabase() const { return loadedFromDatabase_; }

    // --- class-level helpers
    static nm::CKRecordZoneID zoneIDForClass(const nm::db::ClassSchema &schema);
    static QString zoneNameForClass(const QString &className) { return className + QStringLiteral("sZone"); }
    // The primary key an incoming reference points at: the class's own resolution when it has
    // one (categories), else the record name.
    static QString primaryKeyForRecordID(const nm::db::ClassSchema &schema, const nm::CKRecordID &recordID,
                                         nm::db::Database &db);
    // The same; none when resolving needed a write that failed.
    static std::optional<QString> resolvePrimaryKeyForRecordID(const nm::db::ClassSchema &schema,
                                                               const nm::CKRecordID &recordID, nm::db::Database &db);
    // The base resolution: none.
    static QString customePrimaryKeyForRecordID(const nm::CKRecordID &recordID, nm::db::Database &db);
    // First character upper-cased, the rest unchanged.
    static QString capitalizedString(const QString &text);

    // Fills object (of schema's class, fresh defaults) from record, property by property.
    // Refused: the record is not of the class or its record name is not a safe identity.
    // Failed: a write needed to resolve a reference failed.
    // Texts longer than kMaxIncomingTextLength are cut there, fields of the wrong type take
    // their defaults, an attached file that is not a picture is dropped, a budget that is no
    // amount is cleared; each record with such a field gives one line in the log (its name).
    enum class ParseResult { Parsed, Refused, Failed };
    static constexpr qsizetype kMaxIncomingTextLength = 16384;
    static ParseResult parseInto(const nm::db::ClassSchema &schema, void *object, const nm::CKRecord &record,
                                 nm::db::Database &db);
    template <class T> static std::optional<T> parseRecord(const nm::CKRecord &record, nm::db::Database &db)
    {
        T object;
        if (parseInto(T::schema(), &object, record, db) != ParseResult::Parsed)
            return std::nullopt;
        return object;
    }

    // Builds the record of an object of schema's class.
    static nm::CKRecord recordOf(const nm::db::ClassSchema &schema, const void *object);
    static nm::CKRecordID recordIDOf(const nm::db::ClassSchema &schema, const void *object,
                                     const QString &customName = {});

protected:
    NMBaseModel() = default;
    NMBaseModel(const NMBaseModel &) = default;
    NMBaseModel &operator=(const NMBaseModel &) = default;

    // The most-derived object, as the property table's accessors expect it.
    const void *object() const { return dynamic_cast<const void *>(this); }

private:
    bool loadedFromDatabase_ = false;
};

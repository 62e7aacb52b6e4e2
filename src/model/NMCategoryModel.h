#pragma once
// A category of expenses (way 1) or incomes (way 2) with its tags, joined by "," in
// subCategoryString. Categories that arrive from the cloud are merged with the local ones of the
// same title, way and account: the one with the smallest primaryID survives on every device.

#include "NMBaseModel.h"

#include <QStringList>

struct NMSyncContext;

inline constexpr const char *kNMCloudDidUpdateACategoryNotification =
    "com.nummo.notifications.icloud.engine.didupdateacategory";
inline constexpr const char *kNMCloudDidRemoveACategoryNotification =
    "com.nummo.notifications.icloud.engine.didremoveacategory";

class NMCategoryModel : public NMBaseModel {
public:
    static constexpr qint64 kWayCost = 1;
    static constexpr qint64 kWayEarn = 2;

    QString primaryID; // primary key; none until generatePrimaryID()
    QString accountName;
    qint64 way = 0;
    QString title;             // a built-in key ("nm_tag_food") or the user's own title
    QString subCategoryString; // tag titles joined by ","
    QString colorString;       // "#" and six hexadecimal digits
    QString iconName;

    static const nm::db::ClassSchema &schema();
    const nm::db::ClassSchema &classSchema() const override { return schema(); }
    bool isReadyForCloud() const override { return !title.isEmpty(); }

    // A new live category of the default account with a fresh primaryID; for a built-in key the
    // icon is the key without "nm_tag_", lower-cased, unless iconName is given.
    static NMCategoryModel create(const QString &title, qint64 way, const QString &colorString,
                                  const QString &iconName = {});

    // The tags in order, without empty entries; empty when there are none.
    QStringList getSubCategories() const;
    // Sets a fresh primaryID when there is none and a title is set.
    void generatePrimaryID();

    // The category an incoming reference links to: the named one when live; when it is
    // soft-deleted, the first live category of the same title, way and account (else the named
    // one); when it is unknown, a new empty category stored under that name.
    static QString customePrimaryKeyForRecordID(const nm::CKRecordID &recordID, nm::db::Database &db)
    {
        return resolveRecordID(recordID, db).value_or(QString());
    }
    // The same; none when storing the empty category failed, empty for an unsafe name.
    static std::optional<QString> resolveRecordID(const nm::CKRecordID &recordID, nm::db::Database &db);
    static std::optional<NMCategoryModel> parseFromRecord(const nm::CKRecord &record, nm::db::Database &db)
    {
        return parseRecord<NMCategoryModel>(record, db);
    }

    // Cloud apply steps (NMSyncable).
    static bool applyIncomingRecord(const NMSyncContext &context, const nm::CKRecord &record);
    static bool applyIncomingDeletion(const NMSyncContext &context, const nm::CKRecordID &recordID);
};

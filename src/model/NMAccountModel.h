#pragma once
// An account book. The app uses the single book "DEFAULT", carried by name on every record,
// day and category; account objects take part in sync only.

#include "NMBaseModel.h"
#include "NMCreamAsset.h"

#include <QDateTime>
#include <optional>

inline constexpr const char *kNMDefaultAccountName = "DEFAULT";

class NMAccountModel : public NMBaseModel {
public:
    QString name; // primary key
    std::optional<NMCreamAsset> themeImageAsset;
    QDateTime createdTime;

    static const nm::db::ClassSchema &schema();
    const nm::db::ClassSchema &classSchema() const override { return schema(); }

    static std::optional<NMAccountModel> parseFromRecord(const nm::CKRecord &record, nm::db::Database &db)
    {
        return parseRecord<NMAccountModel>(record, db);
    }
};

#pragma once
// The one stored object (primary key "NMCategoryOrderModel") that keeps the user's order of the
// expense categories and of the income categories, as titles joined by ",".

#include "NMBaseModel.h"

#include <QStringList>

class NMCategoryOrderModel : public NMBaseModel {
public:
    QString primaryID = QStringLiteral("NMCategoryOrderModel");
    QString accountName;
    QString orderForCosting;
    QString orderForEarning;

    static const nm::db::ClassSchema &schema();
    const nm::db::ClassSchema &classSchema() const override { return schema(); }

    // The 20 built-in category keys in their built-in order.
    static const QStringList &builtInOrder();

    // Stores the titles for way (1 expense, any other income) in one write transaction on the
    // default database; an empty list changes nothing (and succeeds). False when the write failed.
    bool updateOrderWith(qint64 way, const QStringList &list);
    bool updateOrderWith(qint64 way, const QStringList &list, nm::db::Database &db);
    // The titles of way's order; the built-in order when none is stored.
    QStringList getOrderList(qint64 way) const;

    static std::optional<NMCategoryOrderModel> parseFromRecord(const nm::CKRecord &record, nm::db::Database &db)
    {
        return parseRecord<NMCategoryOrderModel>(record, db);
    }
};

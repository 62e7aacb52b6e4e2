#pragma once
// One bookkeeping record: an expense or an income of a day. Amounts are unsigned decimal text
// with the direction in `positive`.

#include "NMBaseModel.h"
#include "NMCategoryModel.h"
#include "NMCreamAsset.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QImage>
#include <QMap>
#include <QSize>
#include <QStringList>
#include <optional>

struct NMSyncContext;

inline constexpr const char *kNMCloudDidRemoveASingleRecordNotification =
    "com.nummo.notifications.icloud.engine.didremoveasinglerecord";

class NMSingleRecordModel : public NMBaseModel {
public:
    // A new record gets a fresh md5 (the salted identity of now and a new UUID).
    NMSingleRecordModel();
    // An empty record the database fills in (no identity is made for it).
    explicit NMSingleRecordModel(nm::db::ForReading) {}

    QString md5; // primary key, 32 upper-case hexadecimal digits
    QString dayStr; // "yyyyMMdd"
    QString accountName;
    std::optional<NMCategoryModel> categoryModel;
    QString categoryTitle; // category key or title, or the chosen tag's title
    QDateTime createdTime;
    QString number; // amount without sign
    QString remark;
    QString expression;
    bool positive = false; // YES income, NO expense
    std::optional<NMCreamAsset> firstImageAsset;

    static const nm::db::ClassSchema &schema();
    const nm::db::ClassSchema &classSchema() const override { return schema(); }
    bool isReadyForCloud() const override { return categoryModel && !categoryModel->title.isEmpty(); }

    bool isPositive() const { return positive; }
    // The amount as a number (0 for text that is not a plain decimal).
    double amount() const;
    // The stored amount text in whole cents, unsigned like `number` (centsOfNumber).
    qint64 cents() const;
    // The one rule for a stored amount text, which every figure follows: an unsigned plain
    // decimal (NMAmount) is its value; any other text ("1e3", "12,50", a signed "-5") counts 0,
    // and *plain (when given) is false. The direction is always `positive`.
    static qint64 centsOfNumber(const QString &number, bool *plain = nullptr);
    // The same for a stored text read in place (UTF-8); a plain one is read without a QString.
    static qint64 centsOfStoredText(QByteArrayView number);

    // The photo scaled to fit size (34 × 34 by default), or at full size; null without a photo
    // or when its file cannot be read.
    QImage getThumbImage() const { return getThumbImageWithSize(QSize(34, 34)); }
    QImage getThumbImageWithSize(const QSize &size) const;
    QImage getImage() const;

    // Display title of categoryTitle, or of the category's title when categoryTitle is null.
    QString getDisplayTitle() const;

    // CSV columns: the six localised titles in order, and this record's texts by title (the
    // location column has no entry).
    static QStringList titleFieldKeys();
    static QStringList titleFields();
    QMap<QString, QString> valueFields() const;
    // The amount and remark columns of a record: the signed amount the app counts ("+12.50",
    // "-7", "0.00"), with the stored text itself where it reads back as exactly that; otherwise
    // the stored text is kept at the end of the remark ("lunch (Amount: 1e3)").
    static std::pair<QString, QString> csvAmountAndRemark(const QString &number, bool positive, const QString &remark);

    static std::optional<NMSingleRecordModel> parseFromRecord(const nm::CKRecord &record, nm::db::Database &db)
    {
        return parseRecord<NMSingleRecordModel>(record, db);
    }

    // Cloud apply steps (NMSyncable).
    static bool applyIncomingRecord(const NMSyncContext &context, const nm::CKRecord &record);
    static bool applyIncomingDeletion(const NMSyncContext &context, const nm::CKRecordID &recordID);
};

#pragma once
// A row of "bg_nummobookCellModel": one record of the old store, with its photo, a JPEG file
// "<md5>_image.jpg" in the documents folder (only for an md5 that is a safe identity).

#include "NMModelObject.h"

#include <QDateTime>
#include <QImage>
#include <QString>
#include <QVariantMap>

class NMAccountRecord : public NMModelObject {
public:
    static constexpr const char *kRecordType = "bg_nummobookCellModel";
    static constexpr const char *kNotSynchronized = "notSynchronized";
    static constexpr const char *kSynchronized = "synchronized";
    static constexpr const char *kTableVersion = "5";

    // A row with syncStatus "notSynchronized".
    NMAccountRecord();
    struct ForReading {};
    explicit NMAccountRecord(ForReading) {}

    quint64 recordId = 0; // row id, 0 until saved
    QDateTime createdTime;
    QString md5;
    QString number;
    QString remark;
    QString titleTag;
    QString customTitleTag;
    QString tagIconName;
    QString expression;
    bool isTagCustom = false;
    bool positive = false;
    QString syncStatus;
    QString location;
    quint64 dayAccountId = 0;

    bool isSynchronized() const { return syncStatus == QLatin1String(kSynchronized); }

    // md5 when set, else "<table name>-<dayAccountId>".
    QString recordName() const;
    // Columns written when an existing row is updated (never "dayAccountId").
    QVariantMap updateSet() const;

    // Photo file: its path (empty for an unsafe md5), presence, picture, size, removal.
    QString imagePath() const;
    static QString imagePathForMd5(const QString &md5);
    bool hasImage() const;
    QImage getImage() const;
    qint64 imageSize() const;
    bool removeStoredImage() const;

    // The old-format record named recordName(); "belongDay" and "user" only when given.
    nm::CKRecord transformToRecordWithParentRecordID(const nm::CKRecordID &dayRecordID) const override
    {
        return transformToRecordWithParentRecordID(dayRecordID, nm::CKRecordID());
    }
    nm::CKRecord transformToRecordWithParentRecordID(const nm::CKRecordID &dayRecordID,
                                                     const nm::CKRecordID &userRecordID) const;
    // Gives the row a fresh md5 (stored at once when the row has an id) and returns its record.
    nm::CKRecord backupTransformToRecordWithParentRecordID(const nm::CKRecordID &dayRecordID,
                                                           const nm::CKRecordID &userRecordID);
    // 18 characters drawn from letters and digits.
    static QString randomAppendix();
    // Fills the row from an old-format record, fixing the older formats, and writes or removes
    // the photo file. An invalid record does nothing.
    void reversalFromRecord(const nm::CKRecord &record) override;
    // Updates the row with set, linking it to the day row of its createdTime (made when missing)
    // unless set holds "dayAccountId". False when nothing could be written.
    bool fixedICloudAccoundIDErrorWithNewSet(const QVariantMap &set);
};

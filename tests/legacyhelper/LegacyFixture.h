#pragma once
// Old-store files for tests: the three tables of the old layout written with plain SQL, rows
// with and without md5, both sync states, deletion rows, photo files and amounts that are not
// plain decimals; and old-format cloud records of each table version.

#include "CKRecord.h"

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <vector>

struct sqlite3;

namespace legacyfixture {

// One old record row; null texts are written as SQL NULL.
struct OldRecord {
    qint64 dayId = 0;
    QDateTime createdTime;
    QString md5;
    QString number;
    QString remark;
    QString titleTag;
    QString customTitleTag;
    QString tagIconName;
    QString expression;
    bool positive = false;
    QString syncStatus = QStringLiteral("synchronized");
};

class OldStoreWriter {
public:
    // Creates (or opens) the file at path with the three tables.
    explicit OldStoreWriter(const QString &path);
    ~OldStoreWriter();
    OldStoreWriter(const OldStoreWriter &) = delete;
    OldStoreWriter &operator=(const OldStoreWriter &) = delete;

    bool ok() const { return ok_; }
    bool begin();
    bool commit();
    // The new row id; 0 on failure (ok() turns false).
    qint64 addDay(const QString &day, const QDateTime &date);
    qint64 addRecord(const OldRecord &record);
    bool addDeletedName(const QString &recordName);

private:
    bool exec(const char *sql);
    sqlite3 *db_ = nullptr;
    bool ok_ = false;
};

// A small real JPEG picture, different for each seed.
QByteArray jpegBytes(int seed);
// Writes the photo file "<md5>_image.jpg" of an old record into folder.
bool writeOldPhoto(const QString &folder, const QString &md5, const QByteArray &bytes);

// What a converted record must look like.
struct Expected {
    qint64 rowId = 0;
    qint64 dayId = 0;
    QString md5;      // empty for rows without one
    QString dayStr;
    QDateTime createdTime;
    QString number;   // "%.2f"
    bool positive = false;
    QString remark;
    QString expression;
    QString categoryKey;   // the category's title
    QString categoryTitle; // the record's categoryTitle
    QByteArray photo;      // empty without one
    bool synchronized = false;
    bool amountUnreadable = false;
};

// The standard fixture in folder (the documents folder): several days, rows without md5 (two
// on one day), both sync states, deletion rows, photos, a day row without records and amounts
// such as "3,000.00", "abc", "-7.5" and " 12.345 ". Returns each record's expectation.
std::vector<Expected> writeStandardFixture(const QString &folder);
// Names the standard fixture put into "bg_nummobookDeletedCellModel".
QStringList standardDeletedNames();

// An old-format cloud record of "bg_nummobookCellModel"; version empty leaves "tableVersion" out.
nm::CKRecord oldFormatRecord(const QString &name, const QString &version, const QString &titleTag,
                             const QString &number, const QString &imagePath = {});

} // namespace legacyfixture

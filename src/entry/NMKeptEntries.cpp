/*
 * Keeps confirmed records in a JSON array file in the documents folder and stores them into the
 * record store at a later start. keep() reads the whole file, appends one entry and rewrites it;
 * saveKept() turns each entry back into a record against the default database, stores what it can
 * and writes back only the entries it could not store, so the file is removed once none remain.
 * The category is written by id and also by title, account and way so that an entry can still find
 * a live category when the first one is gone.
 */
#include "NMKeptEntries.h"

#include "Folders.h"
#include "NMCreamAsset.h"
#include "NMRecordStore.h"
#include "SaveFile.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtDebug>

namespace {

QJsonObject toJson(const NMSingleRecordModel &r)
{
    // Without a category the entry holds empty strings and way 0; the photo is only its file name
    // and createdTime is milliseconds since the epoch.
    return {{QStringLiteral("md5"), r.md5},
            {QStringLiteral("dayStr"), r.dayStr},
            {QStringLiteral("accountName"), r.accountName},
            {QStringLiteral("category"), r.categoryModel ? r.categoryModel->primaryID : QString()},
            {QStringLiteral("categoryName"), r.categoryModel ? r.categoryModel->title : QString()},
            {QStringLiteral("way"), r.categoryModel ? r.categoryModel->way : qint64(0)},
            {QStringLiteral("categoryTitle"), r.categoryTitle},
            {QStringLiteral("createdTime"), r.createdTime.toMSecsSinceEpoch()},
            {QStringLiteral("number"), r.number},
            {QStringLiteral("remark"), r.remark},
            {QStringLiteral("expression"), r.expression},
            {QStringLiteral("positive"), r.positive},
            {QStringLiteral("photo"), r.firstImageAsset ? r.firstImageAsset->uniqueFileName : QString()}};
}

// The record an entry of the file stands for; none when its category is not in the book (yet).
std::optional<NMSingleRecordModel> fromJson(const QJsonObject &o, nm::db::Database &db)
{
    NMSingleRecordModel r(nm::db::ForReading{});
    r.md5 = o.value(QStringLiteral("md5")).toString();
    r.accountName = o.value(QStringLiteral("accountName")).toString();
    // The category itself, else the live one of its name and kind (a book made anew since).
    r.categoryModel = db.object<NMCategoryModel>(o.value(QStringLiteral("category")).toString());
    if (!r.categoryModel || r.categoryModel->deleted)
        r.categoryModel = db.query<NMCategoryModel>(
                                QStringLiteral("title == %@ AND accountName == %@ AND way == %ld AND deleted == false"),
                                o.value(QStringLiteral("categoryName")).toString(), r.accountName,
                                qint64(o.value(QStringLiteral("way")).toDouble()))
                              .sorted(QStringLiteral("primaryID"))
                              .first();
    if (!r.categoryModel)
        return std::nullopt;
    r.dayStr = o.value(QStringLiteral("dayStr")).toString();
    r.categoryTitle = o.value(QStringLiteral("categoryTitle")).toString();
    r.createdTime = QDateTime::fromMSecsSinceEpoch(qint64(o.value(QStringLiteral("createdTime")).toDouble()));
    r.number = o.value(QStringLiteral("number")).toString();
    r.remark = o.value(QStringLiteral("remark")).toString();
    r.expression = o.value(QStringLiteral("expression")).toString();
    r.positive = o.value(QStringLiteral("positive")).toBool();
    const QString photo = o.value(QStringLiteral("photo")).toString();
    // A photo name is taken only when it starts with the record's md5 and passes isSafeFileName;
    // otherwise the record is stored without a photo.
    if (!photo.isEmpty() && photo.startsWith(r.md5) && NMCreamAsset::isSafeFileName(photo))
        r.firstImageAsset = NMCreamAsset{photo, {}};
    return r;
}

QJsonArray readKept()
{
    QFile file(NMKeptEntries::filePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A file that cannot be opened or does not hold a JSON array gives an empty array.
    return QJsonDocument::fromJson(file.readAll()).array();
}

bool writeKept(const QJsonArray &entries)
{
    const QString path = NMKeptEntries::filePath();
    if (entries.isEmpty())
        return !QFile::exists(path) || QFile::remove(path);
    return nm::replaceFileContents(path, QJsonDocument(entries).toJson(QJsonDocument::Compact),
                                   QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace

QString NMKeptEntries::filePath()
{
    const QString documents = nm::Folders::documents();
    // With no documents folder the path is empty and keep and saveKept do nothing.
    return documents.isEmpty() ? QString() : QDir(documents).filePath(QStringLiteral("NMKeptEntries.json"));
}

bool NMKeptEntries::discardAll()
{
    return writeKept({});
}

bool NMKeptEntries::keep(const NMSingleRecordModel &record)
{
    if (filePath().isEmpty())
        return false;
    // Each call rewrites the whole file with the entries read plus this one.
    QJsonArray entries = readKept();
    entries.append(toJson(record));
    if (!writeKept(entries)) {
        qWarning("Nummo: a confirmed record could not be kept for the next start: %s", qPrintable(filePath()));
        return false;
    }
    return true;
}

int NMKeptEntries::saveKept(NMRecordStore &store)
{
    if (filePath().isEmpty() || !QFile::exists(filePath()))
        return 0;
    nm::db::Database *db = nm::db::Database::defaultDatabase();
    if (!db)
        return 0;
    QJsonArray left;
    int saved = 0;
    for (const QJsonValue &entry : readKept()) {
        // An entry with an unsafe md5 is neither stored nor kept, so the rewrite below drops it.
        if (!NMCreamAsset::isSafeRecordName(entry.toObject().value(QStringLiteral("md5")).toString()))
            continue;
        auto record = fromJson(entry.toObject(), *db);
        if (!record) {
            qWarning("Nummo: a record kept at the last quit waits for its category; it stays in %s",
                     qPrintable(filePath()));
            left.append(entry);
            continue;
        }
        const QString photo = record->firstImageAsset ? record->firstImageAsset->uniqueFileName : QString();
        // A failed store keeps the entry for the next start.
        if (!store.actionAddRecord(*record)) {
            left.append(entry);
            continue;
        }
        // The record's other photo file, if any, is replaced now.
        NMCreamAsset::deleteCreamAssetFileWithID(record->md5, photo);
        ++saved;
    }
    // Writing an empty left list removes the file, so after every entry is stored nothing stays.
    if (!writeKept(left))
        qWarning("Nummo: the kept records could not be updated: %s", qPrintable(filePath()));
    return saved;
}

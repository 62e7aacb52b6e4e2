/*
 * Stores attachment bytes as files in one folder under the documents folder, each named by record
 * name plus property key, while the database row keeps only that file name. Every name that
 * reaches a path is first limited to ASCII letters, digits, "_" and "-", so no separator or ".."
 * can appear. The creation paths converge on fileNameFor and then saveData, readers go through
 * filePath, and removals go through excecuteDeletionsIn or deleteCreamAssetFileWithID.
 * creamAssetDefaultURL creates the folder on each call and returns empty when it cannot, which
 * every caller treats as failure.
 */
#include "NMCreamAsset.h"

#include "Folders.h"
#include "NMBaseModel.h"
#include "SaveFile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

namespace {

bool isIdentityChar(QChar c)
{
    // The check compares UTF-16 code units, so non-ASCII letters are rejected.
    const ushort u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '-';
}

bool allIdentityChars(const QString &text)
{
    for (QChar c : text)
        if (!isIdentityChar(c))
            return false;
    return true;
}

QString fileNameFor(const QString &recordName, const QString &propName)
{
    // Both parts follow the record-name rule of at most 64 characters each, so the result fits
    // isSafeFileName's limit of 128. For example, "r1" with the photo key gives
    // "r1WrenlogImageOne". An empty result means refusal.
    if (!NMCreamAsset::isSafeRecordName(recordName) || !NMCreamAsset::isSafeRecordName(propName))
        return {};
    return recordName + propName;
}

} // namespace

const nm::db::ClassSchema &NMCreamAsset::schema()
{
    // Only uniqueFileName is a stored column; data and filePath exist only in memory or are
    // derived.
    static const auto s = nm::db::SchemaBuilder<NMCreamAsset>(QStringLiteral("NMCreamAsset"))
                              .property(QStringLiteral("uniqueFileName"), &NMCreamAsset::uniqueFileName)
                              .ignored(QStringLiteral("data"))
                              .ignored(QStringLiteral("filePath"))
                              .build();
    return s;
}

QStringList NMCreamAsset::knownPropertyKeys()
{
    return {QString::fromLatin1(kPhotoKey), QStringLiteral("firstImageAsset"), QStringLiteral("themeImageAsset")};
}

QString NMCreamAsset::fileKeyForProperty(const QString &propName)
{
    // A received "firstImageAsset" lands under the same photo-key name that local saves use.
    return propName == QLatin1String("firstImageAsset") ? QString::fromLatin1(kPhotoKey) : propName;
}

bool NMCreamAsset::isSafeRecordName(const QString &name)
{
    return !name.isEmpty() && name.size() <= 64 && allIdentityChars(name);
}

bool NMCreamAsset::isSafeFileName(const QString &fileName)
{
    return !fileName.isEmpty() && fileName.size() <= 128 && allIdentityChars(fileName);
}

std::optional<NMCreamAsset> NMCreamAsset::createWithObject(const NMBaseModel &owner, const QString &propName,
                                                           const QByteArray &bytes, bool shouldOverwrite)
{
    return createWithObjectID(owner.recordID().recordName(), propName, bytes, shouldOverwrite);
}

std::optional<NMCreamAsset> NMCreamAsset::createWithObjectID(const QString &recordName, const QString &propName,
                                                             const QByteArray &bytes, bool shouldOverwrite)
{
    const QString name = fileNameFor(recordName, propName);
    // An empty name or a failed save yields no attachment, so an attachment never exists without
    // its file.
    if (name.isEmpty() || !saveData(bytes, name, shouldOverwrite))
        return std::nullopt;
    NMCreamAsset asset;
    asset.uniqueFileName = name;
    asset.data = bytes;
    return asset;
}

std::optional<NMCreamAsset> NMCreamAsset::createWithObject(const NMBaseModel &owner, const QString &propName,
                                                           const QString &sourceFilePath)
{
    QFile file(sourceFilePath);
    // An empty path or an unreadable file yields no attachment; the bytes are always written with
    // overwrite on.
    if (sourceFilePath.isEmpty() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return createWithObject(owner, propName, file.readAll(), true);
}

bool NMCreamAsset::looksLikePicture(const QByteArray &bytes)
{
    // By the file's signature: the common photo formats, also those this build cannot show
    // (a picture from a newer camera stays with its record); anything else by Qt's readers.
    static const QByteArray signatures[] = {QByteArray("\xFF\xD8\xFF"), QByteArray("\x89PNG\r\n\x1A\n"),
                                            QByteArray("GIF87a"), QByteArray("GIF89a"), QByteArray("BM"),
                                            QByteArray("II*\0", 4), QByteArray("MM\0*", 4)};
    // Each signature is matched as a prefix of the bytes.
    for (const QByteArray &signature : signatures)
        if (bytes.startsWith(signature))
            return true;
    // A RIFF container is accepted when offset 8 holds the WEBP tag; the 12-byte minimum ensures
    // both parts are present.
    if (bytes.size() >= 12 && bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP")
        return true;
    // For files with an ftyp box at offset 4, the four bytes at offset 8 must be one of the listed
    // brands.
    if (bytes.size() >= 12 && bytes.mid(4, 4) == "ftyp") {
        static const QByteArray brands[] = {"heic", "heix", "hevc", "heif", "mif1", "msf1", "avif"};
        for (const QByteArray &brand : brands)
            if (bytes.mid(8, 4) == brand)
                return true;
    }
    // As a fallback, Qt's image readers guess a format from the content; an empty format name
    // means no picture.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return !QImageReader::imageFormat(&buffer).isEmpty();
}

std::optional<NMCreamAsset> NMCreamAsset::parseFromPropName(const QString &propName, const nm::CKRecord &record,
                                                            const nm::CKAsset &asset)
{
    if (!asset.hasFile())
        return std::nullopt;
    QFile file(asset.fileURL());
    // The size is checked before readAll, so an oversized file is never read into memory.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxPictureBytes)
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (!looksLikePicture(bytes))
        return std::nullopt;
    // overwrite is true, so a received picture replaces the local file of the same name.
    return createWithObjectID(record.recordID().recordName(), fileKeyForProperty(propName), bytes, true);
}

QByteArray NMCreamAsset::storedData() const
{
    const QString path = filePath();
    // An unsafe name or a missing folder gives the same null result as an unreadable file.
    if (path.isEmpty())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QString NMCreamAsset::filePath() const
{
    if (!isSafeFileName(uniqueFileName))
        return {};
    const QString folder = creamAssetDefaultURL();
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + uniqueFileName;
}

QString NMCreamAsset::creamAssetDefaultURL()
{
    const QString documents = nm::Folders::documents();
    if (documents.isEmpty())
        return {};
    const QString folder = QDir(documents).filePath(QStringLiteral("NMCreamAsset"));
    // mkpath also succeeds when the folder already exists, so each call both finds and ensures the
    // folder.
    if (!QDir().mkpath(folder))
        return {};
    return folder;
}

QStringList NMCreamAsset::creamAssetFilesPaths()
{
    const QString folder = creamAssetDefaultURL();
    if (folder.isEmpty())
        return {};
    // Returns bare file names, including hidden ones, sorted by name rather than given as full
    // paths.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

void NMCreamAsset::excecuteDeletionsIn(const QStringList &fileNames)
{
    const QString folder = creamAssetDefaultURL();
    if (folder.isEmpty())
        return;
    for (const QString &name : fileNames)
        if (isSafeFileName(name))
            QFile::remove(folder + QLatin1Char('/') + name);
}

int NMCreamAsset::deleteCreamAssetFileWithID(const QString &recordName)
{
    return deleteCreamAssetFileWithID(recordName, QString());
}

int NMCreamAsset::deleteCreamAssetFileWithID(const QString &recordName, const QString &kept)
{
    if (!isSafeRecordName(recordName))
        return 0;
    const QString folder = creamAssetDefaultURL();
    if (folder.isEmpty())
        return 0;
    int removed = 0;
    // Only existing files that are actually removed are counted. Example: record "r1" with kept
    // "r1firstImageAsset" tries r1WrenlogImageOne and r1themeImageAsset, returning 0 to 2.
    for (const QString &key : knownPropertyKeys())
        if (recordName + key != kept && QFile::remove(folder + QLatin1Char('/') + recordName + key))
            ++removed;
    return removed;
}

QString NMCreamAsset::replacementPhotoFileName(const QString &recordName, const QString &current)
{
    // The two possible names alternate. A current of "r1WrenlogImageOne" gives
    // "r1firstImageAsset"; any other current, empty included, gives "r1WrenlogImageOne".
    const QString usual = fileNameFor(recordName, QString::fromLatin1(kPhotoKey));
    if (usual.isEmpty() || current != usual)
        return usual;
    return fileNameFor(recordName, QStringLiteral("firstImageAsset"));
}

bool NMCreamAsset::saveData(const QByteArray &bytes, const QString &fileName, bool shouldOverwrite)
{
    if (!isSafeFileName(fileName))
        return false;
    const QString folder = creamAssetDefaultURL();
    if (folder.isEmpty())
        return false;
    const QString target = folder + QLatin1Char('/') + fileName;
    // With overwrite off, an existing file counts as saved and is left untouched.
    if (!shouldOverwrite && QFileInfo::exists(target))
        return true;
    // The result of nm::replaceFileContents is returned as the outcome of the save.
    return nm::replaceFileContents(target, bytes);
}

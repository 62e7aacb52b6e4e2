#pragma once
// An attachment of a stored object's property (a record's photo, an account's picture). The
// database row holds only the file name; the bytes live in a file of the folder
// "<documents>/NMCreamAsset", named by the owner's record name followed by a property key.
// Names that reach a path are checked first: the record name must be a safe identity (letters,
// digits, "_" and "-", 1 to 64 characters) and the property key a plain name, so a file is
// only ever made, read or removed inside the attachment folder.

#include "CKAsset.h"
#include "CKRecord.h"
#include "ClassSchema.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

class NMBaseModel;

struct NMCreamAsset {
    // Stored: owner's record name + property key.
    QString uniqueFileName;
    // In memory only: the bytes the attachment was made with.
    QByteArray data;

    static const nm::db::ClassSchema &schema();

    // Property key of a record's photo ("firstImageAsset"), saved by the entry screen, the
    // legacy upgrade and the apply of a received record alike, so that a photo has one file
    // name on every device.
    static constexpr const char *kPhotoKey = "WrenlogImageOne";
    // The key a file of an attachment property is named with: the photo key for a record's
    // photo, the property's name for any other.
    static QString fileKeyForProperty(const QString &propName);
    // Every key a file name may end with: the photo key and the attachment properties.
    static QStringList knownPropertyKeys();
    // Letters, digits, "_" and "-", 1 to 64 characters.
    static bool isSafeRecordName(const QString &name);

    // Makes an unsaved attachment for (owner's record name, key) and writes bytes to its file;
    // with overwrite false an existing file is kept. None when a name is unsafe or the file
    // could not be written, so a caller never links an attachment without its file.
    static std::optional<NMCreamAsset> createWithObject(const NMBaseModel &owner, const QString &propName,
                                                        const QByteArray &bytes, bool shouldOverwrite);
    static std::optional<NMCreamAsset> createWithObjectID(const QString &recordName, const QString &propName,
                                                          const QByteArray &bytes, bool shouldOverwrite);
    // The same with the bytes of a local file, always overwriting.
    static std::optional<NMCreamAsset> createWithObject(const NMBaseModel &owner, const QString &propName,
                                                        const QString &sourceFilePath);
    // An attachment from a received asset of record's property, in the file named by
    // fileKeyForProperty(); none without a local file, or when the file is larger than
    // kMaxPictureBytes or is no picture.
    static std::optional<NMCreamAsset> parseFromPropName(const QString &propName, const nm::CKRecord &record,
                                                         const nm::CKAsset &asset);
    static constexpr qint64 kMaxPictureBytes = 64 * 1024 * 1024;
    // Whether bytes are a picture file (by its signature).
    static bool looksLikePicture(const QByteArray &bytes);

    // The file's bytes; null when it cannot be read.
    QByteArray storedData() const;
    // Folder + file name; empty when the folder is unknown or the name is not a safe file name.
    QString filePath() const;
    nm::CKAsset asset() const { return nm::CKAsset(filePath()); }

    // The folder, created with its parents; empty when it cannot be made.
    static QString creamAssetDefaultURL();
    static QStringList creamAssetFilesPaths();
    // Removes the named files of the folder; names that are not plain file names are skipped.
    static void excecuteDeletionsIn(const QStringList &fileNames);
    // Removes the files named record name + a known property key; returns how many. An empty or
    // unsafe record name removes nothing.
    static int deleteCreamAssetFileWithID(const QString &recordName);
    // The same, except the file named kept.
    static int deleteCreamAssetFileWithID(const QString &recordName, const QString &kept);
    // The name a replacing photo of the record is written under: of the two names a record's
    // photo file may have (record name + kPhotoKey, record name + "firstImageAsset"), the one
    // that is not current, so the stored picture stays until the record's row points at the
    // new file. Empty for an unsafe record name.
    static QString replacementPhotoFileName(const QString &recordName, const QString &current);
    // Writes bytes to the folder's file atomically (or keeps an existing file when overwrite is
    // false); false when nothing usable is on disk afterwards.
    static bool saveData(const QByteArray &bytes, const QString &fileName, bool shouldOverwrite);
    // Whether a name may be a file of the folder.
    static bool isSafeFileName(const QString &fileName);
};

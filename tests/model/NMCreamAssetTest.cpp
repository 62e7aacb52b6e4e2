/*
 * Tests of NMCreamAsset, which keeps attachment bytes as files in an NMCreamAsset folder under the
 * documents folder. Each file is named by an object ID followed by a key. createWithObjectID and
 * createWithObject write these files, deleteCreamAssetFileWithID and excecuteDeletionsIn remove
 * them, creamAssetFilesPaths lists the folder, and parseFromPropName copies a downloaded cloud
 * asset into it. The tests pin the naming rule, the overwrite flag, the refusal of names that
 * could leave the folder, the case where the folder cannot be made, and how a record's photo is
 * decoded and scaled.
 */
#include "Folders.h"
#include "ModelTestSupport.h"
#include "NMCreamAsset.h"

#include <QDir>
#include <QFile>

using namespace modeltest;

namespace {
const QString kPhoto = QStringLiteral("WrenlogImageOne");

// The expected attachment folder is built here independently of NMCreamAsset, so the path checks
// compare against a fixed layout.
QString folder()
{
    return QDir(nm::Folders::documents()).filePath(QStringLiteral("NMCreamAsset"));
}
} // namespace

using CreamAssetTest = ModelTest;

TEST_F(CreamAssetTest, OverwriteFlagDecidesWhichPhotoStays)
{
    // The name is the ID followed directly by the key with no separator, so "REC1" and kPhoto give
    // "REC1WrenlogImageOne".
    auto first = NMCreamAsset::createWithObjectID(QStringLiteral("REC1"), kPhoto, QByteArray("one"), true);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->uniqueFileName, QStringLiteral("REC1WrenlogImageOne"));
    EXPECT_EQ(first->filePath(), folder() + QStringLiteral("/REC1WrenlogImageOne"));

    // With the overwrite flag off, a write to an existing name still returns an asset but leaves
    // the file alone. first then sees "two" only after the overwriting call, so storedData reads
    // the file on each call.
    ASSERT_TRUE(NMCreamAsset::createWithObjectID(QStringLiteral("REC1"), kPhoto, QByteArray("two"), false));
    EXPECT_EQ(first->storedData(), QByteArray("one"));
    ASSERT_TRUE(NMCreamAsset::createWithObjectID(QStringLiteral("REC1"), kPhoto, QByteArray("two"), true));
    EXPECT_EQ(first->storedData(), QByteArray("two"));
    EXPECT_EQ(NMCreamAsset::creamAssetFilesPaths(), QStringList{"REC1WrenlogImageOne"});
}

TEST_F(CreamAssetTest, DeleteByOwnerRemovesExactlyItsKnownFiles)
{
    // Deletion uses names built from the ID and known keys, not prefix or substring matches. Of
    // these five files only REC1 with kPhoto and REC1 with "firstImageAsset" go, and
    // "REC1otherKey" survives although it starts with the ID.
    ASSERT_TRUE(NMCreamAsset::createWithObjectID("REC1", kPhoto, "a", true));
    ASSERT_TRUE(NMCreamAsset::createWithObjectID("REC1", "firstImageAsset", "b", true));
    ASSERT_TRUE(NMCreamAsset::createWithObjectID("REC12", kPhoto, "c", true));  // name starts with REC1
    ASSERT_TRUE(NMCreamAsset::createWithObjectID("XREC1", kPhoto, "d", true));  // name contains REC1
    ASSERT_TRUE(NMCreamAsset::createWithObjectID("REC1", "otherKey", "e", true)); // unknown key

    EXPECT_EQ(NMCreamAsset::deleteCreamAssetFileWithID(QStringLiteral("REC1")), 2);
    // The list comparison is order-sensitive, so creamAssetFilesPaths must return the names in
    // this byte order.
    EXPECT_EQ(NMCreamAsset::creamAssetFilesPaths(),
              (QStringList{"REC12WrenlogImageOne", "REC1otherKey", "XREC1WrenlogImageOne"}));

    // An empty or unsafe name removes nothing.
    for (const QString &name : {QString(), QString(""), QStringLiteral("."), QStringLiteral("../NMCreamAsset/REC12")})
        EXPECT_EQ(NMCreamAsset::deleteCreamAssetFileWithID(name), 0);
    // "../NMCreamAsset/REC12" would lead back into the folder, yet it still removes nothing: it is
    // refused for its form, not for its target.
    EXPECT_EQ(NMCreamAsset::creamAssetFilesPaths().size(), 3);
}

TEST_F(CreamAssetTest, UnsafeNamesWriteAndDeleteNothing)
{
    // A file beside the folder that a crafted name would reach.
    const QString outside = nm::Folders::documents() + QStringLiteral("/victimWrenlogImageOne");
    // This file carries the photo key suffix, so "../victim" joined with kPhoto would resolve to
    // exactly this path.
    QFile f(outside);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("keep");
    f.close();

    for (const QString &name : {QStringLiteral("../victim"), QStringLiteral("a/b"), QStringLiteral(".."),
                               QStringLiteral("/tmp/x"), QString()}) {
        // Each ID here holds a separator, is a parent reference, is absolute or is null. Creation
        // must give no asset, and deletion must report zero files.
        EXPECT_FALSE(NMCreamAsset::createWithObjectID(name, kPhoto, "x", true)) << name.toStdString();
        EXPECT_EQ(NMCreamAsset::deleteCreamAssetFileWithID(name), 0);
    }
    EXPECT_FALSE(NMCreamAsset::createWithObjectID("REC1", "../x", "x", true));
    NMCreamAsset::excecuteDeletionsIn({QStringLiteral("../victimWrenlogImageOne"), QStringLiteral("..")});
    EXPECT_TRUE(QFile::exists(outside));
    EXPECT_TRUE(NMCreamAsset::creamAssetFilesPaths().isEmpty());

    NMCreamAsset crafted;
    crafted.uniqueFileName = QStringLiteral("../victimWrenlogImageOne");
    // A name set directly on the field is checked again when the path is built. An unsafe name
    // yields an empty path and null data, not the outside file's bytes.
    EXPECT_TRUE(crafted.filePath().isEmpty());
    EXPECT_TRUE(crafted.storedData().isNull());

    // A cloud record with an unsafe name is refused before its asset is written.
    nm::CKRecord rec(QStringLiteral("NMSingleRecordModel"), nm::CKRecordID(QStringLiteral("../victim")));
    // The outside file exists and is a usable source, so the refusal comes from the record name
    // alone.
    EXPECT_FALSE(NMCreamAsset::parseFromPropName(QStringLiteral("firstImageAsset"), rec, nm::CKAsset(outside)));
}

TEST_F(CreamAssetTest, FailedWriteGivesNoAttachment)
{
    // A file where the folder should be: the folder cannot be made.
    QFile blocker(folder());
    // A plain file now occupies the folder's path, so the directory cannot be created there.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The missing folder shows as an empty default URL, and creation then returns no asset.
    EXPECT_TRUE(NMCreamAsset::creamAssetDefaultURL().isEmpty());
    EXPECT_FALSE(NMCreamAsset::createWithObjectID("REC1", kPhoto, "x", true));

    // A record saved with such a photo has no link.
    NMSingleRecordModel r = record(category("nm_tag_food", 1), "1", false);
    r.firstImageAsset = NMCreamAsset::createWithObject(r, kPhoto, QByteArray("jpeg"), true);
    EXPECT_FALSE(r.firstImageAsset);
}

TEST_F(CreamAssetTest, AssetFromTheCloudNeedsALocalFile)
{
    nm::CKRecord rec(QStringLiteral("NMSingleRecordModel"), nm::CKRecordID(QStringLiteral("REC9")));
    EXPECT_FALSE(NMCreamAsset::parseFromPropName("firstImageAsset", rec, nm::CKAsset()));
    EXPECT_FALSE(NMCreamAsset::parseFromPropName("firstImageAsset", rec, nm::CKAsset(nmtest::testRoot() + "/none")));

    const QString source = nmtest::testRoot() + QStringLiteral("/download");
    // The QFile closes when the lambda returns, so the bytes are on disk before parseFromPropName
    // reads them.
    const auto download = [&](const QByteArray &bytes) {
        QFile f(source);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    };
    // Only a picture becomes an attachment; a file of anything else is dropped.
    for (const QByteArray &other : {QByteArray("cloud-bytes"), QByteArray("<html>x</html>"), QByteArray()}) {
        download(other);
        EXPECT_FALSE(NMCreamAsset::parseFromPropName("firstImageAsset", rec, nm::CKAsset(source))) << other.constData();
    }
    EXPECT_TRUE(NMCreamAsset::creamAssetFilesPaths().isEmpty());
    const QByteArray png = QByteArray("\x89PNG\r\n\x1A\n") + "cloud-bytes";
    download(png);
    auto asset = NMCreamAsset::parseFromPropName("firstImageAsset", rec, nm::CKAsset(source));
    ASSERT_TRUE(asset);
    // A record's photo is named by the photo key, any other property by its own name.
    EXPECT_EQ(asset->uniqueFileName, QStringLiteral("REC9WrenlogImageOne"));
    const auto picture = NMCreamAsset::parseFromPropName("themeImageAsset", rec, nm::CKAsset(source));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->uniqueFileName, QStringLiteral("REC9themeImageAsset"));
    ASSERT_TRUE(QFile::remove(picture->filePath()));
    // storedData reads the copy inside the folder, not the download, and it matches the png bytes
    // exactly.
    EXPECT_EQ(asset->storedData(), png);

    // After its file is gone the asset still names it; the bytes are none.
    ASSERT_TRUE(QFile::remove(asset->filePath()));
    EXPECT_EQ(asset->asset().fileURL(), asset->filePath());
    EXPECT_TRUE(asset->storedData().isNull());
}

TEST_F(CreamAssetTest, RecordPhotoDecodesAndScales)
{
    QImage image(80, 40, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");

    NMSingleRecordModel r = record(category("nm_tag_food", 1), "1", false);
    EXPECT_TRUE(r.getImage().isNull());
    r.firstImageAsset = NMCreamAsset::createWithObject(r, kPhoto, png, true);
    ASSERT_TRUE(r.firstImageAsset);
    EXPECT_EQ(r.getImage().size(), QSize(80, 40));
    // The 2:1 shape is kept: 80 by 40 scaled by 0.425 gives 34 by 17.
    EXPECT_EQ(r.getThumbImage().size(), QSize(34, 17));
    QFile::remove(r.firstImageAsset->filePath());
    // Once the file is gone the thumbnail is null again, so getThumbImage reads the file on each
    // call rather than keeping an earlier result.
    EXPECT_TRUE(r.getThumbImage().isNull());
}

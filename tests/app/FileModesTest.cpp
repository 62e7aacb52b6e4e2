// The app started under the usual file-mode mask 022: every file it writes about the user's
// money (the book with its -wal and -shm, the outbox, an attachment, a thumbnail, the CSV
// export, the settings, the keychain file, the figures shared with the widgets) is the user's
// alone (0600), in folders of the user's alone (0700), and folders an earlier run left open to
// others are closed at start.

#include "AppTestSupport.h"

#include "Folders.h"
#include "NMCSVCreator.h"
#include "NMCreamAsset.h"
#include "NMRecordStore.h"
#include "NMSingleRecordModel.h"
#include "NMSyncEngine.h"
#include "NMUserDefaults.h"
#include "NotificationCenter.h"
#include "PhotoLibrary.h"
#include "PhotoModel.h"
#include "SecretStore.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <algorithm>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace nm;
using apptest::AppTest;

namespace {

class FileModesTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        mask_ = ::umask(022);
    }
    void TearDown() override
    {
        AppTest::TearDown();
        PhotoLibrary::setShared(nullptr);
        Keychain::setSharedForTesting(nullptr);
        qunsetenv("NUMMO_PICTURES_DIR");
        ::umask(mask_);
    }
    static mode_t modeOf(const QString &path)
    {
        struct stat st {};
        return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 07777;
    }
    mode_t mask_ = 022;
};

} // namespace

TEST_F(FileModesTest, EverythingTheAppWritesIsTheUsersAlone)
{
    const QString root = nmtest::testRoot();
    const QString data = root + "/data/Nummo", config = root + "/config/Nummo",
                  shared = root + "/config/group.tovel.nummo", cache = root + "/cache/Nummo",
                  cloud = root + "/data/NummoCloud", pictures = root + "/pictures";
    // Folders an earlier run made under the mask 022.
    for (const QString &folder : {data, data + "/NMCreamAsset", config, shared, cache, cache + "/photos"}) {
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                      | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
                                                      | QFile::ExeOther));
        ASSERT_EQ(modeOf(folder), 0755u) << folder.toStdString();
    }
    ASSERT_TRUE(QDir().mkpath(pictures));
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(picture.save(pictures + "/receipt.jpg"));
    qputenv("NUMMO_PICTURES_DIR", pictures.toUtf8());
    qputenv("NUMMO_CLOUD_URL", cloud.toUtf8());
    PhotoLibrary::setShared(nullptr);
    Keychain::setSharedForTesting(std::make_shared<FileSecretStore>(data + "/Keychain.dat"));
    bool synced = false;
    QObject observer;
    NotificationCenter::defaultCenter().addObserver(&observer, kNMSyncEngineFirstDidEndNotification,
                                                    [&synced](const Notification &) { synced = true; });

    launch();
    settle();
    ASSERT_EQ(currentScreenName(), "NMHomeViewController");
    // The open folders are closed at start.
    for (const QString &folder : {data, data + "/NMCreamAsset", config, shared, cache, cache + "/photos"})
        EXPECT_EQ(modeOf(folder), 0700u) << folder.toStdString();
    ASSERT_TRUE(nmtest::waitUntil([&] { return synced; }, 20000));

    // A record with a photo, which the sync engine sends through its outbox.
    NMSingleRecordModel record = apptest::foodRecordToday(QStringLiteral("12.5"));
    record.firstImageAsset = NMCreamAsset::createWithObject(record, QString::fromLatin1(NMCreamAsset::kPhotoKey),
                                                            pictures + "/receipt.jpg");
    ASSERT_TRUE(record.firstImageAsset);
    NMRecordStore store;
    ASSERT_TRUE(store.actionAddRecord(record));

    // A thumbnail of the picture library, kept in the cache.
    const auto library = PhotoLibrary::shared();
    const auto albums = library->fetchAssetCollections(PhotoAssetCollectionType::SmartAlbum,
                                                       PhotoAssetCollectionSubtype::SmartAlbumUserLibrary);
    ASSERT_FALSE(albums.isEmpty());
    const PhotoAsset asset = library->fetchAssetsInAssetCollection(albums.first(), {}).firstObject();
    QImage thumbnail;
    PhotoModel::requestThumbnailImage(asset, QSize(40, 40), [&thumbnail](const QImage &image) { thumbnail = image; });
    ASSERT_TRUE(nmtest::waitUntil([&] { return !thumbnail.isNull(); }));

    // The CSV export, the settings, the passcode's keychain file and the widgets' figures.
    QString exported;
    ASSERT_TRUE(NMCSVCreator::exportBook([&exported](const QString &path, const QString &) { exported = path; }));
    ASSERT_TRUE(nmtest::waitUntil([&] { return !exported.isEmpty(); }, 20000));
    EXPECT_TRUE(exported.startsWith(cache));
    ASSERT_TRUE(NMUserDefaults::nm_saveObject(QStringLiteral("#F66771"), NMUserDefaultsKeys::kHomeDayColor));
    ASSERT_TRUE(NMUserDefaults::setPasscode(QStringLiteral("482915")));
    NotificationCenter::defaultCenter().removeObservers(&observer);

    // Every file and folder under the app's folders, their modes checked; the files' names.
    const auto walk = [&] {
        QStringList files;
        for (const QString &top : {data, config, shared, cache, cloud}) {
            EXPECT_EQ(modeOf(top), 0700u) << top.toStdString();
            QDirIterator it(top, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                const bool folder = QFileInfo(path).isDir();
                EXPECT_EQ(modeOf(path), folder ? 0700u : 0600u) << path.toStdString();
                if (!folder)
                    files << QDir(root).relativeFilePath(path);
            }
        }
        return files;
    };
    // While the book is open (its -wal and -shm exist), and after the quit wrote the rest.
    QStringList files = walk();
    quit();
    files += walk();
    for (const char *name : {"data/Nummo/default.sqlite", "data/Nummo/default.sqlite-wal", "data/Nummo/default.sqlite-shm",
                                "data/Nummo/NMSyncOutbox.sqlite", "data/Nummo/Keychain.dat", "config/Nummo/Nummo.conf",
                                "config/group.tovel.nummo/group.tovel.nummo.conf"})
        EXPECT_TRUE(files.contains(QString::fromLatin1(name))) << name << "\n" << files.join('\n').toStdString();
    for (const char *part : {"data/Nummo/NMCreamAsset/", "cache/Nummo/photos/", "cache/Nummo/Nummo_"})
        EXPECT_TRUE(std::any_of(files.begin(), files.end(), [part](const QString &f) { return f.startsWith(part); }))
            << part << "\n" << files.join('\n').toStdString();
}

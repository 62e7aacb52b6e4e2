// The folder library, the fake, the photo loader and the camera stand-in.

#include "PhotoFixtures.h"

#include "Camera.h"
#include "DeviceProfile.h"
#include "FakePhotoLibrary.h"
#include "FolderPhotoLibrary.h"
#include "LargePictures.h"
#include "Glossmer.h"
#include "NMPhotoManager.h"
#include "PhotoModel.h"
#include "PhotoThumbnailCache.h"
#include "SharedQueues.h"
#include "TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImageReader>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace nm;
using namespace phototest;

namespace {

// Formats each album as "name:count" in list order, so a whole album list can be checked against
// one QStringList in a single EXPECT_EQ.
QStringList namesOf(const NMPhotoManager::AlbumList &albums)
{
    QStringList names;
    for (const auto &album : albums)
        names << QStringLiteral("%1:%2").arg(album->albumName()).arg(album->count());
    return names;
}

// Collects each photo's asset localIdentifier in list order; for pictures lying directly in the
// folder root the tests expect this to be the bare file name, such as "a.jpg".
QStringList idsOf(const NMPhotoManager::PhotoList &photos)
{
    QStringList ids;
    for (const auto &photo : photos)
        ids << photo->asset().localIdentifier;
    return ids;
}

// The placeholder album given for an authorised library with nothing in it is expected to carry
// this localized text for "pp_all_photos" with a count of 0, so expectations about it are built
// from this call rather than from a fixed word.
QString allPhotosKeyText()
{
    return Glossmer::sharedInstance().localizedStringForKey(QStringLiteral("pp_all_photos"));
}

// NMPhotoManager and the shared PhotoLibrary and Camera are process-wide, so each test installs
// what it needs and TearDown puts them back before the next test runs.
class PhotoLibraryTest : public ::testing::Test {
protected:
    // Only paths are set here; the folders come into being when a fixture writes a picture or a
    // test calls mkpath.
    void SetUp() override
    {
        root_ = nmtest::testRoot() + QStringLiteral("/Pictures");
        cache_ = nmtest::testRoot() + QStringLiteral("/thumbs");
    }
    // The presented flag goes off first so nothing holds the cached lists, then albums and temp
    // lists are dropped; the empty sync returns only after everything already on the loader queue
    // has run, so queued work runs against the library it was queued with before that library is
    // cleared below.
    void TearDown() override
    {
        auto &manager = NMPhotoManager::sharedManager();
        manager.setIsPresented(false);
        manager.removeAllAlbums();
        manager.removeAllTempList();
        manager.loadAssetsQueue().sync([] {});
        PhotoLibrary::setShared(nullptr);
        Camera::setShared(nullptr);
        // Undoes the window size that ClarityFactorFollowsTheWindowWidth sets.
        DeviceProfile::current().reset();
    }

    // Tests call this again mid-test to get a library with empty memory, while the files on disk,
    // pictures and cached thumbnails alike, stay as they were.
    std::shared_ptr<FolderPhotoLibrary> useFolder()
    {
        auto library = std::make_shared<FolderPhotoLibrary>(root_, cache_);
        PhotoLibrary::setShared(library);
        return library;
    }

    // The album list as the pickers get it: built on the loader's queue.
    NMPhotoManager::AlbumList albums(bool *called = nullptr)
    {
        // Both locals are captured by reference in the callback below; sync returns only after its
        // lambda has run on the loader queue, so they are read after any callback made during that
        // run, and answered stays false when getAllAlbumModel returns without calling back.
        NMPhotoManager::AlbumList result;
        bool answered = false;
        auto &manager = NMPhotoManager::sharedManager();
        manager.loadAssetsQueue().sync([&] {
            manager.getAllAlbumModel(false, false, nullptr, [&](const NMPhotoManager::AlbumList &list) {
                result = list;
                answered = true;
            });
        });
        if (called)
            *called = answered;
        return result;
    }

    // Same pattern for one album's photos. The selected list is expected empty because nothing is
    // ever selected in these tests, and the album handed back is ignored.
    NMPhotoManager::PhotoList photos(const NMPhotoAlbumModel::Ptr &album)
    {
        NMPhotoManager::PhotoList result;
        auto &manager = NMPhotoManager::sharedManager();
        manager.loadAssetsQueue().sync([&] {
            manager.getPhotoListWithAlbumModel(album, [&](const NMPhotoManager::PhotoList &list,
                                                          const NMPhotoManager::PhotoList &selected,
                                                          const NMPhotoAlbumModel::Ptr &) {
                EXPECT_TRUE(selected.isEmpty());
                result = list;
            });
        });
        return result;
    }

    // The folder the FolderPhotoLibrary scans; it ends in "Pictures", which is why pictures placed
    // directly in it make an album of that name.
    QString root_;
    // Where the library writes thumbnail files; ThumbnailsAreScaledAndCachedOnDisk counts the
    // files under it.
    QString cache_;
};

// One folder-layout scenario: make builds the tree under the root it is handed, and albums lists
// the expected albums in order.
struct FolderCase {
    const char *name;
    std::function<void(const QString &root)> make;
    QStringList albums; // "name:count", in order
};

TEST_F(PhotoLibraryTest, FolderAlbumsFollowTheFoldersThatHoldPictures)
{
    // What the library gives when no folder holds a picture: the localized all-photos name with a
    // count of 0.
    const QString placeholder = allPhotosKeyText() + QStringLiteral(":0");
    const std::vector<FolderCase> cases = {
        {"nested folders",
         [](const QString &root) {
             // Expected: the all-photos album counts all four pictures, and every other album
             // counts only the pictures directly inside its own folder, named by its path below
             // the root, so Trips has 1 and Trips/Deep has 2; Empty and Empty/Inner hold no
             // pictures and get no album.
             writePicture(root + "/a.jpg");
             writePicture(root + "/Trips/b.png");
             writePicture(root + "/Trips/Deep/c.jpg");
             writePicture(root + "/Trips/Deep/d.jpg");
             QDir().mkpath(root + "/Empty/Inner");
         },
         {"All Photos:4", "Pictures:1", "Trips:1", "Trips/Deep:2"}},
        {"non-images, hidden entries and a symlink loop are left out",
         [](const QString &root) {
             // fake.jpg is left out although its suffix says picture, so files are judged by
             // content; names starting with a dot, folder or file, are skipped; and the link back
             // to the root must neither count Sub/a.jpg twice nor make the walk endless. No album
             // is expected for the root itself, as no picture lies directly in it.
             writePicture(root + "/Sub/a.jpg");
             writeBytes(root + "/Docs/notes.txt", "not a picture");
             writeBytes(root + "/Docs/fake.jpg", "text named like a picture");
             writePicture(root + "/.hidden/b.jpg");
             writePicture(root + "/Sub/.c.jpg");
             ASSERT_TRUE(QFile::link(root, root + "/Sub/loop"));
         },
         {"All Photos:1", "Sub:1"}},
        {"only non-images gives the placeholder album",
         [](const QString &root) { writeBytes(root + "/readme.txt", "hello"); },
         {placeholder}},
        {"an empty root gives the placeholder album", [](const QString &root) { QDir().mkpath(root); }, {placeholder}},
        {"a missing root gives the placeholder album", [](const QString &) {}, {placeholder}},
    };
    // Each case starts from a removed root and a new library; removeAllAlbums is needed because
    // otherwise the manager hands back its cached list, as
    // CachedAlbumsUntilCleanUpWhichWaitsWhilePresented shows.
    for (const FolderCase &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(root_).removeRecursively();
        c.make(root_);
        useFolder();
        NMPhotoManager::sharedManager().removeAllAlbums();
        const auto list = albums();
        EXPECT_EQ(namesOf(list), c.albums);
        // Album IDs are expected to run 0, 1, 2, ... in list order.
        for (qsizetype i = 0; i < list.size(); ++i)
            EXPECT_EQ(list[i]->albumID(), i);
        // Only the placeholder has a null collection; asking for its photos must give an empty
        // list.
        if (list.size() == 1 && list.first()->collection().isNull())
            EXPECT_TRUE(photos(list.first()).isEmpty());
    }
}

TEST_F(PhotoLibraryTest, PhotosComeNewestFirstByExifDateThenModificationTime)
{
    // With no EXIF date the modification time orders the pictures: b.png (2022) comes before a.jpg
    // (2021).
    writePicture(root_ + "/a.jpg");
    setModified(root_ + "/a.jpg", QDateTime(QDate(2021, 1, 1), QTime(10, 0)));
    writePicture(root_ + "/b.png");
    setModified(root_ + "/b.png", QDateTime(QDate(2022, 6, 1), QTime(10, 0)));
    // Modified last, but taken first.
    writeJpegWithExifDate(root_ + "/c.jpg", "2019:03:04 05:06:07");
    setModified(root_ + "/c.jpg", QDateTime(QDate(2023, 1, 1), QTime(10, 0)));
    useFolder();

    const auto list = albums();
    ASSERT_FALSE(list.isEmpty());
    const auto all = photos(list.first());
    // c.jpg comes last: its EXIF date of 2019 wins over its 2023 modification time, and
    // creationDate is that EXIF text read back as a date and time.
    EXPECT_EQ(idsOf(all), (QStringList{"b.png", "a.jpg", "c.jpg"}));
    EXPECT_EQ(all.last()->asset().creationDate, QDateTime(QDate(2019, 3, 4), QTime(5, 6, 7)));
    // Folder pictures are expected to be still photos, none of them flagged as cloud items.
    for (const auto &photo : all) {
        EXPECT_FALSE(photo->isICloud());
        EXPECT_EQ(photo->type(), PhotoModel::MediaType::Photo);
    }
}

TEST_F(PhotoLibraryTest, UnreadableRootIsDenied)
{
    writePicture(root_ + "/a.jpg");
    auto library = useFolder();
    // A readable root holding a picture starts out Authorized.
    EXPECT_EQ(library->authorizationStatus(), PhotoAuthorizationStatus::Authorized);
    // Root reads every folder, so the folder's answer is replaced here; the real one is below.
    library->setReadableCheckForTesting([](const QString &) { return false; });
    EXPECT_EQ(library->authorizationStatus(), PhotoAuthorizationStatus::Denied);
    // Denied also means the loader builds no albums, not even the placeholder.
    EXPECT_TRUE(albums().isEmpty());
}

TEST_F(PhotoLibraryTest, FolderWithoutReadPermissionIsDenied)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads every folder";
    writePicture(root_ + "/a.jpg");
    // The owner keeps only write permission: with the read and search bits gone the folder can't
    // be listed.
    ASSERT_TRUE(QFile::setPermissions(root_, QFileDevice::WriteOwner));
    auto library = useFolder();
    EXPECT_EQ(library->authorizationStatus(), PhotoAuthorizationStatus::Denied);
    EXPECT_TRUE(albums().isEmpty());
    // Read, write and search are given back so the folder can be listed and removed afterwards.
    QFile::setPermissions(root_, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// The fake's library: albums the loader must leave out, and where the camera roll goes.
std::shared_ptr<FakePhotoLibrary> fakeWithEveryKindOfAlbum()
{
    using namespace PhotoAssetCollectionSubtype;
    // Each album gets a type, a subtype and an estimated count, kPhotoNotFound unless given; add
    // also stores one 8 × 8 asset per listed kind, each a day later than the one before, so the
    // order within an album is fixed.
    auto fake = std::make_shared<FakePhotoLibrary>();
    const QDateTime day(QDate(2024, 5, 1), QTime(9, 0));
    auto add = [&](const QString &id, const QString &title, PhotoAssetCollectionType type, qint64 subtype,
                   QList<PhotoAssetMediaType> kinds, qint64 estimate = kPhotoNotFound) {
        fake->addCollection(FakePhotoLibrary::makeCollection(id, title, type, subtype, estimate));
        int n = 0;
        for (PhotoAssetMediaType kind : kinds)
            fake->addAsset(id, FakePhotoLibrary::makeAsset(id + QString::number(n), kind, day.addDays(n++)), QImage(8, 8, QImage::Format_RGB32));
    };
    const auto image = PhotoAssetMediaType::Image;
    const auto video = PhotoAssetMediaType::Video;
    add("fav", "Favorites", PhotoAssetCollectionType::SmartAlbum, SmartAlbumFavorites, {image});
    add("videos", "Videos", PhotoAssetCollectionType::SmartAlbum, SmartAlbumVideos, {video, video});
    add("lapse", "Time-lapse", PhotoAssetCollectionType::SmartAlbum, SmartAlbumTimelapses, {image});
    add("hidden", "Hidden", PhotoAssetCollectionType::SmartAlbum, SmartAlbumAllHidden, {image});
    add("depth", "Portrait", PhotoAssetCollectionType::SmartAlbum, SmartAlbumDepthEffect, {image});
    add("long", "Long Exposure", PhotoAssetCollectionType::SmartAlbum, SmartAlbumLongExposures, {image});
    add("deleted", "Recently Deleted", PhotoAssetCollectionType::SmartAlbum, SmartAlbumRecentlyDeleted, {image});
    // This album holds a still image but reports an estimate of 0, and is expected to be left out
    // on that estimate alone.
    add("zero", "Says empty", PhotoAssetCollectionType::SmartAlbum, SmartAlbumScreenshots, {image}, 0);
    // Recents, the user-library subtype, is added near the end yet is expected first in the album
    // list.
    add("roll", "Recents", PhotoAssetCollectionType::SmartAlbum, SmartAlbumUserLibrary, {image, video, image});
    add("empty", "Empty", PhotoAssetCollectionType::Album, AlbumRegular, {});
    add("mixed", "Mixed", PhotoAssetCollectionType::Album, AlbumRegular, {video, image}, 2);
    return fake;
}

TEST_F(PhotoLibraryTest, AlbumsWithoutStillImagesAndExcludedKindsAreLeftOut)
{
    PhotoLibrary::setShared(fakeWithEveryKindOfAlbum());
    // Kept: Recents, Favorites and Mixed, each counted by still images only (Recents holds image,
    // video, image, so 2; Mixed 1). Left out: Videos, with no still image; Time-lapse, Hidden,
    // Portrait, Long Exposure and Recently Deleted by subtype, though each holds an image; "Says
    // empty" by its estimate; and Empty.
    EXPECT_EQ(namesOf(albums()), (QStringList{"Recents:2", "Favorites:1", "Mixed:1"}));
}

TEST_F(PhotoLibraryTest, EmptyAuthorisedLibraryGivesOnePlaceholderAlbum)
{
    // An empty library answers by status: Authorized gives the single placeholder, Denied gives no
    // albums at all. The cached list is dropped each round so the second status is really asked.
    for (auto status : {PhotoAuthorizationStatus::Authorized, PhotoAuthorizationStatus::Denied}) {
        auto fake = std::make_shared<FakePhotoLibrary>();
        fake->setAuthorizationStatus(status);
        PhotoLibrary::setShared(fake);
        NMPhotoManager::sharedManager().removeAllAlbums();
        const auto list = albums();
        if (status == PhotoAuthorizationStatus::Authorized) {
            ASSERT_EQ(namesOf(list), QStringList{allPhotosKeyText() + ":0"});
            EXPECT_TRUE(list.first()->collection().isNull());
            EXPECT_TRUE(photos(list.first()).isEmpty());
        } else {
            EXPECT_TRUE(list.isEmpty());
        }
    }
}

TEST_F(PhotoLibraryTest, CloudPhotosCarryTheFlagAndComeNewestFirst)
{
    auto fake = std::make_shared<FakePhotoLibrary>();
    fake->addCollection(FakePhotoLibrary::makeCollection("roll", "Recents", PhotoAssetCollectionType::SmartAlbum,
                                                         PhotoAssetCollectionSubtype::SmartAlbumUserLibrary));
    const QDateTime day(QDate(2024, 5, 1), QTime(9, 0));
    // The fourth argument flags "new" as a cloud item; it is also the latest, so it comes first.
    // Dates decide the order, not insertion: "old" was added before "mid".
    fake->addAsset("roll", FakePhotoLibrary::makeAsset("new", PhotoAssetMediaType::Image, day.addDays(2), true));
    fake->addAsset("roll", FakePhotoLibrary::makeAsset("old", PhotoAssetMediaType::Image, day));
    fake->addAsset("roll", FakePhotoLibrary::makeAsset("mid", PhotoAssetMediaType::Image, day.addDays(1)));
    PhotoLibrary::setShared(fake);
    const auto list = photos(albums().first());
    EXPECT_EQ(idsOf(list), (QStringList{"new", "mid", "old"}));
    EXPECT_TRUE(list[0]->isICloud());
    EXPECT_FALSE(list[1]->isICloud());
}

TEST_F(PhotoLibraryTest, CachedAlbumsUntilCleanUpWhichWaitsWhilePresented)
{
    auto fake = fakeWithEveryKindOfAlbum();
    PhotoLibrary::setShared(fake);
    auto &manager = NMPhotoManager::sharedManager();
    const auto first = albums();
    const auto firstPhotos = photos(first.first());
    // The fake counts its collection fetches, which shows whether a call reached the library or
    // was answered from the manager's cache.
    const int fetches = fake->collectionFetchCount();

    bool called = false;
    const auto second = albums(&called);
    EXPECT_TRUE(called);
    EXPECT_EQ(fake->collectionFetchCount(), fetches); // from the cache
    // The cache hands back the very same album object, not a rebuilt one.
    EXPECT_EQ(second.first(), first.first());

    // While presented, cleanCacheIfNeeded leaves both lists in place: the next albums() fetches
    // nothing and the manager still holds the photos loaded above. The empty sync waits for
    // anything cleanCacheIfNeeded put on the loader queue before looking.
    manager.setIsPresented(true);
    manager.cleanCacheIfNeeded();
    manager.loadAssetsQueue().sync([] {});
    albums();
    EXPECT_EQ(fake->collectionFetchCount(), fetches);
    manager.loadAssetsQueue().sync([&] { EXPECT_EQ(manager.photos().size(), firstPhotos.size()); });

    // Once no longer presented, the same call empties the manager's albums and photos; they are
    // read inside sync, on the queue where those lists are built.
    manager.setIsPresented(false);
    manager.cleanCacheIfNeeded();
    manager.loadAssetsQueue().sync([&] {
        EXPECT_TRUE(manager.albums().isEmpty());
        EXPECT_TRUE(manager.photos().isEmpty());
    });
    // Lists already handed out stay as they were.
    EXPECT_EQ(namesOf(first), (QStringList{"Recents:2", "Favorites:1", "Mixed:1"}));
    // Two photos: the still images in Recents.
    EXPECT_EQ(firstPhotos.size(), 2);
    albums();
    // With the cache gone, the next albums() goes back to the library.
    EXPECT_GT(fake->collectionFetchCount(), fetches);
}

TEST_F(PhotoLibraryTest, CallDuringABuildReturnsWithoutCallingBack)
{
    // A library whose fetch asks for the album list again, as a second caller would mid-build.
    class Reentrant : public FakePhotoLibrary {
    public:
        // Runs on the loader queue while the outer albums() build is under way, so each fetch
        // makes a nested getAllAlbumModel call; nested counts any call of either callback passed
        // to it.
        QList<PhotoAssetCollection> fetchAssetCollections(PhotoAssetCollectionType type, qint64 subtype) override
        {
            NMPhotoManager::sharedManager().getAllAlbumModel(false, false, [this](auto &) { ++nested; },
                                                             [this](auto &) { ++nested; });
            return FakePhotoLibrary::fetchAssetCollections(type, subtype);
        }
        int nested = 0;
    };
    auto fake = std::make_shared<Reentrant>();
    PhotoLibrary::setShared(fake);
    bool called = false;
    albums(&called);
    EXPECT_TRUE(called);
    // The nested calls return without calling back at all, while the outer build still answers.
    EXPECT_EQ(fake->nested, 0);
}

TEST_F(PhotoLibraryTest, ThumbnailsAreScaledAndCachedOnDisk)
{
    // 800 × 600 asked at 100 × 100 with aspect fill: the scale is max(100/800, 100/600) = 1/6,
    // giving 133 × 100, with the short side matching the target.
    writePicture(root_ + "/big.jpg", Qt::green, 800, 600);
    auto library = useFolder();
    const auto all = photos(albums().first());
    ASSERT_EQ(all.size(), 1);

    QImage got;
    all.first()->requestThumbImage(QSize(100, 100), [&](const QImage &image, const PhotoModel::Ptr &) { got = image; });
    ASSERT_TRUE(nmtest::waitUntil([&] { return !got.isNull(); }));
    EXPECT_EQ(got.size(), QSize(133, 100)); // aspect fill covers the target
    // Counts files anywhere under the thumbnail folder, subfolders included.
    auto cachedFiles = [this] {
        int n = 0;
        for (QDirIterator it(cache_, QDir::Files, QDirIterator::Subdirectories); it.hasNext(); it.next())
            ++n;
        return n;
    };
    EXPECT_EQ(cachedFiles(), 1);

    // A new library (empty memory) reads the same thumbnail from the disk.
    auto again = useFolder();
    QImage second;
    // The static request takes a bare asset, so it works with the new library installed; the
    // single file still in the cache folder shows the thumbnail was read back rather than made
    // again.
    PhotoModel::requestThumbnailImage(all.first()->asset(), QSize(100, 100), [&](const QImage &image) { second = image; });
    ASSERT_TRUE(nmtest::waitUntil([&] { return !second.isNull(); }));
    EXPECT_EQ(second.size(), got.size());
    EXPECT_EQ(cachedFiles(), 1);

    // A changed picture is a new key: its new content shows.
    writePicture(root_ + "/big.jpg", Qt::blue, 800, 600);
    // The modification time is set a day ahead so it surely differs from the first write's,
    // however little time passed between the two writes.
    setModified(root_ + "/big.jpg", QDateTime::currentDateTime().addDays(1));
    useFolder();
    QImage third;
    PhotoModel::requestThumbnailImage(all.first()->asset(), QSize(100, 100), [&](const QImage &image) { third = image; });
    ASSERT_TRUE(nmtest::waitUntil([&] { return !third.isNull(); }));
    // The centre pixel must now be blue, and the old file stays beside the new one, so the folder
    // holds 2.
    EXPECT_GT(qBlue(third.pixel(50, 50)), 200);
    EXPECT_LT(qGreen(third.pixel(50, 50)), 50);
    EXPECT_EQ(cachedFiles(), 2);
}

// A 1-bit or palette picture makes its shades of dots of a few colours. Its thumbnail comes in
// full colour showing those shades, from the worker and again from the cache folder, never as a
// new pattern of dots (noise); a larger size shows the file's own pixels.
TEST_F(PhotoLibraryTest, OneBitAndPalettePicturesComeInFullColour)
{
    const QSize full(1600, 1200);
    // Red grows with x, blue falls with y, green mixes both: at (0, 0) the pixel is (0, 0, 255),
    // and at (1599, 1199) it is (254, 159 + 94 = 253, 1).
    QImage gradient(full, QImage::Format_RGB32);
    for (int y = 0; y < full.height(); ++y)
        for (int x = 0; x < full.width(); ++x)
            gradient.setPixel(x, y, qRgb(x * 255 / full.width(), x * 160 / full.width() + y * 95 / full.height(),
                                         255 - y * 255 / full.height()));
    const QImage grey = gradient.convertToFormat(QImage::Format_Grayscale8);
    // A checkerboard of fully transparent and crimson pixels; from afar it looks like crimson at
    // half alpha, which halfCrimson holds.
    QImage seeThrough(full, QImage::Format_Indexed8);
    seeThrough.setColorTable({qRgba(0, 0, 0, 0), qRgb(220, 20, 60)});
    for (int y = 0; y < full.height(); ++y)
        for (int x = 0; x < full.width(); ++x)
            seeThrough.setPixel(x, y, (x + y) % 2);
    QImage halfCrimson(full, QImage::Format_ARGB32);
    halfCrimson.fill(qRgba(220, 20, 60, 128));
    const struct {
        const char *name;
        QImage picture;
        QImage::Format stored;
        QImage looks; // what the dots show from afar
    } cases[] = {
        {"one-bit.png", grey.convertToFormat(QImage::Format_Mono, Qt::DiffuseDither), QImage::Format_Mono, grey},
        {"palette.png", gradient.convertToFormat(QImage::Format_Indexed8, Qt::DiffuseDither), QImage::Format_Indexed8,
         gradient},
        {"palette-see-through.png", seeThrough, QImage::Format_Indexed8, halfCrimson},
    };
    // Mean difference per channel from a picture scaled smoothly to the same size.
    auto difference = [](const QImage &got, const QImage &picture) {
        // The expected picture is smoothly scaled to the received image's size so the two compare
        // pixel for pixel; the result is the mean absolute difference per channel, alpha included,
        // from 0 to 255.
        const QImage want = picture.convertToFormat(QImage::Format_ARGB32).scaled(got.size(), Qt::IgnoreAspectRatio,
                                                                                  Qt::SmoothTransformation);
        const QImage have = got.convertToFormat(QImage::Format_ARGB32);
        double sum = 0;
        for (int y = 0; y < have.height(); ++y)
            for (int x = 0; x < have.width(); ++x) {
                const QRgb a = have.pixel(x, y), b = want.pixel(x, y);
                sum += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b))
                    + std::abs(qAlpha(a) - qAlpha(b));
            }
        // Four channels times the pixel count: a sum of 800 over a 10 × 10 image gives 2.
        return sum / (4.0 * have.width() * have.height());
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(root_).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(root_));
        const QString path = root_ + "/" + c.name;
        ASSERT_TRUE(c.picture.save(path));
        // Confirms the saved file really is stored as 1-bit or palette, so each case tests what
        // its name says.
        ASSERT_EQ(QImageReader(path).imageFormat(), c.stored);
        // The file's own decoded pixels, dots and all, for the large comparison below.
        const QImage file(path);
        useFolder();
        NMPhotoManager::sharedManager().removeAllAlbums(); // the last case's list is cached
        const auto list = photos(albums().first());
        ASSERT_EQ(list.size(), 1);
        const PhotoAsset asset = list.first()->asset();
        auto thumbnail = [&] {
            QImage got;
            PhotoModel::requestThumbnailImage(asset, QSize(100, 100), [&](const QImage &image) { got = image; });
            EXPECT_TRUE(nmtest::waitUntil([&] { return !got.isNull(); }));
            return got;
        };
        const QImage fresh = thumbnail();
        // 1600 × 1200 filled to 100 × 100 scales by 1/12, giving 133.3 × 100, so 133 × 100.
        ASSERT_EQ(fresh.size(), QSize(133, 100));
        // The thumbnail must not come back in the stored 1-bit or palette format, and staying
        // under 8 from the smooth look means the dither pattern has been averaged out.
        EXPECT_NE(fresh.format(), c.stored);
        EXPECT_LT(difference(fresh, c.looks), 8.0);
        useFolder(); // the same thumbnail from the cache folder
        const QImage cached = thumbnail();
        ASSERT_EQ(cached.size(), QSize(133, 100));
        EXPECT_LT(difference(cached, c.looks), 8.0);

        QImage large;
        // Asked for 2000 × 1500, more than the file holds: the answer is expected at the file's
        // 1600 × 1200, not enlarged, and within 0.5 of the file's own pixels, so at this size the
        // dots are kept.
        list.first()->requestPreviewImage(QSize(2000, 1500), nullptr, nullptr,
                                          [&](const QImage &image, const PhotoModel::Ptr &, const QVariantMap &) { large = image; },
                                          nullptr);
        ASSERT_TRUE(nmtest::waitUntil([&] { return !large.isNull(); }));
        EXPECT_EQ(large.size(), full);
        EXPECT_NE(large.format(), c.stored);
        EXPECT_LT(difference(large, file), 0.5);
    }
}

TEST_F(PhotoLibraryTest, BrokenPicturesGiveNoImage)
{
    writePicture(root_ + "/good.jpg", Qt::red, 64, 64);
    QFile good(root_ + "/good.jpg");
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    const QByteArray bytes = good.readAll();
    // Cut just before the JPEG start-of-scan marker: the headers survive, and no compressed image
    // data follows.
    writeBytes(root_ + "/truncated.jpg", bytes.left(bytes.indexOf("\xFF\xDA")));
    // A header claiming a huge picture, without the pixels.
    writeBytes(root_ + "/claims.png", pngHeaderClaiming(20000, 20000));
    auto library = useFolder();
    const auto list = photos(albums().first());
    // Both broken files are still listed: their headers pass as pictures, unlike the text file
    // named .jpg in the folder cases.
    ASSERT_EQ(list.size(), 3);

    for (const auto &photo : list) {
        SCOPED_TRACE(photo->asset().localIdentifier.toStdString());
        for (QSize size : {QSize(100, 100), kPhotoImageManagerMaximumSize}) {
            bool answered = false;
            QImage image;
            QVariantMap info;
            // Each request ends in one of the two callbacks; answered is set by either, so the
            // wait covers success and failure alike.
            photo->requestPreviewImage(
                size, nullptr, nullptr,
                [&](const QImage &i, const PhotoModel::Ptr &, const QVariantMap &) { image = i, answered = true; },
                [&](const QVariantMap &i, const PhotoModel::Ptr &) { info = i, answered = true; });
            ASSERT_TRUE(nmtest::waitUntil([&] { return answered; }));
            const bool isGood = photo->asset().localIdentifier == "good.jpg";
            // Only good.jpg yields an image, at both sizes; the broken ones answer through the
            // failure callback with kPhotoImageErrorKey in the info map.
            EXPECT_EQ(!image.isNull(), isGood);
            if (!isGood)
                EXPECT_TRUE(info.contains(kPhotoImageErrorKey));
        }
    }
}

// The quadrant colours of a picture made by LargePictures, within JPEG's error.
void expectQuadrants(const QImage &image)
{
    // Sampling at a quarter and three quarters of each side hits the middle of each quadrant at
    // any image size, so one check serves thumbnails and large reads; 12 per channel allows for
    // JPEG loss.
    for (qreal fy : {0.25, 0.75}) {
        for (qreal fx : {0.25, 0.75}) {
            const QColor want = quadrantColor(fx, fy);
            const QColor got = image.pixelColor(int(fx * image.width()), int(fy * image.height()));
            EXPECT_NEAR(got.red(), want.red(), 12) << fx << "," << fy;
            EXPECT_NEAR(got.green(), want.green(), 12) << fx << "," << fy;
            EXPECT_NEAR(got.blue(), want.blue(), 12) << fx << "," << fy;
        }
    }
}

// Pictures that Qt's reader refuses to hold whole (a 48-megapixel JPEG, a 20000 × 20000 PNG)
// come at the size asked, and at no size beyond the decode budget.
TEST_F(PhotoLibraryTest, PicturesAboveTheReadersLimitAreReadScaled)
{
    writeLargeJpeg(root_ + "/camera.jpg", 8000, 6000);
    writeLargePng(root_ + "/huge.png", 20000, 20000);
    // Shows that plain QImageReader fails on these files at full size, so a pass below means the
    // library read them scaled.
    for (const char *name : {"camera.jpg", "huge.png"}) {
        QImageReader whole(root_ + "/" + name);
        EXPECT_TRUE(whole.read().isNull()) << name << " is beyond the reader's limit at full size";
    }
    useFolder();
    const auto list = photos(albums().first());
    ASSERT_EQ(list.size(), 2);
    auto photoNamed = [&](const QString &name) {
        for (const auto &photo : list) {
            if (photo->asset().localIdentifier == name)
                return photo;
        }
        return PhotoModel::Ptr();
    };

    // With no shape given, the screen size is the page at three times its points: 1125 × 2001 for
    // 375 × 667.
    const QSize screen = PhotoModel::screenImageSize({}, QSizeF(375, 667), 1.0);
    const struct {
        const char *name;
        QSize asked;
        QSize expected;
    } rows[] = {
        {"camera.jpg", screen, {1125, 844}},
        {"camera.jpg", QSize(100, 100), {133, 100}},
        // The largest the library reads: the decode budget, with the picture's shape.
        {"camera.jpg", kPhotoImageManagerMaximumSize, {4729, 3547}},
        {"huge.png", screen, {1125, 1125}},
    };
    // 8000 × 6000 fitted into 1125 × 2001 is bound by width, 1125 × 843.75, so 1125 × 844; the
    // square huge.png gives 1125 × 1125; at the maximum size the 4:3 shape is kept at 4729 × 3547
    // = 16,773,763 pixels, which the EXPECT_LE below holds to kMaximumDecodedPixels.
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(row.name) + " asked " + std::to_string(row.asked.width()));
        const PhotoModel::Ptr photo = photoNamed(row.name);
        ASSERT_TRUE(photo);
        // The asset carries the file's full dimensions even though the reader can't decode the
        // file whole.
        EXPECT_EQ(QSize(photo->asset().pixelWidth, photo->asset().pixelHeight),
                  row.name == QLatin1String("huge.png") ? QSize(20000, 20000) : QSize(8000, 6000));
        QImage image;
        bool answered = false;
        // Only the 100 × 100 row goes through the thumbnail path; the others use previews, where
        // the failure callback only ends the wait and the null image then fails the row.
        const bool thumbnail = row.asked == QSize(100, 100);
        if (thumbnail) {
            photo->requestThumbImage(row.asked, [&](const QImage &i, const PhotoModel::Ptr &) { image = i, answered = true; });
        } else {
            photo->requestPreviewImage(
                row.asked, nullptr, nullptr,
                [&](const QImage &i, const PhotoModel::Ptr &, const QVariantMap &) { image = i, answered = true; },
                [&](const QVariantMap &, const PhotoModel::Ptr &) { answered = true; });
        }
        ASSERT_TRUE(nmtest::waitUntil([&] { return answered; }, 30000));
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), row.expected);
        // Whatever size was asked, no answer holds more pixels than the decode budget.
        EXPECT_LE(qint64(image.width()) * image.height(), PhotoThumbnailCache::kMaximumDecodedPixels);
        expectQuadrants(image);
    }
}

// Thumbnails of small pictures arrive while an enormous picture is still being read, however
// many requests for it came first.
TEST_F(PhotoLibraryTest, SmallPicturesDoNotWaitBehindAnEnormousOne)
{
    writeLargePng(root_ + "/huge.png", 20000, 20000);
    // Each 400 × 300 picture is expected at 80 × 60 for a 60 × 60 fill: the scale is max(60/400,
    // 60/300) = 0.2.
    for (int i = 0; i < 6; ++i)
        writePicture(root_ + QStringLiteral("/small%1.png").arg(i), Qt::darkCyan, 400, 300);
    useFolder();
    const auto list = photos(albums().first());
    ASSERT_EQ(list.size(), 7);
    PhotoModel::Ptr huge;
    NMPhotoManager::PhotoList small;
    for (const auto &photo : list) {
        if (photo->asset().localIdentifier == "huge.png")
            huge = photo;
        else
            small << photo;
    }
    ASSERT_TRUE(huge);

    QStringList arrivals;
    QList<QImage> hugeThumbnails;
    QList<PhotoImageRequestID> hugeRequests;
    // As many as the library has workers: the grid's thumbnail, the album covers, ...
    for (int side : {60, 70, 80, 90}) {
        // Each request ID is kept so that all but the first can be cancelled later.
        hugeRequests << huge->requestThumbImage(QSize(side, side), [&](const QImage &image, const PhotoModel::Ptr &) {
            arrivals << "huge";
            hugeThumbnails << image;
        });
    }
    // The small requests are all made after the four for huge.png.
    for (const auto &photo : small) {
        photo->requestThumbImage(QSize(60, 60), [&](const QImage &image, const PhotoModel::Ptr &) {
            EXPECT_EQ(image.size(), QSize(80, 60));
            arrivals << "small";
        });
    }
    ASSERT_TRUE(nmtest::waitUntil([&] { return arrivals.count("small") == 6; }, 30000)) << arrivals.join(",").toStdString();
    // At the moment the sixth small thumbnail lands, nothing from huge.png may have arrived yet.
    EXPECT_EQ(arrivals, QStringList(6, "small")) << "none waited for the enormous picture";

    // The first request for the enormous one comes too, read scaled to the thumbnail asked.
    for (PhotoImageRequestID id : hugeRequests.mid(1))
        PhotoModel::cancelRequest(id);
    // Only the first huge request survives; the square picture filled to the square asked comes at
    // exactly 60 × 60, with its quadrant colours intact.
    ASSERT_TRUE(nmtest::waitUntil([&] { return !hugeThumbnails.isEmpty(); }, 30000));
    EXPECT_EQ(hugeThumbnails.first().size(), QSize(60, 60));
    expectQuadrants(hugeThumbnails.first());
}

TEST_F(PhotoLibraryTest, CancelledRequestDeliversNothing)
{
    for (int i = 0; i < 6; ++i)
        writePicture(root_ + QStringLiteral("/p%1.jpg").arg(i), Qt::red, 400, 300);
    useFolder();
    const auto list = photos(albums().first());
    ASSERT_EQ(list.size(), 6);
    int cancelledCalls = 0;
    int delivered = 0;
    for (const auto &photo : list) {
        // Each request is cancelled at once, before it can answer.
        const auto id = photo->requestThumbImage(QSize(50, 50), [&](const QImage &, const PhotoModel::Ptr &) { ++cancelledCalls; });
        PhotoModel::cancelRequest(id);
    }
    // Requests made later run after the cancelled ones on the same workers.
    for (const auto &photo : list)
        photo->requestThumbImage(QSize(60, 60), [&](const QImage &, const PhotoModel::Ptr &) { ++delivered; });
    // Six deliveries mean the later requests have run, and with them, on the same workers, every
    // cancelled one.
    ASSERT_TRUE(nmtest::waitUntil([&] { return delivered == 6; }));
    // Runs callbacks still posted to the event loop, so a cancelled one that had been queued would
    // be counted before the check.
    QCoreApplication::processEvents();
    EXPECT_EQ(cancelledCalls, 0);
}

TEST_F(PhotoLibraryTest, ClarityFactorFollowsTheWindowWidth)
{
    const struct {
        int width;
        qreal factor;
    } rows[] = {{320, 1.2}, {375, 1.8}, {414, 2.4}, {768, 2.4}};
    for (const auto &row : rows) {
        DeviceProfile::current().setWindowSize(QSize(row.width, 667));
        EXPECT_DOUBLE_EQ(PhotoModel::clarityScale(), row.factor) << row.width;
        // At 375 wide, (375 − 5) / 4 × 1.8 = 166.5, rounded up to 167; at 320, 315 / 4 × 1.2 =
        // 94.5 gives 95; at 414, 245.4 gives 246; 768 keeps the factor 2.4 and gives 458.
        const int side = qCeil((row.width - 5) / 4.0 * row.factor);
        EXPECT_EQ(PhotoModel::defaultThumbnailSize(), QSize(side, side)) << row.width;
    }
}

TEST_F(PhotoLibraryTest, ScreenSizedImageIsTheDeepestZoomOfThePageHeldToThreeTimesItsPixels)
{
    const struct {
        QSizeF aspect;
        qreal ratio;
        QSize expected;
    } rows[] = {
        {{4000, 3000}, 1, {1125, 844}},   // full width, three times over
        {{3000, 4000}, 1, {1125, 1500}},  // taller, still within the page's pixels
        {{1000, 10000}, 1, {474, 4745}},  // a strip: held to 3 x the page's pixels
        {{}, 1, {1125, 2001}},            // shape unknown: the page
        {{4000, 3000}, 2, {2250, 1688}},  // device pixels
    };
    // The page of 375 × 667 points is 1125 × 2001 pixels at three times. A 4:3 picture fits the
    // width: 1125 × 843.75, so 844. The 1:10 strip would be 1125 × 11250 by width; it is held to
    // 1125 × 2001 = 2,251,125 pixels instead, about 474.46 × 4744.6, hence 474 × 4745. At ratio 2
    // the first row doubles: 2250 × 1687.5, so 1688.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.aspect.width());
        EXPECT_EQ(PhotoModel::screenImageSize(row.aspect, QSizeF(375, 667), row.ratio), row.expected);
    }
}

TEST_F(PhotoLibraryTest, FakeDownloadRoad)
{
    auto fake = std::make_shared<FakePhotoLibrary>();
    PhotoLibrary::setShared(fake);
    // The last argument flags the asset as a cloud item, so its image data comes through the
    // fake's download.
    const auto asset = FakePhotoLibrary::makeAsset("cloud", PhotoAssetMediaType::Image, QDateTime::currentDateTime(), true);
    fake->addAsset("x", asset, QImage(20, 10, QImage::Format_RGB32));

    enum class End { Finish, Fail, Cancel };
    for (End end : {End::Finish, End::Fail, End::Cancel}) {
        SCOPED_TRACE(int(end));
        auto photo = PhotoModel::photoModelWithAsset(asset);
        QList<double> progress;
        PhotoImageRequestID started = kPhotoInvalidImageRequestID;
        QByteArray data;
        std::optional<QVariantMap> failure;
        // Four callbacks: started with the request ID, progress as a fraction, data with an info
        // map, and failure with an info map.
        const auto id = photo->requestImageData(
            [&](PhotoImageRequestID id, const PhotoModel::Ptr &) { started = id; },
            [&](double p, const PhotoModel::Ptr &) { progress << p; },
            [&](const QByteArray &d, const PhotoModel::Ptr &, const QVariantMap &) { data = d; },
            [&](const QVariantMap &info, const PhotoModel::Ptr &) { failure = info; });
        // The download starts asynchronously; until then started holds the invalid ID.
        ASSERT_TRUE(nmtest::waitUntil([&] { return started != kPhotoInvalidImageRequestID; }));
        EXPECT_EQ(started, id);
        EXPECT_TRUE(photo->iCloudDownloading());
        // The fake moves the download along by hand, and the model's progress follows it.
        fake->driveDownloadProgress(id, 0.5);
        EXPECT_DOUBLE_EQ(photo->iCloudProgress(), 0.5);
        switch (end) {
        case End::Finish:
            // finishDownload delivers the data at once, so it is checked without waiting, unlike a
            // cancel below, whose failure arrives later.
            fake->finishDownload(id);
            EXPECT_FALSE(data.isEmpty());
            EXPECT_FALSE(failure);
            break;
        case End::Fail:
            // A failed download reports through the failure callback without the cancelled flag,
            // which tells it apart from a cancel.
            fake->failDownload(id);
            ASSERT_TRUE(failure);
            EXPECT_FALSE(failure->value(kPhotoImageCancelledKey).toBool());
            break;
        case End::Cancel:
            PhotoModel::cancelRequest(id);
            ASSERT_TRUE(nmtest::waitUntil([&] { return failure.has_value(); }));
            EXPECT_TRUE(failure->value(kPhotoImageCancelledKey).toBool());
            break;
        }
        // However the download ended, the model is no longer downloading and has dropped its
        // request ID.
        EXPECT_FALSE(photo->iCloudDownloading());
        EXPECT_EQ(photo->iCloudRequestID(), kPhotoInvalidImageRequestID);
        if (end == End::Finish) {
            // Progress is expected to end at exactly 1.0 on success.
            EXPECT_EQ(progress.last(), 1.0);
            // Now on the machine: a preview arrives without any download.
            QImage preview;
            photo->requestPreviewImage(kPhotoImageManagerMaximumSize, nullptr, nullptr,
                                       [&](const QImage &i, const PhotoModel::Ptr &, const QVariantMap &) { preview = i; },
                                       nullptr);
            ASSERT_TRUE(nmtest::waitUntil([&] { return !preview.isNull(); }));
            EXPECT_EQ(preview.size(), QSize(20, 10));
            EXPECT_TRUE(fake->pendingDownloads().isEmpty());
            fake = std::make_shared<FakePhotoLibrary>(); // cloud again for the next rows
            fake->addAsset("x", asset, QImage(20, 10, QImage::Format_RGB32));
            PhotoLibrary::setShared(fake);
        }
    }
}

TEST_F(PhotoLibraryTest, FakeCameraCaptureReturnsTheInfoMap)
{
    // The fake replaces the shared camera, so present below reaches it.
    auto camera = std::make_shared<FakeCamera>();
    Camera::setShared(camera);
    QWidget parent;
    std::optional<QVariantMap> info;
    bool cancelled = false;
    // The three entries are the picked-info callback, the cancel callback and a third left null.
    Camera::shared()->present(&parent, {[&](const QVariantMap &m) { info = m; }, [&] { cancelled = true; }, nullptr});
    EXPECT_TRUE(camera->isPresenting());
    EXPECT_EQ(camera->lastParent(), &parent);
    QImage shot(30, 20, QImage::Format_RGB32);
    shot.fill(Qt::yellow);
    camera->capture(shot);
    EXPECT_FALSE(info); // answered after the dialog has gone
    ASSERT_TRUE(nmtest::waitUntil([&] { return info.has_value(); }));
    // The shot comes back unchanged under kImagePickerOriginalImage, no edited image is added, and
    // the camera has closed without a cancel.
    EXPECT_EQ(info->value(kImagePickerOriginalImage).value<QImage>(), shot);
    EXPECT_FALSE(info->contains(kImagePickerEditedImage));
    EXPECT_FALSE(cancelled);
    EXPECT_FALSE(camera->isPresenting());
}

} // namespace

// The sync's own files on a file system that fills: the outbox keeps working from memory and
// its file catches up once space returns, and a kill before that still sends what only the
// memory held (the whole book goes out at the next start); an upload into a folder store on a
// full disk fails without damage and goes out on the next resend once space returns, without a
// restart. An outbox that cannot be put in place owes the whole book, also to the next start.

#include "CKContainer.h"
#include "CKFolderConnection.h"
#include "Database.h"
#include "NMBackgroundWorker.h"
#include "WorkerSupport.h"
#include "NMCategoryModel.h"
#include "NMDatabase.h"
#include "NMPrivateDatabaseManager.h"
#include "NMSingleRecordModel.h"
#include "NMSyncEngine.h"
#include "NMSyncOutbox.h"
#include "SmallDisk.h"
#include "SyncTestSupport.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <mutex>
#include <sqlite3.h>
#include <sys/mount.h>
#include <unistd.h>

using namespace nm;
using namespace synctest;

namespace {

QSet<QString> namesOf(const NMSyncOutbox &box, const QString &type) { return box.pending().value(type); }

// Of names, those the folder store holds records of.
QSet<QString> heldBy(const QString &store, const QStringList &names)
{
    QSet<QString> held;
    sqlite3 *file = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(store).constData(), &file, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(file, 10000);
        for (const QString &name : names) {
            sqlite3_stmt *stmt = nullptr;
            const QByteArray bytes = name.toUtf8();
            sqlite3_prepare_v2(file, "SELECT 1 FROM records WHERE name = ?1", -1, &stmt, nullptr);
            sqlite3_bind_text(stmt, 1, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
            if (sqlite3_step(stmt) == SQLITE_ROW)
                held.insert(name);
            sqlite3_finalize(stmt);
        }
    }
    sqlite3_close_v2(file);
    return held;
}

// The default book, opened, with one expense category.
NMCategoryModel openBookWithFood()
{
    EXPECT_TRUE(NMDatabase::configureDefault());
    NMCategoryModel food = NMCategoryModel::create(QStringLiteral("nm_tag_food"), 1, QStringLiteral("#FF0000"));
    EXPECT_TRUE(food.saveOrUpdate());
    return food;
}

NMSingleRecordModel expense(const NMCategoryModel &category, int i, const QString &remark)
{
    NMSingleRecordModel r;
    r.categoryModel = category;
    r.number = QString::number(i + 1);
    r.remark = remark;
    r.dayStr = QStringLiteral("20240305");
    r.accountName = QStringLiteral("DEFAULT");
    r.createdTime = QDateTime(QDate(2024, 3, 5), QTime(12, 0)).addSecs(i);
    return r;
}

void writeOutboxFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

void closeBook()
{
    nmtest::closeWorkerDatabases();
    db::Database::closeThreadDatabases();
    db::Configuration::resetDefault();
}

} // namespace

TEST(OutboxOnAFullDisk, KeepsWorkingFromMemoryAndItsFileCatchesUpOnceSpaceReturns)
{
    nmtest::SmallDisk disk(nmtest::testRoot() + QStringLiteral("/outboxdisk"), 256 * 1024);
    NM_REQUIRE_SMALL_DISK(disk);
    const QString path = disk.path() + QStringLiteral("/NMSyncOutbox.sqlite");
    const QString type = QStringLiteral("NMSingleRecordModel");
    auto box = std::make_unique<NMSyncOutbox>(path);
    QStringList first;
    for (int i = 0; i < 20; ++i)
        first << QStringLiteral("FIRST%1").arg(i, 27, 10, QLatin1Char('0'));
    box->add(type, first);
    ASSERT_TRUE(box->isSaved());

    ASSERT_TRUE(disk.fill());
    QStringList later;
    for (int i = 0; i < 5000 && box->isSaved(); ++i) {
        const QString name = QStringLiteral("LATER%1").arg(i, 27, 10, QLatin1Char('0'));
        box->add(type, {name});
        later << name;
    }
    ASSERT_FALSE(box->isSaved()) << "the full disk never refused a write";
    // The session goes on from memory: every hand-over is there, an upload's success clears.
    EXPECT_EQ(namesOf(*box, type).size(), first.size() + later.size());
    box->remove(type, first.mid(0, 5), std::numeric_limits<qint64>::max());
    EXPECT_FALSE(box->contains(type, first[0]));
    // The file holds an earlier state, whole: a crash now would send a few names again, which
    // is harmless, and lose none that it held.
    EXPECT_EQ(nmtest::integrityOf(path), QStringLiteral("ok"));
    {
        NMSyncOutbox reopened(path);
        for (const QString &name : first.mid(5))
            EXPECT_TRUE(reopened.contains(type, name)) << name.toStdString();
    }

    // Space returns: the next call writes the whole copy first.
    disk.release();
    const QString after = QStringLiteral("AFTER%1").arg(0, 27, 10, QLatin1Char('0'));
    box->add(type, {after});
    EXPECT_TRUE(box->isSaved());
    const QSet<QString> expected = namesOf(*box, type);
    box.reset();
    NMSyncOutbox reopened(path);
    EXPECT_EQ(namesOf(reopened, type), expected);
    EXPECT_TRUE(reopened.contains(type, after));
    EXPECT_FALSE(reopened.contains(type, first[0]));
    EXPECT_EQ(nmtest::integrityOf(path), QStringLiteral("ok"));
}

TEST(FolderStoreOnAFullDisk, AFailedUploadLeavesTheStoreWholeAndTheOutboxDrainsOnceSpaceReturns)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    nmtest::SmallDisk disk(dir.path() + QStringLiteral("/cloud"), 1024 * 1024);
    NM_REQUIRE_SMALL_DISK(disk);
    const NMCategoryModel food = openBookWithFood();

    auto device = std::make_unique<NMPrivateDatabaseManager>(objectsFor(NMDatabase::defaultConfiguration()),
                                                             container(disk.path(), dir.path() + QStringLiteral("/device")),
                                                             dir.path() + QStringLiteral("/device/outbox"));
    ASSERT_TRUE(startDevice(*device, true));
    const QString store = CKFolderConnection(disk.path(), QStringLiteral("test")).databasePath();
    const QStringList storeFiles = disk.files();
    // What keeps writes out is told (once) and shown by the container, as Settings shows it.
    std::vector<CKContainer::StoreWriteProblem> told;
    std::mutex toldMutex;
    device->container().setStoreWriteProblemHandler([&](CKContainer::StoreWriteProblem p) {
        std::lock_guard lock(toldMutex);
        told.push_back(p);
    });
    nmtest::LogCapture log;

    ASSERT_TRUE(disk.fill());
    // Records with long remarks until an upload finds no room.
    const QString type = QStringLiteral("NMSingleRecordModel");
    QStringList sent;
    bool refused = false;
    for (int i = 0; i < 300 && !refused; ++i) {
        NMSingleRecordModel r = expense(food, i, QString(4000, QLatin1Char('r')));
        ASSERT_TRUE(r.saveOrUpdate());
        sent << r.md5;
        nmtest::waitUntil([&] { return !device->outbox().contains(type, r.md5); }, 3000);
        device->container().waitUntilIdle();
        refused = device->outbox().contains(type, r.md5);
    }
    ASSERT_TRUE(refused) << "the full disk never refused an upload";
    EXPECT_EQ(device->container().storeWriteProblem(), CKContainer::StoreWriteProblem::Full);
    EXPECT_EQ(log.linesWith({store, "full"}).size(), 1);
    EXPECT_EQ(nmtest::integrityOf(store), QStringLiteral("ok"));
    EXPECT_EQ(disk.files(), storeFiles) << "a stray file was left in the cloud folder";

    // Space returns: the manager's resends (its timer, called here without the wait; one
    // asked for while another runs waits for it) drain the outbox.
    disk.release();
    for (int i = 0; i < 30 && !device->outbox().isEmpty(); ++i) {
        device->resendOutbox();
        nmtest::waitUntil([&] { return device->outbox().isEmpty(); }, 2000);
    }
    ASSERT_TRUE(device->outbox().isEmpty());
    device->container().waitUntilIdle();
    EXPECT_EQ(device->container().storeWriteProblem(), CKContainer::StoreWriteProblem::None);
    {
        std::lock_guard lock(toldMutex);
        EXPECT_EQ(told, (std::vector{CKContainer::StoreWriteProblem::Full, CKContainer::StoreWriteProblem::None}));
    }
    EXPECT_EQ(nmtest::integrityOf(store), QStringLiteral("ok"));
    EXPECT_EQ(heldBy(store, sent).size(), sent.size()) << "every record reached the store";

    device.reset();
    closeBook();
}

TEST(OutboxOnAFullDisk, AChangeItCouldNotRecordReachesTheCloudAfterAKill)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    nmtest::SmallDisk disk(dir.path() + QStringLiteral("/outboxdisk"), 256 * 1024);
    NM_REQUIRE_SMALL_DISK(disk);
    const NMCategoryModel food = openBookWithFood();
    const QString cloud = dir.path() + QStringLiteral("/cloud");
    // The book has room; only the outbox is on the disk that fills.
    auto start = [&] {
        return std::make_unique<NMPrivateDatabaseManager>(objectsFor(NMDatabase::defaultConfiguration()),
                                                          container(cloud, dir.path() + QStringLiteral("/device")),
                                                          disk.path() + QStringLiteral("/NMSyncOutbox.sqlite"));
    };
    auto device = start();
    ASSERT_TRUE(startDevice(*device, true));

    // Offline, with the outbox's disk full: the change waits in memory alone.
    device->container().faults().setNetworkOff(true);
    ASSERT_TRUE(disk.fill());
    NMSingleRecordModel lunch = expense(food, 0, QStringLiteral("lunch"));
    ASSERT_TRUE(lunch.saveOrUpdate());
    EXPECT_TRUE(device->outbox().contains(QStringLiteral("NMSingleRecordModel"), lunch.md5));
    ASSERT_FALSE(device->outbox().isSaved());
    nmtest::drainWorker();
    device->waitUntilHandedOver();
    device->container().waitUntilIdle();

    // Killed: the memory goes, nothing more is written. The next start, online, sends it.
    device.reset();
    disk.release();
    device = start();
    device->prepare();
    device->registerLocalDatabase();
    device->setOnline(true);
    device->createCustomZonesIfAllowed();
    EXPECT_FALSE(fetchPass(*device).has_value());
    EXPECT_TRUE(nmtest::waitUntil([&] { return !device->outbox().hasWhole() && device->outbox().isEmpty(); }, 60000));
    device->container().waitUntilIdle();
    const QString store = CKFolderConnection(cloud, QStringLiteral("test")).databasePath();
    EXPECT_EQ(heldBy(store, {lunch.md5}).size(), 1) << "the change never reached the cloud";
    EXPECT_FALSE(device->outbox().owesWholePush());

    device.reset();
    closeBook();
}

// A new outbox (beside a damaged one, or left by a replacement cut short) that cannot be
// renamed into place (here a mount point, which no rename moves) is never replaced by an empty
// one: the session owes the whole book, and so does the next start until it is recorded.
TEST(OutboxReplacement, ANewOutboxThatCannotBePutInPlaceStillOwesTheWholeBook)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a bind mount needs root (the CI runs as root)";
    const QString type = QStringLiteral("NMSingleRecordModel");
    for (const bool damaged : {true, false}) {
        SCOPED_TRACE(damaged ? "beside a damaged outbox" : "left by a replacement cut short");
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.path() + QStringLiteral("/NMSyncOutbox.sqlite");
        const QString fresh = path + QStringLiteral(".new");
        writeOutboxFile(fresh, {});
        writeOutboxFile(dir.path() + QStringLiteral("/elsewhere"), {});
        ASSERT_EQ(::mount(QFile::encodeName(dir.path() + QStringLiteral("/elsewhere")).constData(),
                          QFile::encodeName(fresh).constData(), nullptr, MS_BIND, nullptr),
                  0)
            << std::strerror(errno);
        if (damaged)
            writeOutboxFile(path, QByteArray("not an outbox ").repeated(1000));
        {
            NMSyncOutbox box(path);
            EXPECT_TRUE(box.owesWholePush());
            EXPECT_FALSE(QFileInfo::exists(path)) << "an outbox took the new one's place";
            box.add(type, {QStringLiteral("R1")});
            EXPECT_TRUE(box.contains(type, QStringLiteral("R1")));
        }
        ASSERT_EQ(::umount2(QFile::encodeName(fresh).constData(), MNT_DETACH), 0) << std::strerror(errno);
        {
            NMSyncOutbox box(path);
            EXPECT_TRUE(box.owesWholePush());
            EXPECT_TRUE(box.addWhole({{type, {QStringLiteral("R1")}}}));
            EXPECT_FALSE(box.owesWholePush());
        }
        EXPECT_FALSE(NMSyncOutbox(path).owesWholePush());
    }
}

// The cloud layer's choice of store, the folder store's own refusals and the fault injection.

#include "CKFileReplace.h"
#include "CKFolderConnection.h"
#include "CKPostgresConnection.h"
#include "CloudTestSupport.h"
#include "Folders.h"
#include "TestSupport.h"
#include "TestSwitches.h"
#include "UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>

using namespace nm;
using namespace cloudtest;

namespace {

struct Account {
    CKAccountStatus status;
    CKResult error;
};

Account accountOf(CKContainer &c)
{
    std::promise<Account> p;
    c.accountStatus([&](CKAccountStatus s, const CKResult &e) { p.set_value({s, e}); });
    return await(p.get_future());
}

CKRecord item(const QString &zone, const QString &name)
{
    CKRecord r = makeRecord(zone, name);
    r.setObject(QStringLiteral("text"), "x");
    return r;
}

// A store file of the first layout, as an earlier version made it (no log): Z live with the
// record stored, E erased.
void writeFirstLayout(const QString &path, const QString &owner, const QByteArray &stored)
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    const QByteArray sql =
        "CREATE TABLE users (owner TEXT PRIMARY KEY, seq INTEGER NOT NULL, epoch TEXT NOT NULL, purged_seq INTEGER NOT NULL);"
        "CREATE TABLE zones (owner TEXT NOT NULL, zone TEXT NOT NULL, deleted INTEGER NOT NULL, created_seq INTEGER NOT NULL,"
        " changed_seq INTEGER NOT NULL, PRIMARY KEY (owner, zone));"
        "CREATE TABLE records (owner TEXT NOT NULL, zone TEXT NOT NULL, name TEXT NOT NULL, type TEXT NOT NULL,"
        " data BLOB NOT NULL, seq INTEGER NOT NULL, PRIMARY KEY (owner, zone, name));"
        "CREATE INDEX records_by_seq ON records (owner, zone, seq);"
        "CREATE INDEX records_by_type ON records (owner, zone, type, name);"
        "CREATE TABLE tombstones (owner TEXT NOT NULL, zone TEXT NOT NULL, name TEXT NOT NULL, type TEXT NOT NULL,"
        " seq INTEGER NOT NULL, at_ms INTEGER NOT NULL, PRIMARY KEY (owner, zone, name));"
        "CREATE INDEX tombstones_by_seq ON tombstones (owner, zone, seq);"
        "CREATE INDEX tombstones_by_age ON tombstones (owner, at_ms);"
        "CREATE TABLE subscriptions (owner TEXT NOT NULL, id TEXT NOT NULL, PRIMARY KEY (owner, id));"
        "CREATE TABLE assets (owner TEXT NOT NULL, id TEXT NOT NULL, zone TEXT NOT NULL, bytes BLOB NOT NULL,"
        " PRIMARY KEY (owner, id));"
        "INSERT INTO users VALUES ('" + owner.toUtf8() + "', 3, 'epoch', 0);"
        "INSERT INTO zones VALUES ('" + owner.toUtf8() + "', 'Z', 0, 1, 2);"
        "INSERT INTO zones VALUES ('" + owner.toUtf8() + "', 'E', 1, 1, 3);"
        "INSERT INTO records VALUES ('" + owner.toUtf8() + "', 'Z', 'kept', 'Item', X'" + stored.toHex() + "', 2);"
        "PRAGMA user_version=1;";
    ASSERT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// A container of the user alice on the folder store in folder, with its own data folder.
std::shared_ptr<CKContainer> aliceContainer(const QString &folder, const QString &dataFolder)
{
    CKContainer::Options options;
    options.cloudURL = folder;
    options.user = QStringLiteral("alice");
    options.dataFolder = dataFolder;
    return std::make_shared<CKContainer>(options);
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// The pages (numbered from 1) of a SQLite file overwritten with random bytes.
QByteArray withRandomPages(QByteArray file, const std::vector<int> &pages)
{
    const int size = (quint8(file[16]) << 8 | quint8(file[17])) == 1 ? 65536 : (quint8(file[16]) << 8 | quint8(file[17]));
    QRandomGenerator random(20240305);
    for (int page : pages)
        for (qsizetype i = qsizetype(page - 1) * size; i < qsizetype(page) * size && i < file.size(); ++i)
            file[i] = char(random.bounded(256));
    return file;
}

} // namespace

TEST(CloudChoice, SettingAndEnvironmentPickTheStore)
{
    qunsetenv("NUMMO_CLOUD_URL");
    EXPECT_EQ(CKContainer::configuredCloudURL(), QString());
    UserDefaults::standardUserDefaults().setObject(QStringLiteral("/srv/cloud"), QStringLiteral("cloudURL"));
    EXPECT_EQ(CKContainer::configuredCloudURL(), QStringLiteral("/srv/cloud"));
    qputenv("NUMMO_CLOUD_URL", "off");
    EXPECT_EQ(CKContainer::configuredCloudURL(), QStringLiteral("off"));
    qunsetenv("NUMMO_CLOUD_URL");

    struct Case {
        QString url;
        CKAccountStatus status;
        QString place; // description, or "" to skip
    };
    QDir data(Folders::documents());
    data.cdUp();
    const Case cases[] = {
        {QString(), CKAccountStatus::Available, data.absolutePath() + QStringLiteral("/NummoCloud")},
        {QStringLiteral("off"), CKAccountStatus::NoAccount, QStringLiteral("off")},
        {QStringLiteral("postgresql://nummo:secret123@localhost/nummo"), CKAccountStatus::CouldNotDetermine,
         QStringLiteral("postgresql://nummo@localhost/nummo")},
        {QStringLiteral("postgresql://nummo@localhost/nummo?password=secret123"), CKAccountStatus::CouldNotDetermine, QString()},
        // libpq decodes the setting's name too.
        {QStringLiteral("postgresql://nummo@localhost/nummo?sslmode=require&%70assword=secret123"),
         CKAccountStatus::CouldNotDetermine, QStringLiteral("postgresql://nummo@localhost/nummo")},
        {QStringLiteral("postgresql://nummo@localhost/nummo?PASS%57ORD%3Dsecret123"), CKAccountStatus::CouldNotDetermine, QString()},
        {QStringLiteral("postgresql://nummo:secret123@host1:5432,host2:5433/nummo"), CKAccountStatus::CouldNotDetermine,
         QStringLiteral("postgresql://nummo@host1:5432,host2:5433/nummo")},
        {QStringLiteral("postgres://nummo:@localhost/nummo"), CKAccountStatus::CouldNotDetermine, QString()},
    };
    for (const Case &c : cases) {
        CKContainer::Options options;
        options.cloudURL = c.url;
        options.dataFolder = nmtest::testRoot();
        CKContainer container(options);
        const Account account = accountOf(container);
        EXPECT_EQ(account.status, c.status) << c.url.toStdString();
        if (!c.place.isEmpty()) {
            EXPECT_EQ(container.description(), c.place);
        }
        EXPECT_FALSE(container.description().contains(QStringLiteral("secret123")));
        if (account.error) {
            EXPECT_FALSE(account.error->localizedDescription().contains(QStringLiteral("secret123")));
        }
        EXPECT_EQ(container.isSignedIn(), c.status == CKAccountStatus::Available) << c.url.toStdString();
        if (c.url.startsWith(QStringLiteral("postgres"))) {
            ASSERT_TRUE(account.error) << c.url.toStdString();
            EXPECT_EQ(account.error->code(), CKErrorInvalidArguments) << c.url.toStdString();
        }
    }
}

TEST(CloudChoice, ServerLoginErrorsAreReadFromTheirCodes)
{
    struct Case {
        const char *state;
        int code;
    };
    const Case cases[] = {
        {"28P01", CKErrorNotAuthenticated},  // invalid_password
        {"28000", CKErrorNotAuthenticated},  // invalid authorisation
        {"3D000", CKErrorServerSetupNeeded}, // no such database
        {"42501", CKErrorServerSetupNeeded}, // no right to connect
        {"08006", CKErrorNetworkUnavailable}, {"08001", CKErrorNetworkUnavailable},
        {"57P03", CKErrorNetworkUnavailable}, // starting up
        {"53300", CKErrorNetworkUnavailable}, // too many connections
        {"", CKErrorNetworkUnavailable},      // no server answered
    };
    for (const Case &c : cases) {
        const CKError error = CKPostgresConnection::loginError(QString::fromLatin1(c.state));
        EXPECT_EQ(error.code(), c.code) << c.state;
        EXPECT_FALSE(error.localizedDescription().isEmpty());
    }
    EXPECT_TRUE(CKError(CKErrorServerSetupNeeded).localizedDescription().contains(QStringLiteral("scripts/cloud-setup-postgres")));
}

TEST(FolderStore, FilesAreTheUsersAlone)
{
    // The usual umask, which would leave new files readable by others.
    struct Umask {
        mode_t previous = ::umask(022);
        ~Umask() { ::umask(previous); }
    } umaskGuard;
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/parent/cloud");
    const QString data = dir.path() + QStringLiteral("/data");
    auto faults = std::make_shared<CKFaults>();
    CKContainer::Options options;
    options.cloudURL = folder;
    options.user = QStringLiteral("alice");
    options.dataFolder = data;
    options.faults = faults;
    auto container = std::make_shared<CKContainer>(options);
    ASSERT_FALSE(modifyZones(*container, {QStringLiteral("Z")}));
    ASSERT_FALSE(modify(*container, {item("Z", "a")}).error);
    // A long-lived save held in flight stays as a file.
    faults->setHoldModifies(true);
    auto op = std::make_shared<CKModifyRecordsOperation>(std::vector<CKRecord>{item("Z", "b")}, std::vector<CKRecordID>());
    op->configuration.isLongLived = true;
    container->privateDatabase().addOperation(op);
    container->waitUntilIdle();

    const CKFolderConnection names(folder, QStringLiteral("alice"));
    const auto privateFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser;
    const auto privateFolder = privateFile | QFileDevice::ExeOwner | QFileDevice::ExeUser;
    EXPECT_EQ(QFile::permissions(folder), privateFolder);
    EXPECT_EQ(QFile::permissions(data + QStringLiteral("/NummoCloudOperations")), privateFolder);
    QStringList files = {names.databasePath(), names.databasePath() + QStringLiteral("-wal"),
                         names.databasePath() + QStringLiteral("-shm"), names.announcementPath()};
    for (const QString &op : QDir(data + QStringLiteral("/NummoCloudOperations")).entryList(QDir::Files))
        files.append(data + QStringLiteral("/NummoCloudOperations/") + op);
    ASSERT_EQ(files.size(), 5);
    for (const QString &file : files) {
        ASSERT_TRUE(QFile::exists(file)) << file.toStdString();
        EXPECT_EQ(QFile::permissions(file), privateFile) << file.toStdString();
    }
    container.reset();

    // A store an earlier version left readable by others is narrowed when opened.
    ASSERT_TRUE(QFile::setPermissions(names.databasePath(), privateFile | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    CKContainer again(options);
    faults->setHoldModifies(false);
    ASSERT_FALSE(modify(again, {item("Z", "c")}).error);
    EXPECT_EQ(QFile::permissions(names.databasePath()), privateFile);
}

TEST(CloudOutage, TheEndOfAnOutageBringsOneWakeUp)
{
    QTemporaryDir dir;
    Place place;
    place.folder = dir.path() + QStringLiteral("/cloud");
    auto faults = std::make_shared<CKFaults>();
    auto idle = makeContainer(place, 0, dir.path() + QStringLiteral("/idle"), faults);
    auto writer = makeContainer(place, 0, dir.path() + QStringLiteral("/writer"));
    ASSERT_FALSE(modifyZones(*writer, {QStringLiteral("Z")}));
    ASSERT_FALSE(saveSubscription(*idle, QStringLiteral("private_changes")));
    std::atomic<int> pushes{0};
    idle->setRemoteNotificationHandler([&](const QVariantMap &) { ++pushes; });

    // This instance is cut off (as by the faults file); another one commits meanwhile.
    faults->setNetworkOff(true);
    ASSERT_FALSE(modify(*writer, {item("Z", "during")}).error);
    EXPECT_EQ(modify(*idle, {item("Z", "own")}).error->code(), CKErrorNetworkUnavailable);
    nmtest::waitUntil([] { return false; }, 1500);
    EXPECT_EQ(pushes, 0) << "nothing arrives while the network is off";

    faults->setNetworkOff(false);
    EXPECT_TRUE(nmtest::waitUntil([&] { return pushes > 0; }, 30000));
    nmtest::waitUntil([] { return false; }, 2500);
    EXPECT_EQ(pushes, 1) << "one wake-up for one outage";
}

// Writers announce one after the other before a listener looks: it hears each of them once,
// also when the last one is its own instance, and an unknown writer when lines have gone.
TEST(FolderStore, AListenerHearsEveryWriterSinceItsLastLook)
{
    QTemporaryDir dir;
    const QString folder = dir.path();
    CKFolderConnection own(folder, QStringLiteral("alice"));
    CKFolderConnection other(folder, QStringLiteral("alice"));
    QObject context;
    QStringList heard;
    own.listen(&context, [&](const QString &from) { heard.append(from); }, [] {});
    auto settle = [] { nmtest::waitUntil([] { return false; }, 300); };

    const struct {
        const char *name;
        std::vector<std::pair<CKFolderConnection *, const char *>> writes;
        QStringList expected;
    } cases[] = {
        {"the other alone", {{&other, "B"}}, {QStringLiteral("B")}},
        {"the other, then this one", {{&other, "B"}, {&own, "A"}}, {QStringLiteral("A"), QStringLiteral("B")}},
        {"this one, then the other twice", {{&own, "A"}, {&other, "B"}, {&other, "B"}}, {QStringLiteral("B"), QStringLiteral("A")}},
        {"more than the file keeps", {}, {QStringLiteral("A"), QString()}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        heard.clear();
        auto writes = c.writes;
        if (writes.empty()) // far more than the file keeps: the other's line has gone from it
            for (int i = 0; i < 100; ++i)
                writes.emplace_back(i == 0 ? &other : &own, i == 0 ? "B" : "A");
        for (const auto &[connection, id] : writes)
            connection->announce(QString::fromLatin1(id));
        settle();
        EXPECT_EQ(heard, c.expected);
    }
    // Nothing more without a write.
    heard.clear();
    settle();
    EXPECT_TRUE(heard.isEmpty());
}

TEST(FolderStore, RefusesDamagedOrNewerFilesAndAnUnusableFolder)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/cloud");
    QDir().mkpath(folder);
    CKFolderConnection probe(folder, QStringLiteral("alice"));
    const QString path = probe.databasePath();
    EXPECT_FALSE(path.contains(QStringLiteral("alice"))) << "the user's name never becomes a path";

    struct Case {
        const char *name;
        QByteArray bytes;
        int code;
    };
    // A store file of a newer version: a valid SQLite file with a higher user_version.
    QByteArray newer;
    {
        CKFolderConnection maker(folder, QStringLiteral("maker"));
        ASSERT_FALSE(maker.open());
        ASSERT_FALSE(maker.exec("PRAGMA user_version=9", {}));
        ASSERT_FALSE(maker.exec("PRAGMA wal_checkpoint(TRUNCATE)", {}));
        ASSERT_FALSE(maker.exec("PRAGMA journal_mode=DELETE", {}));
    }
    {
        QFile f(CKFolderConnection(folder, QStringLiteral("maker")).databasePath());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        newer = f.readAll();
    }
    // A file of no table whose free-page count is wrong: its schema reads, the check finds it.
    QByteArray freePages;
    {
        const QString scratch = dir.path() + QStringLiteral("/scratch.sqlite");
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(scratch).constData(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE t(x); INSERT INTO t VALUES (zeroblob(20000)); DROP TABLE t;", nullptr,
                               nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
        QFile f(scratch);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        freePages = f.readAll();
        ASSERT_GT(freePages.size(), 40);
        freePages[36] = freePages[37] = freePages[38] = freePages[39] = 0;
    }
    // A file of the first layout (made without a log) whose zones page is damaged: it is
    // refused before it is switched to the log or brought up to date.
    QByteArray firstLayout;
    {
        const QString scratch = dir.path() + QStringLiteral("/first.sqlite");
        writeFirstLayout(scratch, CKFolderConnection::fileStem(QStringLiteral("alice")), item("Z", "kept").encode());
        firstLayout = withRandomPages(fileBytes(scratch), {4});
    }
    const Case cases[] = {
        {"damaged", QByteArray("this is not a database file at all, but a text of some length.").repeated(80),
         CKErrorInternalError},
        {"damaged free pages", freePages, CKErrorInternalError},
        {"damaged first layout", firstLayout, CKErrorInternalError},
        {"newer", newer, CKErrorIncompatibleVersion},
    };
    for (const Case &c : cases) {
        QFile::remove(path);
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.bytes);
        }
        CKContainer::Options options;
        options.cloudURL = folder;
        options.user = QStringLiteral("alice");
        options.dataFolder = dir.path();
        CKContainer container(options);
        const CKResult error = modifyZones(container, {QStringLiteral("Z")});
        ASSERT_TRUE(error) << c.name;
        EXPECT_EQ(error->code(), c.code) << c.name;
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), c.bytes) << c.name << " must stay untouched";
    }

    // A folder that cannot be made: 3 (network unavailable).
    QFile blocker(dir.path() + QStringLiteral("/file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    CKContainer::Options options;
    options.cloudURL = dir.path() + QStringLiteral("/file/cloud");
    options.dataFolder = dir.path();
    CKContainer container(options);
    const CKResult error = modifyZones(container, {QStringLiteral("Z")});
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), CKErrorNetworkUnavailable);
}

// Damage found by a request, whatever it is, is told once; the store is closed without
// writing to its file, and every later request fails without reading the file again, until it
// is replaced (told too).
TEST(FolderStore, DamageMetByARequestIsToldOnceAndTheFileIsNotWrittenUntilReplaced)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/cloud");
    const QString path = CKFolderConnection(folder, QStringLiteral("alice")).databasePath();
    auto open = [&] { return aliceContainer(folder, dir.path()); };
    auto upload = [](CKContainer &c, const QString &name) { return modify(c, {item("Z", name)}).error; };
    auto fetch = [](CKContainer &c, const QString &) {
        const ZoneFetch f = fetchZone(c, "Z");
        return f.error ? f.error : f.zoneError;
    };
    {
        // A store of some size, closed: its log is in the file.
        auto c = open();
        ASSERT_FALSE(modifyZones(*c, {QStringLiteral("Z")}));
        std::vector<CKRecord> records;
        for (int i = 0; i < 300; ++i) {
            CKRecord r = makeRecord(QStringLiteral("Z"), QStringLiteral("r%1").arg(i));
            r.setObject(QStringLiteral("text"), QString(300, QLatin1Char('x')));
            records.push_back(r);
        }
        ASSERT_FALSE(modify(*c, records).error);
    }
    const QByteArray sound = fileBytes(path);
    ASSERT_GT(sound.size(), 40 * 4096);
    std::vector<int> oddPages;
    for (int page = 3; page <= 39; page += 2)
        oddPages.push_back(page);
    QByteArray random(200 * 1024, Qt::Uninitialized);
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(random.data()), random.size() / 4);

    const struct {
        const char *name;
        QByteArray damaged;
        std::function<CKResult(CKContainer &, const QString &)> first;
    } cases[] = {
        {"random bytes, met by an upload", random, upload},
        {"random bytes, met by a fetch", random, fetch},
        {"odd pages 3 to 39, met by an upload", withRandomPages(sound, oddPages), upload},
        {"odd pages 3 to 39, met by a fetch", withRandomPages(sound, oddPages), fetch},
    };
    for (const auto &c : cases) {
        for (const QString &file : {path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm")})
            QFile::remove(file);
        writeBytes(path, c.damaged);
        auto container = open();
        std::atomic<int> told{0}, soundAgain{0};
        container->setStoreDamageHandler([&](bool damaged) { ++(damaged ? told : soundAgain); });
        const CKResult first = c.first(*container, QStringLiteral("new"));
        ASSERT_TRUE(first) << c.name;
        EXPECT_EQ(first->code(), CKErrorInternalError) << c.name;
        EXPECT_TRUE(container->isStoreDamaged()) << c.name;
        EXPECT_EQ(told, 1) << c.name;
        // Every later request fails the same way and is not told again.
        for (int round = 0; round < 2; ++round) {
            EXPECT_EQ(upload(*container, QStringLiteral("later"))->code(), CKErrorInternalError) << c.name;
            EXPECT_EQ(fetch(*container, {})->code(), CKErrorInternalError) << c.name;
            EXPECT_EQ(fetchDatabase(*container).error->code(), CKErrorInternalError) << c.name;
            EXPECT_EQ(modifyZones(*container, {QStringLiteral("Y")})->code(), CKErrorInternalError) << c.name;
        }
        EXPECT_EQ(told, 1) << c.name;
        EXPECT_EQ(fileBytes(path), c.damaged) << c.name << ": the damaged file was written";

        // Replaced by a sound copy (a backup): it is used again.
        for (const QString &file : {path + QStringLiteral("-wal"), path + QStringLiteral("-shm")})
            QFile::remove(file);
        writeBytes(path, sound);
        EXPECT_FALSE(upload(*container, QStringLiteral("restored"))) << c.name;
        EXPECT_FALSE(container->isStoreDamaged()) << c.name;
        EXPECT_EQ(told, 1) << c.name;
        EXPECT_EQ(soundAgain, 1) << c.name;
    }

    // Damage the open itself finds is left as it is when the container ends.
    for (const QString &file : {path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm")})
        QFile::remove(file);
    writeBytes(path, withRandomPages(sound, oddPages));
    {
        auto container = open();
        EXPECT_TRUE(fetchDatabase(*container).error);
        EXPECT_TRUE(upload(*container, QStringLiteral("new")));
    }
    EXPECT_EQ(fileBytes(path), withRandomPages(sound, oddPages));
}

// Another program writes the store file in place (cp), as a user putting a backup back does;
// timestamps: the file keeps the time it had (a disk's own damage does not change it).
void copyOver(const QString &from, const QString &to, bool keepTime = false)
{
    QStringList arguments;
    if (keepTime) {
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(to).constData(), &info), 0);
        const timespec times[2] = {info.st_atim, info.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(from).constData(), times, 0), 0);
        arguments << QStringLiteral("--preserve=timestamps");
    }
    ASSERT_EQ(QProcess::execute(QStringLiteral("cp"), arguments << from << to), 0);
}

// A backup put back while a device still has the store open (copied over the file, or moved
// over it): the device's log, which holds pages of the file that was there, never reaches it.
// Closed, the file is the backup byte for byte; written first, the write goes into the file put
// back, which stays whole. The old log is kept aside, and the next device finds the backup.
TEST(FolderStore, AFilePutBackUnderARunningDeviceNeverGetsItsLog)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/cloud");
    const QString path = CKFolderConnection(folder, QStringLiteral("alice")).databasePath();
    auto open = [&] { return aliceContainer(folder, dir.path()); };
    auto records = [](const QString &prefix, int count) {
        std::vector<CKRecord> list;
        for (int i = 0; i < count; ++i) {
            CKRecord r = makeRecord(QStringLiteral("Z"), prefix + QString::number(i));
            r.setObject(QStringLiteral("text"), QString(300, QLatin1Char('x')));
            list.push_back(r);
        }
        return list;
    };
    const struct {
        const char *name;
        bool moved;
        bool writtenAfter;
    } cases[] = {
        {"copied over it, then closed", false, false},
        {"moved over it, then closed", true, false},
        {"copied over it, then written", false, true},
        {"moved over it, then written", true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(folder).removeRecursively();
        {
            // The backup: a store of 200 records, closed (its log in the file).
            auto first = open();
            ASSERT_FALSE(modifyZones(*first, {QStringLiteral("Z")}));
            ASSERT_FALSE(modify(*first, records(QStringLiteral("kept"), 200)).error);
        }
        const QString backup = dir.path() + QStringLiteral("/backup.nummocloud");
        QFile::remove(backup);
        ASSERT_TRUE(QFile::copy(path, backup));
        const QByteArray backupBytes = fileBytes(backup);

        // The device goes on: 100 more records, still in its log.
        auto device = open();
        ASSERT_FALSE(modify(*device, records(QStringLiteral("later"), 100)).error);
        ASSERT_GT(QFileInfo(path + QStringLiteral("-wal")).size(), 0);
        if (c.moved) {
            const QString copy = dir.path() + QStringLiteral("/copy.nummocloud");
            ASSERT_TRUE(QFile::copy(backup, copy));
            ASSERT_EQ(::rename(QFile::encodeName(copy).constData(), QFile::encodeName(path).constData()), 0);
        } else {
            copyOver(backup, path);
        }
        if (c.writtenAfter) {
            EXPECT_FALSE(modify(*device, {item(QStringLiteral("Z"), QStringLiteral("after"))}).error);
        }
        device.reset();

        if (!c.writtenAfter) {
            EXPECT_EQ(fileBytes(path), backupBytes);
        }
        const QString stem = CKFolderConnection::fileStem(QStringLiteral("alice"));
        EXPECT_EQ(QDir(folder).entryList({stem + QStringLiteral("-*.nummocloud-wal")}, QDir::Files).size(), 1)
            << QDir(folder).entryList().join(' ').toStdString();
        auto next = open();
        const ZoneFetch fetched = fetchZone(*next, QStringLiteral("Z"));
        ASSERT_FALSE(fetched.error);
        EXPECT_EQ(int(fetched.changed.size()), 200 + (c.writtenAfter ? 1 : 0));
        next.reset();
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt *check = nullptr;
        sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr);
        ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
        EXPECT_STREQ(reinterpret_cast<const char *>(sqlite3_column_text(check, 0)), "ok");
        sqlite3_finalize(check);
        sqlite3_close(db);
    }
}

// Damage one instance finds is refused by every other that has the store open: none copies
// its log into the damaged file, also at its close; the log goes aside with the damaged file
// once none uses it, so that a backup put back is not read with it.
TEST(FolderStore, DamageOneInstanceFindsIsNeverWrittenByAnother)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/cloud");
    const QString path = CKFolderConnection(folder, QStringLiteral("alice")).databasePath();
    auto open = [&](const QString &name) { return aliceContainer(folder, dir.path() + QLatin1Char('/') + name); };
    {
        auto first = open(QStringLiteral("first"));
        ASSERT_FALSE(modifyZones(*first, {QStringLiteral("Z"), QStringLiteral("Y")}));
        std::vector<CKRecord> list;
        for (int i = 0; i < 300; ++i) {
            CKRecord r = makeRecord(QStringLiteral("Z"), QStringLiteral("r%1").arg(i));
            r.setObject(QStringLiteral("text"), QString(300, QLatin1Char('x')));
            list.push_back(r);
        }
        ASSERT_FALSE(modify(*first, list).error);
    }
    const QByteArray sound = fileBytes(path);
    auto a = open(QStringLiteral("a")), b = open(QStringLiteral("b"));
    ASSERT_FALSE(fetchDatabase(*a).error);
    // b writes into the log of the file, elsewhere than where the damage will be.
    ASSERT_FALSE(modify(*b, {item(QStringLiteral("Y"), QStringLiteral("b1"))}).error);
    ASSERT_GT(QFileInfo(path + QStringLiteral("-wal")).size(), 0);
    std::vector<int> pages;
    for (int page = 3; page <= 39; page += 2)
        pages.push_back(page);
    const QString damagedCopy = dir.path() + QStringLiteral("/damaged");
    writeBytes(damagedCopy, withRandomPages(sound, pages));
    copyOver(damagedCopy, path, true);
    const QByteArray damaged = fileBytes(path);

    const ZoneFetch found = fetchZone(*a, QStringLiteral("Z"));
    ASSERT_TRUE(found.error || found.zoneError);
    EXPECT_TRUE(a->isStoreDamaged());
    b.reset();
    a.reset();
    EXPECT_EQ(fileBytes(path), damaged) << "the damaged file was written";
    const QString stem = CKFolderConnection::fileStem(QStringLiteral("alice"));
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("-wal")));
    EXPECT_EQ(QDir(folder).entryList({stem + QStringLiteral("-*.nummocloud-wal")}, QDir::Files).size(), 1)
        << QDir(folder).entryList().join(' ').toStdString();

    // Another device started now refuses it at once; the backup put back is used.
    auto later = open(QStringLiteral("later"));
    EXPECT_EQ(fetchDatabase(*later).error->code(), CKErrorInternalError);
    EXPECT_TRUE(later->isStoreDamaged());
    const QString backup = dir.path() + QStringLiteral("/backup");
    writeBytes(backup, sound);
    copyOver(backup, path);
    const ZoneFetch restored = fetchZone(*later, QStringLiteral("Z"));
    ASSERT_FALSE(restored.error);
    EXPECT_EQ(restored.changed.size(), 300u);
    EXPECT_FALSE(later->isStoreDamaged());
}

// A store folder the system does not let the user write, and one whose disk is full: the
// container says what keeps writes out (and where), once, and that it is gone once a write goes
// in again.
TEST(FolderStore, WhatKeepsWritesOutIsToldOnceAndClearedByTheNextWrite)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/cloud");
    ASSERT_TRUE(QDir().mkpath(folder));
    auto container = aliceContainer(folder, dir.path());
    std::vector<CKContainer::StoreWriteProblem> told;
    std::mutex mutex;
    container->setStoreWriteProblemHandler([&](CKContainer::StoreWriteProblem p) {
        std::lock_guard lock(mutex);
        told.push_back(p);
    });
    {
        nmtest::WriteLock lock(folder);
        if (lock.reason.isEmpty())
            GTEST_SKIP() << "this process cannot make a folder unwritable for itself";
        nmtest::LogCapture log;
        for (int round = 0; round < 2; ++round) {
            const CKResult error = modifyZones(*container, {QStringLiteral("Z")});
            ASSERT_TRUE(error);
            EXPECT_EQ(error->code(), CKErrorNetworkUnavailable);
        }
        EXPECT_EQ(container->storeWriteProblem(), CKContainer::StoreWriteProblem::NotWritable);
        EXPECT_EQ(container->storeWriteRefusal().part, folder);
        EXPECT_EQ(container->storeWriteRefusal().reason, lock.reason);
        EXPECT_EQ(log.linesWith({folder, lock.reason}).size(), 1);
    }
    EXPECT_FALSE(modifyZones(*container, {QStringLiteral("Z")}));
    EXPECT_EQ(container->storeWriteProblem(), CKContainer::StoreWriteProblem::None);
    {
        std::lock_guard lock(mutex);
        EXPECT_EQ(told, (std::vector{CKContainer::StoreWriteProblem::NotWritable, CKContainer::StoreWriteProblem::None}));
    }
}

TEST(FolderStore, AFileOfTheFirstLayoutIsBroughtUpToDate)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/cloud");
    QDir().mkpath(folder);
    const QString owner = CKFolderConnection::fileStem(QStringLiteral("alice"));
    const QByteArray stored = item("Z", "kept").encode();
    writeFirstLayout(CKFolderConnection(folder, QStringLiteral("alice")).databasePath(), owner, stored);
    CKContainer::Options options;
    options.cloudURL = folder;
    options.user = QStringLiteral("alice");
    options.dataFolder = dir.path();
    CKContainer container(options);
    const ZoneFetch live = fetchZone(container, "Z");
    ASSERT_FALSE(live.error);
    ASSERT_EQ(live.changed.size(), 1u);
    EXPECT_EQ(live.changed[0].recordID().recordName(), QStringLiteral("kept"));
    // The zone the first layout held as deleted was erased by the user.
    EXPECT_EQ(fetchZone(container, "E").zoneError->code(), CKErrorUserDeletedZone);
    EXPECT_EQ(fetchZone(container, "N").zoneError->code(), CKErrorZoneNotFound);
    CKFolderConnection check(folder, QStringLiteral("alice"));
    ASSERT_FALSE(check.open());
    CKSqlConnection::Rows rows;
    ASSERT_FALSE(check.exec("PRAGMA user_version", {}, &rows));
    EXPECT_EQ(rows.at(0).at(0).toInt(), CKFolderConnection::kSchemaVersion);
}

TEST(CloudFaults, RulesAndSwitchesShapeTheAnswers)
{
    QTemporaryDir dir;
    Place place;
    place.folder = dir.path() + QStringLiteral("/cloud");
    auto faults = std::make_shared<CKFaults>();
    auto c = makeContainer(place, 0, dir.path() + QStringLiteral("/data"), faults);
    ASSERT_FALSE(modifyZones(*c, {QStringLiteral("Z")}));

    // Once, n times, always; top level or per item.
    faults->addError({QStringLiteral("modifyRecords"), QString(), QString(), CKErrorZoneBusy, 1, false});
    CKResult e = modify(*c, {item("Z", "a")}).error;
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code(), CKErrorZoneBusy);
    EXPECT_DOUBLE_EQ(e->retryAfterSeconds(), 10.0);
    EXPECT_FALSE(modify(*c, {item("Z", "a")}).error);

    faults->addError({QStringLiteral("modifyRecords"), QStringLiteral("Z"), QStringLiteral("b"), CKErrorQuotaExceeded, 2, true});
    for (int i = 0; i < 2; ++i) {
        e = modify(*c, {item("Z", "b"), item("Z", "c")}).error;
        ASSERT_TRUE(e);
        EXPECT_EQ(e->code(), CKErrorPartialFailure);
        EXPECT_EQ(e->codeForRecord(CKRecordID("b", CKRecordZoneID("Z"))), CKErrorQuotaExceeded);
        EXPECT_EQ(e->codeForRecord(CKRecordID("c", CKRecordZoneID("Z"))), CKErrorBatchRequestFailed);
    }
    EXPECT_FALSE(modify(*c, {item("Z", "b"), item("Z", "c")}).error);

    faults->addError({QStringLiteral("fetchRecordZoneChanges"), QStringLiteral("Z"), QString(), CKErrorUserDeletedZone, -1, false});
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(fetchZone(*c, "Z").zoneError->code(), CKErrorUserDeletedZone);
    faults->clear();

    // Token expiry, item limit and batch size.
    const auto token = fetchZone(*c, "Z").token;
    faults->setTokenExpired(true);
    EXPECT_EQ(fetchZone(*c, "Z", token).zoneError->code(), CKErrorChangeTokenExpired);
    EXPECT_FALSE(fetchZone(*c, "Z").error) << "a fetch without a token cannot expire";
    faults->setTokenExpired(false);
    faults->setItemLimit(2);
    EXPECT_EQ(modify(*c, {item("Z", "d"), item("Z", "e"), item("Z", "f")}).error->code(), CKErrorLimitExceeded);
    faults->setItemLimit(400);
    for (const char *name : {"g", "h", "i"})
        ASSERT_FALSE(modify(*c, {item("Z", name)}).error);
    faults->setBatchSize(1);
    EXPECT_EQ(fetchZone(*c, "Z", token).batches, 3);
    faults->clear();

    // Account status and the identifier.
    faults->setAccountStatus(int(CKAccountStatus::NoAccount));
    EXPECT_EQ(accountOf(*c).status, CKAccountStatus::NoAccount);
    EXPECT_FALSE(c->isSignedIn());
    faults->setEmptyIdentifier(true);
    EXPECT_TRUE(c->containerIdentifier().isEmpty());
    faults->clear();
    EXPECT_FALSE(c->containerIdentifier().isEmpty());

    // The faults file is read again at every operation.
    const QString file = dir.path() + QStringLiteral("/faults.json");
    qputenv("NUMMO_CLOUD_FAULTS", file.toUtf8());
    auto write = [&](const QByteArray &json) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(json);
    };
    write(R"({"networkOff": true})");
    EXPECT_EQ(modify(*c, {item("Z", "j")}).error->code(), CKErrorNetworkUnavailable);
    EXPECT_EQ(accountOf(*c).status, CKAccountStatus::Available) << "the account stays known offline";
    write(R"({"errors": [{"operation": "query", "code": 6, "times": 1}]})");
    EXPECT_FALSE(modify(*c, {item("Z", "j")}).error);
    auto q = std::make_shared<CKQueryOperation>(CKQuery("Item", "user", CKRecordID("u")));
    EXPECT_EQ(query(*c, q).error->code(), CKErrorServiceUnavailable);
    q = std::make_shared<CKQueryOperation>(CKQuery("Item", "user", CKRecordID("u")));
    EXPECT_FALSE(query(*c, q).error);
    // A program that does not allow test switches (the one users get) never reads the file.
    write(R"({"networkOff": true})");
    nm::TestSwitches::allow(false);
    EXPECT_FALSE(modify(*c, {item("Z", "k")}).error);
    nm::TestSwitches::allow();
    EXPECT_EQ(modify(*c, {item("Z", "l")}).error->code(), CKErrorNetworkUnavailable);
    qunsetenv("NUMMO_CLOUD_FAULTS");
}

TEST(CloudDatabase, RunsOperationsInTheOrderAddedAndAfterDependencies)
{
    QTemporaryDir dir;
    Place place;
    place.folder = dir.path() + QStringLiteral("/cloud");
    auto c = makeContainer(place, 0, dir.path() + QStringLiteral("/data"));

    // Zone creation added first ends before the fetch added after it.
    auto create = std::make_shared<CKModifyRecordZonesOperation>(std::vector<CKRecordZone>{CKRecordZone(CKRecordZoneID("Z"))},
                                                                 std::vector<CKRecordZoneID>());
    std::vector<QString> order;
    std::mutex mutex;
    auto note = [&](const QString &what) {
        std::lock_guard lock(mutex);
        order.push_back(what);
    };
    create->modifyRecordZonesCompletionBlock = [&](auto &, auto &, const CKResult &) { note("zones"); };
    auto save = std::make_shared<CKModifyRecordsOperation>(std::vector<CKRecord>{item("Z", "a")}, std::vector<CKRecordID>());
    save->modifyRecordsCompletionBlock = [&](auto &, auto &, const CKResult &e) { note(e ? "save failed" : "save"); };
    auto fetch = std::make_shared<CKFetchDatabaseChangesOperation>();
    fetch->fetchDatabaseChangesCompletionBlock = [&](auto &, bool, const CKResult &) { note("fetch"); };
    fetch->addDependency(save); // added before its dependency: waits for it
    c->privateDatabase().addOperation(create);
    c->privateDatabase().addOperation(fetch);
    c->privateDatabase().addOperation(save);
    c->waitUntilIdle();
    c->waitUntilIdle();
    EXPECT_EQ(order, (std::vector<QString>{"zones", "save", "fetch"}));
}

TEST(CloudDatabase, RequestsHandedOverWhileTheLayerStopsAreAnsweredOrDropped)
{
    // Other threads hand requests over (as the sync's watchers do) while the GUI thread stops
    // the layer at quit: each request is answered or dropped, none meets a queue being freed.
    for (int round = 0; round < 200; ++round) {
        CKContainer::Options options;
        options.cloudURL = QStringLiteral("off");
        CKContainer container(std::move(options));
        std::atomic<bool> stop{false};
        std::atomic<int> handed{0};
        std::atomic<int> answered{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < 8; ++i)
            threads.emplace_back([&] {
                while (!stop) {
                    container.accountStatus([&](CKAccountStatus, const CKResult &) { ++answered; });
                    ++handed;
                }
            });
        while (handed < 64)
            std::this_thread::yield();
        container.abandonOperations();
        const int atStop = handed;
        while (handed < atStop + 64)
            std::this_thread::yield();
        stop = true;
        for (auto &t : threads)
            t.join();
        const int answers = answered;
        EXPECT_LE(answers, handed.load());
        container.waitUntilIdle(); // stopped: returns at once
        EXPECT_EQ(answered.load(), answers);
    }
}

// The cloud layer's choice of store, the folder store's own refusals and the fault injection.

#include "CKFileReplace.h"
#include "CKFolderConnection.h"
#include "CKPostgresConnection.h"
#include "CloudTestSupport.h"
#include "Folders.h"
#include "TestSupport.h"
#include "UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>
#include <sys/stat.h>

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
        {"28000", CKErrorNotAuthenticated},  // invalid_authorization_specification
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

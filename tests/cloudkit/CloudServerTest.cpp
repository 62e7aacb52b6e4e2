// The PostgreSQL store against the throwaway server of scripts/test: what the app's logins may
// not do to the shared tables, the wake-up channel, the listener coming back, the password kept
// by the app's own container and keychain, and the refusals of a server not set up.

#include "CKFolderConnection.h"
#include "CKPostgresConnection.h"
#include "CloudTestSupport.h"
#include "SecretStore.h"
#include "TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUuid>
#include <atomic>
#include <gtest/gtest.h>

#if __has_include(<libpq-fe.h>)
#include <libpq-fe.h>

using namespace nm;
using namespace cloudtest;

namespace {

QByteArray testPassword()
{
    QFile file(qEnvironmentVariable("NUMMO_TEST_PG_PASSFILE"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
}

// NUMMO_TEST_PG_URL (postgresql://ROLE@/DATABASE?host=...) with another role, database or
// extra settings.
QString address(const QString &role, const QString &database = QString(), const QString &extra = QString())
{
    QString url = qEnvironmentVariable("NUMMO_TEST_PG_URL");
    const qsizetype start = url.indexOf(QStringLiteral("://")) + 3;
    const qsizetype at = url.indexOf(QLatin1Char('@'), start);
    const qsizetype slash = url.indexOf(QLatin1Char('/'), at);
    const qsizetype query = url.indexOf(QLatin1Char('?'), slash);
    const QString db = database.isEmpty() ? url.mid(slash + 1, query - slash - 1) : database;
    return url.left(start) + role + QLatin1Char('@') + QLatin1Char('/') + db + url.mid(query) + extra;
}

QString roleA()
{
    const QString url = qEnvironmentVariable("NUMMO_TEST_PG_URL");
    const qsizetype start = url.indexOf(QStringLiteral("://")) + 3;
    return url.mid(start, url.indexOf(QLatin1Char('@'), start) - start);
}
QString roleB() { return qEnvironmentVariable("NUMMO_TEST_PG_OTHER_USER"); }

// exitCode stays -1 when psql does not finish within the wait, and out and err then stay empty.
struct Psql {
    int exitCode = -1;
    QString out, err;
};

// psql as the role of url, statements on standard input; errors as "ERROR:  SQLSTATE".
Psql psql(const QString &url, const QByteArray &sql)
{
    // -X skips the user's startup file, and -q, -A and -t leave only bare values, one row per
    // line, so out compares directly with "1" or "0". ON_ERROR_STOP makes the first failing
    // statement end psql with a nonzero exit. PGPASSFILE points libpq at the test password file,
    // so no password appears on the command line.
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGPASSFILE"), qEnvironmentVariable("NUMMO_TEST_PG_PGPASS"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("psql"), {"-X", "-q", "-A", "-t", "-v", "ON_ERROR_STOP=1", "-v", "VERBOSITY=sqlstate", "-d", url});
    p.write(sql);
    p.closeWriteChannel();
    Psql result;
    // Sixty seconds bound a psql that hangs. The exit code and both outputs are read only after it
    // has ended.
    if (!p.waitForFinished(60000))
        return result;
    result.exitCode = p.exitCode();
    result.out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    result.err = QString::fromUtf8(p.readAllStandardError()).trimmed();
    return result;
}

Psql admin(const QByteArray &sql, const QString &database = QStringLiteral("postgres"))
{
    QString url = qEnvironmentVariable("NUMMO_TEST_PG_ADMIN_URL");
    // Swaps the database in the admin URL for the one asked. This works only when that URL names
    // "postgres" followed by a query string; otherwise the URL is used unchanged.
    url.replace(QStringLiteral("/postgres?"), QLatin1Char('/') + database + QLatin1Char('?'));
    return psql(url, sql);
}

std::shared_ptr<CKContainer> containerAt(const QString &url, const QString &dataFolder)
{
    CKContainer::Options options;
    options.cloudURL = url;
    options.dataFolder = dataFolder;
    // The in-memory keychain already holds the test password under the connection's service, keyed
    // by this exact URL. A URL with extra settings therefore needs its own entry, which is written
    // here for it.
    auto keychain = std::make_shared<MemorySecretStore>();
    keychain->write(QString::fromLatin1(CKPostgresConnection::kKeychainService), url, testPassword());
    options.keychain = keychain;
    return std::make_shared<CKContainer>(std::move(options));
}

CKRecord serverItem(const QString &zone, const QString &name)
{
    // The text field "x" is what the tests later read back to show that a row came through
    // untouched.
    CKRecord r = makeRecord(zone, name);
    r.setObject(QStringLiteral("text"), "x");
    return r;
}

class CloudServer : public testing::Test {
protected:
    void SetUp() override
    {
        // Without both URLs the server tests are skipped rather than failed.
        if (!postgresConfigured() || qEnvironmentVariable("NUMMO_TEST_PG_ADMIN_URL").isEmpty())
            GTEST_SKIP() << "NUMMO_TEST_PG_URL and NUMMO_TEST_PG_ADMIN_URL are not set";
        // Twelve hex digits of a fresh UUID name this run's zone, application names and database,
        // so runs against the same server do not meet each other's rows or connections.
        unique_ = QUuid::createUuid().toString(QUuid::Id128).left(12);
        zone_ = QStringLiteral("Z") + unique_;
        place_.backend = Backend::Postgres;
    }
    void TearDown() override
    {
        // Subscriptions are the user's, not the instance's: the later tests start without.
        if (subscribed_) {
            // A fresh container with no saves and one deletion removes the shared subscription.
            // The wait keeps the promise, which the completion block reaches by reference, alive
            // until the block has run.
            auto c = makeContainer(place_, 0, data("teardown"));
            auto op = std::make_shared<CKModifySubscriptionsOperation>(std::vector<CKSubscription>(),
                                                                       QStringList{kSubscription});
            std::promise<void> done;
            op->modifySubscriptionsCompletionBlock = [&](auto &, auto &, const CKResult &) { done.set_value(); };
            c->privateDatabase().addOperation(op);
            await(done.get_future());
        }
    }
    QString data(const QString &name) const { return dir_.path() + QLatin1Char('/') + name; }
    void subscribe(CKContainer &c)
    {
        // Set before the assertion so that TearDown still removes the subscription when saving it
        // fails halfway.
        subscribed_ = true;
        ASSERT_FALSE(saveSubscription(c, kSubscription));
    }

    static inline const QString kSubscription = QStringLiteral("server_test");
    bool subscribed_ = false;

    QTemporaryDir dir_;
    Place place_;
    QString unique_, zone_;
};

// Counts pushes of the tests' subscription (the user may have others), from another thread.
struct Pushes {
    // Atomic because the notification handler runs on a cloud thread while the test polls the
    // count.
    std::atomic<int> count{0};
    void attach(CKContainer &c)
    {
        c.setRemoteNotificationHandler([this](const QVariantMap &push) {
            // Must match kSubscription; pushes for any other subscription the user holds are
            // ignored.
            if (push.value(QStringLiteral("subscriptionID")).toString() == QLatin1String("server_test"))
                ++count;
        });
    }
};

} // namespace

TEST_F(CloudServer, ALoginCannotChangeTheSharedTablesNorReachOtherRows)
{
    // Both logins create the same zone name, and B's single row is the only one of the three that
    // B may see.
    auto a = makeContainer(place_, 0, data("a")), b = makeContainer(place_, 1, data("b"));
    ASSERT_FALSE(modifyZones(*a, {zone_}));
    ASSERT_FALSE(modify(*a, {serverItem(zone_, "a1"), serverItem(zone_, "a2")}).error);
    ASSERT_FALSE(modifyZones(*b, {zone_}));
    ASSERT_FALSE(modify(*b, {serverItem(zone_, "b1")}).error);

    const QString asB = address(roleB());
    // Every one of these needs the owner's rights or bypasses row security: 42501.
    const char *refused[] = {
        "ALTER TABLE nummo.records DISABLE ROW LEVEL SECURITY",
        "ALTER TABLE nummo.records NO FORCE ROW LEVEL SECURITY",
        "ALTER TABLE nummo.records OWNER TO nummo_test_b",
        "ALTER TABLE nummo.users ADD COLUMN x INTEGER",
        "CREATE POLICY everything ON nummo.records USING (true)",
        "DROP POLICY own_rows ON nummo.records",
        "DROP TABLE nummo.records",
        "DROP SCHEMA nummo CASCADE",
        "TRUNCATE nummo.records",
        "CREATE TABLE nummo.extra (x INTEGER)",
        "INSERT INTO nummo.schema_info (version) VALUES (3)",
        "SET row_security = off; SELECT count(*) FROM nummo.records",
    };
    for (const char *sql : refused) {
        // Each statement runs in its own psql so one refusal cannot stop the next. With
        // VERBOSITY=sqlstate psql prints "ERROR:" and two spaces before the code, which the check
        // matches.
        const Psql r = psql(asB, QByteArray(sql) + ";\n");
        EXPECT_NE(r.exitCode, 0) << sql;
        EXPECT_TRUE(r.err.contains(QStringLiteral("ERROR:  42501"))) << sql << ": " << r.err.toStdString();
    }

    // Rows of another login are neither seen nor touched, nor can a row be written in its name.
    const QByteArray look = "SELECT count(*) FROM nummo.records WHERE zone = '" + zone_.toUtf8() + "';\n";
    // Row security filters rather than refuses a SELECT. B counts 1 in the zone, its own b1, not
    // A's a1 and a2.
    EXPECT_EQ(psql(asB, look).out, QStringLiteral("1"));
    for (const char *table : {"users", "zones", "records", "tombstones", "subscriptions", "assets"}) {
        // Every table that carries an owner column must show B none of another owner's rows.
        const Psql r = psql(asB, QByteArray("SELECT count(*) FROM nummo.") + table + " WHERE owner <> current_user;\n");
        EXPECT_EQ(r.out, QStringLiteral("0")) << table << ": " << r.err.toStdString();
    }
    // The UPDATE succeeds with no error because A's rows are invisible to B and so match nothing.
    // The fetch below shows they still hold "x".
    EXPECT_EQ(psql(asB, "UPDATE nummo.records SET data = '\\x00' WHERE owner = 'nummo_test_a';\n").err, QString());
    // The result is not checked, since a DELETE also matches nothing. The count of 2 fetched below
    // shows A's rows survived.
    psql(asB, "DELETE FROM nummo.records WHERE owner = 'nummo_test_a';\n");
    // Unlike reads, a row written in another owner's name fails the policy's check and is refused
    // outright with 42501.
    const Psql forged = psql(asB, "INSERT INTO nummo.records (owner, zone, name, type, data, seq) VALUES "
                                  "('nummo_test_a', '" + zone_.toUtf8() + "', 'forged', 'Item', '\\x00', 1);\n");
    EXPECT_TRUE(forged.err.contains(QStringLiteral("42501"))) << forged.err.toStdString();
    const ZoneFetch own = fetchZone(*a, zone_);
    ASSERT_FALSE(own.error);
    ASSERT_EQ(own.changed.size(), 2u);
    for (const CKRecord &r : own.changed)
        EXPECT_EQ(r.objectForKey("text").toString(), "x");

    // The tables still belong to the owner role, with row security on and forced.
    const Psql state = admin("SELECT string_agg(DISTINCT tableowner, ',') || ' ' || bool_and(c.relrowsecurity AND c.relforcerowsecurity) "
                             "FROM pg_tables t JOIN pg_class c ON c.oid = ('nummo.' || t.tablename)::regclass "
                             "WHERE t.schemaname = 'nummo' AND t.tablename <> 'schema_info';\n",
                             QStringLiteral("nummo_test"));
    EXPECT_EQ(state.out, QStringLiteral("nummo_owner true")) << state.err.toStdString();
}

TEST_F(CloudServer, WakeUpsCarryNothingAndNoOtherLoginCanHearThem)
{
    // Same login, two data folders: two instances of one user, one listening and one writing.
    auto listener = makeContainer(place_, 0, data("listener")), writer = makeContainer(place_, 0, data("writer"));
    ASSERT_FALSE(modifyZones(*writer, {zone_}));
    subscribe(*listener);
    Pushes pushes;
    pushes.attach(*listener);

    // The other login listens where it could guess (channels from role names) and, as if it
    // had leaked, on the real channel, which comes from the user's epoch that only the user reads.
    const Psql epoch = psql(address(roleA()), "SELECT epoch FROM nummo.users WHERE owner = current_user;\n");
    ASSERT_FALSE(epoch.out.isEmpty()) << epoch.err.toStdString();
    const QString real = CKPostgresConnection::channelFor(epoch.out);
    EXPECT_EQ(psql(address(roleB()), "SELECT count(*) FROM nummo.users WHERE owner = 'nummo_test_a';\n").out, QStringLiteral("0"));

    const QByteArray url = address(roleB()).toUtf8(), password = testPassword();
    const char *keys[] = {"dbname", "password", nullptr};
    const char *values[] = {url.constData(), password.constData(), nullptr};
    // With expand_dbname set to 1, libpq parses the dbname value as a full connection URL, so B
    // connects exactly as address builds it.
    PGconn *eavesdropper = PQconnectdbParams(keys, values, 1);
    ASSERT_EQ(PQstatus(eavesdropper), CONNECTION_OK) << PQerrorMessage(eavesdropper);
    // The three channel names an outsider could derive from A's role name, besides the real one
    // derived from the epoch.
    QStringList guessed = {QStringLiteral("nummo_") + CKFolderConnection::fileStem(roleA()),
                           CKPostgresConnection::channelFor(roleA()), QStringLiteral("nummo_") + roleA()};
    for (const QString &channel : guessed + QStringList{real})
        PQclear(PQexec(eavesdropper, ("LISTEN \"" + channel + "\"").toUtf8().constData()));

    ASSERT_FALSE(modify(*writer, {serverItem(zone_, "w1")}).error);
    // Thirty seconds for the listener to be woken by the writer's commit.
    EXPECT_TRUE(nmtest::waitUntil([&] { return pushes.count > 0; }, 30000)) << "the user's own instance is woken";

    QStringList heard;
    // The predicate always returns false, so the full 1500 ms is spent draining any notifications
    // that reach B's connection. Each one is recorded as "channel|payload".
    nmtest::waitUntil([&] {
        PQconsumeInput(eavesdropper);
        while (PGnotify *note = PQnotifies(eavesdropper)) {
            heard.append(QString::fromUtf8(note->relname) + QLatin1Char('|') + QString::fromUtf8(note->extra));
            PQfreemem(note);
        }
        return false;
    }, 1500);
    ASSERT_FALSE(heard.isEmpty());
    for (const QString &note : heard)
        EXPECT_EQ(note, real + QLatin1Char('|')) << "only on the real channel, and with no payload";

    // Notifications the other login sends where it can guess wake nobody.
    const int before = pushes.count;
    for (const QString &channel : guessed)
        PQclear(PQexec(eavesdropper, ("NOTIFY \"" + channel + "\", 'x'").toUtf8().constData()));
    PQfinish(eavesdropper);
    // A fixed 1.5 s pause gives any stray wake-up time to arrive before the count is compared.
    nmtest::waitUntil([] { return false; }, 1500);
    EXPECT_EQ(pushes.count, before);
}

TEST_F(CloudServer, AListenerWhoseConnectionEndsComesBackAndWakesOnce)
{
    // The application name lets pg_terminate_backend find exactly the listener's connection among
    // the user's sessions.
    const QString appName = QStringLiteral("nummo_wake_") + unique_;
    auto listener = containerAt(address(roleA(), QString(), QStringLiteral("&application_name=") + appName), data("l"));
    auto writer = makeContainer(place_, 0, data("w"));
    ASSERT_FALSE(modifyZones(*writer, {zone_}));
    subscribe(*listener);
    Pushes pushes;
    pushes.attach(*listener);

    // The URL carries no application name, so this psql session is not among those it ends.
    // Exactly one connection must match.
    const Psql ended = psql(address(roleA()), "SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity "
                                              "WHERE application_name = '" + appName.toUtf8() + "';\n");
    ASSERT_EQ(ended.out, QStringLiteral("1")) << ended.err.toStdString();
    EXPECT_TRUE(nmtest::waitUntil([&] { return pushes.count > 0; }, 30000)) << "a wake-up once reconnected";
    // After the first wake-up, two more seconds must pass with no second push, so one reconnection
    // yields exactly one wake-up.
    nmtest::waitUntil([] { return false; }, 2000);
    EXPECT_EQ(pushes.count, 1) << "one wake-up for one reconnection";

    // It listens again: another instance's commit wakes it.
    ASSERT_FALSE(modify(*writer, {serverItem(zone_, "after")}).error);
    EXPECT_TRUE(nmtest::waitUntil([&] { return pushes.count > 1; }, 30000));
}

TEST_F(CloudServer, TheAppsContainerAsksThePasswordOnceAndKeepsIt)
{
    Keychain::setSharedForTesting(nullptr);
    const QByteArray password = testPassword();
    const QString appName = QStringLiteral("nummo_pw_") + unique_;
    const QString url = address(roleA(), QString(), QStringLiteral("&application_name=") + appName);
    // Counts prompts across threads; the test expects one for the whole life of the process.
    std::atomic<int> asks{0};
    CKContainer::setDefaultPasswordPrompt([&](const QString &, bool refused) -> std::optional<QByteArray> {
        EXPECT_FALSE(refused);
        ++asks;
        return password;
    });
    // Static because a Qt message handler is a plain function pointer, so the capture-less lambda
    // can only reach storage with static lifetime.
    static QStringList logs;
    logs.clear();
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &m) {
        logs.append(m);
    });
    qputenv("NUMMO_CLOUD_URL", url.toUtf8());
    // Clearing the default container makes the next defaultContainer() build a new one from
    // NUMMO_CLOUD_URL.
    CKContainer::setDefaultContainer(nullptr);

    ASSERT_FALSE(modifyZones(*CKContainer::defaultContainer(), {zone_}));
    EXPECT_EQ(asks, 1);
    // The password must be stored under the connection's service and the same URL the container
    // was given.
    const auto kept = Keychain::shared()->read(QString::fromLatin1(CKPostgresConnection::kKeychainService), url);
    ASSERT_EQ(kept.status, SecretStore::Status::Ok);
    EXPECT_EQ(kept.data, password);

    // A reconnection (the server ended the connection) and a restart (a new container) ask nothing.
    ASSERT_EQ(psql(address(roleA()), "SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity "
                                     "WHERE application_name = '" + appName.toUtf8() + "';\n").out,
              QStringLiteral("1"));
    // The first write after the server ended the session has to reconnect on its own with the kept
    // password.
    EXPECT_FALSE(modify(*CKContainer::defaultContainer(), {serverItem(zone_, "r1")}).error);
    CKContainer::setDefaultContainer(nullptr);
    // A new container stands for a restart: it reads the keychain, not the prompt.
    EXPECT_FALSE(modify(*CKContainer::defaultContainer(), {serverItem(zone_, "r2")}).error);
    EXPECT_EQ(asks, 1);

    // A server that is not there is unreachable, never a password question.
    qputenv("NUMMO_CLOUD_URL", address(roleA(), QString(), QString()).replace(QRegularExpression("host=[^&]*"),
                                                                              "host=/nonexistent/" + unique_).toUtf8());
    CKContainer::setDefaultContainer(nullptr);
    const CKResult down = modifyZones(*CKContainer::defaultContainer(), {zone_});
    ASSERT_TRUE(down);
    EXPECT_EQ(down->code(), CKErrorNetworkUnavailable);
    EXPECT_EQ(asks, 1);

    // Resets all global state this test changed, so later tests get the default container, no
    // prompt, no URL and the earlier message handler.
    CKContainer::setDefaultContainer(nullptr);
    CKContainer::setDefaultPasswordPrompt(nullptr);
    qunsetenv("NUMMO_CLOUD_URL");
    qInstallMessageHandler(previous);

    // The password is in the keychain alone: no other file, log, argument or environment.
    if (Keychain::backendName(Keychain::shared().get()) == QLatin1String("file")) {
        // Only the file backend keeps a Keychain.dat to check.
        const QString keychainFile = QDir(nmtest::testRoot()).filePath(QStringLiteral("data/Nummo/Keychain.dat"));
        EXPECT_TRUE(QFile::exists(keychainFile));
        // Qt also sets ReadUser and WriteUser for the current user, so they are masked out. What
        // remains must be read and write for the owner only, with nothing for group or others.
        EXPECT_EQ(QFile::permissions(keychainFile) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    for (const QString &root : {nmtest::testRoot(), dir_.path()}) {
        // Every file under both roots, hidden ones included, is scanned for the raw password
        // bytes, except the keychain file itself.
        QDirIterator files(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile f(files.next());
            if (f.fileName().endsWith(QStringLiteral("/Keychain.dat")))
                continue;
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_FALSE(f.readAll().contains(password)) << f.fileName().toStdString();
        }
    }
    for (const QString &line : logs)
        EXPECT_FALSE(line.toUtf8().contains(password));
    for (const QString &pair : QProcessEnvironment::systemEnvironment().toStringList())
        EXPECT_FALSE(pair.toUtf8().contains(password));
    // On Linux this file holds the process arguments separated by NUL bytes, so a plain byte
    // search covers them all.
    QFile cmdline(QStringLiteral("/proc/self/cmdline"));
    ASSERT_TRUE(cmdline.open(QIODevice::ReadOnly));
    EXPECT_FALSE(cmdline.readAll().contains(password));
}

// A keychain that cannot be read (a damaged Keychain.dat): what it held is unreadable anyway,
// so the password is asked for again, with a log line naming the file, which stays as it is.
TEST_F(CloudServer, AKeychainThatCannotBeReadAsksForThePasswordAgainAndNamesTheFile)
{
    // The keychain file sits in this test's temporary folder, so the damaged content harms no
    // other test.
    const QString path = data(QStringLiteral("Keychain.dat"));
    QDir().mkpath(QFileInfo(path).absolutePath());
    // An unterminated JSON object: the file exists but cannot be parsed.
    const QByteArray junk = "{\"half a keychain";
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(junk);
    }
    // The shared keychain is pointed at the damaged file for the container built below.
    Keychain::setSharedForTesting(std::make_shared<FileSecretStore>(path));
    std::atomic<int> asks{0};
    CKContainer::setDefaultPasswordPrompt([&](const QString &, bool refused) -> std::optional<QByteArray> {
        EXPECT_FALSE(refused);
        ++asks;
        return testPassword();
    });
    nmtest::LogCapture log;
    qputenv("NUMMO_CLOUD_URL", address(roleA()).toUtf8());
    CKContainer::setDefaultContainer(nullptr);
    EXPECT_FALSE(modifyZones(*CKContainer::defaultContainer(), {zone_}));
    EXPECT_EQ(asks, 1);
    // Exactly one captured log line contains the file's path.
    EXPECT_EQ(log.linesWith({path}).size(), 1);
    CKContainer::setDefaultContainer(nullptr);
    CKContainer::setDefaultPasswordPrompt(nullptr);
    qunsetenv("NUMMO_CLOUD_URL");
    Keychain::setSharedForTesting(nullptr);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file must still hold the original junk bytes: reading failed, and the file was not
    // rewritten.
    EXPECT_EQ(file.readAll(), junk);
}

TEST_F(CloudServer, ARefusedPasswordIsAskedOnceMoreAndNeverKept)
{
    Keychain::setSharedForTesting(nullptr);
    const QByteArray right = testPassword(), wrong = "not-" + testPassword();
    const QString url = address(roleA());
    const QString service = QString::fromLatin1(CKPostgresConnection::kKeychainService);
    struct Case {
        const char *name;
        std::optional<QByteArray> keptBefore;
        std::vector<std::optional<QByteArray>> answers;
        // Entry i is the flag passed to ask i. For example, "wrong, then right" is asked first
        // with false and, after the server refuses "wrong", again with true.
        std::vector<bool> refused; // what each ask is told: the password before it was refused
        int code;                  // 0: signed in
        std::optional<QByteArray> keptAfter;
    };
    const Case cases[] = {
        {"right at once", {}, {right}, {false}, 0, right},
        {"wrong, then right", {}, {wrong, right}, {false, true}, 0, right},
        {"wrong twice", {}, {wrong, wrong}, {false, true}, CKErrorNotAuthenticated, {}},
        {"cancelled", {}, {std::nullopt}, {false}, CKErrorNotAuthenticated, {}},
        {"kept one changed on the server", wrong, {right}, {true}, 0, right},
        {"kept one changed, cancelled", wrong, {std::nullopt}, {true}, CKErrorNotAuthenticated, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty keychain entry for this URL, then puts in the case's kept
        // password when there is one.
        ASSERT_EQ(Keychain::shared()->remove(service, url), SecretStore::Status::Ok);
        if (c.keptBefore)
            ASSERT_EQ(Keychain::shared()->write(service, url, *c.keptBefore), SecretStore::Status::Ok);
        std::atomic<int> asks{0};
        // A plain vector suffices because the prompt runs only while the operation is in progress,
        // before it is read here.
        std::vector<bool> told; // written on the cloud thread, read after the operation ended
        CKContainer::setDefaultPasswordPrompt([&](const QString &, bool refused) {
            told.push_back(refused);
            const int i = asks++;
            // Asks beyond the listed answers get the right password, so an unexpected extra ask
            // signs in and shows up as a mismatch in told rather than a hang.
            return i < int(c.answers.size()) ? c.answers[size_t(i)] : std::optional<QByteArray>(right);
        });
        qputenv("NUMMO_CLOUD_URL", url.toUtf8());
        CKContainer::setDefaultContainer(nullptr);
        auto container = CKContainer::defaultContainer();
        const CKResult first = modifyZones(*container, {zone_});
        // A CKResult is truthy only for an error, so 0 stands for signed in, matching the case's
        // code field.
        EXPECT_EQ(first ? first->code() : 0, c.code);
        if (first) {
            EXPECT_FALSE(first->localizedDescription().isEmpty());
            // Refused for the rest of the process: no dialog at every retry.
            const CKResult again = modifyZones(*container, {zone_});
            ASSERT_TRUE(again);
            EXPECT_EQ(again->code(), c.code);
        }
        EXPECT_EQ(told, c.refused);
        const auto kept = Keychain::shared()->read(service, url);
        // A kept entry is compared by value, and a missing one as nullopt. For example, "wrong
        // twice" must leave nothing stored and "kept one changed on the server" must leave the
        // right password.
        EXPECT_EQ(kept.status == SecretStore::Status::Ok ? std::optional(kept.data) : std::nullopt, c.keptAfter);
        // Cleared each round so the next case's container starts again from the environment and
        // the keychain.
        CKContainer::setDefaultContainer(nullptr);
    }
    CKContainer::setDefaultPasswordPrompt(nullptr);
    qunsetenv("NUMMO_CLOUD_URL");
}

TEST_F(CloudServer, AServerNotSetUpIsRefusedUntilTheSetupTakesItOver)
{
    // A database of its own, where the first login makes the schema as an earlier version of the
    // app did, with a policy that lets every login see every row.
    const QString db = QStringLiteral("nummo_old_") + unique_.toLower();
    ASSERT_EQ(admin("CREATE DATABASE " + db.toUtf8() + ";\n").exitCode, 0);
    // Both test logins may connect and create objects, as the earlier layout needs the first login
    // to create the schema.
    ASSERT_EQ(admin("GRANT CONNECT, CREATE ON DATABASE " + db.toUtf8() + " TO nummo_test_a, nummo_test_b;\n").exitCode, 0);
    const QString a = address(roleA(), db), b = address(roleB(), db);
    auto attempt = [&](const QString &url, int *code, QString *text) {
        // A fresh data folder for each attempt, so no local state from an earlier attempt affects
        // the result.
        auto c = containerAt(url, data(QUuid::createUuid().toString(QUuid::Id128)));
        const CKResult error = modifyZones(*c, {zone_});
        *code = error ? error->code() : 0;
        *text = error ? error->localizedDescription() : QString();
    };
    int code = 0;
    QString text;
    // A database that does not exist counts as a server to set up, with the server's own "does not
    // exist" wording in the description.
    attempt(address(roleA(), QStringLiteral("nummo_no_such_db")), &code, &text);
    EXPECT_EQ(code, CKErrorServerSetupNeeded);
    EXPECT_TRUE(text.contains(QStringLiteral("does not exist"))) << text.toStdString();
    // An existing but empty database is also refused, with a description that names the setup
    // command.
    attempt(a, &code, &text);
    EXPECT_EQ(code, CKErrorServerSetupNeeded);
    EXPECT_TRUE(text.contains(QStringLiteral("scripts/cloud-setup-postgres setup"))) << text.toStdString();

    // Tables here are owned by A, row security is enabled but not forced, and a second permissive
    // policy on records is OR-ed with own_rows, so every login sees every record.
    const QByteArray earlier =
        "CREATE SCHEMA nummo;\n"
        "CREATE TABLE nummo.schema_info (version INTEGER NOT NULL);\n"
        "CREATE TABLE nummo.users (owner TEXT PRIMARY KEY, seq BIGINT NOT NULL, epoch TEXT NOT NULL, purged_seq BIGINT NOT NULL);\n"
        "CREATE TABLE nummo.zones (owner TEXT NOT NULL, zone TEXT NOT NULL, deleted INTEGER NOT NULL, created_seq BIGINT NOT NULL,"
        " changed_seq BIGINT NOT NULL, PRIMARY KEY (owner, zone));\n"
        "CREATE TABLE nummo.records (owner TEXT NOT NULL, zone TEXT NOT NULL, name TEXT NOT NULL, type TEXT NOT NULL,"
        " data BYTEA NOT NULL, seq BIGINT NOT NULL, PRIMARY KEY (owner, zone, name));\n"
        "CREATE TABLE nummo.tombstones (owner TEXT NOT NULL, zone TEXT NOT NULL, name TEXT NOT NULL, type TEXT NOT NULL,"
        " seq BIGINT NOT NULL, at_ms BIGINT NOT NULL, PRIMARY KEY (owner, zone, name));\n"
        "CREATE TABLE nummo.subscriptions (owner TEXT NOT NULL, id TEXT NOT NULL, PRIMARY KEY (owner, id));\n"
        "CREATE TABLE nummo.assets (owner TEXT NOT NULL, id TEXT NOT NULL, zone TEXT NOT NULL, bytes BYTEA NOT NULL,"
        " PRIMARY KEY (owner, id));\n"
        "GRANT USAGE ON SCHEMA nummo TO PUBLIC;\n"
        "GRANT SELECT ON nummo.schema_info TO PUBLIC;\n"
        "DO $$ DECLARE t text; BEGIN FOREACH t IN ARRAY ARRAY['users','zones','records','tombstones','subscriptions','assets'] LOOP\n"
        " EXECUTE format('ALTER TABLE nummo.%I ENABLE ROW LEVEL SECURITY', t);\n"
        " EXECUTE format('CREATE POLICY own_rows ON nummo.%I USING (owner = current_user) WITH CHECK (owner = current_user)', t);\n"
        " EXECUTE format('GRANT SELECT, INSERT, UPDATE, DELETE ON nummo.%I TO PUBLIC', t);\n"
        "END LOOP; END $$;\n"
        "CREATE POLICY everyone ON nummo.records USING (true);\n"
        "INSERT INTO nummo.schema_info VALUES (1);\n"
        "INSERT INTO nummo.users VALUES (current_user, 1, 'epoch-a', 0);\n"
        "INSERT INTO nummo.zones VALUES (current_user, '" + zone_.toUtf8() + "', 0, 1, 1);\n"
        "INSERT INTO nummo.zones VALUES (current_user, 'erased" + zone_.toUtf8() + "', 1, 1, 1);\n";
    // Run as A, so A owns the schema and every table.
    ASSERT_EQ(psql(a, earlier).exitCode, 0);
    ASSERT_EQ(psql(b, "INSERT INTO nummo.users VALUES (current_user, 1, 'epoch-b', 0);\n").exitCode, 0);
    // The earlier layout's rows, each in its owner's name, as the app wrote them.
    CKRecord kept = serverItem(zone_, "kept");
    for (const QString &url : {a, b}) {
        // Each login stores the same encoded record under its own name, so both rows are named
        // "kept" in one zone.
        const Psql r = psql(url, "INSERT INTO nummo.records VALUES (current_user, '" + zone_.toUtf8()
                                     + "', 'kept', 'Item', decode('" + kept.encode().toHex() + "', 'hex'), 1);\n");
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    }
    // Under the permissive policy B sees both logins' rows, not just its own one.
    ASSERT_EQ(psql(b, "SELECT count(*) FROM nummo.records;\n").out, QStringLiteral("2")) << "the hole the setup closes";

    // Now that a schema exists in the old form, the container recognises it and refuses with a
    // description that mentions the older layout.
    attempt(a, &code, &text);
    EXPECT_EQ(code, CKErrorServerSetupNeeded);
    EXPECT_TRUE(text.contains(QStringLiteral("older layout"))) << text.toStdString();

    // The administrator's step, run twice (it may be run again at any time).
    for (int run = 0; run < 2; ++run) {
        // The setup script gets the admin URL and the database name, and uses the test password
        // file for authentication.
        QProcess setup;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PGPASSFILE"), qEnvironmentVariable("NUMMO_TEST_PG_PGPASS"));
        setup.setProcessEnvironment(env);
        setup.start(qEnvironmentVariable("NUMMO_TEST_PG_SETUP"),
                    {QStringLiteral("setup"), qEnvironmentVariable("NUMMO_TEST_PG_ADMIN_URL"), db});
        // Each run gets up to two minutes and must exit 0, including the second run over an
        // already converted database.
        ASSERT_TRUE(setup.waitForFinished(120000));
        ASSERT_EQ(setup.exitCode(), 0) << setup.readAllStandardError().toStdString();
    }
    // Four one-line results in order: table owners, schema owner, count of policies other than
    // own_rows, and the total of records seen by the admin.
    const Psql owners = admin("SELECT string_agg(DISTINCT tableowner, ',') FROM pg_tables WHERE schemaname = 'nummo';\n"
                              "SELECT nspowner::regrole FROM pg_namespace WHERE nspname = 'nummo';\n"
                              "SELECT count(*) FROM pg_policies WHERE schemaname = 'nummo' AND policyname <> 'own_rows';\n"
                              "SELECT count(*) FROM nummo.records;\n",
                              db);
    EXPECT_EQ(owners.out.split(QLatin1Char('\n')), (QStringList{"nummo_owner", "nummo_owner", "0", "2"})) << owners.err.toStdString();
    // With the permissive policy gone, B sees only its own row of the two kept.
    EXPECT_EQ(psql(b, "SELECT count(*) FROM nummo.records;\n").out, QStringLiteral("1"));
    // A no longer owns the tables, so dropping one is refused with 42501.
    EXPECT_TRUE(psql(a, "DROP TABLE nummo.records;\n").err.contains(QStringLiteral("42501")));

    // Both logins work on, their rows as they were.
    {
        auto c = containerAt(a, data("after-a"));
        const ZoneFetch fetched = fetchZone(*c, zone_);
        ASSERT_FALSE(fetched.error);
        // A sees exactly its own kept row, decoded with its text field intact.
        ASSERT_EQ(fetched.changed.size(), 1u);
        EXPECT_EQ(fetched.changed[0].objectForKey("text").toString(), "x");
        EXPECT_FALSE(modify(*c, {serverItem(zone_, "new")}).error);
        // A zone the earlier layout held as deleted was deleted by the user (the erase).
        EXPECT_EQ(fetchZone(*c, QStringLiteral("erased") + zone_).zoneError->code(), CKErrorUserDeletedZone);
        auto other = containerAt(b, data("after-b"));
        EXPECT_FALSE(modifyZones(*other, {zone_}));
    }
    // FORCE ends any connections still open to the database, so the drop does not wait on them.
    admin("DROP DATABASE " + db.toUtf8() + " WITH (FORCE);\n");
}

#endif

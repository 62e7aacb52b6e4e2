// The screen-saver inhibit against a private bus: a fake screen saver in this process hands out
// cookies; without the service nothing fails.

#include "IdleInhibitor.h"
#include "TestSupport.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace nm;

namespace {

// Exported under the freedesktop ScreenSaver interface, it records each inhibit and release so the
// test can check what the bus delivered.
class FakeScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    QStringList inhibits;
    QList<uint> released;
public slots:
    uint Inhibit(const QString &application, const QString &reason)
    {
        inhibits << application + QLatin1Char('|') + reason;
        // Cookies count up from 41, so the second inhibit in a test gets 42.
        return 40 + uint(inhibits.size());
    }
    void UnInhibit(uint cookie) { released << cookie; }
};

class IdleInhibitorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        // Without dbus-daemon there is no private bus to test against, so the test is skipped
        // rather than failed.
        if (daemon.isEmpty())
            GTEST_SKIP() << "no dbus-daemon";
        // A private session bus whose address is printed on stdout (--print-address=1) and read as
        // its first line.
        bus.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        ASSERT_TRUE(bus.waitForStarted(10000));
        ASSERT_TRUE(nmtest::waitUntil([&] { return bus.canReadLine(); }, 10000));
        address = QString::fromUtf8(bus.readLine()).trimmed();
        ASSERT_FALSE(address.isEmpty());
        // A named connection, so TearDown can drop it by name.
        client = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, QStringLiteral("inhibitClient")));
        ASSERT_TRUE(client->isConnected());
    }
    void TearDown() override
    {
        // The client object is dropped before disconnectFromBus and before the daemon is killed.
        client.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("inhibitClient"));
        QDBusConnection::disconnectFromBus(QStringLiteral("inhibitService"));
        if (bus.state() != QProcess::NotRunning) {
            bus.kill();
            bus.waitForFinished(5000);
        }
    }
    void startService()
    {
        // A separate connection acts as the screen saver, so the inhibitor talks to another peer
        // on the bus. It exports the saver at the inhibitor's path and takes its service name.
        QDBusConnection service = QDBusConnection::connectToBus(address, QStringLiteral("inhibitService"));
        ASSERT_TRUE(service.isConnected());
        ASSERT_TRUE(service.registerObject(QString::fromLatin1(IdleInhibitor::kPath), &saver, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(service.registerService(QString::fromLatin1(IdleInhibitor::kService)));
    }

    QProcess bus;
    QString address;
    std::unique_ptr<QDBusConnection> client;
    FakeScreenSaver saver;
};

TEST_F(IdleInhibitorTest, HoldsACookieUntilReleasedAndGivesBackOneThatArrivesLate)
{
    startService();
    {
        IdleInhibitor inhibitor(QStringLiteral("upgrading"), *client);
        ASSERT_TRUE(inhibitor.inhibit());
        // The cookie arrives asynchronously, so poll until it is set.
        ASSERT_TRUE(nmtest::waitUntil([&] { return inhibitor.cookie() != 0; }));
        EXPECT_EQ(saver.inhibits.size(), 1);
        EXPECT_TRUE(saver.inhibits.first().endsWith(QLatin1String("|upgrading")));
        const uint cookie = inhibitor.cookie();
        inhibitor.release();
        // Releasing is asynchronous too; the released cookie must be the one that was held, and
        // the inhibitor then holds 0.
        ASSERT_TRUE(nmtest::waitUntil([&] { return saver.released.size() == 1; }));
        EXPECT_EQ(saver.released.first(), cookie);
        EXPECT_EQ(inhibitor.cookie(), 0u);
    }
    // Destroyed before the answer came: the cookie is still given back.
    {
        auto inhibitor = std::make_unique<IdleInhibitor>(QStringLiteral("upgrading"), *client);
        ASSERT_TRUE(inhibitor->inhibit());
        // Destroyed before the reply arrives: the late cookie, 42, must still be released.
        inhibitor.reset();
    }
    ASSERT_TRUE(nmtest::waitUntil([&] { return saver.released.size() == 2; }));
    EXPECT_EQ(saver.released.last(), 42u);
}

TEST_F(IdleInhibitorTest, WithoutTheServiceNothingIsHeldAndNothingFails)
{
    IdleInhibitor inhibitor(QStringLiteral("upgrading"), *client);
    EXPECT_TRUE(inhibitor.inhibit());
    // The bus answers in order: once a later call to the bus itself is answered, the error
    // answer to the inhibit has been handled (and dropped).
    QDBusPendingCallWatcher barrier(client->asyncCall(QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId"))));
    bool answered = false;
    QObject::connect(&barrier, &QDBusPendingCallWatcher::finished, [&] { answered = true; });
    ASSERT_TRUE(nmtest::waitUntil([&] { return answered; }));
    // No service owns the name, so the inhibit's error reply leaves no cookie, and release() with
    // none held does nothing visible.
    EXPECT_EQ(inhibitor.cookie(), 0u);
    inhibitor.release();
    // A connection named "none" is not connected, so inhibit() reports failure at once.
    IdleInhibitor unconnected(QStringLiteral("upgrading"), QDBusConnection(QStringLiteral("none")));
    EXPECT_FALSE(unconnected.inhibit());
}

} // namespace

#include "IdleInhibitorTest.moc"

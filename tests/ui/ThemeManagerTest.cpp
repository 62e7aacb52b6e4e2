// Theme versions, the theme-changing notification and picker bindings.

#include "Label.h"
#include "NotificationCenter.h"
#include "PickerSetters.h"
#include "TestSupport.h"
#include "ThemeManager.h"

#include <QDBusMessage>
#include <QLabel>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

using namespace nm;

namespace {

// Each test starts from a reset shared theme manager. observer_ is subscribed to the
// theme-changing notification, and posts_ counts every post. Tear down resets the manager again.
class ThemeManagerTest : public testing::Test {
protected:
    void SetUp() override
    {
        ThemeManager::sharedInstance().reset();
        NotificationCenter::defaultCenter().addObserver(&observer_, kNightVersionThemeChangingNotification,
                                                        [this](const Notification &) { ++posts_; });
    }
    void TearDown() override { ThemeManager::sharedInstance().reset(); }

    QObject observer_;
    int posts_ = 0;
};

// day() is the first colour given and night() the second, as the checks on label.textColor() show.
const ColorPicker kText(QColor(0x37, 0x37, 0x32), QColor(Qt::white));
const ColorPicker kBack(QColor(Qt::white), QColor(0x1B, 0x1D, 0x1F));

} // namespace

// Setting the version it already has posts nothing. A real change recolours bound widgets before
// it posts, so a handler sees the night colour. A background binding also turns on
// autoFillBackground, or the Window colour would not be painted. postThemeChangingNotification
// posts without changing the version.
TEST_F(ThemeManagerTest, PostsOnlyOnARealChangeAndRecoloursBoundWidgets)
{
    auto &tm = ThemeManager::sharedInstance();
    Label label;
    QWidget background;
    dk_setTextColorPicker(&label, kText);
    dk_setBackgroundColorPicker(&background, kBack);
    EXPECT_EQ(label.textColor(), kText.day());

    tm.setThemeVersion(ThemeVersion::Normal);
    EXPECT_EQ(posts_, 0);

    // Observers of the notification already see the new colours.
    QColor seen;
    // A second handler for the same observer object does not replace the first, since posts_ still
    // goes up to 1.
    NotificationCenter::defaultCenter().addObserver(&observer_, kNightVersionThemeChangingNotification,
                                                    [&](const Notification &) { seen = label.textColor(); });
    tm.setThemeVersion(ThemeVersion::Night);
    EXPECT_EQ(posts_, 1);
    EXPECT_EQ(seen, kText.night());
    EXPECT_EQ(label.textColor(), kText.night());
    EXPECT_EQ(background.palette().color(QPalette::Window), kBack.night());
    EXPECT_TRUE(background.autoFillBackground());

    tm.setThemeVersion(ThemeVersion::Night);
    EXPECT_EQ(posts_, 1);
    ThemeManager::postThemeChangingNotification();
    EXPECT_EQ(posts_, 2);
    EXPECT_EQ(tm.themeVersion(), ThemeVersion::Night);
}

// A second text picker for the same widget replaces the first, leaving one text binding and one
// background binding. Deleting the widget removes its bindings from the manager's count. The later
// change to Normal still posts, so posts_ ends at 2, one for Night and one for Normal.
TEST_F(ThemeManagerTest, BindingsGoWithTheirWidgetAndARoleIsReplaced)
{
    auto &tm = ThemeManager::sharedInstance();
    const int before = tm.bindingCount();
    auto *label = new QLabel;
    dk_setTextColorPicker(label, kText);
    dk_setTextColorPicker(label, kBack); // same role: replaces
    dk_setBackgroundColorPicker(label, kBack);
    EXPECT_EQ(tm.bindingCount(label), 2);
    EXPECT_EQ(dk_textColorPicker(label), kBack);
    tm.setThemeVersion(ThemeVersion::Night);
    EXPECT_EQ(label->palette().color(QPalette::WindowText), kBack.night());
    delete label;
    EXPECT_EQ(tm.bindingCount(), before);
    tm.setThemeVersion(ThemeVersion::Normal); // must not touch the deleted label
    EXPECT_EQ(posts_, 2);
}

TEST_F(ThemeManagerTest, SystemVersionHonoursTheForcedValue)
{
    auto &tm = ThemeManager::sharedInstance();
    // A forced value always wins over whatever the desktop reports. std::nullopt goes back to
    // asking the system.
    tm.setForcedSystemThemeVersion(ThemeVersion::Night);
    EXPECT_EQ(tm.systemThemeVersion(), ThemeVersion::Night);
    tm.setForcedSystemThemeVersion(ThemeVersion::Normal);
    EXPECT_EQ(tm.systemThemeVersion(), ThemeVersion::Normal);
    tm.setForcedSystemThemeVersion(std::nullopt);
    // Without a portal the offscreen palette is light.
    if (!ThemeManager::portalColorScheme())
        EXPECT_EQ(tm.systemThemeVersion(), ThemeVersion::Normal);
}

namespace {
// A private session bus for one test: a dbus-daemon of our own, stopped at the end.
class PrivateBus {
public:
    // Starts a session dbus-daemon that stays in the foreground and prints its address on its
    // first line. If it does not start, or prints nothing, within 3 seconds, the address stays
    // empty and isUp is false, so the test is skipped.
    PrivateBus()
    {
        daemon_.setProgram(QStringLiteral("dbus-daemon"));
        daemon_.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        daemon_.start();
        if (daemon_.waitForStarted(3000) && daemon_.waitForReadyRead(3000))
            address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    }
    // Each named connection is dropped before the daemon is killed. Waiting for it to finish keeps
    // the process from outliving the test.
    ~PrivateBus()
    {
        for (const QString &name : names_)
            QDBusConnection::disconnectFromBus(name);
        daemon_.kill();
        daemon_.waitForFinished(3000);
    }
    bool isUp() const { return !address_.isEmpty(); }
    // Each connection needs its own name, because connectToBus returns the existing connection for
    // a name already in use. The name is kept so the destructor can close the connection.
    QDBusConnection connect(const QString &name)
    {
        names_ << name;
        return QDBusConnection::connectToBus(address_, name);
    }

private:
    QProcess daemon_;
    QString address_;
    QStringList names_;
};

void announce(QDBusConnection &from, const QString &group, const QString &key, uint scheme)
{
    QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(ThemeManager::kPortalPath),
                                                     QString::fromLatin1(ThemeManager::kPortalSettings),
                                                     QStringLiteral("SettingChanged"));
    // The value is wrapped in a QDBusVariant, so the third argument travels as a D-Bus variant
    // holding an unsigned integer.
    signal << group << key << QVariant::fromValue(QDBusVariant(QVariant::fromValue(scheme)));
    from.send(signal);
}
} // namespace

TEST_F(ThemeManagerTest, FollowsTheDesktopsColourSchemeWhileRunning)
{
    PrivateBus bus;
    if (!bus.isUp())
        GTEST_SKIP() << "no dbus-daemon";
    QDBusConnection app = bus.connect(QStringLiteral("app"));
    QDBusConnection portal = bus.connect(QStringLiteral("portal"));
    QDBusConnection stranger = bus.connect(QStringLiteral("stranger"));
    // The portal connection owns the portal service name, so its signals can be told apart from
    // the stranger's identical ones.
    ASSERT_TRUE(portal.registerService(QString::fromLatin1(ThemeManager::kPortalService)));
    auto &tm = ThemeManager::sharedInstance();
    ASSERT_TRUE(tm.followDesktopAppearance(app));

    // Other settings, and the same signal from anyone but the portal, change nothing.
    announce(portal, QStringLiteral("org.freedesktop.appearance"), QStringLiteral("accent-color"), 1);
    announce(stranger, QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), 1);
    // Signals arrive asynchronously. Waiting 200 ms gives the ignored ones time to be delivered,
    // so the check that nothing changed means something.
    QTest::qWait(200);
    EXPECT_EQ(tm.themeVersion(), ThemeVersion::Normal);
    EXPECT_EQ(posts_, 0);

    // As these checks show, a color-scheme of 1 switches the version to Night, and 2 switches it
    // back to Normal. Each switch is waited for, since it arrives through the bus.
    announce(portal, QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), 1);
    EXPECT_TRUE(nmtest::waitUntil([&] { return tm.themeVersion() == ThemeVersion::Night; }, 3000));
    EXPECT_EQ(tm.systemThemeVersion(), ThemeVersion::Night);
    EXPECT_EQ(posts_, 1);
    announce(portal, QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), 2);
    EXPECT_TRUE(nmtest::waitUntil([&] { return tm.themeVersion() == ThemeVersion::Normal; }, 3000));
    tm.stopFollowingDesktopAppearance(); // off the private bus before it goes
}

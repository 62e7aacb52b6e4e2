// The lock in the running app: a passcode set on its screen locks the next start before any
// record is painted; the stay in the background is judged on the monotonic clock; the digits
// never reach a file; a keychain that cannot be read locks only a user who set a passcode, and
// then says which file it is and what to do.

#include "AppTestSupport.h"

#include "BiometricAuthenticator.h"
#include "CKPostgresConnection.h"
#include "Folders.h"
#include "Glossmer.h"
#include "NMFingerprintLock.h"
#include "NMHomeFlowCell.h"
#include "NMPwdChangeController.h"
#include "NMPwdSettingController.h"
#include "NMPwdVerificationController.h"
#include "NMPasswordCounter.h"
#include "NMPasswordKeyboard.h"
#include "NMRecordStore.h"
#include "NMSingleRecordModel.h"
#include "NMUserDefaults.h"
#include "NavigationController.h"
#include "SecretStore.h"

#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QSet>
#include <QTest>
#include <QThreadPool>

using namespace nm;
using apptest::AppTest;

namespace {

// Notes the order in which widgets are first painted, and which widgets got a paint event.
class PaintRecorder : public QObject {
public:
    // Installing the filter on the application routes every object's events through eventFilter,
    // and removing it in the destructor limits the recording to the recorder's scope, which is why
    // each test makes one inside a block.
    PaintRecorder() { qApp->installEventFilter(this); }
    ~PaintRecorder() override { qApp->removeEventFilter(this); }
    // One entry per paint event, not per widget, so a widget repainted three times adds three
    // entries; front() is the kind painted first.
    std::vector<QString> order;
    // Every object that got a Paint event while the recorder lived, widgets or not.
    QSet<QObject *> painted;

    // Keys left out of the window's painting look like an empty keypad that still takes clicks.
    int unpaintedKeys(NMPasswordKeyboard *keyboard) const
    {
        // A key counts once if it never got a Paint event; with ten keys all painted the result is
        // 0.
        int n = 0;
        for (QAbstractButton *key : keyboard->items())
            n += painted.contains(key) ? 0 : 1;
        return n;
    }

protected:
    // Walks up from the painted widget, and the nearest ancestor that matches decides the entry;
    // at each level a record cell is tested before the lock's two object names, and a paint under
    // neither adds nothing.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            painted.insert(watched);
            // A non-widget casts to null, so the loop below does not run for it.
            auto *w = qobject_cast<QWidget *>(watched);
            for (QWidget *p = w; p; p = p->parentWidget()) {
                if (qobject_cast<NMHomeFlowCell *>(p)) {
                    order.push_back(QStringLiteral("record"));
                    break;
                }
                if (p->objectName() == QLatin1String("NMPasswordKeyboard") || p->objectName() == QLatin1String("forgetButton")) {
                    order.push_back(QStringLiteral("lock"));
                    break;
                }
            }
        }
        // Returning false lets the paint go on to the widget, so recording never changes what is
        // drawn.
        return false;
    }
};

class LockTest : public AppTest {
protected:
    // The shared authenticator takes ownership of the fake; reader keeps a raw pointer to it for
    // the test's lifetime.
    void SetUp() override
    {
        AppTest::SetUp();
        auto fake = std::make_unique<FakeBiometricAuthenticator>();
        reader = fake.get();
        BiometricAuthenticator::setShared(std::move(fake));
    }
    void TearDown() override
    {
        // The test clock and the fake authenticator are cleared only after the base teardown, so
        // the app's teardown still runs with them in place.
        AppTest::TearDown();
        AppLifecycle::setMonotonicClockForTesting({});
        BiometricAuthenticator::setShared(nullptr);
    }
    static void idle()
    {
        // Two rounds, because work finished on a pool thread may post events whose handlers start
        // more pool work; each wait gives up after 30 s.
        for (int i = 0; i < 2; ++i) {
            QCoreApplication::processEvents();
            QThreadPool::globalInstance()->waitForDone(30000);
            QCoreApplication::processEvents();
        }
    }
    // Steps in quarter seconds: 2.0 gives eight steps and 0.75 gives three (t = 0, 0.25, 0.5),
    // each after an idle, plus one final idle.
    void settle(double seconds = 2.0)
    {
        for (double t = 0; t < seconds; t += 0.25) {
            idle();
            step(0.25);
        }
        idle();
    }
    void tap(NMPasswordKeyboard *keyboard, const QString &digits)
    {
        for (const QChar c : digits) {
            idle();
            // Relies on items() and numberStrings() listing the keys in the same order: the
            // digit's index in one picks the button in the other.
            QTest::mouseClick(keyboard->items().at(NMPasswordKeyboard::numberStrings().indexOf(QString(c))), Qt::LeftButton);
        }
        settle(0.75);
    }
    // Null means the app is not locked; the tests use it as the lock check.
    NMPwdVerificationController *lockScreen() const
    {
        return qobject_cast<NMPwdVerificationController *>(currentViewController());
    }
    // Waits out the entrance of the lock screen, then enters digits.
    void unlockWith(const QString &digits)
    {
        NMPwdVerificationController *screen = lockScreen();
        ASSERT_NE(screen, nullptr);
        // Waits at most 60 × 0.1 s = 6 s for the lock screen's entrance to finish before touching
        // its keys.
        for (int i = 0; i < 60 && !screen->isEntryShown(); ++i)
            step(0.1);
        settle(0.75);
        tap(screen->keyboard(), digits);
        settle(1.5);
    }
    // Owned by the shared authenticator set in SetUp.
    FakeBiometricAuthenticator *reader = nullptr;
};

TEST_F(LockTest, APasscodeSetOnItsScreenLocksTheNextStartBeforeAnyRecordIsPainted)
{
    launch();
    settle(3);
    // With no passcode set, the first start must open unlocked.
    ASSERT_EQ(lockScreen(), nullptr);
    NMSingleRecordModel record = apptest::foodRecordToday(QStringLiteral("12.5"));
    NMRecordStore store;
    ASSERT_TRUE(store.actionAddRecord(record));

    auto *setting = new NMPwdSettingController;
    {
        // Scoped so only the paints of the settings screen's push are recorded.
        PaintRecorder paints;
        nm_pushViewController(home(), setting, true);
        settle();
        ASSERT_EQ(currentViewController(), setting);
        EXPECT_EQ(paints.unpaintedKeys(setting->keyboard()), 0);
    }
    // The first six digits choose the passcode and the same six again confirm it.
    tap(setting->keyboard(), "482915");
    tap(setting->keyboard(), "482915");
    settle(3);
    EXPECT_EQ(currentScreenName(), "NMHomeViewController");
    EXPECT_EQ(NMUserDefaults::passcodeState(), NMUserDefaults::PasscodeState::Set);

    quit();
    // Makes the next launch start from the saved state, as a new process would.
    relaunchState();
    {
        // Made before launch so the very first paint of the new start is recorded.
        PaintRecorder paints;
        launch();
        // Checked before any settle: the lock is up as the launch returns.
        ASSERT_NE(lockScreen(), nullptr);
        settle(3);
        ASSERT_FALSE(paints.order.empty());
        EXPECT_EQ(paints.order.front(), "lock");
        EXPECT_EQ(std::count(paints.order.begin(), paints.order.end(), QStringLiteral("record")), 0);
        nmtest::renderToPng(delegate->window(), "lock_app_start");
        for (int i = 0; i < 60 && !lockScreen()->isEntryShown(); ++i)
            step(0.1);
        settle(0.75);
        EXPECT_EQ(paints.unpaintedKeys(lockScreen()->keyboard()), 0);

        // A wrong passcode keeps the lock, and the records underneath still get no paint.
        unlockWith("000000");
        ASSERT_NE(lockScreen(), nullptr);
        EXPECT_EQ(std::count(paints.order.begin(), paints.order.end(), QStringLiteral("record")), 0);
        unlockWith("482915");
        settle(3);
        EXPECT_EQ(lockScreen(), nullptr);
        EXPECT_EQ(currentScreenName(), "NMHomeViewController");
        nmtest::renderToPng(delegate->window(), "lock_app_unlocked");
    }
}

// Digits typed at once at a locked start, while the brand entrance still plays, wait for the
// keys; the keys take the next digit as soon as they show: the right six unlock.
TEST_F(LockTest, DigitsTypedBeforeAndAsTheKeysShowAllCount)
{
    // Sets the passcode directly, so the launch below starts locked without going through the
    // settings screen.
    ASSERT_TRUE(NMUserDefaults::setPasscode(QStringLiteral("482915")));
    launch();
    NMPwdVerificationController *screen = lockScreen();
    ASSERT_NE(screen, nullptr);
    // Types into the focus widget, or the active window when nothing has focus; an ASSERT inside
    // the lambda only leaves the lambda, hence each call is wrapped in ASSERT_NO_FATAL_FAILURE.
    const auto type = [](const char *digits) {
        QWidget *focus = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
        ASSERT_NE(focus, nullptr);
        QTest::keyClicks(focus, digits);
    };
    idle();
    step(0.1);
    ASSERT_FALSE(screen->isEntryShown());
    // Typed at 0.1 s and again at 1.3 s, both while the entrance still hides the keys.
    ASSERT_NO_FATAL_FAILURE(type("48"));
    step(1.2);
    ASSERT_FALSE(screen->isEntryShown());
    ASSERT_NO_FATAL_FAILURE(type("2"));
    // Stops the moment the keys show, waiting at most 60 × 0.05 s = 3 s.
    for (int i = 0; i < 60 && !screen->isEntryShown(); ++i)
        step(0.05);
    ASSERT_TRUE(screen->isEntryShown());
    // "48" and "2" typed before the keys showed make three digits.
    EXPECT_EQ(screen->counter()->count(), 3u) << "digits typed during the entrance";
    ASSERT_NO_FATAL_FAILURE(type("915"));
    settle(3);
    EXPECT_EQ(lockScreen(), nullptr);
    EXPECT_EQ(currentScreenName(), "NMHomeViewController");
}

TEST_F(LockTest, TheDigitsNeverReachAFile)
{
    launch();
    settle(3);
    auto *setting = new NMPwdSettingController;
    nm_pushViewController(home(), setting, true);
    settle();
    tap(setting->keyboard(), "482915");
    tap(setting->keyboard(), "482915");
    settle(3);
    auto *change = new NMPwdChangeController;
    nm_pushViewController(home(), change, true);
    settle();
    tap(change->keyboard(), "482915");
    tap(change->keyboard(), "135790");
    tap(change->keyboard(), "135790");
    settle(3);
    // Confirms that the change to the second passcode really took effect before the files are
    // searched.
    EXPECT_EQ(NMUserDefaults::verifyPasscode("135790"), NMUserDefaults::PasscodeCheck::Match);
    quit();

    // Counts the files read, so an empty or unreadable tree cannot pass the test by finding
    // nothing.
    int files = 0;
    // Hidden and system files are included and subfolders are walked.
    QDirIterator it(nmtest::testRoot(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The rendered screenshots of the run are left out of the search.
        if (path.contains(QLatin1String("/test-output/")))
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        ++files;
        const QByteArray bytes = file.readAll();
        for (const QString &digits : {QStringLiteral("482915"), QStringLiteral("135790")}) {
            // The UTF-16 form in host byte order, so the digits are sought in both their UTF-8 and
            // UTF-16 encodings.
            const QByteArray utf16(reinterpret_cast<const char *>(digits.utf16()), digits.size() * 2);
            EXPECT_FALSE(bytes.contains(digits.toUtf8())) << path.toStdString();
            EXPECT_FALSE(bytes.contains(utf16)) << path.toStdString();
        }
    }
    EXPECT_GT(files, 0);
}

TEST_F(LockTest, TheStayInTheBackgroundIsJudgedOnTheMonotonicClock)
{
    qint64 now = 1000000;
    // Captured by reference: each later change to now is what the app reads as the monotonic time.
    AppLifecycle::setMonotonicClockForTesting([&now] { return now; });
    ASSERT_TRUE(NMUserDefaults::setPasscode("482915"));
    launch();
    unlockWith("482915");
    ASSERT_EQ(lockScreen(), nullptr);
    auto &life = AppLifecycle::shared();
    // Moving to Active first gives every case the same starting state.
    life.moveTo(AppLifecycle::State::Active);

    struct Case {
        const char *name;
        qint64 away;       // ms on the monotonic clock
        bool background;   // minimised (else only the focus was lost)
        bool wallClockBack; // the wall clock was set back an hour meanwhile
        bool locks;
    } cases[] = {
        {"4.9 s", 4900, true, false, false},
        {"5.0 s", 5000, true, false, true},
        {"an hour", 3600000, true, false, true},
        {"wall clock set back", 5000, true, true, true},
        {"focus lost only", 60000, false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        life.moveTo(c.background ? AppLifecycle::State::Background : AppLifecycle::State::Inactive);
        // The clock jumps while the app is away; 4900 ms stays unlocked and 5000 ms locks, so a
        // stay of exactly 5 s already counts.
        now += c.away;
        // Storing a background-entry time an hour ahead of the wall clock makes the wall-clock
        // stay negative; the case still locks because only the monotonic clock is used.
        if (c.wallClockBack)
            NMCacheManager::sharedInstance().setLastDidEnterBackgroundTime(QDateTime::currentDateTime().addSecs(3600));
        life.moveTo(AppLifecycle::State::Active);
        settle(0.5);
        EXPECT_EQ(lockScreen() != nullptr, c.locks);
        if (c.locks)
            unlockWith("482915");
        // Every case ends unlocked, so the next case starts from the same state.
        EXPECT_EQ(lockScreen(), nullptr);
    }
}

TEST_F(LockTest, AKeychainThatCannotBeReadLocksOnlyAUserWhoSetAPasscode)
{
    // The keychain file of a profile that syncs with a PostgreSQL server: it holds the server's
    // password, and the passcode's hash when one was set.
    const QString file = Folders::documents() + QStringLiteral("/Keychain.dat");
    // The app's own choice of keychain, unless a session bus offers the Secret Service here.
    if (Keychain::secretServiceAvailable())
        Keychain::setSharedForTesting(std::make_shared<FileSecretStore>(file));
    const auto keychain = Keychain::shared();
    // The cases below edit this file on disk, so they only hold for the file backend.
    ASSERT_EQ(Keychain::backendName(keychain.get()), "file");
    // The settings key that holds the note of which keychain kind is in use.
    const QString noteKey = QStringLiteral("nm_UserDefaultPasscodeBackendKey");
    enum class Keep { Whole, Truncated, Deleted };
    const struct {
        const char *name;
        bool passcode;
        const char *note; // replaces the keychain's kind noted in the settings
        Keep keep;
        bool locks;
    } cases[] = {
        {"no passcode, file truncated", false, nullptr, Keep::Truncated, false},
        {"no passcode, unknown note", false, "kwallet", Keep::Whole, false},
        {"no passcode, unknown note, file truncated", false, "kwallet", Keep::Truncated, false},
        {"passcode", true, nullptr, Keep::Whole, true},
        {"passcode, file truncated", true, nullptr, Keep::Truncated, true},
        {"passcode, file deleted as the lock advises", true, nullptr, Keep::Deleted, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no keychain file and no note.
        QFile::remove(file);
        NMUserDefaults::nm_saveObject(QVariant(), noteKey);
        // Writing the server password first gives the file content before the passcode is set, so
        // halving it below leaves a damaged, non-empty file.
        ASSERT_EQ(keychain->write(QString::fromLatin1(CKPostgresConnection::kKeychainService),
                                  QStringLiteral("postgresql://alice@db.example.org/nummo"), "secret"),
                  SecretStore::Status::Ok);
        if (c.passcode) {
            ASSERT_TRUE(NMUserDefaults::setPasscode("482915"));
        }
        if (c.note)
            NMUserDefaults::nm_saveObject(QString::fromLatin1(c.note), noteKey);
        if (c.keep == Keep::Truncated) {
            ASSERT_TRUE(QFile::resize(file, QFileInfo(file).size() / 2));
        } else if (c.keep == Keep::Deleted) {
            ASSERT_TRUE(QFile::remove(file));
        }
        // Drops the cached settings so the launch reads them again from disk.
        UserDefaults::resetShared();

        // Made before launch so the lines logged during the start are caught.
        nmtest::LogCapture log;
        launch();
        settle(3);
        const QStringList told = log.linesWith({QStringLiteral("passcode's keychain")});
        // The deleted-file case lands here as well: with no keychain left, the user is not locked.
        if (!c.locks) {
            EXPECT_EQ(lockScreen(), nullptr);
            EXPECT_EQ(currentScreenName(), "NMHomeViewController");
            EXPECT_TRUE(told.isEmpty()) << told.join('\n').toStdString();
        } else if (c.keep == Keep::Truncated) {
            // Never unlocked by the error: the lock names the file and what can be done, once in
            // the log too, and the right passcode cannot open it.
            ASSERT_NE(lockScreen(), nullptr);
            for (int i = 0; i < 60 && !lockScreen()->isEntryShown(); ++i)
                step(0.1);
            settle(0.75);
            QLabel *note = lockScreen()->keychainProblemLabel();
            EXPECT_TRUE(note->isVisible());
            EXPECT_EQ(note->text(), NMLocalizedString(QStringLiteral("passcode_keychain_file_unreadable"))
                                        .replace(QStringLiteral("%@"), file));
            EXPECT_TRUE(note->text().contains(file));
            // The note's bottom edge must sit within 40 px above the top of the digit counter.
            EXPECT_GE(note->y() + note->height(), lockScreen()->counter()->y() - 40);
            EXPECT_LE(note->y() + note->height(), lockScreen()->counter()->y());
            nmtest::renderToPng(delegate->window(), "lock_keychain_unreadable");
            EXPECT_EQ(told.size(), 1);
            // Exactly one log line names both the file and the failure.
            EXPECT_EQ(log.linesWith({file, QStringLiteral("cannot be read")}).size(), 1);
            unlockWith("482915");
            // Even the right passcode leaves the lock in place while the keychain cannot be read.
            EXPECT_NE(lockScreen(), nullptr);
        } else {
            unlockWith("482915");
            EXPECT_EQ(lockScreen(), nullptr);
            EXPECT_TRUE(told.isEmpty());
        }
        // Quit and relaunch the state, so the next case's launch starts from disk.
        quit();
        relaunchState();
    }
    // Clears the keychain this test may have set, so later tests get the app's own choice.
    Keychain::setSharedForTesting(nullptr);
}

} // namespace

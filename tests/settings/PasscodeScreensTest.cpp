// The set, change and turn-off screens as sequences of six-digit entries: the tips shown, the
// stored passcode, the status notifications, and failures of the keychain.

#include "LockTestSupport.h"

#include "Glossmer.h"
#include "NMPwdChangeController.h"
#include "NMPwdDisableController.h"
#include "NMPwdSettingController.h"
#include "NavigationController.h"

using namespace nm;

namespace {

// Chooses which of the three passcode screens open builds.
enum class Screen { Set, Change, Disable };

class PasscodeScreensTest : public locktest::LockTest {
protected:
    // Pushes the chosen screen without animation and runs idle work, so the screen has appeared
    // and posted anything it posts on appearing before the first tap.
    NMBasePwdController *open(Screen kind)
    {
        NMBasePwdController *screen = nullptr;
        switch (kind) {
        case Screen::Set:
            screen = new NMPwdSettingController;
            break;
        case Screen::Change:
            screen = new NMPwdChangeController;
            break;
        case Screen::Disable:
            screen = new NMPwdDisableController;
            break;
        }
        nav->pushViewController(screen, false);
        idle();
        return screen;
    }
    // The stored passcode: "" none, "?" unreadable, else the digits that match.
    QString stored(const QStringList &candidates)
    {
        // The state is checked before any verifying, so a missing or unreadable passcode is not
        // mistaken for one that matches no candidate, which gives "other".
        switch (NMUserDefaults::passcodeState()) {
        case NMUserDefaults::PasscodeState::None:
            return {};
        case NMUserDefaults::PasscodeState::Error:
            return QStringLiteral("?");
        case NMUserDefaults::PasscodeState::Set:
            break;
        }
        // Returns the first candidate the store verifies as a match.
        for (const QString &c : candidates)
            if (NMUserDefaults::verifyPasscode(c) == NMUserDefaults::PasscodeCheck::Match)
                return c;
        return QStringLiteral("other");
    }
    // Counts every status notification while a test runs; tests reset statusPosts before the part
    // they count.
    void SetUp() override
    {
        LockTest::SetUp();
        NotificationCenter::defaultCenter().addObserver(&observer, QStringLiteral("kPasscodeStatusChangedNotification"),
                                                        [this](const Notification &) { ++statusPosts; });
    }
    void TearDown() override
    {
        // The observer is removed before LockTest tears down, so no later post reaches the lambda
        // that captures this fixture.
        NotificationCenter::defaultCenter().removeObservers(&observer);
        LockTest::TearDown();
    }
    QObject observer;
    int statusPosts = 0;
};

TEST_F(PasscodeScreensTest, EntrySequencesGiveTheirTipsAndStoredPasscode)
{
    struct Case {
        const char *name;
        Screen screen;
        QString before;       // passcode set first ("" none)
        QStringList entries;  // six digits each
        const char *tips;     // tips key after the last entry and its shake
        QString after;        // stored passcode at the end
        bool done;            // the done step ran (the screen pops itself)
        int posts;            // status notifications, the one on appearing included
    } cases[] = {
        {"set", Screen::Set, "", {"482915", "482915"}, "completed_passcode", "482915", true, 2},
        {"set mismatch", Screen::Set, "", {"482915", "111111"}, "enter_passcode", "", false, 1},
        {"set after mismatch", Screen::Set, "", {"482915", "111111", "135790", "135790"}, "completed_passcode",
         "135790", true, 2},
        {"set after half", Screen::Set, "", {"482915"}, "verify_passcode", "", false, 1},
        {"change wrong old", Screen::Change, "482915", {"000000"}, "enter_old_passcode", "482915", false, 0},
        {"change old ok", Screen::Change, "482915", {"482915"}, "enter_new_passcode", "482915", false, 0},
        {"change mismatch", Screen::Change, "482915", {"482915", "135790", "246802"}, "enter_new_passcode", "482915",
         false, 0},
        {"change", Screen::Change, "482915", {"482915", "135790", "135790"}, "completed_passcode", "135790", true, 0},
        {"change to same", Screen::Change, "482915", {"482915", "482915", "482915"}, "completed_passcode", "482915",
         true, 0},
        {"change after mismatch", Screen::Change, "482915", {"482915", "135790", "246802", "246802", "246802"},
         "completed_passcode", "246802", true, 0},
        {"disable wrong", Screen::Disable, "482915", {"000000"}, "try_again", "482915", false, 1},
        {"disable wrong twice", Screen::Disable, "482915", {"000000", "999999"}, "try_again", "482915", false, 1},
        {"disable", Screen::Disable, "482915", {"000000", "482915"}, "completed_passcode", "", true, 2},
    };
    // Every passcode any case enters, so stored can name whichever one ended up saved.
    const QStringList all = {"482915", "135790", "246802", "000000", "111111", "999999"};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // An empty string leaves no passcode, so the set cases start from none.
        ASSERT_TRUE(NMUserDefaults::setPasscode(c.before));
        // Reset before opening so the count includes any post made on appearing: the set and
        // turn-off screens post once then and once more on finishing, while the change screen
        // posts none even when it stores a new passcode.
        statusPosts = 0;
        // Guarded, since a finished screen pops itself and can be deleted before the case ends.
        QPointer<NMBasePwdController> screen = open(c.screen);
        for (const QString &entry : c.entries) {
            tap(screen->keyboard(), entry);
            step(0.6); // the shake or the second step's reset
            idle();
        }
        EXPECT_EQ(screen->tipsLabel()->text(), NMLocalizedString(QString::fromLatin1(c.tips)));
        if (!c.done) {
            // An unfinished screen has cleared its circles after the last entry; a finished one is
            // not checked.
            EXPECT_EQ(screen->counter()->count(), 0u);
        }
        // Whatever the outcome, no digits stay held in pwd.
        EXPECT_TRUE(screen->pwd().isEmpty());
        EXPECT_EQ(stored(all), c.after);
        EXPECT_EQ(statusPosts, c.posts);
        // Done: the keys are gone and the screen pops itself about 1.55 s after the last digit.
        EXPECT_EQ(screen->keyboard()->keysShown(), !c.done);
        // Two one-second steps cover the delay before a finished screen pops, with idle after each
        // so work queued by the first step runs before the second.
        step(1.0);
        idle();
        step(1.0);
        idle();
        EXPECT_EQ(nav->topViewController() == root, c.done);
        // Unfinished screens are popped here so each case starts again from the root.
        if (!c.done)
            nav->popViewController(false);
        idle();
        // Objects deleted later are deleted now, so no popped screen lingers into the next case.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_EQ(nav->topViewController(), root);
    }
}

TEST_F(PasscodeScreensTest, KeysDuringTheShakeAndTheBackButtonChangeNothing)
{
    auto *screen = open(Screen::Set);
    // A second entry unlike the first is a mismatch, which starts the shake.
    tap(screen->keyboard(), "482915");
    tap(screen->keyboard(), "111111");
    // Shaking: the keys are off.
    step(0.2);
    // 0.2 s into the shake these taps are ignored and the failure tip still shows; 0.4 s later the
    // circles are empty and the first tip is back.
    tap(screen->keyboard(), "12");
    EXPECT_EQ(screen->tipsLabel()->text(), NMLocalizedString("verify_failed"));
    step(0.4);
    EXPECT_EQ(screen->counter()->count(), 0u);
    EXPECT_EQ(screen->tipsLabel()->text(), NMLocalizedString("enter_passcode"));
    // After the shake taps count again: two digits fill two circles.
    tap(screen->keyboard(), "48");
    EXPECT_EQ(screen->counter()->count(), 2u);
    // Typed digits act as taps.
    QTest::keyClicks(screen->view(), "29");
    EXPECT_EQ(screen->counter()->count(), 4u);
    // Back: nothing stored, nothing more posted, the digits are dropped.
    const int posts = statusPosts;
    // pop is the screen's own back action; the 0.6 s step and idle let it finish before the
    // checks.
    screen->pop();
    step(0.6);
    idle();
    EXPECT_EQ(nav->topViewController(), root);
    EXPECT_EQ(NMUserDefaults::passcodeState(), NMUserDefaults::PasscodeState::None);
    EXPECT_EQ(statusPosts, posts);
}

TEST_F(PasscodeScreensTest, AFailedKeychainWriteShowsAnErrorAndKeepsTheStoredState)
{
    struct Case {
        const char *name;
        Screen screen;
        QString before;
        QStringList entries;
        // Pointer to the store member that switches failure on or off, since removing fails the
        // turn-off case and writing fails the other two.
        void (nm::MemorySecretStore::*fail)(bool);
    } cases[] = {
        {"set", Screen::Set, "", {"482915", "482915"}, &nm::MemorySecretStore::setFailWrites},
        {"change", Screen::Change, "482915", {"482915", "135790", "135790"}, &nm::MemorySecretStore::setFailWrites},
        {"disable", Screen::Disable, "482915", {"482915"}, &nm::MemorySecretStore::setFailRemoves},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(NMUserDefaults::setPasscode(c.before));
        // Clears the shared HUD so the error checked below can only come from this case.
        ProgressHud::resetShared();
        QPointer<NMBasePwdController> screen = open(c.screen);
        // Reset after opening, so the post on appearing is not counted and any post here would
        // come from a save.
        statusPosts = 0;
        (keychain.get()->*c.fail)(true);
        for (const QString &entry : c.entries)
            tap(screen->keyboard(), entry);
        (keychain.get()->*c.fail)(false);
        EXPECT_EQ(ProgressHud::shared().kind(), ProgressHud::Kind::Error);
        EXPECT_EQ(ProgressHud::shared().status(), NMLocalizedString("passcode_save_failed"));
        // A failed save must not claim completion, post a status change or hide the keys.
        EXPECT_NE(screen->tipsLabel()->text(), NMLocalizedString("completed_passcode"));
        EXPECT_EQ(statusPosts, 0);
        EXPECT_TRUE(screen->keyboard()->keysShown());
        EXPECT_EQ(NMUserDefaults::passcodeState(), c.before.isEmpty() ? NMUserDefaults::PasscodeState::None
                                                                       : NMUserDefaults::PasscodeState::Set);
        if (!c.before.isEmpty()) {
            EXPECT_EQ(NMUserDefaults::verifyPasscode(c.before), NMUserDefaults::PasscodeCheck::Match);
        }
        // Two seconds is longer than a finished screen waits before popping itself, so still being
        // on top shows no pop was scheduled.
        step(2);
        EXPECT_EQ(nav->topViewController(), screen.data());
        nav->popViewController(false);
        idle();
    }
}

TEST_F(PasscodeScreensTest, ScreensRenderByDayAndNight)
{
    // Each theme renders a set screen with two digits entered, half a second after the taps, and
    // pops it before the next theme.
    for (const ThemeVersion version : {ThemeVersion::Normal, ThemeVersion::Night}) {
        ThemeManager::sharedInstance().setThemeVersion(version);
        auto *screen = open(Screen::Set);
        tap(screen->keyboard(), "48");
        step(0.5);
        nmtest::renderToPng(window.get(), version == ThemeVersion::Night ? "lock_set_screen_night" : "lock_set_screen_day");
        nav->popViewController(false);
        idle();
    }
}

} // namespace

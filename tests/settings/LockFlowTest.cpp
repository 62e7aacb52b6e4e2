// The lock flow: the fingerprint first under the blur cover, every failure leading to the
// passcode screen, the passcode screen unlocking only with the right digits, and a keychain
// that cannot be read keeping the lock up.

#include "LockTestSupport.h"

#include "Glossmer.h"
#include "NMBrandImageView.h"
#include "NMCircleMenu.h"
#include "NMLaunchAnimationView.h"
#include "NMPwdVerificationController.h"
#include "ViewControllerExtensions.h"

#include <QPushButton>

using namespace nm;
using Outcome = nm::BiometricAuthenticator::Outcome;

namespace {

class LockFlowTest : public locktest::LockTest {
protected:
    // The base set-up runs first so the notification center and keychain are fresh. The passcode
    // 482915 is stored before every test, so each later `enter` with those digits is the right
    // try.
    void SetUp() override
    {
        LockTest::SetUp();
        auto &center = NotificationCenter::defaultCenter();
        // The counters grow for the whole test; the loop tests zero them again for each case.
        center.addObserver(&observer, kNMPasscodeVerificationWillShowNotification, [this](const Notification &) { ++willShow; });
        center.addObserver(&observer, kNMPasscodeVerificationCompletionNotification, [this](const Notification &) { ++completions; });
        ASSERT_TRUE(NMUserDefaults::setPasscode("482915"));
    }
    void TearDown() override
    {
        // The observers go before the base tear-down because their lambdas capture `this` and must
        // not be called once the fixture is gone.
        NotificationCenter::defaultCenter().removeObservers(&observer);
        LockTest::TearDown();
    }
    NMPwdVerificationController *lockScreen() const
    {
        // This is null whenever the top controller is something else, such as while the blur cover
        // is up or after an unlock.
        return qobject_cast<NMPwdVerificationController *>(currentViewController());
    }
    // Runs the entrance until the keys are there.
    NMPwdVerificationController *enteredLockScreen()
    {
        auto *screen = lockScreen();
        if (!screen)
            return nullptr;
        // The loop polls for at most 100 steps of 0.1 s on the manual clock; the extra 0.6 s lets
        // the entrance finish. Null comes back if the keys never show.
        for (int i = 0; i < 100 && !screen->isEntryShown(); ++i)
            step(0.1);
        step(0.6);
        return screen->isEntryShown() ? screen : nullptr;
    }
    void enter(NMPwdVerificationController *screen, const QString &digits)
    {
        // Stepping the clock and idling twice gives the background keychain check time to answer,
        // then lets the shake or the dismissal that follows it run.
        tap(screen->keyboard(), digits);
        step(0.6);
        idle();
        step(0.6);
        idle();
    }
    // This is a plain object used only as the key under which both observers are registered and
    // later removed.
    QObject observer;
    int willShow = 0, completions = 0;
};

TEST_F(LockFlowTest, WithoutAReaderThePasscodeScreenComesAtOnceAndOnlyTheRightDigitsUnlock)
{
    // With no reader, no blur cover is made and no fingerprint evaluation is started.
    reader->available = false;
    NMFingerprintLock::presentVerification();
    EXPECT_EQ(NMFingerprintLock::blurCover(), nullptr);
    EXPECT_EQ(reader->evaluations, 0);
    EXPECT_EQ(willShow, 1);
    ASSERT_NE(lockScreen(), nullptr);
    // Keys tapped during the entrance do nothing.
    tap(lockScreen()->keyboard(), "48");
    // The two digits tapped before the entry shows leave the counter at zero.
    EXPECT_EQ(lockScreen()->counter()->count(), 0u);
    NMPwdVerificationController *screen = enteredLockScreen();
    ASSERT_NE(screen, nullptr);
    nmtest::renderToPng(window.get(), "lock_screen_day");

    // A second request while showing does nothing.
    NMFingerprintLock::presentVerification();
    // A second present while the lock shows posts no second will-show notification.
    EXPECT_EQ(willShow, 1);

    // Wrong tries, as many as wanted, are answered by the shake; Escape does not leave.
    for (int i = 0; i < 3; ++i) {
        // After each wrong try the screen stays and both the counter and the typed digits are
        // cleared. Three tries in a row bring no lockout.
        enter(screen, "000000");
        EXPECT_EQ(lockScreen(), screen);
        EXPECT_EQ(screen->counter()->count(), 0u);
        EXPECT_TRUE(screen->pwd().isEmpty());
    }
    QTest::keyClick(host, Qt::Key_Escape);
    idle();
    EXPECT_EQ(lockScreen(), screen);
    EXPECT_EQ(completions, 0);

    // The forget menu closes and unlocks nothing.
    QTest::mouseClick(screen->forgetButton(), Qt::LeftButton);
    step(0.6);
    ASSERT_NE(screen->menu(), nullptr);
    nmtest::renderToPng(window.get(), "lock_forget_menu");
    // The button at index 1 closes the menu; the lock screen stays on top afterwards.
    QTest::mouseClick(screen->menu()->buttons().at(1), Qt::LeftButton);
    step(0.6);
    idle();
    EXPECT_EQ(lockScreen(), screen);

    enter(screen, "482915");
    // The extra second on the clock lets the dismissal animation end, so the controller is gone
    // and completion is posted once.
    step(1.0);
    idle();
    EXPECT_EQ(lockScreen(), nullptr);
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(NMFingerprintLock::isShowing());
}

TEST_F(LockFlowTest, AMatchUnlocksAndEveryOtherOutcomeLeadsToThePasscodeScreen)
{
    // Match is the only outcome marked as unlocking; every other outcome must go to the passcode
    // screen.
    struct Case {
        Outcome outcome;
        bool unlocks;
    } cases[] = {{Outcome::Match, true},      {Outcome::NoMatch, false}, {Outcome::Cancelled, false},
                 {Outcome::Fallback, false},  {Outcome::Busy, false},    {Outcome::Refused, false},
                 {Outcome::Error, false},     {Outcome::TimedOut, false}, {Outcome::Unavailable, false}};
    reader->available = true;
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.outcome));
        // The counters are reset here because the fixture lives on across all nine cases.
        willShow = completions = 0;
        reader->claims = reader->releases = 0;
        NMFingerprintLock::presentVerification();
        // With a reader, the blur cover comes first and the lock screen is not shown yet.
        ASSERT_NE(NMFingerprintLock::blurCover(), nullptr);
        EXPECT_TRUE(NMFingerprintLock::blurCover()->isVisible());
        EXPECT_EQ(lockScreen(), nullptr);
        reader->answer(c.outcome);
        reader->answer(Outcome::Match); // a late second answer is never delivered
        step(0.3);
        idle();
        EXPECT_EQ(NMFingerprintLock::blurCover(), nullptr);
        // One claim and one release show the reader is taken once and given back once, even with
        // the late second answer.
        EXPECT_EQ(reader->claims, 1);
        EXPECT_EQ(reader->releases, 1);
        EXPECT_EQ(willShow, 1);
        EXPECT_EQ(completions, c.unlocks ? 1 : 0);
        // The lock screen is present exactly when the case does not unlock.
        EXPECT_EQ(lockScreen() != nullptr, !c.unlocks);
        if (!c.unlocks) {
            auto *screen = enteredLockScreen();
            ASSERT_NE(screen, nullptr);
            enter(screen, "482915");
            step(1.0);
            idle();
            EXPECT_EQ(completions, 1);
        }
        // Each case ends unlocked, so the next present starts from a fresh state.
        EXPECT_EQ(lockScreen(), nullptr);
        EXPECT_FALSE(NMFingerprintLock::isShowing());
    }
}

TEST_F(LockFlowTest, EscapeAndThePasscodeButtonOfTheCoverCancelTheFingerprint)
{
    reader->available = true;
    for (const ThemeVersion version : {ThemeVersion::Normal, ThemeVersion::Night}) {
        ThemeManager::sharedInstance().setThemeVersion(version);
        NMFingerprintLock::presentVerification();
        ASSERT_NE(NMFingerprintLock::blurCover(), nullptr);
        nmtest::renderToPng(window.get(), version == ThemeVersion::Night ? "lock_blur_cover_night" : "lock_blur_cover_day");
        // Each theme tries a different exit: Escape in the normal theme, the cover's fallback
        // button at night.
        if (version == ThemeVersion::Normal)
            QTest::keyClick(window.get(), Qt::Key_Escape);
        else
            QTest::mouseClick(NMFingerprintLock::blurCover()->findChild<QPushButton *>("fallbackButton"), Qt::LeftButton);
        step(0.3);
        idle();
        // Equal counts show that cancelling gave the reader back.
        EXPECT_EQ(reader->releases, reader->claims);
        auto *screen = enteredLockScreen();
        ASSERT_NE(screen, nullptr);
        if (version == ThemeVersion::Night)
            nmtest::renderToPng(window.get(), "lock_screen_night");
        enter(screen, "482915");
        step(1.0);
        idle();
        EXPECT_EQ(lockScreen(), nullptr);
    }
}

TEST_F(LockFlowTest, AnUnreadableKeychainKeepsTheLockUpAndReadsAgainAtEachTry)
{
    keychain->setFailReads(true);
    // A passcode still counts as set while reads fail, so the lock is presented.
    EXPECT_TRUE(NMUserDefaults::haveSetPasscode());
    NMFingerprintLock::presentVerification();
    EXPECT_EQ(ProgressHud::shared().status(), NMLocalizedString("passcode_store_unavailable"));
    // The toast stands above the lock screen, not under it.
    ASSERT_NE(lockScreen(), nullptr);
    ProgressHud &hud = ProgressHud::shared();
    QWidget *lockView = lockScreen()->view();
    // The toast must be a sibling of the lock view. A later place in the children list means it is
    // stacked above.
    ASSERT_EQ(hud.parentWidget(), lockView->parentWidget());
    EXPECT_TRUE(hud.isVisible());
    const QObjectList stack = hud.parentWidget()->children();
    EXPECT_GT(stack.indexOf(&hud), stack.indexOf(lockView));
    auto *screen = enteredLockScreen();
    ASSERT_NE(screen, nullptr);
    // The order is checked again after the entrance, since the lock view could be raised while it
    // animates in.
    EXPECT_GT(hud.parentWidget()->children().indexOf(&hud), hud.parentWidget()->children().indexOf(lockView));
    // The screen says where the passcode is kept (here no file: the desktop's keyring).
    EXPECT_TRUE(screen->keychainProblemLabel()->isVisible());
    EXPECT_EQ(screen->keychainProblemLabel()->text(), NMLocalizedString("passcode_keyring_unreadable"));
    // The shared toast is cleared so that the status checked below can only come from the new try.
    // This proves the keychain is read again.
    ProgressHud::resetShared();
    enter(screen, "482915");
    EXPECT_EQ(lockScreen(), screen);
    EXPECT_EQ(ProgressHud::shared().status(), NMLocalizedString("passcode_store_unavailable"));
    EXPECT_EQ(completions, 0);
    // Once reads work again, the same digits unlock.
    keychain->setFailReads(false);
    enter(screen, "482915");
    step(1.0);
    idle();
    EXPECT_EQ(lockScreen(), nullptr);
    EXPECT_EQ(completions, 1);
}

TEST_F(LockFlowTest, AKeychainNotedAsTheSecretServiceIsNeverReadAsEmptyFromAnotherOne)
{
    // The passcode was written to the in-memory store; another kind of store is unreadable.
    nm::Keychain::setSharedForTesting(std::make_shared<nm::FileSecretStore>(nmtest::testRoot() + "/Keychain.dat"));
    // The note that the passcode lives in another store makes a store that lacks it read as an
    // error, not as no passcode.
    EXPECT_EQ(NMUserDefaults::passcodeState(), NMUserDefaults::PasscodeState::Error);
    EXPECT_TRUE(NMUserDefaults::haveSetPasscode());
    EXPECT_EQ(NMUserDefaults::verifyPasscode("482915"), NMUserDefaults::PasscodeCheck::Error);
    nm::Keychain::setSharedForTesting(keychain);
    // Swapping back to the in-memory store makes the same digits match.
    EXPECT_EQ(NMUserDefaults::verifyPasscode("482915"), NMUserDefaults::PasscodeCheck::Match);
    // Turned off, the note goes: the next passcode may live in whichever store is there.
    ASSERT_TRUE(NMUserDefaults::setPasscode(QString()));
    nm::Keychain::setSharedForTesting(std::make_shared<nm::FileSecretStore>(nmtest::testRoot() + "/Keychain.dat"));
    EXPECT_EQ(NMUserDefaults::passcodeState(), NMUserDefaults::PasscodeState::None);
    nm::Keychain::setSharedForTesting(keychain);
}

} // namespace

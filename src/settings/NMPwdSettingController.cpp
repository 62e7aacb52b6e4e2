/*
 * Sets a new passcode by entering it twice. isFirstEnter_ chooses which buffer receives digits.
 * When the counter fills on the first entry, the prompt switches to verify and counting starts
 * again. When the second entry fills, the two are compared: equal entries are stored, and unequal
 * ones show an error and then clear() back to the first entry.
 */
#include "NMPwdSettingController.h"

#include "FlatGlyphButton.h"
#include "Glossmer.h"
#include "NMPasswordCounter.h"
#include "NMPasswordKeyboard.h"
#include "ViewControllerExtensions.h"
#include "ViewExtensions.h"

namespace nm {

NMPwdSettingController::NMPwdSettingController(QObject *parent) : NMBasePwdController(parent) {}

void NMPwdSettingController::setupSubviews()
{
    NMBasePwdController::setupSubviews();
    QPointer<NMPwdSettingController> self(this);
    backButton_ = nm_addBackButtonWithTarget(nm_navBar(this), [self] {
        if (self)
            self->pop();
    }, nm_shouldAdjustMarginTop(this));
    nm_setTitle(this, NMLocalizedString(QStringLiteral("setting_passcode")));
    clear();
    keyboard()->setNumberTappedHandler([self](const QString &digit) {
        if (self)
            self->input(digit);
    });
}

void NMPwdSettingController::viewWillAppear(bool animated)
{
    NMBasePwdController::viewWillAppear(animated);
    postPasscodeChangedNotification();
}

void NMPwdSettingController::clearSecrets()
{
    NMBasePwdController::clearSecrets();
    nm_wipe(firstPasscode_);
    nm_wipe(secondPasscode_);
}

// Returns to the first entry with both buffers wiped. It runs from setupSubviews before the
// handler is set, after a mismatch, and after a failed store.
void NMPwdSettingController::clear()
{
    setTips(NMLocalizedString(QStringLiteral("enter_passcode")));
    isFirstEnter_ = true;
    nm_wipe(firstPasscode_);
    nm_wipe(secondPasscode_);
    counter()->reset();
}

void NMPwdSettingController::input(const QString &digit)
{
    // The counter moves before the digit is appended, so isFull below includes this digit.
    counter()->addCount();
    if (isFirstEnter_) {
        firstPasscode_.append(digit);
        if (counter()->isFull()) {
            setTips(NMLocalizedString(QStringLiteral("verify_passcode")));
            isFirstEnter_ = false;
            // The counter restarts for the confirmation, while firstPasscode_ is kept for the
            // comparison.
            counter()->reset();
        }
        return;
    }
    secondPasscode_.append(digit);
    if (!counter()->isFull())
        return;
    if (firstPasscode_ == secondPasscode_) {
        setPwdSuccessfully();
    } else {
        QPointer<NMPwdSettingController> self(this);
        errorWithInfo(NMLocalizedString(QStringLiteral("verify_failed")), [self] {
            if (self)
                self->clear();
        });
    }
}

void NMPwdSettingController::setPwdSuccessfully()
{
    QPointer<NMPwdSettingController> self(this);
    // secondPasscode_ equals firstPasscode_ here, so storing either gives the same passcode.
    storePasscode(secondPasscode_, [self](bool ok) {
        if (!self)
            return;
        if (!ok) {
            self->clear(); // nothing stored: start again
            return;
        }
        self->commitCompletionAnimationWithInfo(NMLocalizedString(QStringLiteral("completed_passcode")));
        self->postPasscodeChangedNotification();
    });
}

} // namespace nm

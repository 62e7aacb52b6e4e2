/*
 * Changes the passcode in three steps held in step_: the old passcode, checked by verifyPwd; the
 * new one, collected into firstPasscode_; and the new one again, collected into secondPasscode_
 * and compared. Every keypad digit goes to input(), and counter() counts the digits of the current
 * step until isFull ends it. setStep wipes the buffer of the step being entered and of every later
 * step, then resets the counter. Errors return to step 0 or step 1 once errorWithInfo's callback
 * runs.
 */
#include "NMPwdChangeController.h"

#include "FlatGlyphButton.h"
#include "Glossmer.h"
#include "NMPasswordCounter.h"
#include "NMPasswordKeyboard.h"
#include "ViewControllerExtensions.h"
#include "ViewExtensions.h"

namespace nm {

NMPwdChangeController::NMPwdChangeController(QObject *parent) : NMBasePwdController(parent) {}

void NMPwdChangeController::setupSubviews()
{
    NMBasePwdController::setupSubviews();
    // Callbacks hold a QPointer and check it, so they do nothing once the controller is gone.
    QPointer<NMPwdChangeController> self(this);
    backButton_ = nm_addBackButtonWithTarget(nm_navBar(this), [self] {
        if (self)
            self->pop();
    }, nm_shouldAdjustMarginTop(this));
    nm_setTitle(this, NMLocalizedString(QStringLiteral("change_passcode")));
    setStep(0);
    keyboard()->setNumberTappedHandler([self](const QString &digit) {
        if (self)
            self->input(digit);
    });
}

void NMPwdChangeController::clearSecrets()
{
    NMBasePwdController::clearSecrets();
    nm_wipe(firstPasscode_);
    nm_wipe(secondPasscode_);
}

// Any other value is still stored in step_, but it returns before anything is wiped or the counter
// is reset, and input() then ignores every digit.
void NMPwdChangeController::setStep(unsigned step)
{
    step_ = step;
    switch (step) {
    case 0:
        // Only step 0 clears the base class's entered digits. The success path clears them itself
        // before moving to step 1.
        clearPwd();
        nm_wipe(firstPasscode_);
        nm_wipe(secondPasscode_);
        setTips(NMLocalizedString(QStringLiteral("enter_old_passcode")));
        break;
    case 1:
        nm_wipe(firstPasscode_);
        nm_wipe(secondPasscode_);
        setTips(NMLocalizedString(QStringLiteral("enter_new_passcode")));
        break;
    case 2:
        nm_wipe(secondPasscode_);
        setTips(NMLocalizedString(QStringLiteral("verify_passcode")));
        break;
    default:
        return;
    }
    counter()->reset();
}

void NMPwdChangeController::input(const QString &digit)
{
    // The counter moves before the digit is stored, so isFull below already includes this digit.
    counter()->addCount();
    QPointer<NMPwdChangeController> self(this);
    switch (step_) {
    case 0:
        // The old passcode goes into the base buffer via addPwdNumber, because that buffer is what
        // verifyPwd checks.
        addPwdNumber(digit);
        if (!counter()->isFull())
            return;
        verifyPwd([self](bool match) {
            if (!self)
                return;
            if (match) {
                self->clearPwd();
                self->setStep(1);
                return;
            }
            self->errorWithInfo(NMLocalizedString(QStringLiteral("old_passcode_wrong")), [self] {
                if (self)
                    self->setStep(0);
            });
        });
        break;
    case 1:
        firstPasscode_.append(digit);
        if (counter()->isFull())
            setStep(2);
        break;
    case 2:
        secondPasscode_.append(digit);
        if (!counter()->isFull())
            return;
        // For example, "123456" followed by "123457" shows verify_failed and then returns to step
        // 1, which wipes both entries.
        if (firstPasscode_ == secondPasscode_) {
            changePwdSuccessfully();
        } else {
            errorWithInfo(NMLocalizedString(QStringLiteral("verify_failed")), [self] {
                if (self)
                    self->setStep(1);
            });
        }
        break;
    default:
        break;
    }
}

void NMPwdChangeController::changePwdSuccessfully()
{
    QPointer<NMPwdChangeController> self(this);
    // At this point the two entries are equal, so storing the first is enough.
    storePasscode(firstPasscode_, [self](bool ok) {
        if (!self)
            return;
        if (!ok) {
            self->setStep(1); // the old passcode stays; ask for the new one again
            return;
        }
        self->commitCompletionAnimationWithInfo(NMLocalizedString(QStringLiteral("completed_passcode")));
    });
}

} // namespace nm

/*
 * Turns the passcode off. Digits go into the base buffer, and once the counter is full verifyPwd
 * checks them. On a match, an empty passcode is stored, then the completion animation plays and a
 * change notification is posted. A mismatch (after errorWithInfo) or a failed store both lead to
 * retry(), which clears the entry and the counter.
 */
#include "NMPwdDisableController.h"

#include "FlatGlyphButton.h"
#include "Glossmer.h"
#include "NMPasswordCounter.h"
#include "NMPasswordKeyboard.h"
#include "ViewControllerExtensions.h"
#include "ViewExtensions.h"

namespace nm {

NMPwdDisableController::NMPwdDisableController(QObject *parent) : NMBasePwdController(parent) {}

void NMPwdDisableController::setupSubviews()
{
    NMBasePwdController::setupSubviews();
    QPointer<NMPwdDisableController> self(this);
    backButton_ = nm_addBackButtonWithTarget(nm_navBar(this), [self] {
        if (self)
            self->pop();
    }, nm_shouldAdjustMarginTop(this));
    nm_setTitle(this, NMLocalizedString(QStringLiteral("disable_passcode")));
    setTips(NMLocalizedString(QStringLiteral("enter_passcode")));
    keyboard()->setNumberTappedHandler([self](const QString &digit) {
        if (!self)
            return;
        self->addPwdNumber(digit);
        self->counter()->addCount();
        // isFull is checked after both the stored digit and the count are updated, so the
        // completion step sees the whole entry.
        if (self->counter()->isFull())
            self->numberInputCompletion();
    });
}

void NMPwdDisableController::viewWillAppear(bool animated)
{
    NMBasePwdController::viewWillAppear(animated);
    // The change notification goes out each time this screen appears, as well as after a
    // successful disable.
    postPasscodeChangedNotification();
}

void NMPwdDisableController::retry()
{
    clearPwd();
    counter()->reset();
}

void NMPwdDisableController::numberInputCompletion()
{
    QPointer<NMPwdDisableController> self(this);
    verifyPwd([self](bool match) {
        if (!self)
            return;
        if (!match) {
            self->errorWithInfo(NMLocalizedString(QStringLiteral("try_again")), [self] {
                if (self)
                    self->retry();
            });
            return;
        }
        // Storing an empty QString is what turns the passcode off here.
        self->storePasscode(QString(), [self](bool ok) {
            if (!self)
                return;
            if (!ok) {
                self->retry(); // the passcode stays
                return;
            }
            self->commitCompletionAnimationWithInfo(NMLocalizedString(QStringLiteral("completed_passcode")));
            self->postPasscodeChangedNotification();
        });
    });
}

} // namespace nm

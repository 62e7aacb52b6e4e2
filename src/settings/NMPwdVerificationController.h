#pragma once
// The lock screen: after the brand entrance the circles and keys spring in; the right six
// digits unlock, a wrong entry shakes the row and starts again. The forgotten-passcode menu
// does not unlock. There is no way back out of it but the right passcode.

#include "NMBasePwdController.h"

#include <QAbstractButton>
#include <functional>

namespace nm {

class NMCircleMenu;
class NMLaunchAnimationView;

class NMPwdVerificationController : public NMBasePwdController {
    Q_OBJECT
public:
    explicit NMPwdVerificationController(QObject *parent = nullptr);

    void setCompletionBlock(std::function<void()> completion) { completionBlock_ = std::move(completion); }

    void numberInputCompletion();
    void forgetAction();
    // The operations panel that uploads the book is not part of the app yet; the menu only closes.
    void sync() {}

    QAbstractButton *forgetButton() const { return forgetButton_; }
    NMLaunchAnimationView *launchAnimationView() const { return launchAnimationView_; }
    NMCircleMenu *menu() const;
    // Whether the entrance has ended (the keys are there).
    bool isEntryShown() const { return entryShown_; }
    bool isUnlocking() const { return unlocking_; }

    bool escapePressed() override { return true; }

protected:
    void setupSubviews() override;
    void viewDidAppear(bool animated) override;
    void layoutSubviews() override;

private:
    void unlock();
    void finishUnlock(bool crossDissolve);

    std::function<void()> completionBlock_;
    QAbstractButton *forgetButton_ = nullptr;
    NMLaunchAnimationView *launchAnimationView_ = nullptr;
    QPointer<QWidget> menu_; // an NMCircleMenu while it is open
    bool entranceStarted_ = false;
    bool entryShown_ = false;
    bool unlocking_ = false;
    qreal homeBlend_ = 0;
};

} // namespace nm

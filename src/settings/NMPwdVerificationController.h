#pragma once
// The lock screen: after the brand entrance the circles and keys spring in; the right six
// digits unlock, a wrong entry shakes the row and starts again. When the passcode's keychain
// cannot be read, a note above the circles says where it is kept and what the user can do. The forgotten-passcode menu
// does not unlock; its panel leads back to the entry (confirm, close, Escape). There is no way
// out of the entry but the right passcode.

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
    // Shows the cloud operations panel full screen: it fades in, then checks the account and
    // uploads the book; its confirm or close button (or Escape) fades it out and resets it.
    // Nothing without a panel.
    void sync();

    // The panel the forgotten-passcode path shows, supplied by the app (the sync screens are
    // not linked here).
    struct OperationsPanel {
        // A new panel (upload, full-screen mode, background colour) whose confirm and close run
        // leave.
        std::function<QWidget *(std::function<void()> leave)> make;
        // After the fade-in: the "checking" status and the account check.
        std::function<void(QWidget *panel)> start;
        // After the fade-out: the results off the panel.
        std::function<void(QWidget *panel)> reset;
    };
    static void setOperationsPanel(OperationsPanel panel);
    QWidget *iCloudOperationsView() const { return panel_; }

    // Shows the note on the keychain that cannot be read.
    void showKeychainProblem();
    // The note's text: the keychain file and what to do, or the desktop's keyring.
    static QString keychainProblemText();
    QLabel *keychainProblemLabel() const { return problemLabel_; }

    QAbstractButton *forgetButton() const { return forgetButton_; }
    NMLaunchAnimationView *launchAnimationView() const { return launchAnimationView_; }
    NMCircleMenu *menu() const;
    // Whether the entrance has ended (the keys are there).
    bool isEntryShown() const { return entryShown_; }
    bool isUnlocking() const { return unlocking_; }

    // Closes the forget menu when it is open; the entry itself stays.
    bool escapePressed() override;

protected:
    void setupSubviews() override;
    void viewDidAppear(bool animated) override;
    void layoutSubviews() override;
    void keychainCannotBeRead() override;
    bool keysComing() const override { return !entryShown_ && !unlocking_; }

private:
    void unlock();
    void finishUnlock(bool crossDissolve);
    // The typed digits reach the entry again (the forget menu or the panel is gone).
    void takeKeys();

    std::function<void()> completionBlock_;
    QAbstractButton *forgetButton_ = nullptr;
    QLabel *problemLabel_ = nullptr;
    NMLaunchAnimationView *launchAnimationView_ = nullptr;
    QPointer<QWidget> menu_; // an NMCircleMenu while it is open
    QPointer<QWidget> panel_; // made on the first sync()
    bool entranceStarted_ = false;
    bool entryShown_ = false;
    bool unlocking_ = false;
    qreal homeBlend_ = 0;
};

} // namespace nm

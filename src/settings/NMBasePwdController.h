#pragma once
// The common base of the passcode screens: the tips line, the six circles and the keypad, the
// digits entered so far, the wrong-entry shake and the done animation. Checks and writes of the
// stored passcode run off the main thread with the keys off until they answer. The digits are
// cleared when the screen is done, goes back or closes, and are never logged.

#include "NMBaseController.h"
#include "NMUserDefaults.h"

#include <QLabel>
#include <QSize>
#include <QPointer>
#include <functional>

namespace nm {

class NMPasswordCounter;
class NMPasswordKeyboard;

inline const QString kPasscodeStatusChangedNotification = QStringLiteral("kPasscodeStatusChangedNotification");

class NMBasePwdController : public NMBaseController {
    Q_OBJECT
public:
    static constexpr double kShakeDuration = 0.55;
    // The keypad's size in a window taller than wide, and in a wide pad window.
    static constexpr QSize kKeypadSize{300, 400};
    static constexpr QSize kLandscapeKeypadSize{400, 300};

    explicit NMBasePwdController(QObject *parent = nullptr);
    ~NMBasePwdController() override;

    const QString &pwd() const { return pwd_; }
    void addPwdNumber(const QString &digit);
    void clearPwd();

    QLabel *tipsLabel() const { return tipsLabel_; }
    NMPasswordCounter *counter() const { return counter_; }
    NMPasswordKeyboard *keyboard() const { return keyboard_; }

    // Checks pwd against the stored passcode, off the main thread, keys off meanwhile. A
    // keychain error calls keychainCannotBeRead() and counts as no match.
    void verifyPwd(std::function<void(bool match)> done);
    // Stores (or, empty, removes) the passcode off the main thread, keys off meanwhile; a failure
    // shows "passcode_save_failed".
    void storePasscode(const QString &passcode, std::function<void(bool ok)> done);

    void errorWithInfo(const QString &message, std::function<void()> completion = {});
    void commitCompletionAnimationWithInfo(const QString &message);
    void postPasscodeChangedNotification();
    void pop();

    // Whether a check or write of the stored passcode is running.
    bool isBusy() const { return busy_; }

protected:
    void setupSubviews() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    virtual void layoutSubviews();
    // A check met a keychain it could not read: shows "passcode_store_unavailable".
    virtual void keychainCannotBeRead();
    // Shows a tip with the cross-fade.
    void setTips(const QString &text);
    // Clears every digit the screen holds.
    virtual void clearSecrets();
    void setKeysEnabled(bool enabled);
    // Whether the keys are about to come (an entrance plays): a digit typed meanwhile waits for
    // them instead of being lost.
    virtual bool keysComing() const { return false; }
    // The digits typed before the keys came, typed on them now.
    void typeDigitsTypedAhead();

    QString pwd_;

private:
    // Children of the view.
    QLabel *tipsLabel_ = nullptr;
    NMPasswordCounter *counter_ = nullptr;
    NMPasswordKeyboard *keyboard_ = nullptr;
    bool busy_ = false;
    bool shaking_ = false;
    bool done_ = false;
    QString typedAhead_;
};

// Clears a string's characters in place before dropping it.
void nm_wipe(QString &text);

} // namespace nm

#pragma once
// The app lock: with a passcode set it asks the owner to unlock at launch and after a stay of
// 5.0 s or more in the background. A fingerprint comes first under a blur cover; when it is not
// available or fails, the passcode screen stays until the right digits are entered.
// Main thread only.

#include <QString>
#include <QWidget>

namespace nm {

inline const QString kNMPasscodeVerificationWillShowNotification =
    QStringLiteral("kNMPasscodeVerificationWillShowNotification");
inline const QString kNMPasscodeVerificationCompletionNotification =
    QStringLiteral("kNMPasscodeVerificationCompletionNotification");

class NMFingerprintLock {
public:
    static bool canVerifyFingerprint();
    static void presentVerification();
    // Whether the last stay in the background (monotonic clock) calls for a verification.
    static bool appDoesNeedToPresentVerification();
    static void presentVerificationIfNeed();
    static bool canEvaluatePolicy();

    // State, for tests and the home screen.
    static bool isShowing();
    static QWidget *blurCover();
    // Drops the state of a lock left over from an app that was closed (a relaunch in one process).
    static void reset();

private:
    static void _presentCoverView();
    static void _dismissCoverView(bool animated);
    static void verifyFingerprint();
    static void _presentPwdVerificationController();
    static void completeVerification();
};

} // namespace nm

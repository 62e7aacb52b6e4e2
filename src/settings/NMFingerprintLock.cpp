/*
 * The app lock keeps its state in file-level globals: gShowing marks a verification in progress,
 * gBlurCover and gPasscodeScreen track the two screens it can show, and gStoreUnreadableToast
 * holds back a keychain error until the passcode screen is up. presentVerification checks the
 * passcode state, posts the will-show notification and sets gShowing. It then either covers the
 * window and asks for a fingerprint, or goes straight to the passcode screen when biometrics are
 * unavailable or the keychain is unreadable. A fingerprint answer removes the cover and either
 * completes or falls back to the passcode screen, whose completion block runs
 * completeVerification. Presenting that screen retries every 50 ms while gShowing holds.
 */
#include "NMFingerprintLock.h"

#include "AnimationManager.h"
#include "AppDelegate.h"
#include "AppLifecycle.h"
#include "BasicAnimation.h"
#include "ColorExtensions.h"
#include "FontExtensions.h"
#include "Glossmer.h"
#include "NMBlurEffectView.h"
#include "NMPwdVerificationController.h"
#include "NMToast.h"
#include "NMTouchInstance.h"
#include "NMUserDefaults.h"
#include "NotificationCenter.h"
#include "ThemeManager.h"
#include "ViewControllerExtensions.h"
#include "WindowHost.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace nm {

namespace {
// This is true from presentVerification until a fingerprint match or completeVerification (or
// reset). It blocks re-entry and makes late fingerprint answers do nothing.
bool gShowing = false;
QPointer<QWidget> gBlurCover;
QPointer<NMPwdVerificationController> gPasscodeScreen;
// The keychain could not be read: told once the passcode screen is up, so that it shows above it.
bool gStoreUnreadableToast = false;

// The cover over the window while the fingerprint is asked for: a blur, the prompt and the
// passcode button. Escape cancels. It takes every click on its area.
class BlurCover : public QWidget {
public:
    // The cover is a child of the window and fills its rect; the window filter tracks resizes and
    // the application filter sees key presses wherever the focus is.
    explicit BlurCover(QWidget *window) : QWidget(window)
    {
        setObjectName(QStringLiteral("NMFingerprintBlurCover"));
        setGeometry(window->rect());
        const bool night = ThemeManager::sharedInstance().themeVersion() == ThemeVersion::Night;
        auto *blur = new NMBlurEffectView(night ? NMBlurEffectView::Dark : NMBlurEffectView::Light, this);
        blur->setGeometry(rect());
        auto *prompt = new QLabel(NMLocalizedString(QStringLiteral("verifing_finger")), this);
        prompt->setObjectName(QStringLiteral("fingerPrompt"));
        prompt->setAlignment(Qt::AlignCenter);
        prompt->setWordWrap(true);
        prompt->setFont(nm_normalFontWithSize(18));
        QPalette pal = prompt->palette();
        pal.setColor(QPalette::WindowText, dk_commonTextColor().current());
        prompt->setPalette(pal);
        prompt->setGeometry(20, height() / 2 - 60, width() - 40, 60);
        fallback_ = new QPushButton(NMLocalizedString(QStringLiteral("enter_passcode")), this);
        fallback_->setObjectName(QStringLiteral("fallbackButton"));
        fallback_->setFlat(true);
        fallback_->setCursor(Qt::PointingHandCursor);
        fallback_->setFont(nm_normalFontWithSize(16));
        fallback_->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; }").arg(nm_mainColor().name()));
        fallback_->setGeometry(20, height() / 2 + 10, width() - 40, 44);
        QObject::connect(fallback_, &QPushButton::clicked, [] {
            BiometricAuthenticator::shared().cancel(BiometricAuthenticator::Outcome::Fallback);
        });
        window->installEventFilter(this);
        qApp->installEventFilter(this);
    }
    ~BlurCover() override { qApp->removeEventFilter(this); }
    QPushButton *fallback() const { return fallback_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Escape is consumed only while the cover is visible and cancels the fingerprint request
        // as Cancelled; other keys pass on.
        if (event->type() == QEvent::KeyPress && isVisible()) {
            auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_Escape) {
                BiometricAuthenticator::shared().cancel(BiometricAuthenticator::Outcome::Cancelled);
                return true;
            }
        }
        // The cover follows the window's size, so no part of the book shows after a resize.
        if (watched == parentWidget() && event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        return QWidget::eventFilter(watched, event);
    }
    // Accepting presses and releases keeps clicks from reaching the widgets underneath.
    void mousePressEvent(QMouseEvent *e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent *e) override { e->accept(); }

private:
    QPushButton *fallback_ = nullptr;
};

// The key window's content is preferred; otherwise the first visible top-level widget is used, and
// null when there is none.
QWidget *keyWindowContent()
{
    if (WindowHost *host = WindowHost::keyWindow())
        return host->window();
    const auto tops = QApplication::topLevelWidgets();
    for (QWidget *w : tops)
        if (w->isVisible())
            return w;
    return nullptr;
}
} // namespace

// This is false while a verification is already showing, even when a passcode is set.
bool NMFingerprintLock::canVerifyFingerprint() { return !gShowing && NMUserDefaults::haveSetPasscode(); }

bool NMFingerprintLock::isShowing() { return gShowing; }

QWidget *NMFingerprintLock::blurCover() { return gBlurCover; }

// The passcode screen is only forgotten, not deleted; deleting a null cover pointer is a no-op.
void NMFingerprintLock::reset()
{
    gShowing = false;
    gStoreUnreadableToast = false;
    delete gBlurCover.data();
    gPasscodeScreen = nullptr;
}

bool NMFingerprintLock::canEvaluatePolicy() { return NMTouchInstance::instance()->canEvaluatePolicy(); }

void NMFingerprintLock::presentVerification()
{
    // A second request while one shows is ignored, so only one cover or passcode screen exists.
    if (gShowing)
        return;
    const auto state = NMUserDefaults::passcodeState();
    // With no passcode nothing is posted and gShowing stays false.
    if (state == NMUserDefaults::PasscodeState::None)
        return;
    NotificationCenter::defaultCenter().post(kNMPasscodeVerificationWillShowNotification);
    gShowing = true;
    // An unreadable keychain skips the fingerprint and goes straight to the passcode screen, with
    // the toast held until that screen is up.
    if (state == NMUserDefaults::PasscodeState::Error) {
        // The keychain of the set passcode cannot tell: the lock stays up, says where the
        // passcode is kept, and each try reads again.
        const QString file = NMUserDefaults::passcodeKeychainFile();
        if (file.isEmpty())
            qWarning("Nummo: the passcode's keychain (the desktop's keyring) cannot be read; the app stays locked "
                     "until it can be read");
        else
            qWarning("Nummo: the passcode's keychain file %s cannot be read; the app stays locked until it can be "
                     "read, or until the file is deleted, which turns the passcode off",
                     qPrintable(file));
        gStoreUnreadableToast = true;
        _presentPwdVerificationController();
        return;
    }
    if (canEvaluatePolicy()) {
        _presentCoverView();
        verifyFingerprint();
    } else {
        _presentPwdVerificationController();
    }
}

bool NMFingerprintLock::appDoesNeedToPresentVerification()
{
    const AppLifecycle &life = AppLifecycle::shared();
    // Both conditions must hold: the app must have come back from the background, and AppDelegate
    // must judge the lock due for that stay's length.
    return life.hasReturnedFromBackground() && AppDelegate::lockIsDue(life.lastBackgroundDuration());
}

void NMFingerprintLock::presentVerificationIfNeed()
{
    if (appDoesNeedToPresentVerification())
        presentVerification();
}

void NMFingerprintLock::_presentCoverView()
{
    QWidget *window = keyWindowContent();
    if (!window)
        return;
    // Any earlier cover is deleted first, so exactly one cover sits over the window.
    delete gBlurCover.data();
    // Opaque at once: the book must not show through while the cover would fade in.
    auto *cover = new BlurCover(window);
    cover->show();
    cover->raise();
    cover->setFocus();
    gBlurCover = cover;
}

void NMFingerprintLock::_dismissCoverView(bool animated)
{
    // The global is cleared before the fade, so blurCover() and a new presentation no longer see
    // the fading cover.
    QPointer<QWidget> cover = gBlurCover;
    gBlurCover = nullptr;
    if (!cover)
        return;
    if (!animated) {
        delete cover.data();
        return;
    }
    // While fading, the cover lets clicks through to the screen beneath.
    cover->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *effect = new QGraphicsOpacityEffect(cover);
    cover->setGraphicsEffect(effect);
    // The opacity goes from 1 to 0 over 0.25; the effect is guarded because it dies with the
    // cover, and the cover is deleted once the fade ends.
    auto fade = BasicAnimation::make(1, 0, 0.25);
    QPointer<QGraphicsOpacityEffect> guard(effect);
    fade->setUpdateHandler([guard](double a) {
        if (guard)
            guard->setOpacity(a);
    });
    fade->setCompletion([cover](bool) {
        if (cover)
            cover->deleteLater();
    });
    AnimationManager::shared().add(cover, QStringLiteral("fadeOut"), fade);
}

void NMFingerprintLock::verifyFingerprint()
{
    NMTouchInstance::instance()->evaluatePolicy([](BiometricAuthenticator::Outcome outcome) {
        // The authenticator answers on the main thread.
        if (!gShowing)
            return;
        _dismissCoverView(true);
        // Anything other than Match (cancel, fallback or failure) leads to the passcode screen.
        if (outcome == BiometricAuthenticator::Outcome::Match) {
            gShowing = false;
            NotificationCenter::defaultCenter().post(kNMPasscodeVerificationCompletionNotification);
            return;
        }
        _presentPwdVerificationController();
    });
}

void NMFingerprintLock::_presentPwdVerificationController()
{
    // A screen already on display is left alone, so retries do not present it twice.
    if (gPasscodeScreen && gPasscodeScreen->isPresented())
        return;
    ViewController *from = currentViewController();
    if (!from) {
        // No window yet: try again from the event loop, the lock stays armed.
        QTimer::singleShot(50, [] {
            if (gShowing)
                _presentPwdVerificationController();
        });
        return;
    }
    // A retry reuses the screen made by an earlier attempt instead of building another.
    auto *screen = gPasscodeScreen ? gPasscodeScreen.data() : new NMPwdVerificationController;
    gPasscodeScreen = screen;
    screen->setCompletionBlock([] { completeVerification(); });
    // The toast comes once the screen is up, so that it stands above it.
    QPointer<NMPwdVerificationController> presented = screen;
    from->presentViewController(screen, false, [presented] {
        // The flag is cleared before the toast, so the keychain message shows once even across
        // retries.
        if (!gStoreUnreadableToast)
            return;
        gStoreUnreadableToast = false;
        NMToast::toastErrorInfo(NMLocalizedString(QStringLiteral("passcode_store_unavailable")));
        if (presented)
            presented->showKeychainProblem();
    });
    // presentViewController did not present the screen, so a retry follows in 50 ms while gShowing
    // holds; the retry reuses the same screen.
    if (!screen->isPresented()) {
        // A transition was running: present as soon as it ends.
        QTimer::singleShot(50, [] {
            if (gShowing)
                _presentPwdVerificationController();
        });
    }
}

void NMFingerprintLock::completeVerification()
{
    // The cover goes without a fade, and the state is cleared before the completion notification,
    // so listeners see isShowing() false.
    _dismissCoverView(false);
    gShowing = false;
    gStoreUnreadableToast = false;
    gPasscodeScreen = nullptr;
    NotificationCenter::defaultCenter().post(kNMPasscodeVerificationCompletionNotification);
}

} // namespace nm

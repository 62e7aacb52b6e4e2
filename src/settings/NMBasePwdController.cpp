/*
 * Shared machinery of the passcode screens. It lays out the tips label, the six-circle counter and
 * the keypad for portrait or landscape, and feeds typed digit keys to the keypad, buffering them
 * while the keys are still arriving. Passcode checks and writes run on the thread pool with the
 * keys disabled until the result returns on the main thread. Key enabling combines the caller's
 * request with the busy, shaking and done flags. Entered digits are wiped on disappear,
 * completion, pop and destruction, and the done animation slides the tip to mid-screen before
 * popping a second later.
 */
#include "NMBasePwdController.h"

#include "AnimationManager.h"
#include "BasicAnimation.h"
#include "ColorExtensions.h"
#include "FontExtensions.h"
#include "Glossmer.h"
#include "NMBasePresentNavController.h"
#include "NMPasswordCounter.h"
#include "NMPasswordKeyboard.h"
#include "NMToast.h"
#include "NMUsefulUtil.h"
#include "NavigationController.h"
#include "NotificationCenter.h"
#include "ThemeManager.h"
#include "ViewControllerExtensions.h"
#include "ViewExtensions.h"
#include "ViewShaker.h"

#include <QFutureWatcher>
#include <QKeyEvent>
#include <QtConcurrent>

namespace nm {

void nm_wipe(QString &text)
{
    // Overwrites the characters with '0' before clearing, so the old digits are not left in the
    // buffer when it is released.
    text.fill(QChar(u'0'));
    text.clear();
}

namespace {
// Runs work on the thread pool and hands its result to done on the main thread, unless the
// context is gone by then.
template <typename R>
void runOffMainThread(QObject *context, std::function<R()> work, std::function<void(R)> done)
{
    // The watcher is a child of context: if context is destroyed first, the watcher goes with it
    // and done never runs.
    auto *watcher = new QFutureWatcher<R>(context);
    QObject::connect(watcher, &QFutureWatcher<R>::finished, context, [watcher, done] {
        // Runs on the main thread through context; the watcher is deleted later because it is the
        // signal's sender.
        const R result = watcher->result();
        watcher->deleteLater();
        done(result);
    });
    watcher->setFuture(QtConcurrent::run(std::move(work)));
}
} // namespace

NMBasePwdController::NMBasePwdController(QObject *parent) : NMBaseController(parent) {}

NMBasePwdController::~NMBasePwdController()
{
    nm_wipe(pwd_);
    nm_wipe(typedAhead_);
}

void NMBasePwdController::setupSubviews()
{
    QWidget *v = view();
    // Strong focus lets the view receive key presses, which eventFilter turns into digits;
    // viewDidAppear gives it that focus.
    v->setFocusPolicy(Qt::StrongFocus);
    tipsLabel_ = new QLabel(v);
    tipsLabel_->setObjectName(QStringLiteral("tipsLabel"));
    tipsLabel_->setFont(nm_normalFontWithSize(18));
    tipsLabel_->setAlignment(Qt::AlignCenter);
    tipsLabel_->setWordWrap(false);
    QLabel *label = tipsLabel_;
    ThemeManager::sharedInstance().bind(tipsLabel_, QStringLiteral("textColor"), [label](ThemeVersion version) {
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, dk_commonTextColor().color(version));
        label->setPalette(pal);
    });
    counter_ = new NMPasswordCounter(6, v);
    counter_->resize(150, 32);
    keyboard_ = new NMPasswordKeyboard(v);
    keyboard_->resize(NMBasePresentNavController::nm_isLandScape() ? kLandscapeKeypadSize : kKeypadSize);
    v->installEventFilter(this);
    layoutSubviews();
}

void NMBasePwdController::layoutSubviews()
{
    QWidget *v = view();
    const bool landscape = NMBasePresentNavController::nm_isLandScape();
    const qreal w = v->width(), h = v->height();
    if (!landscape) {
        keyboard_->resize(kKeypadSize);
        const qreal t = nm_shouldAdjustMarginTop(this) ? NMUsefulUtil::nm_safeAresInsetsTop() : 0;
        // A 474-point block is centred vertically, shifted down by 44 plus the safe-area top when
        // needed; e.g. h 812 and t 44 put the counter at 257 and the keypad at 257 + 32 + 30 =
        // 319.
        const qreal top = (h - 474) / 2 + t + 44;
        counter_->move(qRound((w - counter_->width()) / 2), qRound(top));
        keyboard_->move(qRound((w - keyboard_->width()) / 2), qRound(top + counter_->height() + 30));
    } else {
        keyboard_->resize(kLandscapeKeypadSize);
        // In landscape the keypad's top lands exactly at mid-height, with the counter 30 points
        // above it.
        const qreal top = h / 2 - counter_->height() - 30;
        counter_->move(qRound((w - counter_->width()) / 2), qRound(top));
        keyboard_->move(qRound((w - keyboard_->width()) / 2), qRound(top + counter_->height() + 30));
    }
    // After done_ the tips label stays where the done animation moves it, so a resize does not
    // snap it back.
    if (!done_)
        tipsLabel_->setGeometry(15, counter_->y() - 42, std::max(0, int(w) - 30), 32);
}

bool NMBasePwdController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == view()) {
        if (event->type() == QEvent::Resize) {
            layoutSubviews();
        } else if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            const QString text = key->text();
            // A digit key is always consumed, even when neither the keypad nor the buffer takes
            // it; typeDigit returning false means the keypad did not take it, and at most six
            // digits wait.
            if (text.size() == 1 && text.at(0).isDigit() && keyboard_) {
                // Typed before the keys are there: the digit waits for them.
                if (!keyboard_->typeDigit(text) && keysComing() && typedAhead_.size() < 6)
                    typedAhead_.append(text);
                return true;
            }
        }
    }
    return NMBaseController::eventFilter(watched, event);
}

void NMBasePwdController::viewDidAppear(bool animated)
{
    NMBaseController::viewDidAppear(animated);
    view()->setFocus();
}

void NMBasePwdController::viewWillDisappear(bool animated)
{
    NMBaseController::viewWillDisappear(animated);
    // Leaving the screen drops any digits entered or typed ahead.
    clearSecrets();
}

void NMBasePwdController::clearSecrets()
{
    nm_wipe(pwd_);
    nm_wipe(typedAhead_);
}

void NMBasePwdController::typeDigitsTypedAhead()
{
    // The buffer is emptied before the digits are replayed, and the local copy is wiped
    // afterwards.
    QString digits = typedAhead_;
    nm_wipe(typedAhead_);
    for (const QChar digit : std::as_const(digits))
        if (keyboard_)
            keyboard_->typeDigit(QString(digit));
    nm_wipe(digits);
}

void NMBasePwdController::addPwdNumber(const QString &digit) { pwd_.append(digit); }

void NMBasePwdController::clearPwd() { nm_wipe(pwd_); }

void NMBasePwdController::setKeysEnabled(bool enabled)
{
    if (keyboard_)
        keyboard_->setInputEnabled(enabled && !busy_ && !shaking_ && !done_);
}

void NMBasePwdController::setTips(const QString &text)
{
    nm_updateContextAnimation(tipsLabel_, QStringLiteral("fade"), {}, 0.25);
    tipsLabel_->setText(text);
}

void NMBasePwdController::verifyPwd(std::function<void(bool)> done)
{
    busy_ = true;
    setKeysEnabled(false);
    // The worker gets its own QString in shared state, wiped on the worker after the check, so it
    // never reads pwd_ while the main thread changes it.
    auto entered = std::make_shared<QString>(pwd_);
    runOffMainThread<NMUserDefaults::PasscodeCheck>(
        view(),
        [entered] {
            const auto check = NMUserDefaults::verifyPasscode(*entered);
            nm_wipe(*entered);
            return check;
        },
        [this, done](NMUserDefaults::PasscodeCheck check) {
            busy_ = false;
            setKeysEnabled(true);
            if (check == NMUserDefaults::PasscodeCheck::Error)
                keychainCannotBeRead();
            done(check == NMUserDefaults::PasscodeCheck::Match);
        });
}

void NMBasePwdController::keychainCannotBeRead()
{
    NMToast::toastErrorInfo(NMLocalizedString(QStringLiteral("passcode_store_unavailable")));
}

void NMBasePwdController::storePasscode(const QString &passcode, std::function<void(bool)> done)
{
    busy_ = true;
    setKeysEnabled(false);
    // Same pattern as verifyPwd: the worker writes from its own QString and wipes it once the
    // write returns.
    auto digits = std::make_shared<QString>(passcode);
    runOffMainThread<bool>(
        view(),
        [digits] {
            const bool ok = NMUserDefaults::setPasscode(*digits);
            nm_wipe(*digits);
            return ok;
        },
        [this, done](bool ok) {
            busy_ = false;
            setKeysEnabled(true);
            if (!ok)
                NMToast::toastErrorInfo(NMLocalizedString(QStringLiteral("passcode_save_failed")));
            done(ok);
        });
}

void NMBasePwdController::errorWithInfo(const QString &message, std::function<void()> completion)
{
    // An empty message keeps the current tip.
    if (!message.isEmpty())
        setTips(message);
    shaking_ = true;
    setKeysEnabled(false);
    QPointer<NMBasePwdController> self(this);
    // The completion runs after shaking_ is cleared but before the keys come back, and not at all
    // once the controller is gone.
    ViewShaker(counter_).shake(kShakeDuration, [self, completion] {
        if (!self)
            return;
        self->shaking_ = false;
        if (completion)
            completion();
        self->setKeysEnabled(true);
    });
}

void NMBasePwdController::commitCompletionAnimationWithInfo(const QString &message)
{
    // done_ keeps the keys off for good and freezes the tips label's position in layoutSubviews.
    done_ = true;
    setKeysEnabled(false);
    clearSecrets();
    setTips(message);
    nm_dismiss(counter_, 0.25);
    keyboard_->dismissAnimated();
    QPointer<QLabel> label(tipsLabel_);
    const qreal fromY = tipsLabel_->y();
    const qreal toY = view()->height() / 2.0;
    // The tip slides from its row to mid-height over 0.55 s; one second after that ends, the
    // screen pops.
    auto move = BasicAnimation::make(fromY, toY, 0.55);
    move->setUpdateHandler([label](double y) {
        if (label)
            label->move(label->x(), qRound(y));
    });
    QPointer<NMBasePwdController> self(this);
    move->setCompletion([self](bool) {
        if (!self)
            return;
        AnimationManager::shared().after(self->view(), 1.0, [self] {
            if (self)
                self->pop();
        });
    });
    AnimationManager::shared().add(tipsLabel_, QStringLiteral("doneMove"), move);
}

void NMBasePwdController::postPasscodeChangedNotification()
{
    NotificationCenter::defaultCenter().post(kPasscodeStatusChangedNotification);
}

void NMBasePwdController::pop()
{
    clearSecrets();
    NavigationController *nav = navigationController();
    // Pops only when this screen is on top and no transition runs, so a repeated or late call does
    // nothing; the digits are cleared either way.
    if (nav && nav->topViewController() == this && !nav->isTransitioning())
        nav->popViewController(true);
}

} // namespace nm

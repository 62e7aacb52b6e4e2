/*
 * Full-screen lock screen that is passed by entering the passcode. setupSubviews builds it with
 * the tips hidden and the counter and keypad dismissed, under a launch animation view. The first
 * viewDidAppear plays the entrance, then shows the circles and keypad and calls
 * typeDigitsTypedAhead. A full entry is checked by verifyPwd. A match runs unlock(), which
 * dismisses the input, optionally blends the background toward the home colour, and calls
 * finishUnlock to dismiss with the stored completion. A mismatch calls errorWithInfo and then
 * clears the entry. The forget button opens a circle menu whose tag 2 shows an operations panel
 * built by process-wide hooks from setOperationsPanel.
 */
#include "NMPwdVerificationController.h"

#include "AnimationManager.h"
#include "BasicAnimation.h"
#include "ColorExtensions.h"
#include "ControlExtensions.h"
#include "FontExtensions.h"
#include "Glossmer.h"
#include "NMBasePresentNavController.h"
#include "NMCircleMenu.h"
#include "NMGobalModel.h"
#include "NMBrandImageView.h"
#include "NMLaunchAnimationView.h"
#include "NMPasswordCounter.h"
#include "NMPasswordKeyboard.h"
#include "NMUsefulUtil.h"
#include "NotificationCenter.h"
#include "PhoneWindow.h"
#include "SnapshotView.h"
#include "ThemeManager.h"
#include "ViewExtensions.h"
#include "WidgetOpacity.h"
#include "WindowHost.h"

#include <QEvent>
#include <QPainter>

namespace nm {

namespace {
// The size is fixed from the text at construction: its width plus 24 points, by 36 points high.
class TextButton : public QAbstractButton {
public:
    explicit TextButton(const QString &text, QWidget *parent) : QAbstractButton(parent)
    {
        setText(text);
        setFont(nm_normalFontWithSize(15));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        const QFontMetrics m(font());
        resize(m.horizontalAdvance(text) + 24, 36);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setFont(font());
        p.setPen(nm_dimTextColor());
        p.drawText(rect(), Qt::AlignCenter, text());
    }
};

void fillBackground(QWidget *v, const QColor &color)
{
    QPalette pal = v->palette();
    pal.setColor(QPalette::Window, color);
    v->setPalette(pal);
}

// A function-local static, so every verification controller shares the same hooks.
NMPwdVerificationController::OperationsPanel &operationsPanel()
{
    static NMPwdVerificationController::OperationsPanel panel;
    return panel;
}

// Linear blend per RGB channel, with the result fully opaque. For example, black and white at t =
// 0.5 give grey at 0.5 per channel.
QColor mix(const QColor &a, const QColor &b, qreal t)
{
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                            a.blueF() + (b.blueF() - a.blueF()) * t);
}

// Fades the operations panel over 0.55 s, then hands it on.
void fadePanel(QWidget *widget, double from, double to, std::function<void(QWidget *)> then)
{
    // Guarded because the panel may be deleted while the fade runs.
    QPointer<QWidget> panel = widget;
    auto fade = BasicAnimation::make(from, to, 0.55);
    fade->setUpdateHandler([panel](double alpha) {
        if (panel)
            nm_setWidgetOpacity(panel, alpha);
    });
    fade->setCompletion([panel, to, then = std::move(then)](bool finished) {
        // A fade replaced by the opposite one hands nothing on.
        if (!panel || !finished)
            return;
        // Snaps to the exact target in case the last update stopped short of it.
        nm_setWidgetOpacity(panel, to);
        then(panel);
    });
    // Fades in both directions use the same key on the panel.
    AnimationManager::shared().add(panel, QStringLiteral("panelFade"), fade);
}
} // namespace

NMPwdVerificationController::NMPwdVerificationController(QObject *parent) : NMBasePwdController(parent)
{
    setModalPresentationStyle(ModalPresentationStyle::FullScreen);
    setModalInPresentation(true);
}

void NMPwdVerificationController::setupSubviews()
{
    NMBasePwdController::setupSubviews();
    QWidget *v = view();
    // Everything used for entry starts hidden, and the entrance completion in viewDidAppear
    // reveals it.
    tipsLabel()->hide();
    counter()->setDismissWhenLayout(true);
    keyboard()->setDismissWhenLayout(true);
    QPointer<NMPwdVerificationController> self(this);
    keyboard()->setNumberTappedHandler([self](const QString &digit) {
        // Digits are ignored once the counter is full, so taps made while verifyPwd is still
        // pending add nothing.
        if (!self || self->counter()->isFull())
            return;
        self->addPwdNumber(digit);
        self->counter()->addCount();
        if (self->counter()->isFull())
            self->numberInputCompletion();
    });
    forgetButton_ = new TextButton(NMLocalizedString(QStringLiteral("forget_passcode")), v);
    forgetButton_->setObjectName(QStringLiteral("forgetButton"));
    nm_addTouchAnimations(forgetButton_);
    connect(forgetButton_, &QAbstractButton::clicked, this, [self] {
        // The menu opens only after the entrance has finished and never during unlock.
        if (self && self->entryShown_ && !self->unlocking_)
            self->forgetAction();
    });
    problemLabel_ = new QLabel(v);
    problemLabel_->setObjectName(QStringLiteral("keychainProblemLabel"));
    problemLabel_->setFont(nm_normalFontWithSize(13));
    problemLabel_->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    problemLabel_->setWordWrap(true);
    problemLabel_->hide();
    QLabel *problem = problemLabel_;
    // Re-applied on each theme change so the label follows the theme's text colour.
    ThemeManager::sharedInstance().bind(problemLabel_, QStringLiteral("textColor"), [problem](ThemeVersion version) {
        QPalette pal = problem->palette();
        pal.setColor(QPalette::WindowText, dk_commonTextColor().color(version));
        problem->setPalette(pal);
    });
    // Covers the whole view and is raised above every subview created before it.
    launchAnimationView_ = new NMLaunchAnimationView(v->rect(), v);
    nm_makeConstraintsEdgesEqualToSupperView(launchAnimationView_);
    launchAnimationView_->raise();
    // The colour picker of the background, blended towards the home colour while unlocking.
    ThemeManager::sharedInstance().bind(v, QStringLiteral("backgroundColor"), [self](ThemeVersion version) {
        if (self)
            fillBackground(self->view(), mix(dk_backgroundColor().color(version),
                                             dk_homeBackgroundColor().color(version), self->homeBlend_));
    });
    // A turn of the window closes the forget menu.
    NotificationCenter::defaultCenter().addObserver(
        this, QString::fromLatin1(kOrientationDidChangeNotification), [self](const Notification &) {
            // The lambda also checks the QPointer, because the observer may fire after the
            // controller is gone.
            if (self && self->menu())
                self->menu()->close();
        });
    layoutSubviews();
}

void NMPwdVerificationController::layoutSubviews()
{
    NMBasePwdController::layoutSubviews();
    QWidget *v = view();
    // Returns early until the counter and the forget button exist.
    if (!counter() || !forgetButton_)
        return;
    const qreal screenHeight = v->height();
    // Centres the counter at 26.5% of the height, minus 15. For example, with a view 800 high and
    // a 40-high counter, that is 212 - 15 - 20 = 177.
    counter()->move(counter()->x(), qRound(0.265 * screenHeight - 15 - counter()->height() / 2.0));
    if (NMBasePresentNavController::nm_isLandScape()) {
        // In landscape, the keyboard is centred between the counter's bottom and the view's
        // bottom.
        const qreal middle = (counter()->y() + counter()->height() + v->height()) / 2.0;
        keyboard()->move(keyboard()->x(), qRound(middle - keyboard()->height() / 2.0));
    }
    const int bottom = v->height() - NMUsefulUtil::nm_safeAreaInsets().bottom() - 10;
    // The button sits 10 points above the bottom safe-area inset: bottom-right in landscape,
    // centred in portrait.
    const int x = NMBasePresentNavController::nm_isLandScape() ? v->width() - 10 - forgetButton_->width()
                                                               : (v->width() - forgetButton_->width()) / 2;
    forgetButton_->move(x, bottom - forgetButton_->height());
    // Between the top inset and the circles.
    const int top = NMUsefulUtil::nm_safeAresInsetsTop() + 8;
    // The label spans from the top inset to 12 points above the counter and is bottom-aligned, so
    // its text sits just above the circles. std::max keeps both sizes from going negative on a
    // short view.
    problemLabel_->setGeometry(20, top, std::max(0, v->width() - 40), std::max(0, counter()->y() - 12 - top));
}

// An empty file path gives the generic keyring message. Otherwise the path replaces %@ in the file
// message.
QString NMPwdVerificationController::keychainProblemText()
{
    const QString file = NMUserDefaults::passcodeKeychainFile();
    if (file.isEmpty())
        return NMLocalizedString(QStringLiteral("passcode_keyring_unreadable"));
    return NMLocalizedString(QStringLiteral("passcode_keychain_file_unreadable")).replace(QStringLiteral("%@"), file);
}

void NMPwdVerificationController::showKeychainProblem()
{
    // view() is called first so the subviews, problemLabel_ included, are set up before use.
    view();
    problemLabel_->setText(keychainProblemText());
    problemLabel_->show(); // under the brand entrance while it plays
}

void NMPwdVerificationController::keychainCannotBeRead()
{
    NMBasePwdController::keychainCannotBeRead();
    showKeychainProblem();
}

void NMPwdVerificationController::viewDidAppear(bool animated)
{
    NMBasePwdController::viewDidAppear(animated);
    // entranceStarted_ makes the entrance play only on the first appearance.
    if (entranceStarted_)
        return;
    entranceStarted_ = true;
    QPointer<NMPwdVerificationController> self(this);
    launchAnimationView_->showEntranceAnimationWithCompletion([self](bool) {
        if (!self)
            return;
        self->entryShown_ = true;
        self->counter()->showCircles();
        self->keyboard()->showAnimated();
        self->typeDigitsTypedAhead();
    });
}

void NMPwdVerificationController::numberInputCompletion()
{
    QPointer<NMPwdVerificationController> self(this);
    verifyPwd([self](bool match) {
        if (!self)
            return;
        if (match) {
            self->unlock();
            return;
        }
        // Reported with no info text, then the digits and the counter are cleared for another
        // attempt.
        self->errorWithInfo(QString(), [self] {
            if (!self)
                return;
            self->clearPwd();
            self->counter()->reset();
        });
    });
}

void NMPwdVerificationController::unlock()
{
    // unlocking_ is set first so the forget button's handler stops responding. The secrets are
    // wiped before anything animates.
    unlocking_ = true;
    clearSecrets();
    setKeysEnabled(false);
    keyboard()->dismissAnimated();
    counter()->dismissWithAnimated(true);
    if (menu())
        menu()->close();
    nm_startDismissAniation(forgetButton_);
    forgetButton_->setEnabled(false);
    // With the model setting off, the screen finishes at once with a cross-dissolve. With it on, a
    // 0.55 s background blend runs first and then finishes without the dissolve.
    if (!NMGobalModel::sharedInstance().showPosAnimationWhenPasscodeVerificationCompleted()) {
        finishUnlock(true);
        return;
    }
    QPointer<NMPwdVerificationController> self(this);
    auto blend = BasicAnimation::make(0, 1, 0.55);
    blend->setUpdateHandler([self](double t) {
        if (!self)
            return;
        self->homeBlend_ = t;
        const ThemeVersion version = ThemeManager::sharedInstance().themeVersion();
        fillBackground(self->view(), mix(dk_backgroundColor().color(version), dk_homeBackgroundColor().color(version), t));
    });
    blend->setCompletion([self](bool) {
        if (self)
            self->finishUnlock(false);
    });
    AnimationManager::shared().add(view(), QStringLiteral("homeBlend"), blend);
}

void NMPwdVerificationController::finishUnlock(bool crossDissolve)
{
    // The cross-dissolve: a picture of the screen fades out over what lies below it.
    QPointer<SnapshotView> fade;
    // The snapshot is taken only when the view has a parent. It ignores the mouse, so clicks reach
    // whatever lies below while it fades.
    if (crossDissolve && view()->parentWidget()) {
        fade = SnapshotView::coverWidget(view());
        fade->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    auto completion = completionBlock_;
    dismissViewController(false, completion);
    // The snapshot fades from 1 to 0 over 0.3 s and deletes itself in the completion whether or
    // not the animation finished.
    if (fade) {
        auto a = BasicAnimation::make(1, 0, 0.3);
        QPointer<SnapshotView> guard = fade;
        fade->raise();
        a->setUpdateHandler([guard](double alpha) {
            if (guard)
                guard->setOpacity(alpha);
        });
        a->setCompletion([guard](bool) {
            if (guard)
                guard->deleteLater();
        });
        AnimationManager::shared().add(fade, QStringLiteral("crossDissolve"), a);
    }
}

// Returns true whether or not a menu was open.
bool NMPwdVerificationController::escapePressed()
{
    if (NMCircleMenu *open = menu())
        open->close();
    return true;
}

// Focus is taken back only while the view is visible.
void NMPwdVerificationController::takeKeys()
{
    if (view()->isVisible())
        view()->setFocus(Qt::OtherFocusReason);
}

// Yields null once the menu has been deleted or if menu_ holds some other object.
NMCircleMenu *NMPwdVerificationController::menu() const { return qobject_cast<NMCircleMenu *>(menu_.data()); }

void NMPwdVerificationController::forgetAction()
{
    // Only one menu at a time: a second tap while one is open does nothing.
    if (menu_)
        return;
    auto *m = new NMCircleMenu(NMLocalizedString(QStringLiteral("forget_passcode_alert")), 2, 54,
                               {QStringLiteral("icon_cancel_delete"), QStringLiteral("icon_yes")}, forgetButton_,
                               88, QRectF(view()->rect()), view());
    QPointer<NMPwdVerificationController> self(this);
    // A click on the menu took the keyboard focus away with it: the entry takes the keys again.
    m->setCloseCompletion([self](NMCircleMenu *menu) {
        menu->deleteLater();
        if (self)
            self->takeKeys();
    });
    // Any tap closes the menu; only tag 2 then leads to sync().
    m->setDidTapItemsHandler([self](NMCircleMenu *menu, int tag) {
        menu->close();
        if (self && tag == 2)
            self->sync();
    });
    menu_ = m;
    m->show();
    m->raise();
    m->open();
}

// Replaces the hooks for every verification controller, including ones already created.
void NMPwdVerificationController::setOperationsPanel(OperationsPanel panel) { operationsPanel() = std::move(panel); }

void NMPwdVerificationController::sync()
{
    const OperationsPanel &hooks = operationsPanel();
    // Without a make hook, the forget option does nothing.
    if (!hooks.make)
        return;
    QPointer<NMPwdVerificationController> self(this);
    // The panel is made once and reused. make receives the callback that fades it out, hides it,
    // restores opacity 1, and then calls the reset hook.
    if (!panel_) {
        // Its confirm and its close both lead back to the entry.
        panel_ = hooks.make([self] {
            if (!self || !self->panel_)
                return;
            self->takeKeys();
            fadePanel(self->panel_, nm_widgetOpacity(self->panel_), 0, [](QWidget *panel) {
                panel->hide();
                nm_setWidgetOpacity(panel, 1);
                if (const auto &reset = operationsPanel().reset)
                    reset(panel);
            });
        });
        // When make returns no panel, nothing is shown.
        if (!panel_)
            return;
        panel_->setObjectName(QStringLiteral("iCloudOperationsView"));
    }
    QPointer<QWidget> panel = panel_;
    // On each sync the panel is put back into the view, stretched to its edges, shown at opacity 0
    // and raised, then faded in. The start hook runs only after the fade-in finishes.
    panel->setParent(view());
    nm_makeConstraintsEdgesEqualToSupperView(panel);
    nm_setWidgetOpacity(panel, 0);
    panel->show();
    panel->raise();
    fadePanel(panel, 0, 1, [](QWidget *panel) {
        if (const auto &start = operationsPanel().start)
            start(panel);
    });
}

} // namespace nm

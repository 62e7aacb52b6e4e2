/*
 * Runs the full-screen upgrade screen as a small state machine. In Question, the tip view's no
 * button starts the upgrade and its yes button closes. In Working, the steps chain through
 * NMDataUpdator: the account check, the download, the identities converted elsewhere, the
 * conversion, the listing and the deletion. Each callback checks that the screen still exists and
 * is still Working. Any stop, and some endings, turn the panel into a message with a close button.
 * closeAction records the upgrade as done only when succeeded_ is set, and dismiss stops the
 * orbit, releases the idle inhibitor and waits out running transitions.
 */
#include "NMICloudUpToDateController.h"

#include "AnimationManager.h"
#include "BasicAnimation.h"
#include "ColorExtensions.h"
#include "FlatGlyphButton.h"
#include "FontExtensions.h"
#include "Glossmer.h"
#include "IdleInhibitor.h"
#include "Label.h"
#include "NMDataUpdator.h"
#include "NMIconImages.h"
#include "NMScreenRegistry.h"
#include "NMUpToDateTipView.h"
#include "NMUserDefaults.h"
#include "PickerSetters.h"
#include "ViewControllerExtensions.h"
#include "ViewExtensions.h"
#include "WidgetOpacity.h"
#include "WindowHost.h"

#include <QPainter>
#include <QResizeEvent>
#include <QtMath>
#include <cmath>

namespace nm {

namespace {
// The orbit radius is half the square's side less one icon side: 200 / 2 − 14 = 86. An icon centre
// there plus half an icon (7) stays inside the square's half side of 100.
constexpr qreal kSquare = 200;
constexpr qreal kIconSide = 14;
constexpr qreal kLogoSide = 64;
constexpr qreal kBottomInset = 0; // the phone window has no bottom safe area

// The orbit: icons on a circle round the square's centre, turned by phase (radians), the lower
// part fading into the background, the logo on top.
class OrbitView : public QWidget {
public:
    explicit OrbitView(QWidget *parent) : QWidget(parent)
    {
        // Mouse events pass through, so clicks reach the widgets beneath.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setObjectName(QStringLiteral("upToDateOrbit"));
    }
    void setPhase(qreal phase)
    {
        phase_ = phase;
        update();
    }
    QRectF square() const
    {
        return QRectF((width() - kSquare) / 2, (height() - kSquare) / 2, kSquare, kSquare);
    }
    qreal radius() const { return std::min(kSquare, kSquare) / 2 - kIconSide; }
    QVector<QPointF> centers() const
    {
        QVector<QPointF> points;
        const QPointF c = square().center();
        const int n = NMICloudUpToDateController::kOrbitIconCount;
        for (int i = 0; i < n; ++i) {
            // With n icons, icon i sits at phase + 2πi/n, so the spacing never changes. At phase
            // 0, icon 0 is right of the centre, and because y grows downward, larger angles move
            // the icons clockwise.
            const qreal theta = phase_ + 2 * M_PI * i / n;
            points << c + radius() * QPointF(std::cos(theta), std::sin(theta));
        }
        return points;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF sq = square();
        const QColor main = nm_mainColor();
        p.fillRect(sq, main);
        const QStringList names = NMICloudUpToDateController::orbitImageNames();
        const QVector<QPointF> points = centers();
        // The lower part of the orbit fades into the background: each icon is covered as the
        // main colour at alpha 0 / 0.95 / 1 at 0.3 / 0.5 / 1.0 of the square's height would
        // cover it (drawn as the icon's own opacity, so the square shows no bands).
        for (int i = 0; i < points.size(); ++i) {
            const QPixmap icon = NMIconImages::image(names.at(i), QSizeF(kIconSide, kIconSide), Qt::white,
                                                     NMIconImages::Unknown::GeneralCategory);
            // t is the icon centre's relative height in the square. A centre at 0.4 of the height
            // gets cover 0.475, so it draws at opacity 0.525.
            p.setOpacity(1 - coverAt((points.at(i).y() - sq.top()) / sq.height()));
            p.drawPixmap(QRectF(points.at(i) - QPointF(kIconSide / 2, kIconSide / 2), QSizeF(kIconSide, kIconSide)),
                         icon, QRectF(icon.rect()));
        }
        // Opacity is reset so the logo draws fully opaque over the icons.
        p.setOpacity(1);
        const QPixmap logo = NMIconImages::paintedImage(QStringLiteral("logo_small"), QSizeF(kLogoSide, kLogoSide));
        p.drawPixmap(QRectF(sq.center() - QPointF(kLogoSide / 2, kLogoSide / 2), QSizeF(kLogoSide, kLogoSide)), logo,
                     QRectF(logo.rect()));
    }

public:
    // How much of an icon the fade covers at a relative height t of the square (0 top, 1 bottom).
    static qreal coverAt(qreal t)
    {
        // The cover is 0 down to 0.3, rises linearly to 0.95 at 0.5, then slowly to 1.0 at the
        // bottom. For example, t = 0.75 gives 0.95 + 0.05 × 0.25 / 0.5 = 0.975.
        if (t <= 0.3)
            return 0;
        if (t <= 0.5)
            return 0.95 * (t - 0.3) / 0.2;
        return std::min(1.0, 0.95 + 0.05 * (t - 0.5) / 0.5);
    }

private:
    qreal phase_ = 0;
};

// The screen's view: keeps the panel, the orbit and the state label laid out on resizes.
class UpToDateView : public QWidget {
public:
    // Set by the controller in loadView and called after each resize.
    std::function<void()> layout;

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        if (layout)
            layout();
    }
};

void fade(QWidget *widget, double from, double to, double duration, std::function<void()> done)
{
    // The start value is set at once, so the widget does not show its old opacity before the first
    // frame.
    nm_setWidgetOpacity(widget, from);
    auto animation = BasicAnimation::make(from, to, duration, TimingCurve::EaseInEaseOut);
    // The animation can outlive the widget. The guard stops writes to a deleted widget, while done
    // still runs.
    QPointer<QWidget> guard(widget);
    animation->setUpdateHandler([guard](double value) {
        if (guard)
            nm_setWidgetOpacity(guard, value);
    });
    animation->setCompletion([guard, to, done = std::move(done)](bool) {
        if (guard)
            nm_setWidgetOpacity(guard, to);
        if (done)
            done();
    });
    AnimationManager::shared().add(widget, QStringLiteral("fadeAni"), animation);
}

// A missing or null value, and empty text, bytes, list or map, count as empty. Any other type,
// such as the number 0, does not, so the 0 saved by dismiss marks the first-open check as done.
bool isEmptyValue(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return true;
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString().isEmpty();
    case QMetaType::QByteArray:
        return value.toByteArray().isEmpty();
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
        return value.toList().isEmpty();
    case QMetaType::QVariantMap:
        return value.toMap().isEmpty();
    default:
        return false;
    }
}
} // namespace

NMICloudUpToDateController::NMICloudUpToDateController(QObject *parent) : NMBaseController(parent)
{
    // Shown full screen rather than as a sheet.
    setModalPresentationStyle(ModalPresentationStyle::FullScreen);
}

NMICloudUpToDateController::~NMICloudUpToDateController() = default;

QStringList NMICloudUpToDateController::orbitImageNames()
{
    return {QStringLiteral("general"),  QStringLiteral("food"),      QStringLiteral("drinks"),
            QStringLiteral("groceries"), QStringLiteral("shopping"), QStringLiteral("personal"),
            QStringLiteral("travel"),   QStringLiteral("entertain"), QStringLiteral("social"),
            QStringLiteral("transport"), QStringLiteral("mobile"),   QStringLiteral("housing"),
            QStringLiteral("tickets"),  QStringLiteral("computer"),  QStringLiteral("gifts"),
            QStringLiteral("books"),    QStringLiteral("medical"),   QStringLiteral("app_store"),
            QStringLiteral("transfer"), QStringLiteral("car")};
}

void NMICloudUpToDateController::appFirstOpenCheck(std::function<void()> callback)
{
    // Due only when old rows exist here and the first-open key was never set or is empty. Dismiss
    // sets it, so this path opens the screen once.
    const bool due = NMDataUpdator::isLocalHasOldDate()
                     && isEmptyValue(NMUserDefaults::nm_objectForKey(QString::fromLatin1(kIsFirstOpenAPPKey)));
    // When no screen can present it, start returns null and the callback runs here instead. When
    // the screen does start, it runs the callback on dismissal.
    if (due && startWithCompletioin(callback))
        return;
    if (callback)
        callback();
}

NMICloudUpToDateController *NMICloudUpToDateController::startWithCompletioin(std::function<void()> callback,
                                                                          ViewController *presenter)
{
    ViewController *from = presenter ? presenter : currentViewController();
    if (!from)
        return nullptr;
    auto *controller = new NMICloudUpToDateController;
    controller->setCompletion(std::move(callback));
    // Presentation may wait for a running transition; the new controller is returned at once.
    presentWhenIdle(from, controller);
    return controller;
}

void NMICloudUpToDateController::presentWhenIdle(QPointer<ViewController> from,
                                                 QPointer<NMICloudUpToDateController> controller)
{
    // The controller was destroyed while it waited, so there is nothing to present and nothing to
    // call.
    if (!controller)
        return;
    if (!from) {
        // Nothing left to show it on: the caller's callback still runs.
        auto completion = controller->completion_;
        delete controller.data();
        if (completion)
            completion();
        return;
    }
    // Presenting is refused while a transition runs: it waits for the end.
    if (WindowHost *host = from->windowHost(); host && host->isTransitioning()) {
        // Polls every 0.05 s with a short animation whose completion tries again. It is keyed to
        // the controller, so it goes away with it.
        auto wait = BasicAnimation::make(0, 1, 0.05, TimingCurve::Linear);
        wait->setCompletion([from, controller](bool) { presentWhenIdle(from, controller); });
        AnimationManager::shared().add(controller, QStringLiteral("presentWait"), wait);
        return;
    }
    from->presentViewController(controller, true);
}

void NMICloudUpToDateController::registerScreen()
{
    NMScreenRegistry::registerScreen(QStringLiteral("NMICloudUpToDateController"),
                                     [](const QVariantMap &) { return new NMICloudUpToDateController; });
}

void NMICloudUpToDateController::loadView()
{
    auto *v = new UpToDateView;
    // Runs on each resize. The orbit and the tip view fill the view. The state label spans the
    // width less 16 on each side (for example 375 gives 343) and ends 10 above the bottom, with
    // its height fitted to its text.
    v->layout = [this] {
        QWidget *root = view();
        if (orbitView_)
            orbitView_->setGeometry(root->rect());
        if (stateLabel_) {
            const qreal w = root->width() - 32;
            const qreal h = stateLabel_->sizeThatFits(QSizeF(w, 0)).height();
            stateLabel_->setGeometry(QRectF(16, root->height() - kBottomInset - 10 - h, w, h).toRect());
        }
        if (tipView_)
            tipView_->setGeometry(root->rect());
    };
    setView(v);
}

void NMICloudUpToDateController::setupSubviews()
{
    QWidget *v = view();
    dk_setBackgroundColorPicker(v, ColorPicker::constant(nm_mainColor()));
    // The question panel is made now, because the connections below need its buttons.
    tipView();
    connect(tipView_->noButton(), &QAbstractButton::clicked, this, &NMICloudUpToDateController::startSyncAction);
    connect(tipView_->yesButton(), &QAbstractButton::clicked, this, &NMICloudUpToDateController::closeAction);
    // With no old rows here, the screen first asks the cloud, and the start button stays disabled
    // until old records turn up.
    if (!NMDataUpdator::isLocalHasOldDate())
        lookForOldDataInCloud();
}

void NMICloudUpToDateController::lookForOldDataInCloud()
{
    // Nothing here to upgrade: the upgrade is offered only once the cloud shows old records.
    tipView_->setTipText(NMLocalizedString(QStringLiteral("icloud_db_update_title")),
                         NMLocalizedString(QStringLiteral("icloud_db_update_checking")));
    tipView_->noButton()->setEnabled(false);
    QPointer<NMICloudUpToDateController> self(this);
    NMDataUpdator::checkOldDataInCloudWithCompletion([self](bool found, const NMCloudResult &error) {
        // The answer may come after the screen closed or left Question; it is then ignored.
        if (!self || self->state_ != State::Question || !self->tipView_)
            return;
        if (found) {
            self->tipView_->setTipText(NMLocalizedString(QStringLiteral("icloud_db_update_title")),
                                       NMLocalizedString(QStringLiteral("icloud_db_update_tip_cloud")));
            self->tipView_->noButton()->setEnabled(true);
            return;
        }
        // With an error, its description is appended to one localized text; with none, a different
        // text is used.
        const QString why = error ? NMLocalizedString(QStringLiteral("icloud_db_update_nothing_local_tip"))
                                        + QStringLiteral("\n") + error->localizedDescription
                                  : NMLocalizedString(QStringLiteral("icloud_db_update_nothing_tip"));
        self->showMessage(NMLocalizedString(QStringLiteral("icloud_db_update_nothing_title")), why);
    });
}

void NMICloudUpToDateController::userInterfaceStyleDidChange(bool light)
{
    NMBaseController::userInterfaceStyleDidChange(light);
    // Only once the view has been loaded.
    if (isViewLoaded())
        dk_setBackgroundColorPicker(view(), ColorPicker::constant(nm_mainColor()));
}

bool NMICloudUpToDateController::escapePressed()
{
    // Only the panels that offer a way out close on Escape; a running upgrade finishes.
    if (state_ == State::Question || (state_ == State::Message && closeButton_))
        closeAction();
    // Escape is always consumed, so it never reaches anything behind this screen.
    return true;
}

NMUpToDateTipView *NMICloudUpToDateController::tipView()
{
    if (!tipView_) {
        tipView_ = new NMUpToDateTipView(view());
        tipView_->setObjectName(QStringLiteral("upToDateTipView"));
        tipView_->setGeometry(view()->rect());
    }
    return tipView_;
}

Label *NMICloudUpToDateController::stateLabel()
{
    if (!stateLabel_) {
        stateLabel_ = new Label(view());
        stateLabel_->setObjectName(QStringLiteral("upToDateState"));
        stateLabel_->setTextColor(Qt::white);
        stateLabel_->setFont(nm_normalFontWithSize(14));
        stateLabel_->setTextAlignment(Qt::AlignCenter);
        stateLabel_->setNumberOfLines(0);
    }
    return stateLabel_;
}

QVector<QPointF> NMICloudUpToDateController::orbitIconCenters() const
{
    auto *orbit = static_cast<OrbitView *>(orbitView_.data());
    return orbit ? orbit->centers() : QVector<QPointF>();
}

void NMICloudUpToDateController::startSyncAction()
{
    // Ignores a second click, or a click after the screen left Question.
    if (state_ != State::Question)
        return;
    state_ = State::Working;
    QPointer<NMICloudUpToDateController> self(this);
    // The panel is disabled so no button works while it fades out.
    tipView_->setEnabled(false);
    fade(tipView_, 1, 0, 0.55, [self] {
        if (!self)
            return;
        if (self->tipView_) {
            self->tipView_->hide();
            // Deleted later because this runs inside an animation callback. The pointer is
            // cleared, so showMessage makes a fresh panel when it needs one.
            self->tipView_->deleteLater();
            self->tipView_ = nullptr;
        }
        self->startForDBUpgrading();
        self->startSyncOldData();
    });
}

void NMICloudUpToDateController::startForDBUpgrading() { startHandlingAnimationNeedGradient(true); }

void NMICloudUpToDateController::startHandlingAnimationNeedGradient(bool)
{
    // Only one orbit is ever made per screen.
    if (orbitView_)
        return;
    auto *orbit = new OrbitView(view());
    orbitView_ = orbit;
    orbit->setGeometry(view()->rect());
    orbit->show();
    // One turn in kOrbitPeriod seconds, without end; the icons keep their even spacing.
    orbitAnimation_ = BasicAnimation::make(0, 2 * M_PI, kOrbitPeriod, TimingCurve::Linear);
    orbitAnimation_->setRepeatCount(Animation::kForever);
    QPointer<OrbitView> guard(orbit);
    orbitAnimation_->setUpdateHandler([guard](double phase) {
        if (guard)
            guard->setPhase(phase);
    });
    AnimationManager::shared().add(orbit, QStringLiteral("orbitAni"), orbitAnimation_);
    stateLabel()->setText(NMLocalizedString(QStringLiteral("update_db")));
    stateLabel_->show();
    stateLabel_->raise();
    // The static_cast holds because loadView installs an UpToDateView. Laying out now places the
    // new orbit and label without waiting for a resize.
    if (auto *v = static_cast<UpToDateView *>(view()); v->layout)
        v->layout();
}

void NMICloudUpToDateController::startSyncOldData()
{
    stateLabel()->setText(NMLocalizedString(QStringLiteral("icloud_fetch_message")));
    QPointer<NMICloudUpToDateController> self(this);
    NMDataUpdator::detectICloudAccountStateWithCompletion([self](const NMCloudResult &error) {
        if (!self || self->state_ != State::Working)
            return;
        // Made once and reused; held from here until dismiss releases it.
        if (!self->inhibitor_)
            self->inhibitor_ = std::make_unique<IdleInhibitor>(NMLocalizedString(QStringLiteral("update_db")));
        self->inhibitor_->inhibit();
        // Any account error other than no account stops the upgrade. With a cloud present,
        // converting without knowing what other devices converted could bring back records deleted
        // there.
        if (error && !NMDataUpdator::isCloudOff()) {
            self->stopForCloud(error);
            return;
        }
        if (error) {
            // No cloud at all: the old rows here are still converted; nothing is fetched or
            // deleted in the cloud.
            self->accountError_ = error;
            // accountError_ now marks this run as local-only; later steps check it to skip the
            // cloud.
            self->convertStep();
            return;
        }
        NMDataUpdator::fetchUserOldDataFromICloudWithCompletion([self](const NMCloudResult &result) {
            if (!self || self->state_ != State::Working)
                return;
            // The download's result is kept but does not stop the run; finishStep judges it with
            // downloadSucceeded.
            self->downloadError_ = result;
            self->convertedElsewhereStep();
        });
    });
}

void NMICloudUpToDateController::convertedElsewhereStep()
{
    QPointer<NMICloudUpToDateController> self(this);
    NMDataUpdator::fetchConvertedElsewhereWithCompletion([self](const QSet<QString> &identities,
                                                                const NMCloudResult &error) {
        if (!self || self->state_ != State::Working)
            return;
        // Without the cloud's answer nothing may be converted, so any error stops here.
        if (error) {
            self->stopForCloud(error);
            return;
        }
        self->convertedElsewhere_ = identities;
        self->convertStep();
    });
}

void NMICloudUpToDateController::stopForCloud(const NMCloudResult &error)
{
    // The title is the error's description, or a generic localized text when there is no error.
    showMessage(error ? error->localizedDescription : NMLocalizedString(QStringLiteral("NMCloudMessengerErrorUnexpected")),
                NMLocalizedString(QStringLiteral("upgrade_cloud_needed")));
}

void NMICloudUpToDateController::convertStep()
{
    stateLabel()->setText(NMLocalizedString(QStringLiteral("icloud_local_db_updating")));
    QPointer<NMICloudUpToDateController> self(this);
    NMDataUpdator::convertOldDateUpdateToNewWithCompletion([self](const NMLegacyConversionResult &result) {
        if (!self || self->state_ != State::Working)
            return;
        self->conversion_ = result;
        // In a local-only run, the account error is the title and the failure text is the
        // description; otherwise the failure text is the title and the description is empty.
        if (!result.succeeded) {
            QString text = NMLocalizedString(QStringLiteral("upgrade_conversion_failed"));
            if (!result.error.isEmpty())
                text += QStringLiteral("\n") + result.error;
            self->showMessage(self->accountError_ ? self->accountError_->localizedDescription : text,
                              self->accountError_ ? text : QString());
            return;
        }
        self->deleteStep(result);
    }, convertedElsewhere_);
}

void NMICloudUpToDateController::deleteStep(const NMLegacyConversionResult &result)
{
    stateLabel()->setText(NMLocalizedString(QStringLiteral("icloud_asyncing")));
    QPointer<NMICloudUpToDateController> self(this);
    // Shared by both paths. withCloud is false when the account check failed, so the cloud
    // deletion is skipped.
    auto deleteOldData = [self, result] {
        if (!self || self->state_ != State::Working)
            return;
        NMDataUpdator::deleteOldDateAndSyncToICloudWithCompletion(result, !self->accountError_,
                                                                 [self](bool rowsDeleted, const NMCloudResult &) {
                                                                     if (self && self->state_ == State::Working)
                                                                         self->finishStep(rowsDeleted);
                                                                 });
    };
    // A local-only run lists nothing in the cloud and deletes at once.
    if (accountError_) {
        deleteOldData();
        return;
    }
    // A listing that fails stays owed and is made after a later sync pass.
    NMDataUpdator::markConvertedIdentitiesWithCompletion([deleteOldData](const NMCloudResult &) { deleteOldData(); });
}

QString NMICloudUpToDateController::unreadableAmountsText() const
{
    // Empty when no amount was unreadable. Otherwise "%d" in the localized text is replaced by the
    // count, so 3 gives "3".
    if (conversion_.unreadableAmounts <= 0)
        return {};
    return NMLocalizedString(QStringLiteral("upgrade_unreadable_amounts"))
        .replace(QStringLiteral("%d"), QString::number(conversion_.unreadableAmounts));
}

void NMICloudUpToDateController::finishStep(bool rowsDeleted)
{
    QStringList notes;
    if (!rowsDeleted)
        notes << NMLocalizedString(QStringLiteral("upgrade_cleanup_failed"));
    if (accountError_)
        notes << NMLocalizedString(QStringLiteral("upgrade_local_only"));
    if (const QString amounts = unreadableAmountsText(); !amounts.isEmpty())
        notes << amounts;
    // Success needs deleted rows, a usable account and a download that succeeded (an empty cloud
    // counts). Only then does closing record the upgrade as done.
    succeeded_ = rowsDeleted && !accountError_ && NMDataUpdator::downloadSucceeded(downloadError_);
    // Messages are chosen in order: account error, failed deletion, failed download. The first
    // that applies gives the title, and the notes form the description.
    if (accountError_) {
        showMessage(accountError_->localizedDescription, notes.join(QLatin1Char('\n')));
        return;
    }
    if (!rowsDeleted) {
        // The cleanup note is first in notes here, so it becomes the title and is taken out of the
        // description.
        showMessage(notes.takeFirst(), notes.join(QLatin1Char('\n')));
        return;
    }
    if (!NMDataUpdator::downloadSucceeded(downloadError_)) {
        showMessage(downloadError_->localizedDescription, notes.join(QLatin1Char('\n')));
        return;
    }
    stateLabel()->setText(NMLocalizedString(QStringLiteral("icloud_sync_completed")));
    // Success with notes, such as unreadable amounts, waits for the user to close the message.
    if (!notes.isEmpty()) {
        showMessage(NMLocalizedString(QStringLiteral("icloud_sync_completed")), notes.join(QLatin1Char('\n')));
        return;
    }
    // Closes a second after the last step.
    auto wait = BasicAnimation::make(0, 1, 1.0, TimingCurve::Linear);
    QPointer<NMICloudUpToDateController> self(this);
    wait->setCompletion([self](bool) {
        if (self)
            self->closeAction();
    });
    AnimationManager::shared().add(this, QStringLiteral("closeDelay"), wait);
}

void NMICloudUpToDateController::showMessage(const QString &title, const QString &description)
{
    // The question panel on screen turns into the message; a hidden panel fades in.
    const bool onScreen = state_ == State::Question && tipView_ && tipView_->isVisible();
    // Leaving Working makes any step callback still pending ignore its answer.
    state_ = State::Message;
    NMUpToDateTipView *panel = tipView();
    panel->setEnabled(true);
    // The question buttons are hidden; the close button is the only way out of a message.
    panel->setButtonsHidden(true);
    panel->setMessageText(title, description);
    panel->setGeometry(view()->rect());
    panel->show();
    panel->raise();
    if (!onScreen)
        fade(panel, 0, 1, 0.25, {});
    // The close button is made once and reused by later messages.
    if (!closeButton_) {
        QPointer<NMICloudUpToDateController> self(this);
        closeButton_ = nm_addBackButtonWithTarget(
            view(),
            [self] {
                if (self)
                    self->closeAction();
            },
            3, nm_shouldAdjustMarginTop(this));
        closeButton_->setObjectName(QStringLiteral("upToDateClose"));
    }
    closeButton_->show();
    closeButton_->raise();
}

void NMICloudUpToDateController::closeAction()
{
    // A second close does nothing, so completionUpdate runs at most once per screen.
    if (closing_)
        return;
    if (succeeded_)
        NMDataUpdator::completionUpdate();
    dismiss();
}

void NMICloudUpToDateController::dismiss()
{
    if (closing_)
        return;
    closing_ = true;
    state_ = State::Closed;
    // Saving 0 ends the first-open check, because isEmptyValue treats a number as set.
    NMUserDefaults::nm_saveObject(0, QString::fromLatin1(kIsFirstOpenAPPKey));
    if (inhibitor_)
        inhibitor_->release();
    // Removes the endless orbit animation.
    if (orbitView_)
        AnimationManager::shared().remove(orbitView_, QStringLiteral("orbitAni"));
    dismissWhenIdle();
}

void NMICloudUpToDateController::dismissWhenIdle()
{
    // The completion is copied first, because it runs after the dismissal.
    auto completion = completion_;
    // A screen that was never presented has nothing to dismiss, so the completion runs at once.
    if (!presentingViewController()) {
        if (completion)
            completion();
        return;
    }
    // A screen still coming in (or another transition) is dismissed once it has ended.
    if (WindowHost *host = windowHost(); host && host->isTransitioning()) {
        // Polls every 0.05 s until the transition ends, keyed to this controller.
        auto wait = BasicAnimation::make(0, 1, 0.05, TimingCurve::Linear);
        QPointer<NMICloudUpToDateController> self(this);
        wait->setCompletion([self](bool) {
            if (self)
                self->dismissWhenIdle();
        });
        AnimationManager::shared().add(this, QStringLiteral("dismissWait"), wait);
        return;
    }
    dismissViewController(true, [completion] {
        if (completion)
            completion();
    });
}

} // namespace nm

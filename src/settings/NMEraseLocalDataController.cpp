/*
 * The erase popup's controller: it shows a warning, whose text depends on whether a cloud URL
 * other than "off" is configured, and a confirm button, and on confirmation hands the erase to
 * NMEraseLocalData::start with a progress callback and a done callback. Both callbacks hold a
 * QPointer to the controller, so once the popup is destroyed the done callback falls back to a
 * toast. erasing_ gates progress updates, and together with erased_ it makes confirmAction ignore
 * further presses. eraseDidEnd replaces the progress label with either the failure text or the
 * count of erased records.
 */
#include "NMEraseLocalDataController.h"

#include "CKContainer.h"
#include "ColorExtensions.h"
#include "FlatGlyphButton.h"
#include "FontExtensions.h"
#include "Glossmer.h"
#include "HapticEngine.h"
#include "Label.h"
#include "LabelExtensions.h"
#include "NMEraseLocalData.h"
#include "NMLoadingView.h"
#include "NMPopWarningView.h"
#include "NMScreenRegistry.h"
#include "NMToast.h"
#include "NMUsefulUtil.h"
#include "NotificationCenter.h"
#include "PickerSetters.h"
#include "PopupController.h"
#include "PopupExtensions.h"
#include "ScreenExtensions.h"
#include "ViewExtensions.h"

#include <QCoreApplication>

namespace nm {

void NMEraseLocalDataController::registerScreen()
{
    // The factory ignores the screen parameters and always builds a fresh controller.
    NMScreenRegistry::registerScreen(QStringLiteral("NMEraseLocalDataController"),
                                     [](const QVariantMap &) { return new NMEraseLocalDataController; });
}

NMEraseLocalDataController::NMEraseLocalDataController(QObject *parent) : NMBaseController(parent)
{
    nm_popupControllerBaseUISet();
    nm_popupControllerBaseSizeSet(this);
    setTitle(NMLocalizedString(QStringLiteral("clean")));
}

void NMEraseLocalDataController::setupSubviews()
{
    QWidget *v = view();
    dk_setBackgroundColorPicker(v, dk_popupBackgroundColor());
    showWarning(NMLocalizedString(warningKey()));
    nm_showEraseConfirmButton(confirmButton(), v);
}

// The URL is trimmed and compared without case, so " OFF " counts as off and the plain warning is
// chosen.
QString NMEraseLocalDataController::warningKey()
{
    // With sync set up the book comes back from the cloud, and what had not reached it is lost.
    const bool synced = CKContainer::configuredCloudURL().trimmed().compare(QStringLiteral("off"), Qt::CaseInsensitive) != 0;
    return synced ? QStringLiteral("erased_warning_synced") : QStringLiteral("erased_warning");
}

void NMEraseLocalDataController::viewDidAppear(bool animated)
{
    NMBaseController::viewDidAppear(animated);
    // The alert vibration, whatever the haptic setting.
    HapticEngine::shared().impact(ImpactStyle::Heavy, 0);
}

NMPopWarningView *NMEraseLocalDataController::warningView()
{
    // QPointer nulls itself when the view is destroyed, so a later call builds a new one.
    if (!warningView_)
        warningView_ = new NMPopWarningView;
    return warningView_;
}

FlatGlyphButton *NMEraseLocalDataController::confirmButton()
{
    if (!confirmButton_) {
        // The button's action does nothing once the controller is gone, because it only holds this
        // guarded pointer.
        QPointer<NMEraseLocalDataController> self(this);
        confirmButton_ = nm_makeEraseConfirmButton([self] {
            if (self)
                self->confirmAction();
        });
        confirmButton_->setObjectName(QStringLiteral("confirmButton"));
    }
    return confirmButton_;
}

NMLoadingView *NMEraseLocalDataController::loadingView()
{
    if (!loadingView_) {
        // The ring is 100 by 100; startLoading places it by its top-left corner at 50 left of the
        // centre line and at y 130, so its centre sits at y 180.
        loadingView_ = NMLoadingView::createCircleSuccessView(QRectF(0, 0, 100, 100));
        loadingView_->setObjectName(QStringLiteral("loadingView"));
        loadingView_->setCircleLineWidth(3.5);
        loadingView_->setCircleBackGroundColor(dk_backgroundColor().current());
        loadingView_->setCircleLineColor(QColor(255, 80, 80));
        loadingView_->setLineSuccessColor(QColor(29, 204, 140));
    }
    return loadingView_;
}

void NMEraseLocalDataController::showWarning(const QString &text)
{
    NMPopWarningView *warning = warningView();
    warning->setObjectName(QStringLiteral("warningView"));
    nm_showEraseWarning(warning, text, view());
}

void NMEraseLocalDataController::confirmAction()
{
    // A second press while the erase runs, or after it succeeded, starts nothing.
    if (erasing_ || erased_)
        return;
    // Both controls go before the erase starts, so the confirm button cannot be pressed again
    // during it.
    if (warningView_)
        warningView_->dismiss();
    if (confirmButton_)
        nm_dismiss(confirmButton_);
    eraseAllData();
}

void NMEraseLocalDataController::startLoading()
{
    NMLoadingView *ring = loadingView();
    ring->setParent(view());
    ring->setGeometry(view()->width() / 2 - 50, 180 - 50, 100, 100);
    ring->show();
    ring->raise();
    ring->buildPath();
    ring->animationStart();
}

void NMEraseLocalDataController::endLoading()
{
    if (loadingView_)
        loadingView_->endLoading();
}

void NMEraseLocalDataController::eraseAllData()
{
    // This is set before start so that showProgress accepts the first progress calls.
    erasing_ = true;
    beforeOperation();
    startLoading();
    QPointer<NMEraseLocalDataController> self(this);
    // start returns false when an erase already runs. The default Result passed then is Unchanged
    // with ok false, so eraseDidEnd takes its failure path and shows "erase_failed".
    const bool started = NMEraseLocalData::start(
        [self](const NMEraseLocalData::Progress &at) {
            if (self)
                self->showProgress(at.percent());
        },
        [self](const NMEraseLocalData::Result &result) {
            if (self) {
                self->eraseDidEnd(result);
                return;
            }
            // The popup went away during the erase.
            if (result.outcome == NMEraseLocalData::Outcome::Erased)
                NMToast::toastSuccessInfo(NMLocalizedString(QStringLiteral("done")));
            else
                NMToast::toastErrorInfo(NMLocalizedString(failureKey(result)));
        });
    if (!started) // another erase runs (a resumed one): this one ends with it
        eraseDidEnd({});
}

QString NMEraseLocalDataController::failureKey(const NMEraseLocalData::Result &result)
{
    // Only CutShort gets its own text; Unchanged, and any other result that is not ok, read as
    // "erase_failed".
    return result.outcome == NMEraseLocalData::Outcome::CutShort ? QStringLiteral("erase_cut_short")
                                                                  : QStringLiteral("erase_failed");
}

void NMEraseLocalDataController::showProgress(int percent)
{
    // Progress that arrives after eraseDidEnd would otherwise recreate the label over the final
    // text.
    if (!erasing_)
        return;
    if (!infoLabel_) {
        infoLabel_ = createAInfoLabel();
        infoLabel_->show();
    }
    // The "%@" in the localized text takes the percent: done 500 of total 2000 gives 25, and a
    // total of 0 gives 100.
    infoLabel_->setText(NMLocalizedString(QStringLiteral("erasing_progress")).replace(QStringLiteral("%@"), QString::number(percent)));
}

Label *NMEraseLocalDataController::createAInfoLabel()
{
    QWidget *v = view();
    auto *label = nm_labelWithFontSize(20, dk_commonTextColor(), 2, Qt::AlignCenter, QString(), v);
    label->setObjectName(QStringLiteral("infoLabel"));
    const int height = 60;
    // For example, a view 600 high with no bottom inset puts the centre at 225, so the 60-high
    // label spans y 195 to 255.
    const int centre = v->height() / 2 - 75 - NMUsefulUtil::nm_safeAreaInsets().bottom();
    label->setGeometry(15, centre - height / 2, v->width() - 30, height);
    return label;
}

void NMEraseLocalDataController::afterOperation()
{
    // The count text tells the result while the popup shows; otherwise the toast does.
    PopupController *popup = PopupController::popupControllerOf(this);
    // The popup counts as showing only while its controller exists, is neither dismissing nor
    // dismissed, and the view is visible; otherwise the toast tells the result.
    const bool showing = popup && popup->state() != PopupController::State::Dismissing
                         && popup->state() != PopupController::State::Dismissed && view()->isVisible();
    if (!showing)
        NMToast::toastSuccessInfo(NMLocalizedString(QStringLiteral("done")));
}

void NMEraseLocalDataController::eraseDidEnd(const NMEraseLocalData::Result &result)
{
    erasing_ = false;
    // The progress label is replaced rather than reused, so the result text starts on a fresh
    // label.
    if (infoLabel_)
        infoLabel_->deleteLater();
    infoLabel_ = createAInfoLabel();
    // A not-ok result leaves erased_ false and clears and hides the ring instead of ending it in
    // its tick.
    if (!result.ok) {
        // Nothing was changed, or the rest is erased at the next start.
        if (loadingView_) {
            loadingView_->clearAllLayer();
            loadingView_->hide();
        }
        infoLabel_->setText(NMLocalizedString(failureKey(result)));
        infoLabel_->show();
        NMToast::toastErrorInfo(NMLocalizedString(failureKey(result)));
        return;
    }
    erased_ = true;
    // The count text is set and hidden, then handed to nm_showWithDelay with 1.0.
    infoLabel_->setText(Glossmer::sharedInstance().erasingStringWithErasedCount(result.erased));
    infoLabel_->hide();
    nm_showWithDelay(infoLabel_, 1.0);
    afterOperation();
    // The ring ends only on success, after the toast check.
    endLoading();
}

} // namespace nm

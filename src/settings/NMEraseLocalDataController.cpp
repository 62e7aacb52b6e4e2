#include "NMEraseLocalDataController.h"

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
#include "SharedQueues.h"
#include "ViewExtensions.h"

#include <QCoreApplication>

namespace nm {

void NMEraseLocalDataController::registerScreen()
{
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
    showWarning(NMLocalizedString(QStringLiteral("erased_warning")));
    nm_showEraseConfirmButton(confirmButton(), v);
}

void NMEraseLocalDataController::viewDidAppear(bool animated)
{
    NMBaseController::viewDidAppear(animated);
    // The alert vibration, whatever the haptic setting.
    HapticEngine::shared().impact(ImpactStyle::Heavy, 0);
}

NMPopWarningView *NMEraseLocalDataController::warningView()
{
    if (!warningView_)
        warningView_ = new NMPopWarningView;
    return warningView_;
}

FlatGlyphButton *NMEraseLocalDataController::confirmButton()
{
    if (!confirmButton_) {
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
    if (erasing_ || erased_)
        return;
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
    erasing_ = true;
    beforeOperation();
    startLoading();
    QPointer<NMEraseLocalDataController> self(this);
    sharedQueue(QStringLiteral("com.tovel.Nummo erase")).async([self] {
        const NMEraseLocalData::Result result = NMEraseLocalData::eraseAllData();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, result] {
                if (self) {
                    self->eraseDidEnd(result.ok, result.erased);
                    return;
                }
                // The popup went away during the erase.
                if (!result.ok) {
                    NMToast::toastErrorInfo(NMLocalizedString(QStringLiteral("erase_failed")));
                    return;
                }
                NMToast::toastSuccessInfo(NMLocalizedString(QStringLiteral("done")));
                NotificationCenter::defaultCenter().post(kNMDidEraseLocalAllDataCompleteNotification);
            },
            Qt::QueuedConnection);
    });
}

Label *NMEraseLocalDataController::createAInfoLabel()
{
    QWidget *v = view();
    auto *label = nm_labelWithFontSize(20, dk_commonTextColor(), 2, Qt::AlignCenter, QString(), v);
    label->setObjectName(QStringLiteral("infoLabel"));
    const int height = 60;
    const int centre = v->height() / 2 - 75 - NMUsefulUtil::nm_safeAreaInsets().bottom();
    label->setGeometry(15, centre - height / 2, v->width() - 30, height);
    return label;
}

void NMEraseLocalDataController::afterOperation()
{
    // The count text tells the result while the popup shows; otherwise the toast does.
    PopupController *popup = PopupController::popupControllerOf(this);
    const bool showing = popup && popup->state() != PopupController::State::Dismissing
                         && popup->state() != PopupController::State::Dismissed && view()->isVisible();
    if (!showing)
        NMToast::toastSuccessInfo(NMLocalizedString(QStringLiteral("done")));
}

void NMEraseLocalDataController::eraseDidEnd(bool ok, qint64 erased)
{
    erasing_ = false;
    if (!ok) {
        // Nothing was changed.
        if (loadingView_) {
            loadingView_->clearAllLayer();
            loadingView_->hide();
        }
        infoLabel_ = createAInfoLabel();
        infoLabel_->setText(NMLocalizedString(QStringLiteral("erase_failed")));
        infoLabel_->show();
        NMToast::toastErrorInfo(NMLocalizedString(QStringLiteral("erase_failed")));
        return;
    }
    erased_ = true;
    infoLabel_ = createAInfoLabel();
    infoLabel_->setText(Glossmer::sharedInstance().erasingStringWithErasedCount(erased));
    infoLabel_->hide();
    nm_showWithDelay(infoLabel_, 1.0);
    afterOperation();
    endLoading();
    NotificationCenter::defaultCenter().post(kNMDidEraseLocalAllDataCompleteNotification);
}

} // namespace nm

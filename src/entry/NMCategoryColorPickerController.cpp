/*
 * Builds the colour picker screen and closes it through the navigation pop. A colour handed over
 * before the view exists is kept in pending_ and applied once the input view is created, replacing
 * the swatch grid's own current colour; after that, setCurrentSelectedHexString also writes
 * straight into the input. A swatch click copies its hex into the input with light feedback.
 * doneAction checks the input's hex and calls willDismissHandler before dismissing; the close
 * button and Escape dismiss without calling it.
 */
#include "NMCategoryColorPickerController.h"

#include "ColorExtensions.h"
#include "FeedbackExtensions.h"
#include "Glossmer.h"
#include "NMColorInputView.h"
#include "NMOptionalColorScrollView.h"
#include "NMReverseChangeButton.h"
#include "NMToast.h"
#include "NMUsefulUtil.h"
#include "ScreenExtensions.h"
#include "StringExtensions.h"
#include "ViewControllerExtensions.h"
#include "ViewExtensions.h"

#include <QPointer>

using namespace nm;

NMCategoryColorPickerController::NMCategoryColorPickerController(QObject *parent) : NMBaseController(parent) {}

void NMCategoryColorPickerController::setCurrentSelectedHexString(const QString &hex)
{
    // The colour is always stored, so a later setupSubviews still applies it even if the view was
    // not yet built.
    pending_ = hex;
    if (colorInputView_)
        colorInputView_->setCurrentColorHexString(hex);
}

void NMCategoryColorPickerController::setupSubviews()
{
    QWidget *v = view();
    QWidget *bar = nm_setupBarScreen(this, NMLocalizedString(QStringLiteral("colors_title")));
    closeButton_ = nm_addBarButton(this, FlatGlyphButton::Close, true, [this] { dismiss(); });
    closeButton_->setObjectName(QStringLiteral("closeButton"));

    colorScrollView_ = new NMOptionalColorScrollView(v);
    colorInputView_ = new NMColorInputView(v);
    colorInputView_->setCurrentColorHexString(colorScrollView_->currentColorHexString());
    // isNull separates a colour that was never set from one that was set, so only an explicit
    // setCurrentSelectedHexString overrides the grid's colour.
    if (!pending_.isNull())
        colorInputView_->setCurrentColorHexString(pending_);
    // The QPointer lets the swatch handler do nothing if it runs after the controller is gone.
    QPointer<NMCategoryColorPickerController> self(this);
    colorScrollView_->onItemSelectedHandler = [self](const QString &hex) {
        if (!self)
            return;
        nm_peekFeedback();
        self->colorInputView_->setCurrentColorHexString(hex);
    };
    doneButton_ = nm_addWideButton(v, QStringLiteral("doneButton"), NMLocalizedString(QStringLiteral("done")), this,
                                   [this] { doneAction(); });

    nm_layoutOnResize(this, {v}, [this, bar] {
        QWidget *v = view();
        // The input sits at y 64, 54 high, and the done button sits 15 above the bottom safe area;
        // the grid fills the space between with 15 gaps. For an 800-high view with a bottom inset
        // of 34: doneTop = 800-15-34-54 = 697, gridTop = 133, and the grid height is 697-15-133 =
        // 549, never below 0.
        const int w = v->width() - 30;
        colorInputView_->setGeometry(15, 64, w, 54);
        const int doneTop = v->height() - 15 - NMUsefulUtil::nm_safeAreaInsets().bottom() - 54;
        doneButton_->setGeometry(15, doneTop, w, 54);
        const int gridTop = 64 + 54 + 15;
        colorScrollView_->setGeometry(0, gridTop, v->width(), std::max(0, doneTop - 15 - gridTop));
        // The bar is raised last so the grid under it cannot cover it.
        bar->raise();
    });
}

void NMCategoryColorPickerController::doneAction()
{
    // Typing not yet ended counts as ended.
    if (colorInputView_->inputTextField()->hasFocus())
        colorInputView_->inputTextField()->clearFocus();
    const QString hex = colorInputView_->currentColorHexString();
    // An invalid hex shows an error toast and keeps the picker open without calling the handler.
    if (!nm_isHexString(hex)) {
        NMToast::toastErrorInfo(QStringLiteral("HEX字符串不正确"));
        return;
    }
    if (willDismissHandler)
        willDismissHandler(hex);
    dismiss();
}

void NMCategoryColorPickerController::dismiss() { nm_popAction(this); }

bool NMCategoryColorPickerController::escapePressed()
{
    // Escape closes the same way as the close button, passes no colour on, and reports the key as
    // handled.
    dismiss();
    return true;
}

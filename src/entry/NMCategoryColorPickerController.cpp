#include "NMCategoryColorPickerController.h"

#include "ColorExtensions.h"
#include "FeedbackExtensions.h"
#include "Glossmer.h"
#include "NMColorInputView.h"
#include "NMOptionalColorScrollView.h"
#include "NMReverseChangeButton.h"
#include "NMToast.h"
#include "NMUsefulUtil.h"
#include "StringExtensions.h"
#include "ThemeManager.h"
#include "ViewControllerExtensions.h"
#include "ViewExtensions.h"

#include <QEvent>

using namespace nm;

NMCategoryColorPickerController::NMCategoryColorPickerController(QObject *parent) : NMBaseController(parent) {}

void NMCategoryColorPickerController::setCurrentSelectedHexString(const QString &hex)
{
    pending_ = hex;
    if (colorInputView_)
        colorInputView_->setCurrentColorHexString(hex);
}

void NMCategoryColorPickerController::setupSubviews()
{
    QWidget *v = view();
    QPointer<QWidget> guard(v);
    ThemeManager::sharedInstance().bind(v, QStringLiteral("backgroundColor"), [guard](ThemeVersion version) {
        if (!guard)
            return;
        QPalette pal = guard->palette();
        pal.setColor(QPalette::Window, dk_setttingBackgroundColor().color(version));
        guard->setPalette(pal);
        guard->setAutoFillBackground(true);
    });
    nm_setTitle(this, NMLocalizedString(QStringLiteral("colors_title")));
    QPointer<NMCategoryColorPickerController> self(this);
    closeButton_ = nm_addRightTopButtonWithTarget(nm_navBar(this), [self] {
        if (self)
            self->dismiss();
    }, FlatGlyphButton::Close, nm_shouldAdjustMarginTop(this));
    closeButton_->setObjectName(QStringLiteral("closeButton"));

    colorScrollView_ = new NMOptionalColorScrollView(v);
    colorInputView_ = new NMColorInputView(v);
    colorInputView_->setCurrentColorHexString(colorScrollView_->currentColorHexString());
    if (!pending_.isNull())
        colorInputView_->setCurrentColorHexString(pending_);
    colorScrollView_->onItemSelectedHandler = [self](const QString &hex) {
        if (!self)
            return;
        nm_peekFeedback();
        self->colorInputView_->setCurrentColorHexString(hex);
    };
    doneButton_ = new NMReverseChangeButton(v);
    doneButton_->setObjectName(QStringLiteral("doneButton"));
    doneButton_->titleLabel()->setText(NMLocalizedString(QStringLiteral("done")));
    doneButton_->setCornerRadius(8);
    connect(doneButton_, &QAbstractButton::clicked, this, [self] {
        if (self)
            self->doneAction();
    });

    class Layout : public QObject {
    public:
        explicit Layout(NMCategoryColorPickerController *owner) : QObject(owner), owner_(owner)
        {
            owner->view()->installEventFilter(this);
            apply();
        }
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::Resize)
                apply();
            return false;
        }
        void apply()
        {
            QWidget *v = owner_->view();
            const int w = v->width() - 30;
            owner_->colorInputView()->setGeometry(15, 64, w, 54);
            const int doneTop = v->height() - 15 - NMUsefulUtil::nm_safeAreaInsets().bottom() - 54;
            owner_->doneButton()->setGeometry(15, doneTop, w, 54);
            const int gridTop = 64 + 54 + 15;
            owner_->colorScrollView()->setGeometry(0, gridTop, v->width(), std::max(0, doneTop - 15 - gridTop));
            nm_navBar(owner_)->raise();
        }
        NMCategoryColorPickerController *owner_;
    };
    new Layout(this);
}

void NMCategoryColorPickerController::doneAction()
{
    // Typing not yet ended counts as ended.
    if (colorInputView_->inputTextField()->hasFocus())
        colorInputView_->inputTextField()->clearFocus();
    const QString hex = colorInputView_->currentColorHexString();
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
    dismiss();
    return true;
}

/*
 * Hosts the flat date picker in a popup, with a check button on the popup's right bar that reports
 * the picked date and closes the popup. The constructor fixes the popup's content size. The picker
 * and the button are made on first request and parented to view(). viewDidLoad, viewDidAppear and
 * the view's resize filter keep the picker at the view's width and five rows high. Escape closes
 * the popup without reporting.
 */
#include "NMEntryDatePickerController.h"

#include "ColorExtensions.h"
#include "DeviceProfile.h"
#include "FlatGlyphButton.h"
#include "NMPopupRightBarItem.h"
#include "NMUsefulUtil.h"
#include "PickerSetters.h"
#include "PopupController.h"
#include "ThemeManager.h"

#include <QResizeEvent>

using namespace nm;

NMEntryDatePickerController::NMEntryDatePickerController(QObject *parent) : ViewController(parent)
{
    const QSize screen = DeviceProfile::current().windowSize();
    // E.g. a 400-point window gives a 388-wide sheet, 5 × 54 + 20 = 290 points high plus the
    // bottom inset.
    PopupController::setContentSizeInPopup(
        this, QSizeF(screen.width() * 0.97, 5 * kRowHeight + 20 + NMUsefulUtil::nm_safeAreaInsets().bottom()));
}

NMFlatDatePicker *NMEntryDatePickerController::datePicker()
{
    if (!picker_) {
        picker_ = new NMFlatDatePicker(view());
        dk_setBackgroundColorPicker(picker_, dk_popupBackgroundColor());
        picker_->setRowHeight(kRowHeight);
    }
    return picker_;
}

FlatGlyphButton *NMEntryDatePickerController::confirmButton()
{
    if (!confirmButton_) {
        auto *b = new FlatGlyphButton(FlatGlyphButton::Check, FlatGlyphButton::Plain, view());
        b->resize(18, 44);
        b->setCursor(Qt::PointingHandCursor);
        // Runs again for each theme version; the pressed state is the tint at 35% alpha.
        ThemeManager::sharedInstance().bind(b, QStringLiteral("tint"), [b](ThemeVersion v) {
            const QColor tint = dk_normalBackButtonColor().color(v);
            QColor highlighted = tint;
            highlighted.setAlphaF(0.35);
            b->setTintColor(tint);
            b->setHighlightedTintColor(highlighted);
        });
        connect(b, &QAbstractButton::clicked, this, &NMEntryDatePickerController::confirmAction);
        confirmButton_ = b;
    }
    return confirmButton_;
}

void NMEntryDatePickerController::viewDidLoad()
{
    QWidget *v = view();
    dk_setBackgroundColorPicker(v, dk_popupBackgroundColor());
    datePicker()->setGeometry(0, 0, v->width(), 5 * kRowHeight);
    v->installEventFilter(this);
    NMPopupRightBarItem::attach(this, confirmButton());
}

void NMEntryDatePickerController::viewDidAppear(bool animated)
{
    ViewController::viewDidAppear(animated);
    // Attached again and laid out at the view's current width each time the view appears.
    NMPopupRightBarItem::attach(this, confirmButton());
    datePicker()->setGeometry(0, 0, view()->width(), 5 * kRowHeight);
}

void NMEntryDatePickerController::confirmAction()
{
    // The handler, if set, runs before the popup is dismissed.
    if (didTapConfirmHandler)
        didTapConfirmHandler(datePicker()->date());
    if (PopupController *popup = PopupController::popupControllerOf(this))
        popup->dismiss();
}

bool NMEntryDatePickerController::escapePressed()
{
    if (PopupController *popup = PopupController::popupControllerOf(this))
        popup->dismiss();
    // Always reports the key as handled, even when no popup holds this controller.
    return true;
}

bool NMEntryDatePickerController::eventFilter(QObject *watched, QEvent *event)
{
    // picker_ is checked because it only exists after datePicker() is first called.
    if (isViewLoaded() && watched == view() && event->type() == QEvent::Resize && picker_)
        picker_->setGeometry(0, 0, view()->width(), 5 * kRowHeight);
    return ViewController::eventFilter(watched, event);
}

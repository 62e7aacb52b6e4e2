/*
 * Sets up the popup screen that holds the period picker. The height is half the window height plus
 * the bottom safe-area inset: a window 800 high with an inset of 34 gives 434, and the width stays
 * the popup's base width. The picker is built in the constructor. Its handlers hold the controller
 * only through a QPointer, so calls that arrive after the controller is gone do nothing. Key
 * presses and resizes of the view are caught by the event filter.
 */
#include "NMDatePickerController.h"

#include "DeviceProfile.h"
#include "Glossmer.h"
#include "NMUsefulUtil.h"
#include "PopupController.h"
#include "PopupExtensions.h"

#include <QKeyEvent>

using namespace nm;

NMDatePickerController::NMDatePickerController(QObject *parent) : ViewController(parent)
{
    nm_popupControllerBaseUISet();
    nm_popupControllerBaseSizeSet(this);
    const QSizeF base = PopupController::contentSizeInPopup(this);
    const QSize screen = DeviceProfile::current().windowSize();
    PopupController::setContentSizeInPopup(
        this, QSizeF(base.width(), 0.5 * screen.height() + NMUsefulUtil::nm_safeAreaInsets().bottom()));
    setTitle(NMLocalizedString(QStringLiteral("date_picker_title")));
    resetDatePicker();
}

NMDatePicker *NMDatePickerController::datePicker()
{
    // picker_ is a QPointer, so a picker destroyed elsewhere reads as null here and is rebuilt on
    // demand.
    if (!picker_)
        resetDatePicker();
    return picker_;
}

void NMDatePickerController::resetDatePicker()
{
    // deleteLater lets an old picker still inside one of its own handlers finish first.
    if (picker_)
        picker_->deleteLater();
    picker_ = new NMDatePicker(view());
    picker_->setGeometry(view()->rect());
    QPointer<NMDatePickerController> self(this);
    picker_->didConfirmDateHandler = [self](const QDateTime &date, const QDateTime &endDate, const QDateTime &start,
                                            const QDateTime &end, const QString &format) {
        if (self && self->didConfirmDateHandler)
            self->didConfirmDateHandler(date, endDate, start, end, format);
    };
    picker_->dismissHandler = [self] {
        if (self && self->dismissHandler)
            self->dismissHandler();
    };
    picker_->show();
}

void NMDatePickerController::viewDidLoad()
{
    // The filter is what lets Return and resizes reach eventFilter. StrongFocus here and setFocus
    // in viewDidAppear make the view receive key presses at all.
    view()->installEventFilter(this);
    view()->setFocusPolicy(Qt::StrongFocus);
    const QSizeF size = PopupController::contentSizeInPopup(this);
    view()->resize(size.toSize());
}

void NMDatePickerController::viewDidAppear(bool animated)
{
    ViewController::viewDidAppear(animated);
    view()->setFocus();
}

bool NMDatePickerController::escapePressed()
{
    // Returns true every time, so Escape counts as handled after back().
    datePicker()->back();
    return true;
}

bool NMDatePickerController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == view()) {
        // Keeps the picker filling the view after every resize.
        if (event->type() == QEvent::Resize && picker_)
            picker_->setGeometry(view()->rect());
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            // Both the main Return key and the keypad Enter confirm, and the press is consumed.
            // All other events go on to the base class.
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                datePicker()->confirm();
                return true;
            }
        }
    }
    return ViewController::eventFilter(watched, event);
}

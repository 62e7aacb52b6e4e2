/*
 * These helpers wrap PopupController. nm_popupController sizes the content from DeviceProfile,
 * presents it as a bottom sheet and keeps the presenter modal until the popup is about to dismiss.
 * The category deletion popup builds its content screen through NMScreenRegistry and then reuses
 * nm_popupController. The other two helpers set the shared bar style and the size of a popup
 * screen.
 */
#include "PopupExtensions.h"

#include "ColorExtensions.h"
#include "DeviceProfile.h"
#include "FontExtensions.h"
#include "NMScreenRegistry.h"
#include "ViewControllerExtensions.h"

#include <QPointer>

namespace nm {

PopupController *nm_popupController(ViewController *self, ViewController *content, double contentHeight)
{
    if (!self || !content)
        return nullptr;
    const DeviceProfile &device = DeviceProfile::current();
    // Example: window width 390, bottom inset 34 and the default height 220 give 378.3 x 254.
    PopupController::setContentSizeInPopup(
        content, {0.97 * device.windowSize().width(), device.safeAreaInsets().bottom() + contentHeight});
    auto *popup = new PopupController(content);
    self->setModalInPresentation(true);
    QPointer<ViewController> presenter(self);
    // The QPointer skips the reset if the presenter was deleted before the popup dismisses.
    QObject::connect(popup, &PopupController::willDismiss, popup, [presenter] {
        if (presenter)
            presenter->setModalInPresentation(false);
    });
    popup->setStyle(PopupController::Style::BottomSheet);
    popup->setCornerRadius(20);
    popup->setContainerBackgroundColorPicker(dk_popupBackgroundColor());
    popup->presentInViewController(self);
    return popup;
}

PopupController *nm_popupCategoryDeleteController(ViewController *self, const QVariant &category,
                                                  NMCategoryDeleteHandler handler)
{
    // The handler travels inside a QVariant through the metatype declared in the header. A null
    // content from the registry makes nm_popupController return nullptr.
    ViewController *content = NMScreenRegistry::make(
        QStringLiteral("NMCategoryDeleteController"),
        {{QStringLiteral("categoryModel"), category},
         {QStringLiteral("didDeleteCompleteHandler"), QVariant::fromValue(std::move(handler))}});
    return nm_popupController(self, content);
}

void nm_popupControllerBaseUISet()
{
    PopupController::setBarAppearance(
        {nm_blodFontWithSize(16), ColorPicker(QColor(0x21, 0x21, 0x21), Qt::white), nm_popupIconColor()});
}

void nm_popupControllerBaseSizeSet(ViewController *self)
{
    if (!self)
        return;
    const QSize window = DeviceProfile::current().windowSize();
    ViewController *current = currentViewController();
    // With no current controller, the window size stands in for the view. Example: view and window
    // both 390 x 844 give 0.97 x 390 = 378.3 wide by 0.45 x 844 = 379.8 high.
    const QSize view = current ? current->view()->size() : window;
    const qreal width = 0.97 * std::min(view.width(), window.height());
    const qreal height = 0.45 * std::max(view.width(), view.height());
    PopupController::setContentSizeInPopup(self, {width, height});
}

} // namespace nm

/*
 * Draws an icon button for a popup's left bar: type 0 shows the cancel icon and any other type
 * shows the back arrow. An animated type change cross-fades from the old icon to the new one over
 * 0.25 s. installIn builds one for a popup: a click pops the top controller when more than one is
 * stacked and dismisses the popup otherwise. The popup's stackChanged signal keeps the type in
 * step. paintEvent reads the fade progress from the shared AnimationManager and uses 1 when no
 * fade is running.
 */
#include "NMPopupLeftBarItem.h"

#include "AnimationManager.h"
#include "BasicAnimation.h"
#include "ColorExtensions.h"
#include "NMIconImages.h"
#include "PickerSetters.h"
#include "PopupController.h"

#include <QPainter>

namespace nm {

namespace {
const QString kFadeKey = QStringLiteral("contextAni");
QString nameFor(unsigned type)
{
    return type == 0 ? QStringLiteral("icon_cancel") : QStringLiteral("icon_back_arrow");
}
} // namespace

NMPopupLeftBarItem::NMPopupLeftBarItem(std::function<void()> action, QWidget *parent)
    : QAbstractButton(parent), action_(std::move(action))
{
    // The 18-point icon is centred in this 18 by 44 box.
    resize(18, 44);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (action_)
            action_();
    });
}

QString NMPopupLeftBarItem::imageName() const
{
    return nameFor(type_);
}

void NMPopupLeftBarItem::setType(unsigned type, bool animated)
{
    // The old type is kept so paintEvent can fade it out.
    previousType_ = type_;
    type_ = type;
    auto &am = AnimationManager::shared();
    if (animated) {
        auto fade = BasicAnimation::make(0, 1, 0.25, TimingCurve::EaseOut);
        fade->setUpdateHandler([this](double) { update(); });
        am.add(this, kFadeKey, fade);
    } else {
        // A change without animation drops any running fade, so the new icon shows at once at full
        // opacity.
        am.remove(this, kFadeKey);
    }
    update();
}

void NMPopupLeftBarItem::setTintColor(const QColor &c)
{
    tint_ = c;
    update();
}

void NMPopupLeftBarItem::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const double t = AnimationManager::shared().value(this, kFadeKey, 1.0);
    auto draw = [&](unsigned type, double opacity) {
        if (opacity <= 0)
            return;
        const QPixmap pm = NMIconImages::image(nameFor(type), QSizeF(18, 18), tint_);
        p.setOpacity(opacity);
        p.drawPixmap(QPointF((width() - 18) / 2.0, (height() - 18) / 2.0), pm);
    };
    // At t = 0.4 the previous icon is drawn at 0.6 opacity and the new one at 0.4.
    if (t < 1)
        draw(previousType_, 1 - t);
    draw(type_, t);
}

NMPopupLeftBarItem *NMPopupLeftBarItem::installIn(PopupController *popup)
{
    if (!popup)
        return nullptr;
    // A guarded pointer, so a click after the popup is destroyed does nothing.
    QPointer<PopupController> weak = popup;
    auto *item = new NMPopupLeftBarItem([weak] {
        if (!weak)
            return;
        if (weak->stackCount() > 1)
            weak->popViewController(true);
        else
            weak->dismiss();
    });
    // The bar's tint: the popup icon grey in both versions (dk_popupIconColor is the cell
    // background pair and would vanish on the sheet).
    dk_setTintColorPicker(item, ColorPicker::constant(nm_popupIconColor()));
    // The first type follows the current stack depth, without animation.
    item->setType(popup->stackCount() > 1 ? 1 : 0);
    popup->setLeftBarItem(item);
    QObject::connect(popup, &PopupController::stackChanged, item,
                     [item](int count) { item->setType(count > 1 ? 1 : 0, true); });
    return item;
}

} // namespace nm

/*
 * Keeps a widget at the right end of a popup's navigation bar. attach() moves the widget into the
 * bar, or into the screen's view when no popup or bar is found. It gives the widget a single
 * keeper child, which filters the parent's resizes and places the widget again after each one. The
 * keeper is owned by the widget, so it goes away with it.
 */
#include "NMPopupRightBarItem.h"

#include "PopupController.h"

#include <QEvent>
#include <QWidget>

using namespace nm;

NMPopupRightBarItem::NMPopupRightBarItem(QWidget *item) : QObject(item), item_(item) {}

void NMPopupRightBarItem::attach(ViewController *content, QWidget *item)
{
    if (!content || !item)
        return;
    PopupController *popup = PopupController::popupControllerOf(content);
    QWidget *bar = popup ? popup->navigationBar() : nullptr;
    QWidget *parent = bar ? bar : content->view();
    // Reparenting happens only when the parent changes. The existing keeper is reused and simply
    // starts watching the new parent.
    if (item->parentWidget() != parent) {
        item->setParent(parent);
        auto *keeper = item->findChild<NMPopupRightBarItem *>(QString(), Qt::FindDirectChildrenOnly);
        if (!keeper)
            keeper = new NMPopupRightBarItem(item);
        parent->installEventFilter(keeper);
    }
    item->show();
    item->raise();
    if (auto *keeper = item->findChild<NMPopupRightBarItem *>(QString(), Qt::FindDirectChildrenOnly))
        keeper->place();
}

void NMPopupRightBarItem::place()
{
    if (!item_ || !item_->parentWidget())
        return;
    QWidget *parent = item_->parentWidget();
    const int barH = int(PopupController::kNavigationBarHeight);
    // The item ends 15 points from the right edge and is centred in the bar's height. A 375-wide
    // parent and a 44-wide item give x = 316.
    item_->move(parent->width() - 15 - item_->width(), (barH - item_->height()) / 2);
}

bool NMPopupRightBarItem::eventFilter(QObject *watched, QEvent *event)
{
    // Filters left on an earlier parent do nothing, because only the item's current parent is
    // matched.
    if (item_ && watched == item_->parentWidget() && event->type() == QEvent::Resize)
        place();
    return QObject::eventFilter(watched, event);
}

#include "WidgetRendering.h"

namespace nm {

// Qt delivers pending move and resize events with updates switched off for more than the widget
// rendered: a visible widget flushes those of its whole window, a hidden one lays out its whole
// window. So the helpers below restore over the window, not only below the widget: a hidden
// keypad elsewhere in the window that builds its keys on its first resize is covered too.

void nm_restoreInheritedUpdates(QWidget *root)
{
    if (!root || !root->updatesEnabled())
        return;
    for (QObject *o : root->children()) {
        auto *w = qobject_cast<QWidget *>(o);
        if (!w || w->isWindow())
            continue;
        if (!w->updatesEnabled() && !w->testAttribute(Qt::WA_ForceUpdatesDisabled))
            w->setUpdatesEnabled(true);
        nm_restoreInheritedUpdates(w);
    }
}

QPixmap nm_grab(QWidget *widget)
{
    if (!widget)
        return {};
    if (widget->isWindow()) {
        QPixmap pixmap = widget->grab();
        nm_restoreInheritedUpdates(widget);
        return pixmap;
    }
    // Without DrawWindowBackground only a widget's own background is painted (auto-fill or a
    // styled background); the palette's window colour stays out of the picture.
    const QSize size = widget->size();
    if (size.isEmpty())
        return {};
    const qreal dpr = widget->devicePixelRatioF();
    QPixmap pixmap(size * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    nm_render(widget, &pixmap, QPoint(), QRegion(widget->rect()), QWidget::DrawChildren);
    return pixmap;
}

void nm_render(QWidget *widget, QPaintDevice *target, const QPoint &offset, const QRegion &region,
               QWidget::RenderFlags flags)
{
    if (!widget)
        return;
    widget->render(target, offset, region, flags);
    nm_restoreInheritedUpdates(widget->window());
}

} // namespace nm

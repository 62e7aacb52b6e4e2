// Rendering a widget off screen without leaving it unpaintable.
#pragma once

#include <QPixmap>
#include <QWidget>

namespace nm {

// QWidget::render and grab deliver the pending resize events of children not yet shown with
// updates switched off; children made inside such an event inherit that state and are never
// painted on screen. This switches updates back on for every widget below root that only inherited it
// (a widget switched off by setUpdatesEnabled(false) keeps its state, and so does its subtree).
void nm_restoreInheritedUpdates(QWidget *root);

// A picture of a widget and its children, followed by nm_restoreInheritedUpdates. A window is
// grabbed as it is; any other widget is transparent wherever neither it (auto-fill or styled
// background) nor its children paint.
QPixmap nm_grab(QWidget *widget);
// QWidget::render followed by nm_restoreInheritedUpdates.
void nm_render(QWidget *widget, QPaintDevice *target, const QPoint &offset, const QRegion &region,
               QWidget::RenderFlags flags);

} // namespace nm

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

// QWidget::grab and render, each followed by nm_restoreInheritedUpdates.
QPixmap nm_grab(QWidget *widget);
void nm_render(QWidget *widget, QPaintDevice *target, const QPoint &offset, const QRegion &region,
               QWidget::RenderFlags flags);

} // namespace nm

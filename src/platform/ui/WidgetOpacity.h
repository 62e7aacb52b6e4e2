#pragma once
// A widget's opacity as a whole (children included), through an opacity effect that exists
// only while the opacity is below 1: a fully shown widget is drawn plainly (no offscreen pass,
// and it stays in renders of the window).
//
//   nm_setWidgetOpacity(label, 0.4);   // makes or reuses the effect
//   nm_setWidgetOpacity(label, 1);     // drops it

class QWidget;

namespace nm {

void nm_setWidgetOpacity(QWidget *widget, double opacity);
// 1 without an opacity effect.
double nm_widgetOpacity(const QWidget *widget);

} // namespace nm

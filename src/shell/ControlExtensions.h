#pragma once
// What the app adds to every control (any QAbstractButton or clickable widget): the touch
// halo (a circle behind the control that grows while pressed) and block event handlers.

#include <QAbstractButton>
#include <functional>

namespace nm {

// Halo grows to 1.2 (nm_addTouchAnimations), to scale, or with a fixed radius; radius 0 =
// max(width, height) / 2 + 5, at least 20, taken at the first press. Colour #EFEFEF by
// day, #2A2A2A at night, both at alpha 0.75.
void nm_addTouchAnimations(QAbstractButton *control);
void nm_addTouchAnimationsWithScale(QAbstractButton *control, qreal scale);
void nm_addTouchAnimationsWithScale(QAbstractButton *control, qreal scale, qreal radius);
// Registers the halo with the default scale 1.5.
void _nm_addTouchAnimations(QAbstractButton *control);
qreal touchAnimationScale(const QAbstractButton *control); // 1.5 when unset
qreal nm_touchHaloRadius(const QAbstractButton *control);  // the radius the halo uses
QWidget *nm_touchHalo(const QAbstractButton *control);     // the halo widget once made

enum ControlEvent {
    TouchDown = 1,
    TouchUpInside = 2,
    TouchUpOutside = 4,
    TouchCancel = 8,
    ValueChanged = 16,
    AllTouchEvents = 15,
};
// One handler per control: a later call replaces the block for every registered event.
void nm_addEvent(QAbstractButton *control, int events, std::function<void()> handler);

} // namespace nm

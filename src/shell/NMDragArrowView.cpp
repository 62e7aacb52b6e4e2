/*
 * Draws a sheet's drag handle as two rounded bars whose tilt follows a progress value, and wires
 * one into a popup's drag callback. The widget is kPaintMargin taller than the handle frame at its
 * top; setHandleFrame and handleFrame convert between the two.
 */
#include "NMDragArrowView.h"

#include "PickerSetters.h"
#include "PopupController.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace nm {

NMDragArrowView::NMDragArrowView(const QRectF &frame, QWidget *parent)
    : QWidget(parent), handleSize_(frame.size()),
      maxAngle_(std::atan(frame.height() / (frame.width() * 0.5))),
      barColor_(ColorPicker::fromRGB(0xFFFFFF, 0x383838))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setHandleFrame(frame);
    dk_followTheme(this);
}

void NMDragArrowView::setHandleFrame(const QRectF &frame)
{
    handleSize_ = frame.size();
    setGeometry(QRectF(frame.x(), frame.y() - kPaintMargin, frame.width(),
                       frame.height() + kPaintMargin)
                    .toRect());
}

QRectF NMDragArrowView::handleFrame() const
{
    return QRectF(x(), y() + kPaintMargin, width(), height() - kPaintMargin);
}

void NMDragArrowView::setProgress(double p)
{
    progress_ = p;
    repaint(); // follows the finger frame by frame, no implicit animation
}

void NMDragArrowView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(0, kPaintMargin);
    const double w = handleSize_.width();
    const QColor color = barColor_.current();
    auto bar = [&](QPointF centre, double angle) {
        p.save();
        p.translate(centre);
        p.rotate(angle * 180.0 / M_PI);
        QPainterPath path;
        // Each bar is half the handle wide and 5 tall, centred on its own origin, so the rotation
        // turns it about its middle.
        path.addRoundedRect(QRectF(-w / 4, -2.5, w / 2, 5), 2.5, 2.5);
        p.fillPath(path, color);
        p.restore();
    };
    // The bars sit 2.5 in from each end and turn in opposite directions, so a positive progress
    // dips their inner ends into a downward chevron and a negative one lifts them.
    bar(QPointF(w / 4 + 2.5, 2.5), maxAngle_ * progress_);
    bar(QPointF(w * 0.75 - 2.5, 2.5), -maxAngle_ * progress_);
}

NMDragArrowView *NMDragArrowView::installIn(PopupController *popup)
{
    if (!popup)
        return nullptr;
    auto *handle = new NMDragArrowView(QRectF(0, 0, 40, 13));
    popup->setDragHandle(handle);
    // The callback holds a guarded pointer, so drags after the handle is deleted do nothing.
    QPointer<NMDragArrowView> weak = handle;
    popup->dragHandler = [weak](double d) {
        if (weak)
            weak->setProgress(std::min(d, 150.0) / 150.0);
    };
    return handle;
}

} // namespace nm

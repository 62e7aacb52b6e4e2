/*
 * A round 64-pixel button with a "+" mark. resizeEvent keeps the corner radius at half the width,
 * so the rounded rectangle is a circle. hitButton tests that same shape, so presses in the
 * square's corners miss. setColors repaints with the new fill and mark; a pressed button is drawn
 * darker, and keyboard focus adds a dotted ring.
 */
#include "CostButton.h"

#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>

namespace nm {

namespace {
constexpr int kSide = 64;
} // namespace

CostButton::CostButton(QWidget *parent) : QAbstractButton(parent)
{
    setFixedSize(kSide, kSide);
    setCursor(Qt::PointingHandCursor);
    // Tab focus only: a click does not take focus, so the dotted ring appears only after keyboard
    // navigation.
    setFocusPolicy(Qt::TabFocus);
}

void CostButton::setColors(const QColor &fill, const QColor &mark)
{
    fill_ = fill;
    mark_ = mark;
    update();
}

QSize CostButton::sizeHint() const
{
    return {kSide, kSide};
}

void CostButton::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    // Half the width as the radius makes the shape a circle: 32 for a side of 64.
    cornerRadius_ = width() / 2.0;
}

bool CostButton::hitButton(const QPoint &pos) const
{
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), cornerRadius_, cornerRadius_);
    return shape.contains(QPointF(pos));
}

void CostButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(isDown() ? fill_.darker(115) : fill_);
    painter.drawRoundedRect(QRectF(rect()), cornerRadius_, cornerRadius_);

    // The "+" mark: two round-capped strokes across the middle 40 %.
    const qreal arm = width() * 0.2;
    const QPointF c = QRectF(rect()).center();
    QPen pen(mark_, width() * 0.07, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(pen);
    painter.drawLine(QPointF(c.x() - arm, c.y()), QPointF(c.x() + arm, c.y()));
    painter.drawLine(QPointF(c.x(), c.y() - arm), QPointF(c.x(), c.y() + arm));

    if (hasFocus()) {
        QPen ring(mark_, 1.5, Qt::DotLine);
        painter.setPen(ring);
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QRectF(rect()).adjusted(4, 4, -4, -4));
    }
}

} // namespace nm

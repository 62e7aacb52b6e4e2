/*
 * Draws a speech-bubble popover with two number labels, income above out, and lets mouse input
 * pass through to what lies beneath. updateIncomeValue stores both values, rewrites the labels
 * through applyColors and resizes the view to the wider label plus 10. resizeEvent then splits the
 * height, minus the 5-point arrow strip, between the labels. adjustPostion keeps the view 5 points
 * inside the window and shifts the arrow tip back by the same amount, so the tip still points at
 * its original spot.
 */
#include "NMBalanceInfoPopoverView.h"

#include "ColorExtensions.h"
#include "DeviceProfile.h"
#include "FontExtensions.h"
#include "Label.h"
#include "LabelExtensions.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace nm {

NMBalanceInfoPopoverView::NMBalanceInfoPopoverView(const QRect &frame, QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(frame);
    incomeLabel_ = creatACountingLabel();
    outLabel_ = creatACountingLabel();
    updateIncomeValue(0, 0);
}

Label *NMBalanceInfoPopoverView::creatACountingLabel()
{
    auto *label = new Label(this);
    label->setFont(nm_numberFontWithSize(10));
    nm_setNumber(label, QStringLiteral("0.00"), false);
    return label;
}

qreal NMBalanceInfoPopoverView::screenWidth() const
{
    const QWidget *window = this->window();
    // Uses the enclosing window's width, or the device profile's window width when the view is
    // itself the top-level window.
    return window && window != this ? window->width() : DeviceProfile::current().windowSize().width();
}

void NMBalanceInfoPopoverView::updateIncomeValue(double income, double out)
{
    incomeValue_ = income;
    outValue_ = out;
    applyColors();
    // Measured against a generous 1000 × 100 bound, so each width is the text's unwrapped width.
    const qreal wide = std::max(incomeLabel_->sizeThatFits({1000, 100}).width(),
                                outLabel_->sizeThatFits({1000, 100}).width());
    resize(int(std::ceil(wide)) + 10, height());
}

void NMBalanceInfoPopoverView::setFillColor(const QColor &color, bool nightMode)
{
    fillColor_ = color;
    nightMode_ = nightMode;
    applyColors();
    update();
}

void NMBalanceInfoPopoverView::applyColors()
{
    incomeLabel_->setTextColor(nightMode_ ? nm_numberDimColor_night() : nm_numberDimColor());
    outLabel_->setTextColor(nightMode_ ? nm_numberColor_night() : nm_numberColor());
    nm_setNumber(incomeLabel_, QString::asprintf("%.02f", incomeValue_), true, false, true);
    nm_setNumber(outLabel_, QString::asprintf("%.02f", outValue_), false, false, true);
}

void NMBalanceInfoPopoverView::resizeEvent(QResizeEvent *)
{
    // Upper and lower halves of the body, 5 points in from the sides.
    const qreal body = height() - 5;
    incomeLabel_->setGeometry(QRectF(5, 1, width() - 10, body / 2).toRect());
    outLabel_->setGeometry(QRectF(5, body / 2 - 1, width() - 10, body / 2).toRect());
}

void NMBalanceInfoPopoverView::adjustPostion()
{
    arrowPoint_ = QPointF(width() / 2.0, height());
    // arrowHeight_ is the half-width of the arrow's base: 0.4 of the width normally, 0.2 once
    // clamped; e.g. width 60 gives 24, then 12.
    arrowHeight_ = 0.4 * width();
    // The window's coordinates of the left edge decide the clamping.
    const QWidget *p = parentWidget();
    // Clamping works on the left edge in window coordinates, since the parent may be offset within
    // the window.
    const qreal left = p ? p->mapTo(window(), QPoint(x(), 0)).x() : x();
    if (left < 5) {
        // E.g. left −3 gives d 8: the view moves 8 right and the tip 8 left, so it still points at
        // the same spot.
        const qreal d = 5 - left;
        move(int(std::lround(x() + d)), y());
        arrowPoint_.rx() -= d;
        arrowHeight_ = 0.2 * width();
    }
    // Measured again after the left clamp, so the right check sees the moved position.
    const qreal leftNow = p ? p->mapTo(window(), QPoint(x(), 0)).x() : x();
    const qreal right = leftNow + width();
    if (right > screenWidth() - 5) {
        const qreal d = right - (screenWidth() - 5);
        move(int(std::lround(x() - d)), y());
        arrowPoint_.rx() += d;
        arrowHeight_ = 0.2 * width();
    }
    update();
}

QPainterPath NMBalanceInfoPopoverView::bubblePath() const
{
    // The body ends 5 points above the bottom, leaving the strip where the arrow tip at height()
    // lies.
    const float w = float(width()), bottom = float(height()) - 5, r = 10;
    const QPointF a = arrowPoint_;
    const float ah = float(arrowHeight_);
    QPainterPath path;
    path.moveTo(r, 0);
    path.lineTo(w - r, 0);
    // Each corner is a cubic with both control points on the corner itself, rounding it over the
    // 10-point radius.
    path.cubicTo(w, 0, w, 0, w, r);
    path.lineTo(w, bottom - r);
    path.cubicTo(w, bottom, w, bottom, w - r, bottom);
    path.lineTo(a.x() + ah, bottom);
    // The arrow is two curves from the base edges to the tip, each starting 6 points in along the
    // base.
    path.cubicTo(a.x() + ah - 6, bottom, a.x(), a.y(), a.x(), a.y());
    path.cubicTo(a.x(), a.y(), a.x() - ah + 6, bottom, a.x() - ah, bottom);
    path.lineTo(r, bottom);
    path.cubicTo(0, bottom, 0, bottom, 0, bottom - r);
    path.lineTo(0, r);
    path.cubicTo(0, 0, 0, 0, r, 0);
    path.closeSubpath();
    return path;
}

void NMBalanceInfoPopoverView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fillColor_);
    p.drawPath(bubblePath());
}

} // namespace nm

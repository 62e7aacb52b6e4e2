/*
 * Puts a square clear badge, as a child of the line edit, at the field's right end and shows it
 * only while the field has focus. The view watches the field's own events: a resize places it
 * again, and focus in or out shows or hides it. Showing also reserves a right text margin as wide
 * as the view, so the text never runs under the badge. Painting fills one path, the circle minus a
 * stroked cross, so the field shows through the cross.
 */
#include "NMTextFieldClearView.h"

#include "ColorExtensions.h"
#include "ThemeManager.h"

#include <QEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <algorithm>
#include <cmath>

using namespace nm;

NMTextFieldClearView::NMTextFieldClearView(QLineEdit *field, qreal side, qreal badgeSide)
    : QWidget(field), field_(field), side_(side), badgeSide_(std::min(side, badgeSide))
{
    setObjectName(QStringLiteral("clearImage"));
    setCursor(Qt::ArrowCursor);
    setFocusPolicy(Qt::NoFocus);
    ThemeManager::sharedInstance().bind(this, QStringLiteral("clearImage"), [this](ThemeVersion) { update(); });
    field->installEventFilter(this);
    place();
    setShown(field->hasFocus());
}

QPainterPath NMTextFieldClearView::badgePath() const
{
    const QRectF badge(QPointF((width() - badgeSide_) / 2, (height() - badgeSide_) / 2), QSizeF(badgeSide_, badgeSide_));
    QPainterPath circle;
    circle.addEllipse(badge);
    // Each arm reaches 0.2 of the badge side from the centre along a diagonal; e.g. a 20-point
    // badge gives a cross 8 points across.
    const qreal arm = badgeSide_ * 0.2;
    const QPointF c = badge.center();
    QPainterPath cross;
    cross.moveTo(c + QPointF(-arm, -arm));
    cross.lineTo(c + QPointF(arm, arm));
    cross.moveTo(c + QPointF(arm, -arm));
    cross.lineTo(c + QPointF(-arm, arm));
    QPainterPathStroker stroker;
    // The stroke is cut out of the circle, and it is never thinner than 1 point, so small badges
    // keep a visible cross.
    stroker.setWidth(std::max(1.0, badgeSide_ * 0.12));
    stroker.setCapStyle(Qt::RoundCap);
    return circle.subtracted(stroker.createStroke(cross));
}

void NMTextFieldClearView::place()
{
    const int s = int(std::lround(side_));
    setGeometry(field_->width() - s, (field_->height() - s) / 2, s, s);
}

void NMTextFieldClearView::setShown(bool shown)
{
    setVisible(shown);
    field_->setTextMargins(0, 0, shown ? int(std::lround(side_)) : 0, 0);
}

bool NMTextFieldClearView::eventFilter(QObject *, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Resize:
        place();
        break;
    case QEvent::FocusIn:
        setShown(true);
        break;
    case QEvent::FocusOut:
        setShown(false);
        break;
    default:
        break;
    }
    // Returning false lets the field handle each of these events itself as well.
    return false;
}

void NMTextFieldClearView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(badgePath(), dk_dimTextColor().current());
}

// Accepting the press makes the release come to this view instead of the field.
void NMTextFieldClearView::mousePressEvent(QMouseEvent *event) { event->accept(); }

void NMTextFieldClearView::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    // The release must land inside the view, and the field must still have focus, so a drag off
    // the badge does not clear the field.
    if (rect().contains(event->position().toPoint()) && field_->hasFocus())
        field_->clear();
}

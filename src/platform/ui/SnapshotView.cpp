/*
 * A widget that paints a stored pixmap with its opacity, a scale about its centre and a
 * translation. Each setter stores its value and schedules a repaint; coverWidget builds one over a
 * source widget from nm_grab.
 */
#include "SnapshotView.h"

#include "WidgetRendering.h"

#include <QPainter>

namespace nm {

SnapshotView::SnapshotView(QWidget *parent) : QWidget(parent)
{
    // Clicks pass through the snapshot to whatever lies under it.
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    setAttribute(Qt::WA_NoSystemBackground, true);
}

SnapshotView *SnapshotView::coverWidget(QWidget *source)
{
    if (!source)
        return nullptr;
    QWidget *parent = source->parentWidget();
    auto *view = new SnapshotView(parent ? parent : source);
    view->setPixmap(nm_grab(source));
    // With a parent, source's geometry is already in the parent's coordinates; without one the
    // view is source's child and covers its rect.
    view->setGeometry(parent ? source->geometry() : source->rect());
    view->show();
    view->raise();
    return view;
}

void SnapshotView::setPixmap(const QPixmap &p)
{
    pixmap_ = p;
    update();
}

void SnapshotView::setOpacity(qreal o)
{
    opacity_ = o;
    update();
}

void SnapshotView::setScale(qreal sx, qreal sy)
{
    scaleX_ = sx;
    scaleY_ = sy;
    update();
}

void SnapshotView::setTranslation(const QPointF &t)
{
    translation_ = t;
    update();
}

void SnapshotView::paintEvent(QPaintEvent *)
{
    if (pixmap_.isNull() || opacity_ <= 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.setOpacity(opacity_);
    // Moves the origin to the centre plus the translation, scales, then moves back, so the scale
    // is about the centre: a 100x100 view at 0.5 draws from 25 to 75.
    const QPointF c = QRectF(rect()).center();
    p.translate(c + translation_);
    p.scale(scaleX_, scaleY_);
    p.translate(-c);
    p.drawPixmap(QRectF(rect()), pixmap_, QRectF(QPointF(0, 0), QSizeF(pixmap_.size())));
}

} // namespace nm

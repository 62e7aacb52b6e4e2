/*
 * Scrolls a child content widget vertically by moving it to the negative of a stored offset. Wheel
 * input and mouse drags both go through applyOffset, which moves the content, calls the subclass
 * hook and then emits contentOffsetChanged. A press starts tracking; a mostly vertical move past
 * kDragThreshold makes it a drag. On release, an overscrolled offset animates back in 0.25 s; a
 * release without a drag is reported as a tap. Each new scroll input removes the running offset
 * animation first, so the two never fight over the offset.
 */
#include "NMScrollView.h"

#include "AnimationManager.h"
#include "BasicAnimation.h"
#include "NMRefreshHeader.h"

#include <QMouseEvent>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace nm {

namespace {
const QString kScrollAnimation = QStringLiteral("contentOffsetAni");
}

NMScrollView::NMScrollView(QWidget *parent) : QWidget(parent), content_(new QWidget(this))
{
    content_->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    content_->setGeometry(0, 0, width(), 0);
}

qreal NMScrollView::maximumOffsetY() const
{
    // Example: content 1000, bottom inset 20 and height 600 give 420. Content shorter than the
    // view gives a negative value, floored at -top, so the rest position is never above the top
    // inset.
    return std::max<qreal>(-inset_.top(), contentHeight_ + inset_.bottom() - height());
}

void NMScrollView::setContentHeight(qreal h)
{
    contentHeight_ = std::max<qreal>(0, h);
    content_->resize(width(), int(std::ceil(contentHeight_)));
    // Skipped while dragging so an overscroll in progress isn't cut off; settle() on release
    // handles it.
    if (!dragging_ && offset_.y() > maximumOffsetY())
        applyOffset({offset_.x(), maximumOffsetY()});
}

void NMScrollView::setContentInset(const QMargins &inset)
{
    inset_ = inset;
}

void NMScrollView::setContentOffset(const QPointF &offset, bool animated)
{
    // Removed first so a running animation can't overwrite the offset set here.
    AnimationManager::shared().remove(this, kScrollAnimation);
    if (!animated) {
        applyOffset(offset);
        return;
    }
    const qreal from = offset_.y(), to = offset.y(), x = offset.x();
    auto anim = BasicAnimation::make(0, 1, 0.25, TimingCurve::EaseOut);
    // Only y is interpolated; x jumps to its target on the first tick.
    anim->setUpdateHandler([this, from, to, x](double t) { applyOffset({x, from + (to - from) * t}); });
    AnimationManager::shared().add(this, kScrollAnimation, anim);
}

void NMScrollView::applyOffset(const QPointF &offset)
{
    // Equal offsets return early, so neither the hook nor the signal fires.
    if (offset == offset_)
        return;
    offset_ = offset;
    content_->move(int(std::lround(-offset_.x())), int(std::lround(-offset_.y())));
    scrollViewDidScroll();
    emit contentOffsetChanged(offset_);
}

void NMScrollView::settle()
{
    // Example: with top inset 0, an offset of -60 after a pull-down animates back to 0. An offset
    // already in range does nothing.
    const qreal y = std::clamp(offset_.y(), qreal(-inset_.top()), maximumOffsetY());
    if (y != offset_.y())
        setContentOffset({offset_.x(), y}, true);
}

void NMScrollView::resizeEvent(QResizeEvent *)
{
    content_->resize(width(), content_->height());
    if (!dragging_ && offset_.y() > maximumOffsetY())
        applyOffset({offset_.x(), maximumOffsetY()});
    emit resized();
}

void NMScrollView::setNm_header(NMRefreshHeader *header)
{
    if (header_ == header)
        return;
    delete header_;
    header_ = header;
    if (header_)
        header_->installIn(this);
}

void NMScrollView::wheelEvent(QWheelEvent *e)
{
    const QPoint pixels = e->pixelDelta();
    // Without pixel deltas, 120 angle units (one notch) become 48 points, so 240 scrolls 96.
    const qreal dy = !pixels.isNull() ? pixels.y() : e->angleDelta().y() / 120.0 * 48;
    // Zero or mostly horizontal wheel input is ignored so it propagates to the parent.
    if (dy == 0 || std::abs(e->angleDelta().x()) > std::abs(e->angleDelta().y())) {
        e->ignore();
        return;
    }
    AnimationManager::shared().remove(this, kScrollAnimation);
    // Wheel scrolling is always clamped and never bounces.
    applyOffset({offset_.x(), std::clamp(offset_.y() - dy, qreal(-inset_.top()), maximumOffsetY())});
    e->accept();
}

void NMScrollView::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton) {
        e->ignore();
        return;
    }
    AnimationManager::shared().remove(this, kScrollAnimation);
    tracking_ = true;
    dragging_ = false;
    pressPos_ = lastPos_ = e->position();
    e->accept();
}

void NMScrollView::mouseMoveEvent(QMouseEvent *e)
{
    if (!tracking_)
        return;
    const QPointF pos = e->position();
    if (!dragging_) {
        const QPointF d = pos - pressPos_;
        // The move that crosses the threshold only starts the drag. Scrolling is measured from
        // this position, so the threshold distance itself is never applied.
        if (std::abs(d.y()) < kDragThreshold || std::abs(d.y()) < std::abs(d.x()))
            return;
        dragging_ = true;
        lastPos_ = pos;
        emit willBeginDragging();
        return;
    }
    const qreal dy = pos.y() - lastPos_.y();
    lastPos_ = pos;
    qreal y = offset_.y() - dy;
    const qreal top = -inset_.top(), bottom = maximumOffsetY();
    if (!bounces_)
        y = std::clamp(y, top, bottom);
    else if (y < top && dy > 0)
        y = offset_.y() - dy * 0.5; // resistance past the top
    else if (y > bottom)
        y = std::max(bottom, offset_.y() - dy * 0.5);
    applyOffset({offset_.x(), y});
}

void NMScrollView::mouseReleaseEvent(QMouseEvent *e)
{
    if (!tracking_)
        return;
    tracking_ = false;
    if (dragging_) {
        dragging_ = false;
        // Settled first, so that what the end of the drag starts (a pull-down) wins.
        settle();
        emit didEndDragging();
        return;
    }
    if (e->button() == Qt::LeftButton)
        emit tapped(e->position());
}

} // namespace nm

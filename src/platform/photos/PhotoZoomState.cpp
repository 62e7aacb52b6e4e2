/*
 * Keeps a photo page's zoom geometry consistent. Each mutator except reset writes the scale or
 * offset and then calls clamp, which bounds the scale to 1 ... kMaximumScale and each offset axis
 * to 0 ... maximumOffset. imageRect and maximumOffset both derive from contentSize, so a viewport
 * or base change narrows the offset at once. fitToWidth is a separate static helper that computes
 * a base size for a page.
 */
#include "PhotoZoomState.h"

#include <QtMath>
#include <cmath>

namespace nm {

QSizeF PhotoZoomState::fitToWidth(QSizeF imageSize, QSizeF pageSize)
{
    const qreal W = pageSize.width(), H = pageSize.height();
    const qreal w = imageSize.width(), h = imageSize.height();
    if (W <= 0 || H <= 0)
        return {};
    if (w <= 0 || h <= 0)
        return {W, H};
    qreal height;
    // Example with a 400x800 page: a 1000x3000 photo has ratio 3 > 2, so height = floor(3000 /
    // 2.5) = 1200 and it scrolls; a 1000x2000 photo takes the else branch, 400 * 2000 / 1000 =
    // 800.
    if (h / w > H / W) {
        height = std::floor(h / (w / W));
    } else {
        height = W * h / w;
        // A photo so flat that its height comes out below one point, or an undefined result, falls
        // back to the page height.
        if (height < 1 || std::isnan(height))
            height = H;
        height = std::floor(height);
    }
    // Flooring in the taller branch can leave, say, 801 on an 800 page; that single point snaps to
    // 800 so it does not become scrollable.
    if (height > H && height - H <= 1)
        height = H;
    return {W, height};
}

void PhotoZoomState::setViewport(QSizeF viewport)
{
    viewport_ = viewport;
    clamp();
}

void PhotoZoomState::setBaseSize(QSizeF base)
{
    base_ = base;
    clamp();
}

void PhotoZoomState::reset()
{
    scale_ = 1.0;
    offset_ = {};
}

QPointF PhotoZoomState::maximumOffset() const
{
    const QSizeF content = contentSize();
    return {qMax<qreal>(0, content.width() - viewport_.width()), qMax<qreal>(0, content.height() - viewport_.height())};
}

void PhotoZoomState::clamp()
{
    scale_ = qBound<qreal>(1.0, scale_, kMaximumScale);
    const QPointF most = maximumOffset();
    offset_ = {qBound<qreal>(0, offset_.x(), most.x()), qBound<qreal>(0, offset_.y(), most.y())};
}

QRectF PhotoZoomState::imageRect() const
{
    const QSizeF content = contentSize();
    // Content narrower than the viewport is centred, e.g. 300 in 400 gives x = 50; wider content
    // is shifted left by the offset.
    const qreal x = content.width() < viewport_.width() ? (viewport_.width() - content.width()) / 2 : -offset_.x();
    const qreal y = content.height() < viewport_.height() ? (viewport_.height() - content.height()) / 2 : -offset_.y();
    return {QPointF(x, y), content};
}

bool PhotoZoomState::canScrollHorizontally() const
{
    // An overhang of half a point or less, left by rounding, does not count as scrollable.
    return maximumOffset().x() > 0.5;
}

bool PhotoZoomState::canScrollVertically() const
{
    return maximumOffset().y() > 0.5;
}

void PhotoZoomState::zoomAbout(qreal scale, QPointF viewportPoint)
{
    // The photo point under viewportPoint, in base coordinates.
    const QPointF photoPoint = (viewportPoint - imageRect().topLeft()) / scale_;
    scale_ = qBound<qreal>(1.0, scale, kMaximumScale);
    // Chosen so that photoPoint * scale - offset equals viewportPoint, putting the same photo
    // point back under the finger unless clamp has to move it.
    offset_ = photoPoint * scale_ - viewportPoint;
    clamp();
}

void PhotoZoomState::zoomToCenter(qreal scale, QPointF viewportPoint)
{
    const QPointF photoPoint = (viewportPoint - imageRect().topLeft()) / scale_;
    scale_ = qBound<qreal>(1.0, scale, kMaximumScale);
    // The same calculation, except the photo point is sent to the viewport's centre instead of
    // staying under viewportPoint.
    offset_ = photoPoint * scale_ - QPointF(viewport_.width() / 2, viewport_.height() / 2);
    clamp();
}

bool PhotoZoomState::panBy(QPointF delta)
{
    const QPointF before = offset_;
    offset_ -= delta;
    clamp();
    // False when clamp undoes the drag, for example when the content already sits at an edge.
    return offset_ != before;
}

PhotoZoomState PhotoZoomState::interpolated(const PhotoZoomState &other, qreal t) const
{
    // Starts from a copy of other, so viewport and base come from other; only scale and offset are
    // blended linearly and then clamped to other's bounds.
    PhotoZoomState mid = other;
    mid.scale_ = scale_ + (other.scale_ - scale_) * t;
    mid.offset_ = offset_ + (other.offset_ - offset_) * t;
    mid.clamp();
    return mid;
}

void PhotoZoomState::setScaleAndOffset(qreal scale, QPointF offset)
{
    scale_ = scale;
    offset_ = offset;
    clamp();
}

} // namespace nm

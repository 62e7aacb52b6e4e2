#pragma once
// The geometry of a zoomable photo page: the photo laid out at zoom 1 (its base size), the
// viewport (the page), the zoom scale (1 ... kMaximumScale) and the content offset.
// Content narrower or shorter than the viewport is centred on that axis; content larger than
// it scrolls, the offset kept inside it. A plain value; the paging cell and the photo browser
// share it.

#include <QPointF>
#include <QRectF>
#include <QSizeF>

namespace nm {

class PhotoZoomState {
public:
    static constexpr qreal kMaximumScale = 3.0;

    // The photo of imageSize on a page: full page width; a photo taller than the page keeps
    // its height (top-aligned, scrolling), a shorter one is centred vertically. A height
    // within 1 point above the page's becomes the page's.
    static QSizeF fitToWidth(QSizeF imageSize, QSizeF pageSize);

    QSizeF viewport() const { return viewport_; }
    QSizeF baseSize() const { return base_; }
    qreal scale() const { return scale_; }
    QPointF offset() const { return offset_; }
    bool isZoomed() const { return scale_ > 1.0 + 1e-6; }

    // Changing either keeps the scale and offset, limited to the new bounds.
    void setViewport(QSizeF viewport);
    void setBaseSize(QSizeF base);
    // Scale 1, offset at the top-left.
    void reset();

    // The base size times the scale.
    QSizeF contentSize() const { return base_ * scale_; }
    // Where the photo lies in the viewport.
    QRectF imageRect() const;
    // Whether the content exceeds the viewport on an axis (a drag could move it).
    bool canScrollHorizontally() const;
    bool canScrollVertically() const;

    // Scale (limited to 1 ... kMaximumScale) keeping the photo point under viewportPoint in place.
    void zoomAbout(qreal scale, QPointF viewportPoint);
    // Scale (limited) bringing the photo point under viewportPoint to the viewport's centre.
    void zoomToCenter(qreal scale, QPointF viewportPoint);
    // Drags the content by delta (viewport points); returns whether it moved.
    bool panBy(QPointF delta);
    // A state between this and other (t = 0 ... 1), for animations.
    PhotoZoomState interpolated(const PhotoZoomState &other, qreal t) const;
    // Sets the scale and offset directly, limited.
    void setScaleAndOffset(qreal scale, QPointF offset);

private:
    void clamp();
    QPointF maximumOffset() const;

    QSizeF viewport_;
    QSizeF base_;
    qreal scale_ = 1.0;
    QPointF offset_;
};

} // namespace nm

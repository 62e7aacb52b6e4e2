#pragma once
// A pixmap with optional cap insets (a nine-slice image): drawn into a larger rectangle the
// corners keep their size, the edges stretch along one axis and the centre along both.
// Cap insets are in points (device-independent pixels of the pixmap).

#include <QMargins>
#include <QPixmap>
#include <QRectF>

class QPainter;

namespace nm {

struct ResizableImage {
    QPixmap pixmap;
    QMargins capInsets; // all zero: the whole image stretches

    ResizableImage() = default;
    ResizableImage(const QPixmap &p, const QMargins &caps = {}) : pixmap(p), capInsets(caps) {}
    bool isNull() const { return pixmap.isNull(); }
    QSizeF size() const; // in points
    void draw(QPainter &painter, const QRectF &target, qreal opacity = 1.0) const;
};

// Draws pixmap into target as a nine-slice image with the given caps (points).
void drawNineSlice(QPainter &painter, const QRectF &target, const QPixmap &pixmap, const QMargins &caps);

} // namespace nm

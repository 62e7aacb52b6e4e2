#pragma once
// Where a popover bubble goes: the arrow tip, the bubble rectangle and its side of the point,
// computed from the point, the content size and the top view's bounds.

#include <QPointF>
#include <QRectF>
#include <QSizeF>

namespace nm {

class RWPopoverLayout {
public:
    static constexpr double kArrowHeight = 12;
    static constexpr double kArrowHorizontalPadding = 5;

    // point: the arrow tip in the top view's coordinates; bounds: the top view's bounds;
    // safeTop: the top safe-area inset; screenHeight: the main screen's height.
    static RWPopoverLayout compute(QPointF point, QSizeF contentSize, QRectF bounds,
                                   double boxRadius, double safeTop, bool forceDown,
                                   double screenHeight);

    QPointF arrowPoint;
    QRectF boxFrame;
    QRectF contentFrame;
    bool above = false;
    bool outofScreen = false;
};

} // namespace nm

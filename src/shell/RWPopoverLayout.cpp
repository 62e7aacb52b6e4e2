/*
 * Places a popover bubble in several steps. It clamps the arrow tip away from the bounds' sides,
 * centres the bubble on the tip and clamps it inside the bounds, then picks above or below the
 * point. When the content would run past the screen height, it trims the content and box heights.
 */
#include "RWPopoverLayout.h"

#include <cmath>

namespace nm {

RWPopoverLayout RWPopoverLayout::compute(QPointF point, QSizeF c, QRectF b, double boxRadius,
                                         double safeTop, bool forceDown, double screenHeight)
{
    RWPopoverLayout l;
    const double a = kArrowHeight;
    const double pad = kArrowHorizontalPadding;
    QPointF tip = point;
    // Keep the tip away from the sides.
    if (tip.x() + a > b.width() - 10 - boxRadius - pad)
        tip.setX(b.width() - 10 - boxRadius - pad - a);
    else if (tip.x() - a < boxRadius + 10 + pad)
        tip.setX(boxRadius + 10 + pad + a);

    const double w = c.width() + 2 * a;
    double x = std::floor(tip.x() - w / 2);
    if (x < b.left() + 10)
        x = b.left() + 10;
    else if (x + w > b.right() - 20)
        x = b.right() - 10 - w;

    const double h = c.height() + 2 * a;
    double y;
    // Goes above only when content plus arrow still clear the safe area and 20 more points above
    // the top, e.g. tip.y 200, content 100, safeTop 44: 200 - 100 - 12 - 44 - 20 = 24 >= 0, so
    // above.
    if (tip.y() - c.height() - a - safeTop - 20 >= b.top() && !forceDown) {
        y = tip.y() - a - h;
        l.above = true;
    } else {
        y = tip.y() + a;
        l.above = false;
    }
    l.arrowPoint = tip;
    l.contentFrame = QRectF(x + a, y + a, c.width(), c.height());
    l.boxFrame = QRectF(x, y, w, h);
    if (l.contentFrame.bottom() > screenHeight) {
        // Too tall: the content scrolls inside a frame that ends 24 points above the bottom.
        l.outofScreen = true;
        // The visible height runs from the content's top (y + a) down to 24 points short of the
        // screen height, clamped at zero.
        const double sh = screenHeight - (y + a) - 24;
        l.contentFrame.setHeight(std::max(0.0, sh));
        l.boxFrame.setHeight(l.contentFrame.height() + 2 * a);
    }
    return l;
}

} // namespace nm

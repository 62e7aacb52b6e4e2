#pragma once
// Column sizes shared by every ranking row of one computation, so that counts and amounts line
// up. Only the sizes are used; origins are zero.

#include <QRectF>

class NMStatisticBarLayout {
public:
    QRectF numberFrame;      // minimum width of the amount column, 44 high
    QRectF transactionFrame; // width of the count column, 44 high
    QRectF iconFrame{0, 0, 18, 18};
};

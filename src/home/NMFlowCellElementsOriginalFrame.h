#pragma once
// The on-screen frames of a tapped record row's elements, in the coordinates of the root view
// of the screen the user sees; the record detail card lays itself out from them.

#include <QRectF>

namespace nm {

struct NMFlowCellElementsOriginalFrame {
    QRectF dateLabelFrame;
    QRectF tagLabelFrame;
    QRectF iconFrame;
    QRectF remarkLabelFrame;
    QRectF numberLabelFrame;
};

} // namespace nm

#pragma once
// An x label of the line chart: bold 11, centred, shrinking to fit its column.

#include "Label.h"

namespace nm {

class ZTChartLabel : public Label {
    Q_OBJECT
public:
    explicit ZTChartLabel(const QRect &frame, QWidget *parent = nullptr);
};

} // namespace nm

#pragma once
// What a line chart tells its delegate: a tap on a point, or anywhere else on the chart.

#include <QPointF>

namespace nm {

class ZTLineChartDelegate {
public:
    virtual ~ZTLineChartDelegate() = default;
    virtual void userClickedOnLineKeyPoint(const QPointF &point, int lineIndex, int pointIndex)
    {
        (void)point, (void)lineIndex, (void)pointIndex;
    }
    virtual void userClickedOnLineChart() {}
};

} // namespace nm

#pragma once
// One line of a ZTLineChart: its points' values and its look.

#include <QColor>
#include <functional>
#include <memory>

namespace nm {

struct ZTLineChartData {
    QColor color;            // segments outside the highlighted run, points after it (invalid = green)
    QColor highlightedColor; // segments inside the highlighted run
    int highlightedEndIndex = -1; // last point of the highlighted run; -1 = none
    unsigned selectedIndex = 0;
    unsigned itemCount = 0;
    std::function<double(unsigned index)> getData; // value of each point
    bool showPointLabel = false;
    int inflexionPointStyle = 0; // 0 no point marks, 1 circles
    QColor inflexionPointColor;  // points in the highlighted run (invalid: every point blue)
    qreal inflexionPointWidth = 6;
    qreal lineWidth = 2;

    double valueAt(unsigned index) const { return getData ? getData(index) : 0; }
};

using ZTLineChartDataPtr = std::shared_ptr<ZTLineChartData>;

} // namespace nm

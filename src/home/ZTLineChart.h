#pragma once
// A line chart of equally spaced points over a row of x labels: small circles joined by
// straight segments that stop short of them, a highlighted run from the first point up to an
// index in a second colour, one selected point enlarged with a shadow and a bold x label, and
// the balance popover above the selected point. New data morphs the drawn paths (0.5 s); a
// full redraw draws the lines in (1 s). Taps on a point (within 10 points) and elsewhere go to
// the delegate. Painted by the widget; motion runs on the AnimationManager's clock.

#include "ColorPicker.h"
#include "ZTLineChartData.h"

#include <QFont>
#include <QPointer>
#include <QWidget>
#include <optional>
#include <vector>

namespace nm {

class NMBalanceInfoPopoverView;
class ZTChartLabel;
class ZTLineChartDelegate;

class ZTLineChart : public QWidget {
    Q_OBJECT
public:
    explicit ZTLineChart(const QRect &frame, QWidget *parent = nullptr);
    ~ZTLineChart() override;

    // Settings.
    std::vector<ZTLineChartDataPtr> chartData() const { return chartData_; }
    void setChartData(const std::vector<ZTLineChartDataPtr> &data) { chartData_ = data; }
    QStringList xLabels() const { return xLabels_; }
    void setXLabels(const QStringList &labels);
    QFont xLabelFont;
    ColorPicker xLabelColorPicker;
    ColorPicker xLabelSelectedColorPicker;
    std::optional<double> yFixedValueMin, yFixedValueMax;
    std::optional<double> yValueMin, yValueMax;
    qreal chartMarginLeft = 0, chartMarginRight = 0, chartMarginTop = 25, chartMarginBottom = 25;
    bool showLabel = true;
    qreal yLabelHeight = 11;
    ZTLineChartDelegate *delegate = nullptr;

    qreal chartCavanWidth() const { return width() - chartMarginLeft - chartMarginRight; }
    qreal chartCavanHeight() const { return height() - chartMarginTop - chartMarginBottom; }
    qreal xLabelWidth() const;

    // Full redraw with the draw-in animation.
    void strokeChart();
    // New data (same number of lines and points as the last strokeChart): morphs the drawing.
    void updateChartData(const std::vector<ZTLineChartDataPtr> &data);
    // Shows the selection of line lineIndex: enlarged point, bold label, the popover.
    void updateChartDataWithIndex(int lineIndex, double income, double out);
    bool showCurrentSelectedValueLabel() const { return showSelectedValue_; }
    void setShowCurrentSelectedValueLabel(bool show, bool animated = true);
    void updateBalanceInfoViewStatusWithIndex(int index, const ZTLineChartData &data, const QColor &bgColor);

    // Drawing state (tests).
    bool canAnimated() const { return canAnimated_; }
    // The centres of a line's points once running animations end, and as drawn now.
    std::vector<QPointF> pathPoints(int line) const;
    std::vector<QPointF> drawnPoints(int line) const;
    // The drawn segments of a line: ends (gaps around the circles) and colours.
    std::vector<std::pair<QPointF, QPointF>> endPointsOfPath(int line) const;
    std::vector<QColor> progressLinePathsColors(int line) const;
    QColor pointStrokeColor(int line, int index) const;
    bool pointIsFilled(int line, int index) const;
    qreal pointScale(int index) const;
    qreal strokeEnd() const;
    const std::vector<ZTChartLabel *> &xChartLabels() const { return xChartLabels_; }
    // The popover lives in the chart's container (a widget cannot draw outside its parent),
    // placed in the chart's coordinates.
    NMBalanceInfoPopoverView *balanceInfoView() const { return balanceInfoView_; }
    // The y of a value in the chart.
    qreal yForValue(double value) const;

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;

private:
    struct LineState {
        std::vector<QPointF> points;     // target centres
        std::vector<QPointF> fromPoints; // centres when the last morph began
        std::vector<std::pair<QPointF, QPointF>> segments;
        std::vector<std::pair<QPointF, QPointF>> fromSegments;
        std::vector<QColor> segmentColors;
        std::vector<QColor> pointColors;
        std::vector<bool> pointFilled;
    };
    void setXLabels(const QStringList &labels, qreal width);
    void prepareYLabelsWithData(const std::vector<ZTLineChartDataPtr> &data);
    void calculatePaths();
    void colorPoints(int line);
    void styleLabel(int index, bool selected, bool animated);
    double morph() const;
    NMBalanceInfoPopoverView *popover();
    QColor lineColor(const ZTLineChartData &data) const;

    std::vector<ZTLineChartDataPtr> chartData_;
    QStringList xLabels_;
    std::vector<ZTChartLabel *> xChartLabels_;
    std::vector<LineState> lines_;
    QPointer<NMBalanceInfoPopoverView> balanceInfoView_;
    bool showSelectedValue_ = false;
    bool canAnimated_ = false;
};

} // namespace nm

/*
 * Draws one or more polylines with circle markers from ZTLineChartData, keeping each line's
 * points, trimmed segments and colours in lines_. strokeChart and updateChartData both recompute
 * this geometry. strokeChart plays a one-second draw-in; updateChartData plays a half-second morph
 * from the previously drawn positions. paintEvent reads both animation values from
 * AnimationManager to interpolate. updateChartDataWithIndex springs each point's scale toward 1.75
 * or 1.0, styles the x labels and places the balance popover above the selected point. A press
 * near a point goes to the delegate as a key-point tap, any other press as a chart tap.
 */
#include "ZTLineChart.h"

#include "AnimationManager.h"
#include "BasicAnimation.h"
#include "DeviceProfile.h"
#include "EngineSpringAnimation.h"
#include "FontExtensions.h"
#include "NMBalanceInfoPopoverView.h"
#include "NotificationCenter.h"
#include "PickerSetters.h"
#include "SpringAnimation.h"
#include "ViewExtensions.h"
#include "ZTChartLabel.h"
#include "ZTLineChartDelegate.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <limits>

namespace nm {

namespace {
const QString kStrokeEnd = QStringLiteral("strokeEndAnimation");
const QString kMorph = QStringLiteral("animationKey");
const QString kPopoverMove = QStringLiteral("popoverMoveAni");
// One key per point index, shared by that point's spring animation and its resting-scale property.
QString scaleKey(int i) { return QStringLiteral("scaleAni%1").arg(i); }

// NaN coordinates become 0 so painting never receives NaN.
QPointF safePoint(qreal x, qreal y) { return {std::isnan(x) ? 0 : x, std::isnan(y) ? 0 : y}; }
} // namespace

ZTLineChart::ZTLineChart(const QRect &frame, QWidget *parent) : QWidget(parent)
{
    setGeometry(frame);
    // Until this notification arrives, label restyling and popover moves are not animated.
    NotificationCenter::defaultCenter().addObserver(this, QStringLiteral("kLaunchAnimationDidEndNotification"),
                                                    [this](const Notification &) { canAnimated_ = true; });
    dk_followTheme(this);
}

ZTLineChart::~ZTLineChart() { NotificationCenter::defaultCenter().removeObservers(this); }

qreal ZTLineChart::xLabelWidth() const
{
    // With no labels, the whole canvas is one column.
    return xLabels_.isEmpty() ? chartCavanWidth() : chartCavanWidth() / xLabels_.size();
}

void ZTLineChart::setXLabels(const QStringList &labels)
{
    setXLabels(labels, labels.isEmpty() ? 0 : chartCavanWidth() / labels.size());
}

void ZTLineChart::setXLabels(const QStringList &labels, qreal w)
{
    xLabels_ = labels;
    // Each call deletes and rebuilds all label widgets.
    for (ZTChartLabel *label : xChartLabels_)
        delete label;
    xChartLabels_.clear();
    // xLabels_ is still stored, so column widths follow the labels even when none are shown.
    if (!showLabel)
        return;
    const unsigned selected = chartData_.empty() ? 0 : chartData_.front()->selectedIndex;
    for (int i = 0; i < labels.size(); ++i) {
        // Labels sit in columns of width w from the left margin, below the canvas, each one bottom
        // margin tall.
        const QRect frame(int(i * w + chartMarginLeft), int(chartMarginBottom + chartCavanHeight()), int(w),
                          int(chartMarginBottom));
        auto *label = new ZTChartLabel(frame, this);
        label->setText(labels[i]);
        label->show();
        xChartLabels_.push_back(label);
        styleLabel(i, unsigned(i) == selected, false);
    }
}

void ZTLineChart::styleLabel(int index, bool selected, bool animated)
{
    // Out-of-range indices are ignored.
    if (index < 0 || index >= int(xChartLabels_.size()))
        return;
    ZTChartLabel *label = xChartLabels_[size_t(index)];
    if (animated)
        nm_updateContextAnimation(label, QStringLiteral("fade"), {}, 0.25);
    if (selected) {
        // Selected labels are bold and 2 pixels larger, so 10 becomes 12; a font without a pixel
        // size gets 12.
        label->setFont(nm_blodFontWithSize(xLabelFont.pixelSize() > 0 ? xLabelFont.pixelSize() + 2 : 12));
        // A null picker leaves the label's colour as it is.
        if (!xLabelSelectedColorPicker.isNull())
            label->setTextColorPicker(xLabelSelectedColorPicker);
    } else {
        label->setFont(xLabelFont);
        if (!xLabelColorPicker.isNull())
            label->setTextColorPicker(xLabelColorPicker);
    }
}

qreal ZTLineChart::yForValue(double value) const
{
    const double lo = yValueMin.value_or(0), hi = yValueMax.value_or(0);
    // Example: range 0 to 100 and value 40 give ratio 0.4, so y is 60 % down the canvas, shifted
    // by the top margin and half a label height. An empty range puts every point in the middle.
    const double ratio = hi == lo ? 0.5 : (value - lo) / (hi - lo);
    return chartCavanHeight() * (1 - ratio) - yLabelHeight / 2 + chartMarginTop;
}

void ZTLineChart::prepareYLabelsWithData(const std::vector<ZTLineChartDataPtr> &data)
{
    float max = 0, min = std::numeric_limits<float>::max();
    for (const auto &line : data)
        for (unsigned i = 0; i < line->itemCount; ++i) {
            const float v = float(line->valueAt(i));
            max = std::max(max, v);
            min = std::min(min, v);
        }
    // Set only while empty, so the first data seen fixes the range for later calls.
    if (!yValueMin)
        yValueMin = yFixedValueMin ? *yFixedValueMin : double(min);
    if (!yValueMax)
        yValueMax = yFixedValueMax ? *yFixedValueMax : double(max + max / 10);
}

QColor ZTLineChart::lineColor(const ZTLineChartData &data) const
{
    // Green when the data sets no colour.
    return data.color.isValid() ? data.color : QColor(Qt::green);
}

void ZTLineChart::calculatePaths()
{
    lines_.resize(chartData_.size());
    const qreal wx = xLabelWidth();
    for (size_t l = 0; l < chartData_.size(); ++l) {
        const ZTLineChartData &data = *chartData_[l];
        LineState &state = lines_[l];
        state.points.clear();
        state.segments.clear();
        state.segmentColors.clear();
        const qreal w = data.inflexionPointWidth;
        for (unsigned j = 0; j < data.itemCount; ++j) {
            // Points sit at column centres: margin 10 and column width 50 put point 2 at x = 135.
            const QPointF c = safePoint(chartMarginLeft + j * wx + wx / 2, yForValue(data.valueAt(j)));
            state.points.push_back(c);
            if (j == 0)
                continue;
            const QPointF a = state.points[j - 1];
            QPointF from = a, to = c;
            // Style 1 trims half a point width from both ends of each segment, so lines stop at
            // the circle edges: w = 10 moves each end 5 toward the other.
            if (data.inflexionPointStyle == 1) {
                const float dx = float(c.x() - a.x()), dy = float(c.y() - a.y());
                const float len = std::sqrt(dx * dx + dy * dy);
                if (len > 0) {
                    const float ux = dx / len * float(w / 2), uy = dy / len * float(w / 2);
                    from = QPointF(a.x() + ux, a.y() + uy);
                    to = QPointF(c.x() - ux, c.y() - uy);
                }
            }
            state.segments.emplace_back(from, to);
            const int k = int(j) - 1;
            // Segment k joins points k and k+1. highlightedEndIndex 3 highlights segments 0 to 2,
            // and -1 highlights none.
            const bool highlighted = data.highlightedEndIndex != -1 && k < data.highlightedEndIndex;
            state.segmentColors.push_back(highlighted ? data.highlightedColor : lineColor(data));
        }
        // When the point count changes there is no matching start, so the morph starts from the
        // new geometry itself.
        if (state.fromPoints.size() != state.points.size()) {
            state.fromPoints = state.points;
            state.fromSegments = state.segments;
        }
        colorPoints(int(l));
    }
}

void ZTLineChart::colorPoints(int line)
{
    const ZTLineChartData &data = *chartData_[size_t(line)];
    LineState &state = lines_[size_t(line)];
    state.pointColors.clear();
    state.pointFilled.clear();
    for (unsigned i = 0; i < data.itemCount; ++i) {
        // Blue is used when the data sets no point colour.
        QColor color(Qt::blue);
        if (data.inflexionPointColor.isValid()) {
            // Points up to and including highlightedEndIndex take the point colour, one more point
            // than there are highlighted segments.
            const bool inRun = data.highlightedEndIndex != -1 && int(i) <= data.highlightedEndIndex;
            color = inRun ? data.inflexionPointColor : lineColor(data);
        }
        state.pointColors.push_back(color);
        // Only positive values are drawn filled; zero gives an open circle.
        state.pointFilled.push_back(data.valueAt(i) > 0);
    }
}

void ZTLineChart::strokeChart()
{
    // Clearing lines_ empties the morph starts, so calculatePaths copies the new geometry into
    // them.
    lines_.clear();
    prepareYLabelsWithData(chartData_);
    calculatePaths();
    auto drawIn = BasicAnimation::make(0, 1, 1.0, TimingCurve::EaseInEaseOut);
    drawIn->setUpdateHandler([this](double) { update(); });
    AnimationManager::shared().add(this, kStrokeEnd, drawIn);
    // With the morph removed, morph() reads its 1.0 default, so paths sit at their new places
    // while the draw-in runs.
    AnimationManager::shared().remove(this, kMorph);
    update();
}

// 1.0 is passed as the default, standing for a finished animation; strokeEnd works the same way.
double ZTLineChart::morph() const { return AnimationManager::shared().value(this, kMorph, 1.0); }

qreal ZTLineChart::strokeEnd() const { return AnimationManager::shared().value(this, kStrokeEnd, 1.0); }

void ZTLineChart::updateChartData(const std::vector<ZTLineChartDataPtr> &data)
{
    // The morph starts from what is drawn now.
    const double t = morph();
    // Example: at t = 0.4 each start moves 40 % toward its old target, freezing the on-screen
    // shape before the targets change.
    for (LineState &state : lines_) {
        for (size_t i = 0; i < state.fromPoints.size() && i < state.points.size(); ++i)
            state.fromPoints[i] = lerp(state.fromPoints[i], state.points[i], t);
        for (size_t i = 0; i < state.fromSegments.size() && i < state.segments.size(); ++i)
            state.fromSegments[i] = {lerp(state.fromSegments[i].first, state.segments[i].first, t),
                                     lerp(state.fromSegments[i].second, state.segments[i].second, t)};
    }
    chartData_ = data;
    prepareYLabelsWithData(chartData_);
    calculatePaths();
    auto anim = BasicAnimation::make(0, 1, 0.5, TimingCurve::EaseInEaseOut);
    anim->setUpdateHandler([this](double) { update(); });
    AnimationManager::shared().add(this, kMorph, anim);
    // For each line, the popover colour follows the selected point's colour.
    for (size_t l = 0; l < chartData_.size(); ++l) {
        const ZTLineChartData &line = *chartData_[l];
        const unsigned s = line.selectedIndex;
        if (s < lines_[l].pointColors.size())
            updateBalanceInfoViewStatusWithIndex(int(s), line, lines_[l].pointColors[s]);
    }
    update();
}

NMBalanceInfoPopoverView *ZTLineChart::popover()
{
    if (!balanceInfoView_) {
        // Above the chart: the bubble may rise past the chart's top edge.
        QWidget *host = parentWidget() && parentWidget()->parentWidget() ? parentWidget()->parentWidget() : this;
        // The bubble is 32 tall and as wide as the chart; it starts hidden when the value label is
        // off.
        balanceInfoView_ = new NMBalanceInfoPopoverView(QRect(0, 0, width(), 32), host);
        balanceInfoView_->setVisible(showSelectedValue_);
        balanceInfoView_->raise();
    }
    return balanceInfoView_;
}

void ZTLineChart::updateChartDataWithIndex(int lineIndex, double income, double out)
{
    // Invalid line indices are ignored, as is data that calculatePaths has not yet laid out.
    if (lineIndex < 0 || lineIndex >= int(chartData_.size()) || lineIndex >= int(lines_.size()))
        return;
    const ZTLineChartData &data = *chartData_[size_t(lineIndex)];
    const LineState &state = lines_[size_t(lineIndex)];
    for (unsigned i = 0; i < data.itemCount && i < state.points.size(); ++i) {
        const bool selected = i == data.selectedIndex;
        // Each spring starts from the point's current drawn scale, so a running spring is
        // continued rather than restarted.
        const double from = AnimationManager::shared().value(this, scaleKey(int(i)), pointScale(int(i)));
        auto spring = EngineSpringAnimation::make(from, selected ? 1.75 : 1.0, 20, 20);
        spring->setUpdateHandler([this](double) { update(); });
        spring->setCompletion([this, i, selected](bool finished) {
            if (finished)
                setProperty(scaleKey(int(i)).toLatin1(), selected ? 1.75 : 1.0);
        });
        // Stored at once so that pointScale's resting value is already the target when the spring
        // ends.
        setProperty(scaleKey(int(i)).toLatin1(), selected ? 1.75 : 1.0);
        AnimationManager::shared().add(this, scaleKey(int(i)), spring);
        styleLabel(int(i), selected, canAnimated_);
        if (!selected)
            continue;
        NMBalanceInfoPopoverView *pop = popover();
        const auto &screen = DeviceProfile::current();
        const qreal height = screen.windowSize().height();
        // The popover rises above the point by 30 on a 320 × 568 window, 35 on a 667-tall window
        // and 42 otherwise.
        const qreal gap = screen.windowSize() == QSizeF(320, 568) ? 30 : (height == 667 ? 35 : 42);
        // The point is mapped into the popover's parent, which is the chart's grandparent whenever
        // one exists.
        const QPointF c = pop->parentWidget() == this ? state.points[i]
                                                      : QPointF(mapTo(pop->parentWidget(), state.points[i].toPoint()));
        const QColor color = i < state.pointColors.size() ? state.pointColors[i] : QColor(Qt::white);
        auto place = [this, pop, c, gap, i, income, out, color, lineIndex]() {
            pop->updateIncomeValue(income, out);
            pop->move(int(std::lround(c.x() - pop->width() / 2.0)), int(std::lround(c.y() - gap)));
            updateBalanceInfoViewStatusWithIndex(int(i), *chartData_[size_t(lineIndex)], color);
            pop->adjustPostion();
        };
        if (showSelectedValue_ && canAnimated_) {
            // The final place is computed by running place(); the popover is then put back at
            // start and springs from there to end.
            const QPoint start = pop->pos();
            place();
            const QPoint end = pop->pos();
            pop->move(start);
            // The guard lets the animation skip moves once the popover has been deleted.
            QPointer<NMBalanceInfoPopoverView> guard(pop);
            auto move = SpringAnimation::make(0, 1, 0.55, 0.5, 0.35);
            move->setUpdateHandler([guard, start, end](double t) {
                if (guard)
                    guard->move(QPointF(lerp(QPointF(start), QPointF(end), t)).toPoint());
            });
            AnimationManager::shared().add(pop, kPopoverMove, move);
        } else {
            // Removes a running move so it can't pull the popover away from the place set next.
            AnimationManager::shared().remove(pop, kPopoverMove);
            place();
        }
    }
    update();
}

qreal ZTLineChart::pointScale(int index) const
{
    const QVariant rest = property(scaleKey(index).toLatin1());
    // Falls back to the stored resting scale, or to 1.0 if none is stored.
    return AnimationManager::shared().value(this, scaleKey(index), rest.isValid() ? rest.toDouble() : 1.0);
}

void ZTLineChart::updateBalanceInfoViewStatusWithIndex(int index, const ZTLineChartData &data, const QColor &bgColor)
{
    NMBalanceInfoPopoverView *pop = popover();
    // afterRun is true when nothing is highlighted or when index lies past the highlighted run.
    const bool afterRun = data.highlightedEndIndex == -1 || data.highlightedEndIndex < index;
    pop->setFillColor(bgColor, afterRun);
}

void ZTLineChart::setShowCurrentSelectedValueLabel(bool show, bool animated)
{
    // Unchanged values return early; otherwise the popover is created if needed.
    if (show == showSelectedValue_)
        return;
    showSelectedValue_ = show;
    NMBalanceInfoPopoverView *pop = popover();
    if (!animated)
        pop->setVisible(show);
    else if (show)
        nm_showWithDelay(pop, 0);
    else
        nm_dismiss(pop);
}

std::vector<QPointF> ZTLineChart::pathPoints(int line) const
{
    // Out-of-range lines give an empty list, as in the accessors below.
    return line >= 0 && line < int(lines_.size()) ? lines_[size_t(line)].points : std::vector<QPointF>{};
}

std::vector<QPointF> ZTLineChart::drawnPoints(int line) const
{
    if (line < 0 || line >= int(lines_.size()))
        return {};
    const LineState &state = lines_[size_t(line)];
    const double t = morph();
    std::vector<QPointF> points;
    for (size_t i = 0; i < state.points.size(); ++i)
        points.push_back(i < state.fromPoints.size() ? lerp(state.fromPoints[i], state.points[i], t) : state.points[i]);
    return points;
}

std::vector<std::pair<QPointF, QPointF>> ZTLineChart::endPointsOfPath(int line) const
{
    return line >= 0 && line < int(lines_.size()) ? lines_[size_t(line)].segments
                                                   : std::vector<std::pair<QPointF, QPointF>>{};
}

std::vector<QColor> ZTLineChart::progressLinePathsColors(int line) const
{
    return line >= 0 && line < int(lines_.size()) ? lines_[size_t(line)].segmentColors : std::vector<QColor>{};
}

QColor ZTLineChart::pointStrokeColor(int line, int index) const
{
    if (line < 0 || line >= int(lines_.size()) || index < 0 || index >= int(lines_[size_t(line)].pointColors.size()))
        return {};
    return lines_[size_t(line)].pointColors[size_t(index)];
}

bool ZTLineChart::pointIsFilled(int line, int index) const
{
    if (line < 0 || line >= int(lines_.size()) || index < 0 || index >= int(lines_[size_t(line)].pointFilled.size()))
        return false;
    return lines_[size_t(line)].pointFilled[size_t(index)];
}

void ZTLineChart::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double t = morph();
    // strokeEnd is clamped to 0..1 and cuts each segment to that fraction during the draw-in.
    const qreal end = std::clamp(strokeEnd(), 0.0, 1.0);
    for (size_t l = 0; l < lines_.size() && l < chartData_.size(); ++l) {
        const ZTLineChartData &data = *chartData_[l];
        const LineState &state = lines_[l];
        for (size_t k = 0; k < state.segments.size(); ++k) {
            QPointF a = state.segments[k].first, b = state.segments[k].second;
            if (k < state.fromSegments.size()) {
                a = lerp(state.fromSegments[k].first, a, t);
                b = lerp(state.fromSegments[k].second, b, t);
            }
            // Flat caps keep the trimmed segment ends from running into the circles.
            QPen pen(state.segmentColors[k], data.lineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
            p.setPen(pen);
            p.drawLine(a, lerp(a, b, end));
        }
        // Only style 1 draws markers.
        if (data.inflexionPointStyle != 1)
            continue;
        // Width 10 gives radius 4, which becomes 7 at the selected scale of 1.75.
        const qreal radius = data.inflexionPointWidth / 2.5;
        for (size_t i = 0; i < state.points.size(); ++i) {
            const QPointF c = i < state.fromPoints.size() ? lerp(state.fromPoints[i], state.points[i], t) : state.points[i];
            const qreal s = pointScale(int(i));
            const qreal r = radius * s;
            const bool selected = i == data.selectedIndex;
            if (selected) {
                // The selected point's soft shadow.
                p.setPen(Qt::NoPen);
                p.setBrush(QColor(0, 0, 0, 64));
                // The shadow extends half a scaled line width plus 0.5 beyond the marker radius.
                p.drawEllipse(c, r + data.lineWidth * s / 2 + 0.5, r + data.lineWidth * s / 2 + 0.5);
            }
            const QColor color = state.pointColors[i];
            p.setPen(QPen(color, data.lineWidth * s, Qt::SolidLine, Qt::RoundCap, Qt::BevelJoin));
            p.setBrush(state.pointFilled[i] ? QBrush(color) : QBrush(Qt::NoBrush));
            if (end >= 1) {
                p.drawEllipse(c, r, r);
            } else {
                p.setBrush(Qt::NoBrush);
                // Qt arc angles are in sixteenths of a degree, and negative values run clockwise
                // from 3 o'clock: end 0.5 gives -2880, a half circle. The fill waits until the
                // draw-in ends.
                p.drawArc(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), 0, int(-end * 360 * 16));
            }
        }
    }
}

void ZTLineChart::mousePressEvent(QMouseEvent *e)
{
    const QPointF pos = e->position();
    // Every press is accepted, so none reaches the parent.
    e->accept();
    for (size_t l = 0; l < lines_.size(); ++l) {
        const auto &points = lines_[l].points;
        for (size_t k = 0; k + 1 < points.size(); ++k) {
            const qreal d1 = QLineF(pos, points[k]).length();
            const qreal d2 = QLineF(pos, points[k + 1]).length();
            // A hit is a press within 10 of either end of a consecutive pair. The nearer end wins,
            // and a tie goes to k + 1.
            if (std::min(d1, d2) <= 10) {
                if (delegate)
                    delegate->userClickedOnLineKeyPoint(pos, int(l), int(d1 < d2 ? k : k + 1));
                return;
            }
        }
    }
    // A press near no point counts as a tap on the chart.
    if (delegate)
        delegate->userClickedOnLineChart();
}

} // namespace nm

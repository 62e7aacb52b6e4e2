/*
 * Wraps a ZTLineChart with one data line, whose values it supplies through a callback as
 * percentages of the week's largest value. setXAxisDatas stores the raw and scaled values, then
 * pushes the line and the selection to the chart; setCurrentSelectedIndex moves only the
 * selection. Theme changes, the stored home colour and dayColoursOnly decide the line and
 * highlight colours. The chart calls back into this object as its delegate for taps. The popover
 * shows while the user-defaults key holds no valid value.
 */
#include "ZTInfiniteLineChart.h"

#include "ColorExtensions.h"
#include "FontExtensions.h"
#include "Glossmer.h"
#include "NMBalanceInfoPopoverView.h"
#include "NMCacheManager.h"
#include "NMUserDefaults.h"
#include "NotificationCenter.h"
#include "ObjectExtensions.h"
#include "ThemeManager.h"
#include "ZTLineChart.h"

#include <algorithm>

namespace nm {

namespace {
// The day colour comes first, the night colour second.
ColorPicker weekChartWeekdayColor() { return {QColor(85, 85, 85), nm_dimTextColor_night()}; }

const char *const kWeekdayKeys[] = {"sunday_short",   "monday_short", "tuesday_short", "wednesday_short",
                                    "thursday_short", "friday_short", "saturday_short"};
} // namespace

ZTInfiniteLineChart::ZTInfiniteLineChart(const QRect &frame, QWidget *parent) : QWidget(parent)
{
    setGeometry(frame);
    // Both the notification and the theme binding recolour the line.
    NotificationCenter::defaultCenter().addObserver(this, QStringLiteral("kThemeDidChangeNotification"),
                                                    [this](const Notification &) { updateHighlightedColor(); });
    ThemeManager::sharedInstance().bind(this, QStringLiteral("lineChartHighlight"), [this](ThemeVersion) {
        if (lineChart_)
            updateHighlightedColor();
    });
    setupLineChart();
}

ZTInfiniteLineChart::~ZTInfiniteLineChart() { NotificationCenter::defaultCenter().removeObservers(this); }

QStringList ZTInfiniteLineChart::xLabelTitles()
{
    // 1 is Sunday, matching the first key; out-of-range values are clamped.
    int day = std::clamp(NMCacheManager::sharedInstance().weekStartsOn(), 1, 7);
    QStringList titles;
    for (int i = 0; i < 7; ++i) {
        titles << NMLocalizedString(QString::fromLatin1(kWeekdayKeys[day - 1]));
        // Wraps 7 back to 1: starting at 2 gives Monday through Saturday, then Sunday.
        day = day % 7 + 1;
    }
    return titles;
}

void ZTInfiniteLineChart::setupLineChart()
{
    lineChart_ = new ZTLineChart(rect(), this);
    // Passing false shows or hides the popover without animation.
    lineChart_->setShowCurrentSelectedValueLabel(!NMUserDefaults::nm_objectForKey(kShouldShowInfoKey).isValid(), false);
    lineChart_->xLabelFont = nm_normalFontWithSize(10);
    lineChart_->xLabelColorPicker = weekChartWeekdayColor();
    lineChart_->xLabelSelectedColorPicker = dk_commonTextColor();
    // The fixed range 0 to 100 matches the percentages that getData returns.
    lineChart_->yFixedValueMax = 100;
    lineChart_->yFixedValueMin = 0;

    data_ = std::make_shared<ZTLineChartData>();
    data_->highlightedEndIndex = 0;
    data_->highlightedColor = Qt::white;
    data_->color = QColor(85, 85, 85);
    data_->showPointLabel = false;
    // Seven, from the default xAxisDatas_.
    data_->itemCount = unsigned(xAxisDatas_.size());
    data_->inflexionPointColor = Qt::white;
    data_->inflexionPointStyle = 1;
    data_->getData = [this](unsigned i) -> double {
        // Indices past the scaled values read 0; the float cast reduces precision to float.
        return i < xFormattedAxisDatas_.size() ? double(float(xFormattedAxisDatas_[i])) : 0.0;
    };
    lineChart_->setChartData({data_});
    // The labels are rebuilt with the new language's weekday names.
    nm_setLanguageChangedHandler(lineChart_, [this](QObject *, const QString &) {
        lineChart_->setXLabels(xLabelTitles());
    });
    lineChart_->strokeChart();
    lineChart_->delegate = this;
    lineChart_->show();
    updateHighlightedColor();
}

void ZTInfiniteLineChart::resizeEvent(QResizeEvent *)
{
    // Only a real size change re-lays the chart, since reload rebuilds the labels and restarts the
    // draw-in.
    if (lineChart_ && lineChart_->size() != size()) {
        lineChart_->setGeometry(rect());
        reload();
        // The selected point keeps its popover, at the point's new place.
        if (const NMBalanceInfoPopoverView *info = lineChart_->balanceInfoView())
            lineChart_->updateChartDataWithIndex(0, info->incomeValue(), info->outValue());
    }
}

void ZTInfiniteLineChart::setXAxisDatas(const std::vector<double> &values, int selectedIndex, int highlightedIndex,
                                       double income, double out)
{
    // Values are scaled against the largest: {20, 50, 10} becomes {40, 100, 20}. When the largest
    // is 0, values pass unchanged.
    const double m = values.empty() ? 0 : *std::max_element(values.begin(), values.end());
    std::vector<double> plotted;
    for (double v : values)
        plotted.push_back(m != 0 ? v / m * 100 : v);
    xAxisDatas_ = values;
    // Stored before updateChartData, which reads them through getData.
    xFormattedAxisDatas_ = plotted;
    // A negative selected index becomes 0.
    data_->selectedIndex = unsigned(std::max(0, selectedIndex));
    data_->highlightedEndIndex = highlightedIndex;
    lineChart_->updateChartData({data_});
    lineChart_->updateChartDataWithIndex(0, income, out);
}

void ZTInfiniteLineChart::setCurrentSelectedIndex(int selectedIndex, int highlightedIndex, double income, double out)
{
    data_->selectedIndex = unsigned(std::max(0, selectedIndex));
    data_->highlightedEndIndex = highlightedIndex;
    // There is no path morph here; only point scales, label styles and the popover change.
    lineChart_->updateChartDataWithIndex(0, income, out);
}

void ZTInfiniteLineChart::reload()
{
    lineChart_->setXLabels(xLabelTitles());
    lineChart_->strokeChart();
}

void ZTInfiniteLineChart::showPopoverInfoIfNeeded()
{
    lineChart_->setShowCurrentSelectedValueLabel(!NMUserDefaults::nm_objectForKey(kShouldShowInfoKey).isValid());
}

void ZTInfiniteLineChart::hidePopoverInfo() { lineChart_->setShowCurrentSelectedValueLabel(false); }

void ZTInfiniteLineChart::updateHighlightedColor()
{
    const bool night = !dayColoursOnly_ && ThemeManager::sharedInstance().isNight();
    // Compared case-insensitively, so "#ffffff" also counts as a white home.
    const QString home = NMUserDefaults::nm_objectForKey(kHomeDayColorKey).toString();
    if (night) {
        data_->highlightedColor = Qt::white;
        data_->inflexionPointColor = Qt::white;
        data_->color = Qt::black;
    } else if (home.compare(QLatin1String("#FFFFFF"), Qt::CaseInsensitive) == 0) {
        data_->highlightedColor = QColor(204, 204, 204);
        data_->inflexionPointColor = QColor(204, 204, 204);
        data_->color = QColor(85, 85, 85);
    } else {
        data_->highlightedColor = Qt::white;
        data_->inflexionPointColor = Qt::white;
        data_->color = QColor(85, 85, 85);
    }
    lineChart_->updateChartData({data_});
}

void ZTInfiniteLineChart::setDayColoursOnly(bool dayOnly)
{
    dayColoursOnly_ = dayOnly;
    // A constant picker of the day colour, so night switches leave it unchanged.
    const auto day = [dayOnly](const ColorPicker &picker) { return dayOnly ? ColorPicker::constant(picker.day()) : picker; };
    lineChart_->xLabelColorPicker = day(weekChartWeekdayColor());
    lineChart_->xLabelSelectedColorPicker = day(dk_commonTextColor());
    // Rebuilding the labels applies the new pickers.
    lineChart_->setXLabels(xLabelTitles());
    updateHighlightedColor();
}

void ZTInfiniteLineChart::userClickedOnLineKeyPoint(const QPointF &, int, int pointIndex)
{
    const int selected = int(data_->selectedIndex);
    // Tapping the already selected point reports nothing.
    if (pointIndex == selected)
        return;
    if (didTapPointHandler)
        didTapPointHandler(pointIndex, pointIndex - selected);
}

void ZTInfiniteLineChart::userClickedOnLineChart()
{
    const bool show = !lineChart_->showCurrentSelectedValueLabel();
    lineChart_->setShowCurrentSelectedValueLabel(show);
    // Showing stores an empty value and hiding stores true, matching the valid-means-hidden check
    // used in setup.
    NMUserDefaults::nm_saveObject(show ? QVariant() : QVariant(true), kShouldShowInfoKey);
}

} // namespace nm

#pragma once
// The week chart of the home header: seven points, one per day of the week that holds the day
// shown, from the user's first weekday; each is that day's expense as a percentage of the
// week's largest. The shown day is the selected point with the balance popover above it; today
// and the days before it in the week wear the highlight colour. Tapping another day's point
// reports it (point index, day offset); tapping elsewhere switches the popover off or on and
// remembers the choice under "nm_UserDefaultHomeLineChartShouldShowInfoKey".

#include "ZTLineChartData.h"
#include "ZTLineChartDelegate.h"

#include <QWidget>
#include <functional>
#include <vector>

namespace nm {

class ZTLineChart;

class ZTInfiniteLineChart : public QWidget, public ZTLineChartDelegate {
    Q_OBJECT
public:
    static inline const QString kShouldShowInfoKey = QStringLiteral("nm_UserDefaultHomeLineChartShouldShowInfoKey");

    explicit ZTInfiniteLineChart(const QRect &frame, QWidget *parent = nullptr);
    ~ZTInfiniteLineChart() override;

    ZTLineChart *lineChart() const { return lineChart_; }
    ZTLineChartDataPtr data() const { return data_; }
    const std::vector<double> &xAxisDatas() const { return xAxisDatas_; }
    const std::vector<double> &xFormattedAxisDatas() const { return xFormattedAxisDatas_; }
    std::function<void(int pointIndex, int dayOffset)> didTapPointHandler;

    // Seven raw values (expense totals), the selected point, the last highlighted point and
    // the selected day's income and expense.
    void setXAxisDatas(const std::vector<double> &values, int selectedIndex, int highlightedIndex, double income,
                       double out);
    void setCurrentSelectedIndex(int selectedIndex, int highlightedIndex, double income, double out);
    void reload();
    void showPopoverInfoIfNeeded();
    void hidePopoverInfo();
    // Highlight and line colours for the stored home colour: grey highlights on a white home,
    // white ones otherwise; at night white on a black line, unless dayColoursOnly.
    void updateHighlightedColor();
    // For a chart drawn over the day colour at night too (the theme preview): highlights and
    // weekday names keep their day colours.
    void setDayColoursOnly(bool dayOnly);
    bool dayColoursOnly() const { return dayColoursOnly_; }
    // The seven localised weekday names from the first weekday.
    static QStringList xLabelTitles();

    void userClickedOnLineChart() override;
    void userClickedOnLineKeyPoint(const QPointF &point, int lineIndex, int pointIndex) override;

protected:
    void resizeEvent(QResizeEvent *) override;

private:
    void setupLineChart();

    ZTLineChart *lineChart_ = nullptr;
    ZTLineChartDataPtr data_;
    bool dayColoursOnly_ = false;
    std::vector<double> xAxisDatas_ = std::vector<double>(7, 0.0);
    std::vector<double> xFormattedAxisDatas_;
};

} // namespace nm

#pragma once
// A donut chart painted by the app: sectors of items (value and colour) clockwise from twelve
// o'clock, a hole of holeRadius in the middle, no labels, legend or touch handling. One sector
// can be highlighted from code: it is drawn selectionShift further out. New items sweep in
// (the sectors grow clockwise from twelve o'clock over sweepDuration, ease-out) on the
// AnimationManager's clock.

#include <QColor>
#include <QWidget>
#include <vector>

namespace nm {

class PieChartView : public QWidget {
    Q_OBJECT
public:
    struct Item {
        double value = 0; // negative values count as 0
        QColor color;
    };

    explicit PieChartView(QWidget *parent = nullptr);

    void setItems(const std::vector<Item> &items, bool animated = true);
    const std::vector<Item> &items() const { return items_; }
    // Highlights sector index; -1, or an index without a sector, leaves none highlighted.
    void highlightIndex(int index);
    void removeHighlight() { highlightIndex(-1); }
    int highlightedIndex() const { return highlighted_; }

    double holeRadius() const { return holeRadius_; }
    void setHoleRadius(double r) { holeRadius_ = r; update(); }
    double selectionShift() const { return selectionShift_; }
    void setSelectionShift(double s) { selectionShift_ = s; update(); }
    double sweepDuration() const { return sweepDuration_; }
    void setSweepDuration(double seconds) { sweepDuration_ = seconds; }
    // The share of the full turn drawn now (1 when no sweep runs).
    double sweepProgress() const;

    // Start and span of each sector in degrees, clockwise from twelve o'clock, at full sweep.
    std::vector<std::pair<double, double>> sectorAngles() const;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    std::vector<Item> items_;
    int highlighted_ = -1;
    double holeRadius_ = 10;
    double selectionShift_ = 4;
    double sweepDuration_ = 1.0;
};

} // namespace nm

#pragma once
// The speech bubble the week chart keeps above its selected day: that day's income on the
// upper line and its expense on the lower line, with an arrow pointing down at the point. The
// chart sizes, places and colours it; it stays on screen 5 points in from each edge.

#include <QColor>
#include <QPointF>
#include <QWidget>

namespace nm {

class Label;

class NMBalanceInfoPopoverView : public QWidget {
    Q_OBJECT
public:
    explicit NMBalanceInfoPopoverView(const QRect &frame, QWidget *parent = nullptr);

    Label *incomeLabel() const { return incomeLabel_; }
    Label *outLabel() const { return outLabel_; }
    double incomeValue() const { return incomeValue_; }
    double outValue() const { return outValue_; }
    QColor fillColor() const { return fillColor_; }
    bool nightMode() const { return nightMode_; }
    QPointF arrowPoint() const { return arrowPoint_; }
    qreal arrowHeight() const { return arrowHeight_; }

    // Shows the amounts; the width follows the wider text + 10.
    void updateIncomeValue(double income, double out);
    // Bubble colour; nightMode gives the amounts their night colours.
    void setFillColor(const QColor &color, bool nightMode);
    // Places the arrow under the middle and keeps the bubble inside the window (5 points in
    // from each edge), moving the arrow back towards the point. Call after placing the view.
    void adjustPostion();
    // The bubble's outline for the current size and arrow.
    QPainterPath bubblePath() const;

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    Label *creatACountingLabel();
    void applyColors();
    qreal screenWidth() const;

    Label *incomeLabel_;
    Label *outLabel_;
    double incomeValue_ = 0;
    double outValue_ = 0;
    QColor fillColor_{Qt::white};
    bool nightMode_ = false;
    QPointF arrowPoint_;
    qreal arrowHeight_ = 0;
};

} // namespace nm

#pragma once
// The budget ring: a faint track, the spent share as an arc from the top clockwise, and inside
// it the percentage, the budget period, the rest label and the remaining budget.

#include <QWidget>

namespace nm {

class ShrinkingLabel;

class ProgressBar : public QWidget {
    Q_OBJECT
public:
    explicit ProgressBar(QWidget *parent = nullptr);

    void setProgress(float progress);
    float progress() const { return progress_; }
    void setRestBudget(const QString &rest);
    QString restBudget() const;
    void setPeriod(const QString &period);
    QString period() const;
    void setDark(bool dark);

    // The share of the ring the arc covers: min(progress, 1), 0 when there is no arc.
    qreal sweep() const;
    // "35 %": the percentage of min(progress, 1), rounded.
    QString percentageText() const;
    ShrinkingLabel *restLabel() const { return rest_; }

    // The stroke's centre line.
    QRectF ringRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void applyColors();

    float progress_ = 0;
    bool dark_ = false;
    ShrinkingLabel *percentage_;
    ShrinkingLabel *period_;
    ShrinkingLabel *restTitle_;
    ShrinkingLabel *rest_;
};

} // namespace nm

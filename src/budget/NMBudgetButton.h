#pragma once
// The home bar's budget button. Without a budget it shows the budget icon alone; with one, the
// icon sits at the top, a percentage counts to the spent share of the current period, and a
// green fill (the mirror: a white-drawn copy of the button) rises from the bottom to that share.
// The first refresh that finds spending above the budget after one that found it within shakes
// the button once. The spent share comes from the budget figures (NMBudgetInfo), computed off the
// main thread; each refresh is numbered and only the newest one's result is applied.

#include <QAbstractButton>
#include <functional>

class NMBudgetInfo;

namespace nm {

class CountingLabel;

// The green fill: the button drawn white on the budget green, shown only over the bottom
// `progress` share of its height.
class NMBudgetButtonMirror : public QWidget {
    Q_OBJECT
public:
    explicit NMBudgetButtonMirror(QWidget *parent = nullptr);

    double progress() const { return progress_; }
    // Moves the fill line and counts the label to the value.
    void setProgress(double progress);
    CountingLabel *amountLabel() const { return amountLabel_; }
    // The visible part (the fill) in the mirror's coordinates.
    QRect fillRect() const;

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    void applyMask();

    CountingLabel *amountLabel_;
    double progress_ = 0;
};

class NMBudgetButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit NMBudgetButton(QWidget *parent = nullptr);

    // Called with true whenever a budget is shown, false on switching to the no-budget state.
    std::function<void(bool hasBudget)> onBudgetStatesChangedHandler;

    // Reads the budget afresh and redraws when the figures arrive; returns the refresh's number.
    quint64 refresh();
    // Applies the figures of refresh number `generation`; older numbers than the newest are
    // ignored. Returns whether they were applied.
    bool applyFigures(quint64 generation, const NMBudgetInfo &info);

    // The number of the refresh whose figures are shown (0 before any).
    quint64 appliedGeneration() const { return applied_; }

    // The spent share shown (not clamped; 0 for a share that is not a number).
    double progress() const { return progress_; }
    bool showsBudget() const { return showsBudget_; }
    CountingLabel *amountLabel() const { return amountLabel_; }
    NMBudgetButtonMirror *mirror() const { return mirror_; }
    // The icon's frame now (top in the budget state, centred without one).
    QRectF iconRect() const;
    // The mirror's progress now (it springs to progress()).
    double mirrorProgress() const;

    // "25%": the share in whole percent, rounded half away from zero.
    static QString percentText(double share);

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    void setupData(double spentShare, qint64 spentPercent, bool withinBudget);
    void unBudgetStateSet();
    void layoutParts();

    CountingLabel *amountLabel_;
    NMBudgetButtonMirror *mirror_;
    double progress_ = 0;
    bool showsBudget_ = false;
    quint64 generation_ = 0;
    quint64 applied_ = 0;
};

} // namespace nm

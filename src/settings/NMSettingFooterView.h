#pragma once
// The summary card at the top of the settings list: the net of the book and "N days . M
// entries". The figures are computed off the main thread on a queue of their own (with its own
// database connection); the card shows the last figures meanwhile, and none before the first
// computation has ended. A tap shows the income and expense totals in a popover.

#include "NMSettingSummary.h"

#include <QWidget>

class QLabel;

namespace nm {

class NMSettingFooterView : public QWidget {
    Q_OBJECT
public:
    explicit NMSettingFooterView(QWidget *parent = nullptr);
    ~NMSettingFooterView() override;

    // The last figures (shared by every card of the process).
    static NMSettingSummary figures();
    // Whether a computation has ended since the start (or the last reset).
    static bool figuresKnown();
    static void resetFigures();

    void checkRecords();
    void currencyDidChange();
    QLabel *sumLabel() const { return sumLabel_; }
    QLabel *infoLabel() const { return infoLabel_; }
    // Computations started and finished (tests wait on them).
    int computations() const { return finished_; }

signals:
    void figuresChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void showFigures();
    void updateFrame();

    QWidget *card_ = nullptr;
    QLabel *sumLabel_ = nullptr;
    QLabel *infoLabel_ = nullptr;
    int finished_ = 0;
};

} // namespace nm

#pragma once
// The budget tile: the ring of the spent share, centred on the tile background.

#include "TimelineEntries.h"

#include <QWidget>

namespace nm {

class ProgressBar;

class WidgetBudgetView : public QWidget {
    Q_OBJECT
public:
    explicit WidgetBudgetView(QWidget *parent = nullptr);

    // Shows entry; the period is read from the suite now, not taken from the entry.
    void setEntry(const BudgetEntry &entry);
    const BudgetEntry &entry() const { return entry_; }
    void setDark(bool dark);
    bool isDark() const { return dark_; }
    ProgressBar *progressBar() const { return bar_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    BudgetEntry entry_;
    bool dark_ = false;
    ProgressBar *bar_;
};

} // namespace nm

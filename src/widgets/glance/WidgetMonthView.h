#pragma once
// The month tile: the month's expenses and income under the short month name.

#include "BalanceTileView.h"
#include "TimelineEntries.h"

namespace nm {

class WidgetMonthView : public BalanceTileView {
    Q_OBJECT
public:
    explicit WidgetMonthView(QWidget *parent = nullptr);

    void setEntry(const MonthEntry &entry);
    const MonthEntry &entry() const { return entry_; }

private:
    MonthEntry entry_;
};

} // namespace nm

#pragma once
// The today tile: today's expenses and income under the weekday name.

#include "BalanceTileView.h"
#include "TimelineEntries.h"

namespace nm {

class WidgetTodayView : public BalanceTileView {
    Q_OBJECT
public:
    explicit WidgetTodayView(QWidget *parent = nullptr);

    void setEntry(const SimpleEntry &entry);
    const SimpleEntry &entry() const { return entry_; }

private:
    SimpleEntry entry_;
};

} // namespace nm

#pragma once
// The month's expenses and income for the month tile.

#include "TimelineEntries.h"
#include "WidgetData.h"

namespace nm {

class MonthProvider {
public:
    static MonthEntry placeholder(const QDateTime &now = QDateTime::currentDateTime());
    static MonthEntry snapshot(const QDateTime &now = QDateTime::currentDateTime()) { return placeholder(now); }
    // What figures, one reading of the suite, hold; "0.00" twice when they belong to another month.
    static MonthEntry timeline(const WidgetFigures &figures, const QDateTime &now = QDateTime::currentDateTime());
};

} // namespace nm

#pragma once
// The month's expenses and income for the month tile.

#include "TimelineEntries.h"

namespace nm {

class MonthProvider {
public:
    static MonthEntry placeholder(const QDateTime &now = QDateTime::currentDateTime());
    static MonthEntry snapshot(const QDateTime &now = QDateTime::currentDateTime()) { return placeholder(now); }
    // What the suite holds now; "0.00" twice when the stored figures belong to another month.
    static MonthEntry timeline(const QDateTime &now = QDateTime::currentDateTime());
};

} // namespace nm

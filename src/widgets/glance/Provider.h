#pragma once
// Today's expenses and income for the today tile.

#include "TimelineEntries.h"
#include "WidgetData.h"

namespace nm {

class Provider {
public:
    // The figures of the gallery: the default amounts, nothing read.
    static SimpleEntry placeholder(const QDateTime &now = QDateTime::currentDateTime());
    static SimpleEntry snapshot(const QDateTime &now = QDateTime::currentDateTime()) { return placeholder(now); }
    // What figures, one reading of the suite, hold; "0.00" twice when they belong to another day.
    static SimpleEntry timeline(const WidgetFigures &figures, const QDateTime &now = QDateTime::currentDateTime());
};

} // namespace nm

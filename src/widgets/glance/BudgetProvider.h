#pragma once
// The remaining budget and the spent share for the budget tile.

#include "TimelineEntries.h"
#include "WidgetData.h"

namespace nm {

class BudgetProvider {
public:
    static constexpr float kPlaceholderProgress = 0.1f;

    static BudgetEntry placeholder(const QDateTime &now = QDateTime::currentDateTime());
    static BudgetEntry snapshot(const QDateTime &now = QDateTime::currentDateTime()) { return placeholder(now); }
    // What figures, one reading of the suite, hold. They are kept whatever day the app wrote
    // them: the tile cannot know where the budget period ends.
    static BudgetEntry timeline(const WidgetFigures &figures, const QDateTime &now = QDateTime::currentDateTime());
};

} // namespace nm

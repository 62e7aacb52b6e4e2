/*
 * Today tile: a 24-pixel caption naming the entry's weekday, taken from the entry's date rather
 * than the clock.
 */
#include "WidgetTodayView.h"

#include "WidgetData.h"

namespace nm {

WidgetTodayView::WidgetTodayView(QWidget *parent)
    : BalanceTileView(24, QStringLiteral("widget_today_cost"), parent)
{
}

void WidgetTodayView::setEntry(const SimpleEntry &entry)
{
    entry_ = entry;
    setFigures(WidgetData::weekdayName(entry.date.date()), entry.cost, entry.earn);
    setUnreadable(entry.unreadable);
}

} // namespace nm

/*
 * Month tile: a 40-pixel monthCaption over the entry's expenses and income, or the unreadable
 * note.
 */
#include "WidgetMonthView.h"

#include "WidgetData.h"

namespace nm {

WidgetMonthView::WidgetMonthView(QWidget *parent)
    : BalanceTileView(40, QStringLiteral("widget_month_cost"), parent)
{
}

void WidgetMonthView::setEntry(const MonthEntry &entry)
{
    entry_ = entry;
    setFigures(WidgetData::monthCaption(), entry.cost, entry.earn);
    setUnreadable(entry.unreadable);
}

} // namespace nm

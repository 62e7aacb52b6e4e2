#include "BudgetProvider.h"
#include "DayFigures.h"
#include "MonthProvider.h"
#include "Provider.h"
#include "WidgetData.h"

namespace nm {

namespace {

const QString kStale = QStringLiteral("0.00");

// How current the stored amounts are at now.
Freshness storedFreshness(const QDateTime &now)
{
    return freshness(WidgetData::todayValue(), todayKey(now));
}

} // namespace

SimpleEntry Provider::placeholder(const QDateTime &now)
{
    return {now, WidgetData::defaultAmount(), WidgetData::defaultAmount()};
}

SimpleEntry Provider::timeline(const QDateTime &now)
{
    const Freshness fresh = storedFreshness(now);
    if (fresh == Freshness::ThisMonth || fresh == Freshness::Stale)
        return {now, kStale, kStale};
    return {now, WidgetData::todayCost(), WidgetData::todayEarn()};
}

MonthEntry MonthProvider::placeholder(const QDateTime &now)
{
    return {now, WidgetData::defaultAmount(), WidgetData::defaultAmount()};
}

MonthEntry MonthProvider::timeline(const QDateTime &now)
{
    if (storedFreshness(now) == Freshness::Stale)
        return {now, kStale, kStale};
    return {now, WidgetData::monthCost(), WidgetData::monthEarn()};
}

BudgetEntry BudgetProvider::placeholder(const QDateTime &now)
{
    return {now, WidgetData::defaultAmount(), kPlaceholderProgress};
}

BudgetEntry BudgetProvider::timeline(const QDateTime &now)
{
    return {now, WidgetData::budgetRest(), WidgetData::budgetProgress()};
}

} // namespace nm

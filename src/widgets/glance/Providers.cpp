/*
 * Turns one reading of the suite into each tile's entry. An unreadable reading yields empty
 * figures flagged unreadable. Otherwise, the freshness of the stored day against now decides
 * whether the today and month tiles show the stored amounts or "0.00". Placeholders read nothing
 * and show the default amount.
 */
#include "BudgetProvider.h"
#include "DayFigures.h"
#include "MonthProvider.h"
#include "Provider.h"
#include "WidgetData.h"

namespace nm {

namespace {

const QString kStale = QStringLiteral("0.00");

// How current the stored amounts are at now.
Freshness storedFreshness(const WidgetFigures &figures, const QDateTime &now)
{
    // All tiles judge freshness by the stored today value against the key of now's day.
    return freshness(figures.todayValue(), todayKey(now));
}

} // namespace

SimpleEntry Provider::placeholder(const QDateTime &now)
{
    return {now, WidgetData::defaultAmount(), WidgetData::defaultAmount()};
}

SimpleEntry Provider::timeline(const WidgetFigures &figures, const QDateTime &now)
{
    if (figures.isUnreadable())
        return {now, {}, {}, true};
    const Freshness fresh = storedFreshness(figures, now);
    // Today's amounts count only when they are from today; anything from earlier this month or
    // older shows zeros.
    if (fresh == Freshness::ThisMonth || fresh == Freshness::Stale)
        return {now, kStale, kStale};
    return {now, figures.todayCost(), figures.todayEarn()};
}

MonthEntry MonthProvider::placeholder(const QDateTime &now)
{
    return {now, WidgetData::defaultAmount(), WidgetData::defaultAmount()};
}

MonthEntry MonthProvider::timeline(const WidgetFigures &figures, const QDateTime &now)
{
    if (figures.isUnreadable())
        return {now, {}, {}, true};
    // Month amounts are kept for ThisMonth as well and are zeroed only when Stale.
    if (storedFreshness(figures, now) == Freshness::Stale)
        return {now, kStale, kStale};
    return {now, figures.monthCost(), figures.monthEarn()};
}

BudgetEntry BudgetProvider::placeholder(const QDateTime &now)
{
    return {now, WidgetData::defaultAmount(), kPlaceholderProgress};
}

BudgetEntry BudgetProvider::timeline(const WidgetFigures &figures, const QDateTime &now)
{
    if (figures.isUnreadable())
        return {now, {}, 0, true};
    return {now, figures.budgetRest(), figures.budgetProgress()};
}

} // namespace nm

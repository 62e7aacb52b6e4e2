/*
 * Reads the day part of a stored "<amount>;<day>" text and compares it with today's key to choose
 * what the today view shows. todayKey builds the yyyyMMdd key from local time. freshness and
 * todayViewTexts both split the stored text with dayPart and rank its day with freshnessOfDay, so
 * they agree on which texts count as current.
 */
#include "DayFigures.h"

#include <QStringList>

namespace nm {

namespace {

const QString kMissing = QStringLiteral("$0.00");
const QString kStale = QStringLiteral("0.00");

// Only eight ASCII digits count as a day; any other length or character makes the day Stale.
bool isDayKey(const QString &day)
{
    if (day.size() != 8)
        return false;
    for (QChar c : day) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

// The day part of "<amount>;<day>", or nothing when the text has not exactly one ";".
std::optional<QString> dayPart(const QString &value)
{
    const QStringList parts = value.split(QLatin1Char(';'));
    if (parts.size() != 2)
        return std::nullopt;
    return parts.at(1);
}

Freshness freshnessOfDay(const QString &day, const QString &todayKey)
{
    if (!isDayKey(day))
        return Freshness::Stale;
    if (day == todayKey)
        return Freshness::Today;
    // The first six digits are yyyyMM, so another day of the same month is ThisMonth and any other
    // month is Stale.
    if (day.left(6) == todayKey.left(6))
        return Freshness::ThisMonth;
    return Freshness::Stale;
}

} // namespace

QString todayKey(const QDateTime &now)
{
    const QDate date = now.toLocalTime().date();
    return QString::asprintf("%04d%02d%02d", date.year(), date.month(), date.day());
}

Freshness freshness(const std::optional<QString> &todayValue, const QString &todayKey)
{
    if (!todayValue)
        return Freshness::Unknown;
    const auto day = dayPart(*todayValue);
    return day ? freshnessOfDay(*day, todayKey) : Freshness::Unknown;
}

TodayViewTexts todayViewTexts(const std::optional<QString> &todayValue, const std::optional<QString> &monthValue,
                              const QString &todayKey)
{
    // A missing key shows kMissing; that text has no ';', so it is returned unchanged just below.
    const QString today = todayValue.value_or(kMissing);
    const QString month = monthValue.value_or(kMissing);
    const auto day = dayPart(today);
    if (!day)
        return {today, month};
    switch (freshnessOfDay(*day, todayKey)) {
    case Freshness::Today:
        // Shows only the amount before the first ';', so "12.50;<today's key>" gives "12.50".
        return {today.section(QLatin1Char(';'), 0, 0), month};
    case Freshness::ThisMonth:
        return {kStale, month};
    // Stale, from a malformed day or another month, resets both labels, the month one too.
    default:
        return {kStale, kStale};
    }
}

} // namespace nm

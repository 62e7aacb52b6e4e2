/*
 * Implements NMDateUtil's date rules on QDate and QDateTime: each input moment is first turned
 * into local time, the calendar work is done on its QDate, and moments are rebuilt through
 * nm_localDateTime, the one place that handles local times missing in a daylight-saving gap.
 * Formatting and parsing go through the C locale, so patterns give English names and ASCII digits.
 * Ends are taken from half-open ranges by subtracting one second. The wrappers without a date
 * argument apply the dated version to the current moment. The only shared mutable state is the
 * atomic first weekday that nm_getDaysForWeekOf stores.
 */
#include "NMDateUtil.h"

#include "Encryption.h"
#include "Glossmer.h"

#include <QLocale>
#include <atomic>

namespace {

// Shared first weekday, 1 = Sunday until nm_getDaysForWeekOf stores another; atomic so any thread
// may read or set it.
std::atomic<int> g_firstWeekday{1};

// An empty pattern, null or not, selects kDefaultFormat, so callers can pass {} to get
// "yyyy-MM-dd:HH:mm".
QString resolvedFormat(const QString &format)
{
    return format.isEmpty() ? QString::fromLatin1(NMDateUtil::kDefaultFormat) : format;
}

// Keeps an invalid input invalid instead of converting it, so callers test a single value.
QDateTime localOf(const QDateTime &date)
{
    return date.isValid() ? date.toLocalTime() : QDateTime();
}

// True when Glossmer's current language index is 1 or 2; friendly() then uses localised words
// instead of the compact "s" and "m" suffixes.
bool isChinese()
{
    const int index = Glossmer::sharedInstance().currentLanguageIndex();
    return index == 1 || index == 2;
}

} // namespace

// ---- Day keys and formatting

bool NMDateUtil::nm_isDayKey(const QString &text)
{
    // A day key is exactly eight ASCII digits naming a real Gregorian date: "20240229" passes,
    // "20230229" fails at the QDate check, and "2024-1-1" fails on length.
    if (text.size() != 8)
        return false;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    const QDate date(text.left(4).toInt(), text.mid(4, 2).toInt(), text.mid(6, 2).toInt());
    return date.isValid();
}

// Built with asprintf rather than a locale, so the key keeps ASCII digits and zero padding; the
// day is the local calendar day, which can differ from the day in the moment's own zone.
QString NMDateUtil::nm_YMDStringWithDate(const QDateTime &date)
{
    if (!date.isValid())
        return {};
    const QDate d = date.toLocalTime().date();
    return QString::asprintf("%04d%02d%02d", d.year(), d.month(), d.day());
}

QDateTime NMDateUtil::nm_dateWithDayStr(const QString &dayStr)
{
    if (!nm_isDayKey(dayStr))
        return {};
    const QDate date(dayStr.left(4).toInt(), dayStr.mid(4, 2).toInt(), dayStr.mid(6, 2).toInt());
    // Midnight goes through nm_localDateTime, so a day whose midnight falls in a gap starts at the
    // first minute that exists.
    return nm_localDateTime(date, QTime(0, 0));
}

QString NMDateUtil::nm_dateStringFromDate(const QDateTime &date, const QString &format)
{
    // An invalid date formats the current moment instead of giving an empty text.
    const QDateTime moment = date.isValid() ? date.toLocalTime() : QDateTime::currentDateTime();
    return QLocale::c().toString(moment, resolvedFormat(format));
}

QDateTime NMDateUtil::nm_dateFromDateString(const QString &text, const QString &format)
{
    if (text.isEmpty())
        return {};
    const QDateTime parsed = QLocale::c().toDateTime(text, resolvedFormat(format));
    if (!parsed.isValid())
        return {};
    // The parsed date and time are rebuilt as local time, so a text naming a time inside a gap
    // moves to the gap's end instead of staying invalid.
    return nm_localDateTime(parsed.date(), parsed.time());
}

// ---- Components

int NMDateUtil::nm_weekdayOf(const QDate &date)
{
    // Shifts Qt's Monday-first numbering to Sunday-first: Sunday 7 % 7 + 1 = 1, Monday 1 % 7 + 1 =
    // 2, Saturday 6 % 7 + 1 = 7.
    return date.dayOfWeek() % 7 + 1; // Qt: Monday 1 … Sunday 7
}

void NMDateUtil::nm_getDateWithDate(const QDateTime &date, int *year, int *month, int *day, int *week)
{
    // Returns before any write, so each pointed-to variable keeps whatever the caller set it to.
    if (!date.isValid())
        return;
    const QDate d = date.toLocalTime().date();
    if (year)
        *year = d.year();
    if (month)
        *month = d.month();
    if (day)
        *day = d.day();
    if (week)
        *week = nm_weekdayOf(d);
}

void NMDateUtil::nm_getDateWithYear(int *year, int *month, int *day, int *week)
{
    nm_getDateWithDate(QDateTime::currentDateTime(), year, month, day, week);
}

NMDateUtil::HourMinute NMDateUtil::nm_getComponents(const QDateTime &date)
{
    // An invalid date gives 00:00, which looks the same as a real midnight.
    if (!date.isValid())
        return {};
    const QTime t = date.toLocalTime().time();
    return {t.hour(), t.minute()};
}

// ---- Building and moving

QDateTime NMDateUtil::nm_localDateTime(const QDate &date, const QTime &time)
{
    // Qt may give back an invalid or shifted value for a local time that does not exist, so the
    // round-trip check on date and time decides whether the exact time is real.
    if (!date.isValid() || !time.isValid())
        return {};
    const QDateTime exact(date, time, Qt::LocalTime);
    if (exact.isValid() && exact.date() == date && exact.time() == time)
        return exact;
    // In a gap: the first whole minute that exists after the requested time.
    const QDateTime naive(date, QTime(time.hour(), time.minute()), Qt::UTC);
    // Walks forward one wall-clock minute at a time, using a UTC value only as a calendar without
    // gaps, until a minute exists locally: 02:30 in a 02:00–03:00 gap tries 02:31, 02:32 … and
    // returns 03:00 on the thirtieth step. Seconds are dropped here. After a full day of misses
    // the exact value is returned unchanged.
    for (int minutes = 1; minutes <= 24 * 60; ++minutes) {
        const QDateTime wall = naive.addSecs(60 * minutes);
        const QDateTime candidate(wall.date(), wall.time(), Qt::LocalTime);
        if (candidate.isValid() && candidate.date() == wall.date() && candidate.time() == wall.time())
            return candidate;
    }
    return exact;
}

QDateTime NMDateUtil::nm_dateWithYear(int year, int month, int day)
{
    return nm_localDateTime(QDate(year, month, day), QTime(0, 0));
}

QDateTime NMDateUtil::nm_date(const QDateTime &date, int addingDays)
{
    if (!date.isValid())
        return {};
    const QDateTime local = date.toLocalTime();
    // Adds calendar days and keeps the wall-clock time, so 10:00 plus one day is 10:00 the next
    // day even when that day is 23 or 25 hours long.
    return nm_localDateTime(local.date().addDays(addingDays), local.time());
}

QDateTime NMDateUtil::nm_dateByAddingDay(int days)
{
    return nm_date(QDateTime::currentDateTime(), days);
}

QDateTime NMDateUtil::nm_dateByAddingMonths(int months, const QDateTime &date)
{
    if (!date.isValid())
        return {};
    const QDateTime local = date.toLocalTime();
    // QDate::addMonths clamps to the month's last day: 31 January plus one month is 28 or 29
    // February, with the time of day kept.
    return nm_localDateTime(local.date().addMonths(months), local.time());
}

// ---- Starts, ends and ranges

QDateTime NMDateUtil::nm_dateOfdayStart(const QDateTime &date)
{
    const QDateTime local = localOf(date);
    return local.isValid() ? nm_localDateTime(local.date(), QTime(0, 0)) : QDateTime();
}

NMDateRange NMDateUtil::nm_rangeOfDay(const QDateTime &date)
{
    const QDateTime local = localOf(date);
    if (!local.isValid())
        return {};
    // The next start is the following calendar day's midnight, so a day that crosses a
    // daylight-saving change spans 23 or 25 hours.
    return {nm_localDateTime(local.date(), QTime(0, 0)), nm_localDateTime(local.date().addDays(1), QTime(0, 0))};
}

NMDateRange NMDateUtil::nm_rangeOfMonth(const QDateTime &date)
{
    const QDateTime local = localOf(date);
    if (!local.isValid())
        return {};
    // Starting from day 1 means addMonths never clamps, and December rolls into January of the
    // next year.
    const QDate first(local.date().year(), local.date().month(), 1);
    return {nm_localDateTime(first, QTime(0, 0)), nm_localDateTime(first.addMonths(1), QTime(0, 0))};
}

NMDateRange NMDateUtil::nm_rangeOfYear(const QDateTime &date)
{
    const QDateTime local = localOf(date);
    if (!local.isValid())
        return {};
    const QDate first(local.date().year(), 1, 1);
    return {nm_localDateTime(first, QTime(0, 0)), nm_localDateTime(first.addYears(1), QTime(0, 0))};
}

NMDateRange NMDateUtil::nm_rangeOfDays(const QDateTime &from, const QDateTime &to)
{
    if (!from.isValid() || !to.isValid())
        return {};
    // When to's day comes before from's, start lies after nextStart and contains() is false for
    // every moment.
    return {nm_rangeOfDay(from).start, nm_rangeOfDay(to).nextStart};
}

QDateTime NMDateUtil::nm_dateOfdayEnd(const QDateTime &date)
{
    const NMDateRange r = nm_rangeOfDay(date);
    // One second before the next start, e.g. 23:59:59; an invalid date gives an invalid end.
    return r.nextStart.isValid() ? r.nextStart.addSecs(-1) : QDateTime();
}

QDateTime NMDateUtil::nm_dateOfTodayStart() { return nm_dateOfdayStart(QDateTime::currentDateTime()); }
QDateTime NMDateUtil::nm_dateOfTodayEnd() { return nm_dateOfdayEnd(QDateTime::currentDateTime()); }

QDateTime NMDateUtil::nm_dateOfMonthStart(const QDateTime &date) { return nm_rangeOfMonth(date).start; }

QDateTime NMDateUtil::nm_dateOfMonthEnd(const QDateTime &date)
{
    const NMDateRange r = nm_rangeOfMonth(date);
    return r.nextStart.isValid() ? r.nextStart.addSecs(-1) : QDateTime();
}

QDateTime NMDateUtil::nm_dateOfMonthStart() { return nm_dateOfMonthStart(QDateTime::currentDateTime()); }
QDateTime NMDateUtil::nm_dateOfMonthEnd() { return nm_dateOfMonthEnd(QDateTime::currentDateTime()); }

QDateTime NMDateUtil::nm_dateOfYearStart(const QDateTime &date) { return nm_rangeOfYear(date).start; }

QDateTime NMDateUtil::nm_dateOfYearEnd(const QDateTime &date)
{
    const NMDateRange r = nm_rangeOfYear(date);
    return r.nextStart.isValid() ? r.nextStart.addSecs(-1) : QDateTime();
}

QDateTime NMDateUtil::nm_dateOfYearStart() { return nm_dateOfYearStart(QDateTime::currentDateTime()); }
QDateTime NMDateUtil::nm_dateOfYearEnd() { return nm_dateOfYearEnd(QDateTime::currentDateTime()); }

// ---- Counts

int NMDateUtil::nm_daysFromDate(const QDateTime &from, const QDateTime &to)
{
    if (!from.isValid() || !to.isValid())
        return 0;
    const QDateTime a = from.toLocalTime();
    const QDateTime b = to.toLocalTime();
    // Counts calendar days between the local dates, then drops a partial last day in either
    // direction: 1 Jan 10:00 to 3 Jan 09:00 gives 2 − 1 = 1, and the reverse gives −2 + 1 = −1.
    qint64 days = a.date().daysTo(b.date());
    // Whole days only: a part-day at the end does not count.
    if (days > 0 && b.time() < a.time())
        --days;
    else if (days < 0 && b.time() > a.time())
        ++days;
    return int(days);
}

int NMDateUtil::nm_howManyDaysInThisYear(int year, int month)
{
    // Days in the given month of year; February and any value outside 1–12 fall to the leap-year
    // count below.
    switch (month) {
    case 1: case 3: case 5: case 7: case 8: case 10: case 12:
        return 31;
    case 4: case 6: case 9: case 11:
        return 30;
    default:
        break;
    }
    // Gregorian leap rule: 2024 and 2000 give 29, 1900 and 2023 give 28.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return leap ? 29 : 28;
}

NMDateUtil::DayRange NMDateUtil::nm_dateRangeByDate(const QDateTime &date)
{
    const QDateTime local = localOf(date);
    // An invalid date gives the empty range {1, 0}; otherwise the local month's days, e.g. {1, 30}
    // for April.
    if (!local.isValid())
        return {1, 0};
    return {1, local.date().daysInMonth()};
}

int NMDateUtil::firstWeekday()
{
    return g_firstWeekday.load();
}

QStringList NMDateUtil::nm_getDaysForWeekOf(const QDateTime &date, int weekStartOn)
{
    // Starts outside 1–7 become 1 (Sunday), and the value actually used is what firstWeekday()
    // reports afterwards.
    const int first = weekStartOn >= 1 && weekStartOn <= 7 ? weekStartOn : 1;
    g_firstWeekday.store(first);
    const QDate day = (date.isValid() ? date.toLocalTime() : QDateTime::currentDateTime()).date();
    // Days back to the week's first day: a Wednesday (4) with weekStartOn 2 gives (4 − 2 + 7) % 7
    // = 2, so the keys run Monday to Sunday; with weekStartOn 1 the offset is 3.
    const int offset = (nm_weekdayOf(day) - first + 7) % 7;
    const QDate start = day.addDays(-offset);
    QStringList keys;
    for (int i = 0; i < 7; ++i) {
        const QDate d = start.addDays(i);
        keys << QString::asprintf("%04d%02d%02d", d.year(), d.month(), d.day());
    }
    return keys;
}

// ---- Comparisons

bool NMDateUtil::nm_isDateInDifferentDay(const QDateTime &date)
{
    return nm_isDateInDifferentDayWithFromDate(date, QDateTime::currentDateTime());
}

bool NMDateUtil::nm_isDateInDifferentDayWithFromDate(const QDateTime &a, const QDateTime &b)
{
    // An invalid moment on either side counts as a different day.
    if (!a.isValid() || !b.isValid())
        return true;
    return a.toLocalTime().date() != b.toLocalTime().date();
}

bool NMDateUtil::nm_isDateInDifferentMonth(const QDateTime &date)
{
    if (!date.isValid())
        return true;
    const QDate d = date.toLocalTime().date();
    const QDate now = QDate::currentDate();
    // Month and year must both match today's local date; an invalid date counts as different.
    return d.year() != now.year() || d.month() != now.month();
}

bool NMDateUtil::nm_isDateInDifferentYear(const QDateTime &date)
{
    if (!date.isValid())
        return true;
    return date.toLocalTime().date().year() != QDate::currentDate().year();
}

// Computed per call so that they follow the current time zone.
QDateTime NMDateUtil::nm_minDate() { return nm_dateFromDateString(QStringLiteral("2018-01-01"), QStringLiteral("yyyy-MM-dd")); }
QDateTime NMDateUtil::nm_maxDate() { return nm_dateFromDateString(QStringLiteral("2119-01-01"), QStringLiteral("yyyy-MM-dd")); }

bool NMDateUtil::nm_isDateInBounds(const QDateTime &date)
{
    return nm_isDateInBounds(date, nm_minDate(), nm_maxDate());
}

bool NMDateUtil::nm_isDateInBounds(const QDateTime &date, const QDateTime &minDate, const QDateTime &maxDate)
{
    if (!date.isValid() || !minDate.isValid() || !maxDate.isValid())
        return false;
    // Half-open: the min date itself is in bounds and the max date is not; any invalid value makes
    // the test fail.
    return minDate <= date && date < maxDate;
}

// ---- Texts

QString NMDateUtil::nm_dateEnWith(int weekday)
{
    static const QStringList keys = {
        NM_LOCALIZED_KEY("sunday_short"),   NM_LOCALIZED_KEY("monday_short"), NM_LOCALIZED_KEY("tuesday_short"),
        NM_LOCALIZED_KEY("wednesday_short"), NM_LOCALIZED_KEY("thursday_short"), NM_LOCALIZED_KEY("friday_short"),
        NM_LOCALIZED_KEY("saturday_short")};
    // Indexed like nm_weekdayOf (1 = Sunday); values outside 1–7 give the Saturday key.
    return weekday >= 1 && weekday <= 7 ? keys.at(weekday - 1) : keys.last();
}

QString NMDateUtil::nm_monthEnWith(int month)
{
    static const QStringList keys = {
        NM_LOCALIZED_KEY("january_short"), NM_LOCALIZED_KEY("february_short"), NM_LOCALIZED_KEY("march_short"),
        NM_LOCALIZED_KEY("april_short"),   NM_LOCALIZED_KEY("may_short"),      NM_LOCALIZED_KEY("june_short"),
        NM_LOCALIZED_KEY("july_short"),    NM_LOCALIZED_KEY("august_short"),   NM_LOCALIZED_KEY("september_short"),
        NM_LOCALIZED_KEY("october_short"), NM_LOCALIZED_KEY("november_short"), NM_LOCALIZED_KEY("december_short")};
    // Values outside 1–12 give the December key.
    return month >= 1 && month <= 12 ? keys.at(month - 1) : keys.last();
}

QString NMDateUtil::nm_formalDateStringFromDate(const QDateTime &date, bool weekNeeded)
{
    if (!date.isValid())
        return {};
    const QDate d = date.toLocalTime().date();
    // The keys are turned into localised text here and joined without a space after each comma, as
    // "<month> 5,2024" or "<weekday>,<month> 5,2024".
    const QString month = NMLocalizedString(nm_monthEnWith(d.month()));
    if (!weekNeeded)
        return QStringLiteral("%1 %2,%3").arg(month).arg(d.day()).arg(d.year());
    const QString weekday = NMLocalizedString(nm_dateEnWith(nm_weekdayOf(d)));
    return QStringLiteral("%1,%2 %3,%4").arg(weekday, month).arg(d.day()).arg(d.year());
}

QString NMDateUtil::friendly(const QDateTime &date, bool full)
{
    if (!date.isValid())
        return {};
    // Seconds from date to now: positive for past moments, negative for future ones.
    const qint64 s = date.secsTo(QDateTime::currentDateTime());
    if (s >= 0 && s <= 60)
        return isChinese() ? NMLocalizedString(QStringLiteral("just")) : QStringLiteral("%1s").arg(s);
    if (s > 60 && s <= 3600) {
        // 61–3600 s count whole minutes, e.g. 125 s → 2 → "2m".
        const qint64 minutes = s / 60;
        return isChinese() ? QString::number(minutes) + NMLocalizedString(QStringLiteral("minutes_ago"))
                           : QStringLiteral("%1m").arg(minutes);
    }
    // Older than an hour: HH:mm when full is false or the moment is at most a day old; with full,
    // older and future moments also show MM-dd.
    if (!full || (s >= 0 && s <= 86400))
        return nm_dateStringFromDate(date, QStringLiteral("HH:mm"));
    return nm_dateStringFromDate(date, QStringLiteral("MM-dd HH:mm"));
}

QString NMDateUtil::nm_friendlyDateStringFromDate(const QDateTime &date) { return friendly(date, false); }
QString NMDateUtil::nm_fullFriendlyDateStringFromDate(const QDateTime &date) { return friendly(date, true); }

// ---- Identities

QString NMDateUtil::nm_md5WithDate(const QDateTime &date, const QString &appendedString)
{
    if (!date.isValid())
        return {};
    // The date is formatted in local time before hashing, so the same instant hashes differently
    // in different time zones; the appended text follows the fourteen digits directly.
    return Encryption::md5EncryptWithString(nm_dateStringFromDate(date, QString::fromLatin1(kIdentityTimeFormat))
                                            + appendedString);
}

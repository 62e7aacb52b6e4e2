#pragma once
// Every date rule of the app over the Gregorian calendar in the local time zone: day keys
// "yyyyMMdd" (ASCII digits), starts and ends of days, months and years, weeks, the record-date
// bounds and short date texts. Patterns are Qt date patterns with fixed English names and ASCII
// digits whatever the user's locale; every call is safe from any thread.
//
// Ends (…End) are the next start minus one second, for display. Ranges that select records are
// half-open: NMDateRange{start, nextStart} with start <= t < nextStart.

#include <QDateTime>
#include <QString>
#include <QStringList>

struct NMDateRange {
    QDateTime start;     // inclusive
    QDateTime nextStart; // exclusive
    bool contains(const QDateTime &moment) const { return moment >= start && moment < nextStart; }
    qint64 startMSecs() const { return start.toMSecsSinceEpoch(); }
    qint64 endMSecs() const { return nextStart.toMSecsSinceEpoch(); }
};

class NMDateUtil {
public:
    static constexpr const char *kDayKeyFormat = "yyyyMMdd";
    static constexpr const char *kDefaultFormat = "yyyy-MM-dd:HH:mm";
    static constexpr const char *kIdentityTimeFormat = "yyyyMMddHHmmss";

    // Day keys and formatting. A null date gives a null text.
    static QString nm_YMDStringWithDate(const QDateTime &date);
    static QString nm_dayStrWithDate(const QDateTime &date) { return nm_YMDStringWithDate(date); }
    // 00:00 local of a day key; an invalid QDateTime when the text is not a day key.
    static QDateTime nm_dateWithDayStr(const QString &dayStr);
    static bool nm_isDayKey(const QString &text);
    // A null date means now; an empty pattern means "yyyy-MM-dd:HH:mm".
    static QString nm_dateStringFromDate(const QDateTime &date = {}, const QString &format = {});
    // Invalid for a null text or one that does not match; a null pattern means the default.
    static QDateTime nm_dateFromDateString(const QString &text, const QString &format = {});

    // Components: year, month, day and weekday (1 = Sunday … 7 = Saturday); null pointers are
    // skipped, an invalid date leaves them untouched.
    static void nm_getDateWithDate(const QDateTime &date, int *year, int *month, int *day, int *week);
    static void nm_getDateWithYear(int *year, int *month, int *day, int *week);
    struct HourMinute { int hour = 0; int minute = 0; };
    static HourMinute nm_getComponents(const QDateTime &date);
    static int nm_weekdayOf(const QDate &date); // 1 = Sunday

    // Building and moving. Days are calendar days that keep the time of day; a local time that
    // does not exist moves to the next one that does.
    static QDateTime nm_dateWithYear(int year, int month, int day);
    static QDateTime nm_dateByAddingDay(int days);
    static QDateTime nm_date(const QDateTime &date, int addingDays);
    static QDateTime nm_dateByAddingMonths(int months, const QDateTime &date);
    // The local moment of a date and time; a time in a daylight-saving gap moves to the gap's end.
    static QDateTime nm_localDateTime(const QDate &date, const QTime &time);

    // Starts and ends (end = next start − 1 s).
    static QDateTime nm_dateOfdayStart(const QDateTime &date);
    static QDateTime nm_dateOfdayEnd(const QDateTime &date);
    static QDateTime nm_dateOfTodayStart();
    static QDateTime nm_dateOfTodayEnd();
    static QDateTime nm_dateOfMonthStart(const QDateTime &date);
    static QDateTime nm_dateOfMonthEnd(const QDateTime &date);
    static QDateTime nm_dateOfMonthStart();
    static QDateTime nm_dateOfMonthEnd();
    static QDateTime nm_dateOfYearStart(const QDateTime &date);
    static QDateTime nm_dateOfYearEnd(const QDateTime &date);
    static QDateTime nm_dateOfYearStart();
    static QDateTime nm_dateOfYearEnd();

    // Half-open ranges for selecting records.
    static NMDateRange nm_rangeOfDay(const QDateTime &date);
    static NMDateRange nm_rangeOfMonth(const QDateTime &date);
    static NMDateRange nm_rangeOfYear(const QDateTime &date);
    // From the start of from's day up to the start of the day after to's day.
    static NMDateRange nm_rangeOfDays(const QDateTime &from, const QDateTime &to);

    // Counts.
    static int nm_daysFromDate(const QDateTime &from, const QDateTime &to);
    static int nm_howManyDaysInThisYear(int year, int month);
    struct DayRange { int location = 1; int length = 0; };
    static DayRange nm_dateRangeByDate(const QDateTime &date);
    // Sets the shared first weekday and returns the day keys of the week holding date (now when
    // null), from its first day on.
    static QStringList nm_getDaysForWeekOf(const QDateTime &date, int weekStartOn);
    static int firstWeekday(); // the one last set, 1 = Sunday

    // Comparisons.
    static bool nm_isDateInDifferentDay(const QDateTime &date);
    static bool nm_isDateInDifferentDayWithFromDate(const QDateTime &a, const QDateTime &b);
    static bool nm_isDateInDifferentMonth(const QDateTime &date);
    static bool nm_isDateInDifferentYear(const QDateTime &date);
    static QDateTime nm_minDate(); // 2018-01-01 00:00 local, inclusive
    static QDateTime nm_maxDate(); // 2119-01-01 00:00 local, exclusive
    static bool nm_isDateInBounds(const QDateTime &date);
    static bool nm_isDateInBounds(const QDateTime &date, const QDateTime &minDate, const QDateTime &maxDate);

    // Texts.
    static QString nm_dateEnWith(int weekday); // localisation key of the short weekday
    static QString nm_monthEnWith(int month);  // localisation key of the short month
    static QString nm_formalDateStringFromDate(const QDateTime &date, bool weekNeeded = true);
    static QString nm_friendlyDateStringFromDate(const QDateTime &date);
    static QString nm_fullFriendlyDateStringFromDate(const QDateTime &date);

    // Identities: the salted MD5 of the date as "yyyyMMddHHmmss" followed by text; empty for an
    // invalid date.
    static QString nm_md5WithDate(const QDateTime &date, const QString &appendedString);

private:
    static QString friendly(const QDateTime &date, bool full);
};

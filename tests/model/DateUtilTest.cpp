/*
 * Tests for the date helpers in NMDateUtil and the digest helpers in Encryption. They cover
 * "yyyyMMdd" day keys taken from local time, formatting and parsing with patterns, period starts
 * and ends, half-open ranges with start and nextStart, daylight-saving days under a Berlin zone,
 * weeks built from a configurable first weekday, day counts, record date bounds, localised texts,
 * formatting from several threads, and salted uppercase md5 identities. ZoneScope switches the
 * local time zone for a single test.
 */
#include "Encryption.h"
#include "Glossmer.h"
#include "NMDateUtil.h"
#include "TestSupport.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include <ctime>
#include <thread>

namespace {


// Builds a date-time in local time, so expectations follow the zone that is active.
QDateTime local(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::LocalTime);
}

// An invalid date prints as "invalid", which makes failures readable.
QString text(const QDateTime &dt)
{
    return dt.isValid() ? dt.toString("yyyy-MM-dd HH:mm:ss") : QStringLiteral("invalid");
}

} // namespace

TEST(DateUtil, DayKeysAreAsciiGregorianLocalDays)
{
    EXPECT_EQ(NMDateUtil::nm_YMDStringWithDate(local(2024, 3, 10, 23, 59, 59)), "20240310");
    EXPECT_EQ(NMDateUtil::nm_dayStrWithDate(local(2018, 1, 1)), "20180101");
    EXPECT_TRUE(NMDateUtil::nm_YMDStringWithDate(QDateTime()).isNull());
    EXPECT_EQ(text(NMDateUtil::nm_dateWithDayStr("20240310")), "2024-03-10 00:00:00");
    // A wrong length, an impossible date (30 February), separators, letters and empty text are all
    // rejected.
    for (const char *bad : {"2024031", "202403100", "20240230", "2024-03-", "abcdefgh", ""})
        EXPECT_FALSE(NMDateUtil::nm_dateWithDayStr(QString::fromUtf8(bad)).isValid()) << bad;
    // Full-width digits are rejected as well; only ASCII digits parse.
    EXPECT_FALSE(NMDateUtil::nm_dateWithDayStr(QStringLiteral("２０２４０３１０")).isValid());
    // A user locale with other digits changes nothing.
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
    EXPECT_EQ(NMDateUtil::nm_YMDStringWithDate(local(2024, 3, 10, 12)), "20240310");
    EXPECT_EQ(NMDateUtil::nm_dateStringFromDate(local(2024, 3, 10, 9, 5)), "2024-03-10:09:05");
    // The locale is restored so that later tests are not affected.
    QLocale::setDefault(QLocale::c());
}

TEST(DateUtil, FormatsAndParsesWithPatterns)
{
    EXPECT_EQ(NMDateUtil::nm_dateStringFromDate(local(2024, 3, 10, 9, 5), "yyyyMMddHHmmss"), "20240310090500");
    // An empty pattern falls back to "yyyy-MM-dd:HH:mm".
    EXPECT_EQ(NMDateUtil::nm_dateStringFromDate(local(2024, 3, 10, 9, 5), ""), "2024-03-10:09:05");
    // An invalid date formats as the current time, so the year matches this year.
    EXPECT_EQ(NMDateUtil::nm_dateStringFromDate(QDateTime(), "yyyy").toInt(), QDate::currentDate().year());
    EXPECT_EQ(text(NMDateUtil::nm_dateFromDateString("2024-03-10:09:05")), "2024-03-10 09:05:00");
    EXPECT_EQ(text(NMDateUtil::nm_dateFromDateString("2024-03-10", "yyyy-MM-dd")), "2024-03-10 00:00:00");
    EXPECT_FALSE(NMDateUtil::nm_dateFromDateString("10/03/2024", "yyyy-MM-dd").isValid());
    EXPECT_FALSE(NMDateUtil::nm_dateFromDateString(QString()).isValid());
}

TEST(DateUtil, StartsEndsAndHalfOpenRanges)
{
    struct Case {
        const char *name;
        QDateTime got;
        const char *want;
    };
    // Adding months clamps to the last day of the target month: 31 January plus one month gives 29
    // February, and 31 March minus 13 months gives 28 February. Period ends fall on second :59.
    const Case cases[] = {
        {"day start", NMDateUtil::nm_dateOfdayStart(local(2024, 2, 29, 13, 14)), "2024-02-29 00:00:00"},
        {"day end", NMDateUtil::nm_dateOfdayEnd(local(2024, 2, 29, 0, 0, 1)), "2024-02-29 23:59:59"},
        {"month start", NMDateUtil::nm_dateOfMonthStart(local(2024, 1, 31, 23)), "2024-01-01 00:00:00"},
        {"month end jan", NMDateUtil::nm_dateOfMonthEnd(local(2024, 1, 15)), "2024-01-31 23:59:59"},
        {"month end feb leap", NMDateUtil::nm_dateOfMonthEnd(local(2024, 2, 1)), "2024-02-29 23:59:59"},
        {"month end dec", NMDateUtil::nm_dateOfMonthEnd(local(2023, 12, 31, 23, 59, 59)), "2023-12-31 23:59:59"},
        {"year start", NMDateUtil::nm_dateOfYearStart(local(2023, 6, 1)), "2023-01-01 00:00:00"},
        {"year end", NMDateUtil::nm_dateOfYearEnd(local(2023, 6, 1)), "2023-12-31 23:59:59"},
        {"add month clamps", NMDateUtil::nm_dateByAddingMonths(1, local(2024, 1, 31, 8)), "2024-02-29 08:00:00"},
        {"add months back", NMDateUtil::nm_dateByAddingMonths(-13, local(2024, 3, 31)), "2023-02-28 00:00:00"},
        {"add days keeps time", NMDateUtil::nm_date(local(2024, 12, 31, 22, 30), 1), "2025-01-01 22:30:00"},
        {"subtract days", NMDateUtil::nm_date(local(2024, 3, 1, 7), -1), "2024-02-29 07:00:00"},
        {"from ymd", NMDateUtil::nm_dateWithYear(2024, 3, 10), "2024-03-10 00:00:00"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(text(c.got), c.want) << c.name;

    // The last moment of a period is inside its range; the next start is not.
    const NMDateRange month = NMDateUtil::nm_rangeOfMonth(local(2024, 1, 10));
    EXPECT_TRUE(month.contains(local(2024, 1, 31, 23, 59, 59).addMSecs(999)));
    EXPECT_TRUE(month.contains(local(2024, 1, 1)));
    EXPECT_FALSE(month.contains(local(2024, 2, 1)));
    const NMDateRange year = NMDateUtil::nm_rangeOfYear(local(2023, 5, 5));
    EXPECT_EQ(text(year.nextStart), "2024-01-01 00:00:00");
    // A range of days runs from the start of the first day to the start of the day after the last
    // one.
    const NMDateRange days = NMDateUtil::nm_rangeOfDays(local(2024, 3, 1, 12), local(2024, 3, 3, 1));
    EXPECT_EQ(text(days.start), "2024-03-01 00:00:00");
    EXPECT_EQ(text(days.nextStart), "2024-03-04 00:00:00");
}

TEST(DateUtil, DaylightSavingDaysInBerlin)
{
    nmtest::ZoneScope zone("Europe/Berlin");
    // Spring forward: 2024-03-31 has 23 hours; 02:00–03:00 does not exist.
    const NMDateRange spring = NMDateUtil::nm_rangeOfDay(local(2024, 3, 31, 12));
    EXPECT_EQ(spring.start.secsTo(spring.nextStart), 23 * 3600);
    EXPECT_EQ(text(NMDateUtil::nm_dateOfdayEnd(local(2024, 3, 31, 12))), "2024-03-31 23:59:59");
    const QDateTime noonBefore = local(2024, 3, 30, 12);
    // nm_date adds calendar days and keeps the wall time, so only 23 real hours pass across the
    // spring change.
    const QDateTime noonAfter = NMDateUtil::nm_date(noonBefore, 1);
    EXPECT_EQ(text(noonAfter), "2024-03-31 12:00:00");
    EXPECT_EQ(noonBefore.secsTo(noonAfter), 23 * 3600);
    // 02:30 does not exist on the target day and is moved to 03:00. nm_localDateTime shifts 02:15
    // the same way.
    EXPECT_EQ(text(NMDateUtil::nm_date(local(2024, 3, 30, 2, 30), 1)), "2024-03-31 03:00:00");
    EXPECT_EQ(text(NMDateUtil::nm_localDateTime(QDate(2024, 3, 31), QTime(2, 15))), "2024-03-31 03:00:00");
    EXPECT_EQ(NMDateUtil::nm_daysFromDate(noonBefore, noonAfter), 1);

    // Fall back: 2024-10-27 has 25 hours.
    const NMDateRange autumn = NMDateUtil::nm_rangeOfDay(local(2024, 10, 27, 12));
    // The extra hour in autumn makes that day 25 hours long, while nm_date still lands on noon.
    EXPECT_EQ(autumn.start.secsTo(autumn.nextStart), 25 * 3600);
    const QDateTime before = local(2024, 10, 26, 12);
    const QDateTime after = NMDateUtil::nm_date(before, 1);
    EXPECT_EQ(text(after), "2024-10-27 12:00:00");
    EXPECT_EQ(before.secsTo(after), 25 * 3600);
    // The last second before the next start still belongs to that day.
    EXPECT_EQ(NMDateUtil::nm_YMDStringWithDate(autumn.nextStart.addSecs(-1)), "20241027");
    EXPECT_EQ(NMDateUtil::nm_YMDStringWithDate(QDateTime::fromSecsSinceEpoch(1711843200, Qt::UTC)), "20240331");

    const NMDateRange march = NMDateUtil::nm_rangeOfMonth(local(2024, 3, 5));
    // March in Berlin is one hour short: 31 × 24 - 1 hours.
    EXPECT_EQ(march.start.secsTo(march.nextStart), (31 * 24 - 1) * 3600);
    EXPECT_EQ(text(NMDateUtil::nm_dateOfMonthEnd(local(2024, 10, 2))), "2024-10-31 23:59:59");
}

TEST(DateUtil, WeeksStartOnEachWeekday)
{
    // Sunday 10 March 2024.
    const char *firstDays[] = {"20240310", "20240304", "20240305", "20240306", "20240307", "20240308", "20240309"};
    // weekStart runs 1 to 7, with 1 meaning Sunday. The list begins on the latest such weekday on
    // or before the date and holds seven consecutive day keys.
    for (int weekStart = 1; weekStart <= 7; ++weekStart) {
        const QStringList keys = NMDateUtil::nm_getDaysForWeekOf(local(2024, 3, 10, 18), weekStart);
        ASSERT_EQ(keys.size(), 7);
        EXPECT_EQ(keys.first(), firstDays[weekStart - 1]) << weekStart;
        EXPECT_TRUE(keys.contains("20240310"));
        // nm_getDaysForWeekOf also leaves firstWeekday set to the weekStart passed in.
        EXPECT_EQ(NMDateUtil::firstWeekday(), weekStart);
        for (int i = 1; i < 7; ++i)
            EXPECT_EQ(NMDateUtil::nm_dateWithDayStr(keys[i - 1]).date().addDays(1),
                      NMDateUtil::nm_dateWithDayStr(keys[i]).date());
    }
    // A week starting Monday (2) ends on the Sunday itself, while a week starting Sunday (1) runs
    // six days past it. The last case shows that a Monday week can begin in the previous year.
    EXPECT_EQ(NMDateUtil::nm_getDaysForWeekOf(local(2024, 3, 10), 2).last(), "20240310");
    EXPECT_EQ(NMDateUtil::nm_getDaysForWeekOf(local(2024, 3, 10), 1).last(), "20240316");
    // Across a year end.
    EXPECT_EQ(NMDateUtil::nm_getDaysForWeekOf(local(2025, 1, 1), 2).first(), "20241230");
}

TEST(DateUtil, CountsComponentsAndComparisons)
{
    // The helper returns the length of the month: 1900 is not a leap year and 2000 is. The
    // out-of-range months 13 and 0 come out as that year's February length.
    const int cases[][3] = {{2000, 2, 29}, {1900, 2, 28}, {2024, 2, 29}, {2023, 2, 28}, {2024, 4, 30},
                            {2024, 1, 31}, {2023, 13, 28}, {2024, 0, 29}, {2024, 12, 31}};
    for (const auto &c : cases)
        EXPECT_EQ(NMDateUtil::nm_howManyDaysInThisYear(c[0], c[1]), c[2]) << c[0] << "-" << c[1];
    EXPECT_EQ(NMDateUtil::nm_dateRangeByDate(local(2024, 2, 10)).length, 29);
    // The count is in whole days by wall-clock time, so noon to 11:00 two days later is 1, and the
    // reverse gives -1.
    EXPECT_EQ(NMDateUtil::nm_daysFromDate(local(2024, 3, 10, 12), local(2024, 3, 12, 11)), 1);
    EXPECT_EQ(NMDateUtil::nm_daysFromDate(local(2024, 3, 12, 11), local(2024, 3, 10, 12)), -1);
    // An invalid end date gives 0.
    EXPECT_EQ(NMDateUtil::nm_daysFromDate(local(2024, 3, 10), QDateTime()), 0);
    int y = 0, m = 0, d = 0, w = 0;
    // The weekday is 1 for Sunday. The outputs are pointers, and null ones are accepted.
    NMDateUtil::nm_getDateWithDate(local(2024, 3, 10, 5), &y, &m, &d, &w);
    EXPECT_EQ(QList<int>({y, m, d, w}), QList<int>({2024, 3, 10, 1}));
    // An invalid date leaves every output unchanged.
    NMDateUtil::nm_getDateWithDate(QDateTime(), &y, nullptr, nullptr, nullptr);
    EXPECT_EQ(y, 2024); // untouched
    EXPECT_EQ(NMDateUtil::nm_getComponents(local(2024, 3, 10, 7, 45)).minute, 45);
    EXPECT_TRUE(NMDateUtil::nm_isDateInDifferentDayWithFromDate(local(2024, 3, 10, 23, 59, 59), local(2024, 3, 11)));
    // These compare against the current moment, so they only check the obvious cases.
    EXPECT_FALSE(NMDateUtil::nm_isDateInDifferentDay(QDateTime::currentDateTime()));
    EXPECT_TRUE(NMDateUtil::nm_isDateInDifferentMonth(QDateTime::currentDateTime().addYears(-1)));
    EXPECT_FALSE(NMDateUtil::nm_isDateInDifferentYear(QDateTime::currentDateTime()));
}

TEST(DateUtil, RecordDateBounds)
{
    // The bounds run from 2018-01-01 inclusive to 2119-01-01 exclusive, in local time.
    EXPECT_EQ(text(NMDateUtil::nm_minDate()), "2018-01-01 00:00:00");
    EXPECT_EQ(text(NMDateUtil::nm_maxDate()), "2119-01-01 00:00:00");
    EXPECT_TRUE(NMDateUtil::nm_isDateInBounds(local(2018, 1, 1)));
    EXPECT_FALSE(NMDateUtil::nm_isDateInBounds(local(2018, 1, 1).addSecs(-1)));
    EXPECT_TRUE(NMDateUtil::nm_isDateInBounds(local(2119, 1, 1).addSecs(-1)));
    EXPECT_FALSE(NMDateUtil::nm_isDateInBounds(local(2119, 1, 1)));
    // An invalid bound argument makes the check fail.
    EXPECT_FALSE(NMDateUtil::nm_isDateInBounds(local(2020, 1, 1), QDateTime(), local(2030, 1, 1)));
    nmtest::ZoneScope zone("Europe/Berlin");
    // The minimum is local midnight, so under Berlin time it is 23:00 UTC on the day before.
    EXPECT_EQ(NMDateUtil::nm_minDate().toUTC(), QDateTime(QDate(2017, 12, 31), QTime(23, 0), Qt::UTC));
}

TEST(DateUtil, LocalisedDateTexts)
{
    // Both helpers return localisation keys and wrap around: weekday 0 and 8 give the Saturday
    // key, and month 0 and 13 give the December key.
    EXPECT_EQ(NMDateUtil::nm_dateEnWith(1), "sunday_short");
    EXPECT_EQ(NMDateUtil::nm_dateEnWith(0), "saturday_short");
    EXPECT_EQ(NMDateUtil::nm_dateEnWith(8), "saturday_short");
    EXPECT_EQ(NMDateUtil::nm_monthEnWith(0), "december_short");
    EXPECT_EQ(NMDateUtil::nm_monthEnWith(3), "march_short");
    EXPECT_EQ(NMDateUtil::nm_monthEnWith(13), "december_short");
    EXPECT_EQ(NMDateUtil::nm_formalDateStringFromDate(local(2024, 3, 10, 9)), "Sun,Mar 10,2024");
    EXPECT_EQ(NMDateUtil::nm_formalDateStringFromDate(local(2024, 3, 10, 9), false), "Mar 10,2024");

    // Under a minute the text is in seconds, under an hour it is in minutes, and otherwise it is
    // the time of day; a future time also shows the time of day. The full variant adds the month
    // and day for an earlier day.
    const QDateTime now = QDateTime::currentDateTime();
    EXPECT_EQ(NMDateUtil::nm_friendlyDateStringFromDate(now.addSecs(-30)), "30s");
    EXPECT_EQ(NMDateUtil::nm_friendlyDateStringFromDate(now.addSecs(-300)), "5m");
    const QDateTime twoHours = now.addSecs(-7200);
    EXPECT_EQ(NMDateUtil::nm_friendlyDateStringFromDate(twoHours), twoHours.toString("HH:mm"));
    EXPECT_EQ(NMDateUtil::nm_fullFriendlyDateStringFromDate(twoHours), twoHours.toString("HH:mm"));
    const QDateTime twoDays = now.addDays(-2);
    EXPECT_EQ(NMDateUtil::nm_fullFriendlyDateStringFromDate(twoDays), twoDays.toString("MM-dd HH:mm"));
    EXPECT_EQ(NMDateUtil::nm_friendlyDateStringFromDate(now.addSecs(600)), now.addSecs(600).toString("HH:mm"));

    // After switching language, the texts come from localised keys instead of the English forms.
    ASSERT_TRUE(Glossmer::sharedInstance().setLanguage(QStringLiteral("简体中文")));
    EXPECT_EQ(NMDateUtil::nm_friendlyDateStringFromDate(QDateTime::currentDateTime().addSecs(-30)),
              NMLocalizedString("just"));
    EXPECT_EQ(NMDateUtil::nm_friendlyDateStringFromDate(QDateTime::currentDateTime().addSecs(-300)),
              "5" + NMLocalizedString("minutes_ago"));
    EXPECT_NE(NMLocalizedString("just"), "just");
}

TEST(DateUtil, ConcurrentPatternsDoNotDisturbEachOther)
{
    const QDateTime moment = local(2024, 3, 10, 9, 5, 7);
    const QStringList patterns = {"yyyyMMdd", "yyyy-MM-dd:HH:mm", "yyyyMMddHHmmss", "MM-dd HH:mm"};
    const QStringList expected = {"20240310", "2024-03-10:09:05", "20240310090507", "03-10 09:05"};
    std::vector<std::thread> threads;
    std::atomic<int> mismatches{0};
    // Each thread formats one moment 2000 times with its own pattern. A pattern that leaked
    // between threads would show up as a mismatch.
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i) {
                if (NMDateUtil::nm_dateStringFromDate(moment, patterns[t]) != expected[t])
                    ++mismatches;
            }
        });
    }
    for (auto &th : threads)
        th.join();
    EXPECT_EQ(mismatches.load(), 0);
}

TEST(Identity, SaltedUpperCaseHexDigests)
{
    EXPECT_EQ(Encryption::md5(""), "D41D8CD98F00B204E9800998ECF8427E");
    // The salt has 67 characters but 69 UTF-8 bytes, so it contains non-ASCII characters.
    EXPECT_EQ(Encryption::salt().size(), 67);
    EXPECT_EQ(Encryption::salt().toUtf8().size(), 69);
    // The salted digest is the md5 of the salt followed by the input.
    EXPECT_EQ(Encryption::md5EncryptWithString("x"), Encryption::md5(Encryption::salt() + "x"));

    const QDateTime second = local(2024, 3, 10, 9, 5, 7);
    const QString a = NMDateUtil::nm_md5WithDate(second, "4D3C2B1A-0000-4000-8000-000000000001");
    const QString b = NMDateUtil::nm_md5WithDate(second, "4D3C2B1A-0000-4000-8000-000000000002");
    const QRegularExpression shape("^[0-9A-F]{32}$");
    EXPECT_TRUE(shape.match(a).hasMatch()) << a.toStdString();
    EXPECT_NE(a, b);
    // The date part is the "yyyyMMddHHmmss" text of the date, followed by the given string, then
    // salted and hashed.
    EXPECT_EQ(a, Encryption::md5EncryptWithString("20240310090507" + QStringLiteral("4D3C2B1A-0000-4000-8000-000000000001")));
    // An invalid date gives an empty digest.
    EXPECT_TRUE(NMDateUtil::nm_md5WithDate(QDateTime(), "x").isEmpty());

    const QString first = Encryption::newIdentity();
    const QString next = Encryption::newIdentity();
    // Each call returns a new identity, and isIdentity accepts it.
    EXPECT_TRUE(Encryption::isIdentity(first));
    EXPECT_NE(first, next);
    // Lowercase text and a path-like prefix are both rejected.
    EXPECT_FALSE(Encryption::isIdentity(first.toLower()));
    EXPECT_FALSE(Encryption::isIdentity("../" + first.left(29)));
}

/*
 * Checks todayKey, which gives an eight-digit yyyyMMdd day in the local zone. It also checks
 * todayViewTexts and freshness, which read a stored "amount;day" value against today's key. The
 * locale test runs todayKey in child processes under Persian and Arabic locales, to show the key
 * keeps Gregorian ASCII digits there. The table fixes how the stored day decides what is shown:
 * the same day shows both amounts, an earlier day of the same month keeps only the month, and an
 * older or malformed day blanks both to "0.00".
 */
#include "ChildProcess.h"
#include "DayFigures.h"
#include "TestSupport.h"

#include <QLocale>
#include <gtest/gtest.h>

using nm::Freshness;

namespace {
// A fixed today keeps the table apart from the real clock.
const QString kToday = QStringLiteral("20240315");
}

TEST(DayFigures, TodayKeyIsGregorianAsciiLocalTime)
{
    EXPECT_EQ(nm::todayKey(QDateTime(QDate(2024, 1, 5), QTime(0, 0))), "20240105");
    EXPECT_EQ(nm::todayKey(QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59))), "20241231");
    // A moment given in UTC counts in the local zone.
    nmtest::ZoneScope tokyo("Asia/Tokyo");
    // 20:00 UTC on 31 January is 05:00 on 1 February in Tokyo (UTC+9), so the key names the local
    // day.
    EXPECT_EQ(nm::todayKey(QDateTime(QDate(2024, 1, 31), QTime(20, 0), Qt::UTC)), "20240201");
}

// A Persian or Arabic device formats dates with its own digits (and, for Persian, its own
// calendar); today's key does not.
TEST(DayFigures, TodayKeyIgnoresTheDeviceLocale)
{
    const QDate today = QDate::currentDate();
    const QString expected = QString::asprintf("%04d%02d%02d", today.year(), today.month(), today.day());
    // This guards that the Persian locale really formats the date differently. Otherwise the child
    // runs below would prove nothing.
    EXPECT_NE(QLocale(QLocale::Persian, QLocale::Iran).toString(today, QStringLiteral("yyyyMMdd")), expected);

    for (const char *name : {"fa_IR", "ar_EG"}) {
        QProcessEnvironment env;
        const QString locale = QString::fromLatin1(name) + QStringLiteral(".UTF-8");
        // LANG, LC_ALL and LANGUAGE are all set, so the child's system locale is the one asked
        // for. The first part of its output confirms it.
        env.insert("LANG", locale);
        env.insert("LC_ALL", locale);
        env.insert("LANGUAGE", QString::fromLatin1(name));
        const auto result = widgetkit_test::runChild({"todayKey"}, env);
        ASSERT_TRUE(result.ok) << name;
        const QStringList parts = result.output.split(' ');
        ASSERT_EQ(parts.size(), 2) << result.output.toStdString();
        EXPECT_EQ(parts.at(0), QString::fromLatin1(name)); // the child did run under that locale
        // Run across midnight: the parent's day may have turned since.
        const QDate now = QDate::currentDate();
        // Either the parent's day from before the runs or the current one is accepted.
        EXPECT_TRUE(parts.at(1) == expected
                    || parts.at(1) == QString::asprintf("%04d%02d%02d", now.year(), now.month(), now.day()))
            << name << " " << parts.at(1).toStdString();
    }
}

TEST(DayFigures, TodayViewAndFreshnessTable)
{
    const std::optional<QString> none;
    const struct {
        const char *name;
        std::optional<QString> today;
        std::optional<QString> month;
        QString expectedToday;
        QString expectedMonth;
        Freshness freshness;
    } cases[] = {
        {"today", "+$12.50;20240315", "-$3.00", "+$12.50", "-$3.00", Freshness::Today},
        {"yesterday, same month", "+$12.50;20240314", "-$3.00", "0.00", "-$3.00", Freshness::ThisMonth},
        {"earlier month", "+$12.50;20240229", "-$3.00", "0.00", "0.00", Freshness::Stale},
        {"same day, another year", "+$12.50;20230315", "-$3.00", "0.00", "0.00", Freshness::Stale},
        {"nothing stored", none, none, "$0.00", "$0.00", Freshness::Unknown},
        {"no month value", "+$12.50;20240315", none, "+$12.50", "$0.00", Freshness::Today},
        {"no ';'", "+$12.50", "-$3.00", "+$12.50", "-$3.00", Freshness::Unknown},
        {"no ';', no month", "+$12.50", none, "+$12.50", "$0.00", Freshness::Unknown},
        {"two ';'", "+$1;2;20240315", "-$3.00", "+$1;2;20240315", "-$3.00", Freshness::Unknown},
        {"seven digits", "+$12.50;2024031", "-$3.00", "0.00", "0.00", Freshness::Stale},
        {"nine digits", "+$12.50;202403150", "-$3.00", "0.00", "0.00", Freshness::Stale},
        {"Arabic-Indic digits", QStringLiteral(u"+$1.00;\u0662\u0660\u0662\u0664\u0660\u0663\u0661\u0665"), "-$3.00",
         "0.00", "0.00", Freshness::Stale},
        {"empty day", "+$12.50;", "-$3.00", "0.00", "0.00", Freshness::Stale},
        {"empty amount today", ";20240315", "-$3.00", "", "-$3.00", Freshness::Today},
    };
    for (const auto &c : cases) {
        // kToday is "20240315". A stored "20240314" is in the same month, so the today figure
        // becomes "0.00" while the month figure stays.
        const auto texts = nm::todayViewTexts(c.today, c.month, kToday);
        EXPECT_EQ(texts.today, c.expectedToday) << c.name;
        EXPECT_EQ(texts.month, c.expectedMonth) << c.name;
        EXPECT_EQ(nm::freshness(c.today, kToday), c.freshness) << c.name;
    }
    // A short day is not cut: "2024013" is not 31 January, nor any day of January.
    const auto texts = nm::todayViewTexts(QStringLiteral("+$1.00;2024013"), QStringLiteral("-$3.00"), "20240131");
    EXPECT_EQ(texts.today, "0.00");
    EXPECT_EQ(texts.month, "0.00");
    EXPECT_EQ(nm::freshness(QStringLiteral("+$1.00;2024013"), "20240131"), Freshness::Stale);
}

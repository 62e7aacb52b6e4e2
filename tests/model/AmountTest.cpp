/*
 * Checks NMAmount's conversions between amount texts, whole cents and doubles, and its division of
 * cents. Each test walks a table of inputs with the expected result and streams the input into any
 * failure message, so a change to parsing, rounding or formatting shows up as the input that
 * broke.
 */
#include "NMAmount.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// One parse case: the input text, the cents it must give, and whether the parse must report
// success; every rejected text expects 0 cents.
struct TextCase {
    const char *text;
    qint64 cents;
    bool ok;
};

TEST(NMAmount, ParsesOnlyPlainDecimals)
{
    // A third decimal is rounded half away from zero, so 12.345 gives 1235 and -12.345 gives
    // -1235, while 0.004 rounds to 0 and still succeeds.
    const TextCase cases[] = {
        {"12", 1200, true},       {"-12", -1200, true},     {"12.5", 1250, true},
        {"12.50", 1250, true},    {"0.1", 10, true},        {".5", 50, true},
        {"3.", 300, true},        {" 3", 300, true},        {"+7.25", 725, true},
        {"12.345", 1235, true},   {"-12.345", -1235, true}, {"0.004", 0, true},
        {"123456789", 12345678900, true},
        {"1e3", 0, false},        {"nan", 0, false},        {"inf", 0, false},
        {"-inf", 0, false},       {"", 0, false},           {"3,000.00", 0, false},
        {"12abc", 0, false},      {"-", 0, false},          {".", 0, false},
        {"99999999999999999999", 0, false},
    };
    for (const auto &c : cases) {
        // ok starts as the opposite of the expected flag, so a call that never writes it fails the
        // second check.
        bool ok = !c.ok;
        EXPECT_EQ(NMAmount::centsFromText(QString::fromUtf8(c.text), &ok), c.cents) << c.text;
        EXPECT_EQ(ok, c.ok) << c.text;
    }
}

TEST(NMAmount, QuickReadingTakesOnlyUnsignedPlainTextsAndAgrees)
{
    const char *taken[] = {"7", "12.5", "12.50", "0.05", "007", "0.00", "1234567890123", "1234567890123.99"};
    for (const char *text : taken) {
        qint64 cents = -1;
        ASSERT_TRUE(NMAmount::plainCents(text, qsizetype(strlen(text)), &cents)) << text;
        EXPECT_EQ(cents, NMAmount::centsFromText(QString::fromUtf8(text))) << text;
    }
    // The quick reader refuses a sign, blanks, a bare point at either end, a third decimal and
    // fourteen integer digits, while thirteen are still taken.
    const char *left[] = {"", ".5", "5.", "-5", "+5", " 7", "7 ", "1e3", "12,50", "12.345", "1.2.3", "1.a",
                          "12345678901234", "\xd9\xa1\xd9\xa2", "nan"};
    for (const char *text : left) {
        // Preset to -1 to show that a refused text leaves the output untouched.
        qint64 cents = -1;
        EXPECT_FALSE(NMAmount::plainCents(text, qsizetype(strlen(text)), &cents)) << text;
        EXPECT_EQ(cents, -1) << text;
    }
}

TEST(NMAmount, FormatsFromCents)
{
    EXPECT_EQ(NMAmount::plainText(0), QStringLiteral("0.00"));
    EXPECT_EQ(NMAmount::plainText(-1250), QStringLiteral("-12.50"));
    EXPECT_EQ(NMAmount::plainText(-5), QStringLiteral("-0.05"));
    EXPECT_EQ(NMAmount::plainText(12345678900), QStringLiteral("123456789.00"));
    EXPECT_EQ(NMAmount::groupedText(123456789), QStringLiteral("1,234,567.89"));
    EXPECT_EQ(NMAmount::groupedText(-50), QStringLiteral("-0.50"));
    EXPECT_EQ(NMAmount::groupedText(100000), QStringLiteral("1,000.00"));
    // As a double, 0.1 + 0.2 is slightly above 0.3 and still gives 30; -0.125 shows rounding half
    // away from zero; NaN and infinity give 0.
    EXPECT_EQ(NMAmount::centsFromDouble(0.1 + 0.2), 30);
    EXPECT_EQ(NMAmount::centsFromDouble(-0.125), -13);
    EXPECT_EQ(NMAmount::centsFromDouble(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(NMAmount::centsFromDouble(std::numeric_limits<double>::infinity()), 0);
}

TEST(NMAmount, DividesCentsRoundingHalfAwayFromZero)
{
    struct Case {
        qint64 cents, count, expected;
    } cases[] = {{29, 2, 15}, {-29, 2, -15}, {1, 3, 0}, {2, 3, 1}, {100, 3, 33}, {-100, 3, -33},
                 {5, 10, 1}, {-5, 10, -1}, {4, 10, 0}, {0, 7, 0}, {16869, 10, 1687}, {83131, 21, 3959},
                 {7, 0, 0}, {7, -2, 0}, {9000000000000000, 7, 1285714285714286}};
    for (const Case &c : cases)
        EXPECT_EQ(NMAmount::dividedCents(c.cents, c.count), c.expected) << c.cents << " / " << c.count;
    // Against the exact quotient: |q| = floor((2|c| + n) / 2n), with the sign of c.
    for (qint64 cents = -2000; cents <= 2000; ++cents)
        for (qint64 n = 1; n <= 31; ++n) {
            // Worked example: 29 / 2 gives (58 + 2) / 4 = 15, and 4 / 10 gives (8 + 10) / 20 = 0.
            const qint64 magnitude = (2 * std::abs(cents) + n) / (2 * n);
            ASSERT_EQ(NMAmount::dividedCents(cents, n), cents < 0 ? -magnitude : magnitude) << cents << " / " << n;
        }
}

} // namespace

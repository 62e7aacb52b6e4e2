/*
 * Checks amount formatting and parsing in NMUsefulUtil and NMAmount, plus text, list, layout, URL
 * and screen helpers. Formatting is table-driven: each row gives an optional number, a pattern and
 * the expected text. The formatter is also run under a German default locale and from four threads
 * at once, to show its output depends on neither. Font and widget checks use real QFont and
 * QWidget objects, with bounds instead of exact pixels where metrics vary.
 */
#include "ArrayExtensions.h"
#include "Glossmer.h"
#include "NMAmount.h"
#include "NMURLParser.h"
#include "NMUsefulUtil.h"
#include "StringExtensions.h"

#include <gtest/gtest.h>
#include <thread>

TEST(AmountFormat, TableOfAmounts)
{
    struct Case {
        std::optional<double> number;
        const char *pattern;
        const char *want;
    };
    // Rows worth noting: null formats as zero, and an empty pattern gives no grouping, like
    // "#####0.00". -0.001 rounds to zero and loses its sign. Rounding follows the exact binary
    // value, so 2.675, stored just below, gives 2.67, while the exact tie 0.125 goes to the even
    // 0.12.
    const Case cases[] = {
        {1234567.891, "###,##0.00", "1,234,567.89"},
        {0.0, "###,##0.00", "0.00"},
        {std::nullopt, "###,##0.00", "0.00"},
        {1234.5, "", "1234.50"},
        {1234.5, "#####0.00", "1234.50"},
        {-1234.5, "###,##0.00", "-1,234.50"},
        {-0.5, "###,##0.00", "-0.50"},
        {-0.001, "###,##0.00", "0.00"},
        {999.995, "###,##0.00", "1,000.00"}, // exact value is just above the tie
        {999.9949, "###,##0.00", "999.99"},
        {0.125, "###,##0.00", "0.12"},       // an exact tie rounds to even
        {0.375, "###,##0.00", "0.38"},
        {2.675, "###,##0.00", "2.67"},
        {1.005, "###,##0.00", "1.00"},
        {0.005, "###,##0.00", "0.01"},
        {100, "###,##0.00", "100.00"},
        {1000, "###,##0.00", "1,000.00"},
        {123456789012.34, "###,##0.00", "123,456,789,012.34"},
        {1e15, "###,##0.00", "1,000,000,000,000,000.00"},
        {-987654321.129, "#####0.00", "-987654321.13"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(NMUsefulUtil::nm_formatNumber(c.number, QString::fromLatin1(c.pattern)), QString::fromLatin1(c.want))
            << (c.number ? std::to_string(*c.number) : "null") << " " << c.pattern;
    }
    // nm_thousandsSeparator gives the same text as the "###,##0.00" pattern above.
    EXPECT_EQ(NMUsefulUtil::nm_thousandsSeparator(1234567.891), "1,234,567.89");
    EXPECT_EQ(NMUsefulUtil::nm_thousandsSeparator(std::nullopt), "0.00");
}

TEST(AmountFormat, IndependentOfLocaleAndThreads)
{
    // German uses a decimal comma, yet output stays "1,234.50" and the parser still reads "." as
    // the decimal point.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(NMUsefulUtil::nm_thousandsSeparator(1234.5), "1,234.50");
    EXPECT_EQ(NMAmount::centsFromText("1234.5"), 123450);
    // Restores the C locale so later tests are not affected.
    QLocale::setDefault(QLocale::c());

    const double values[] = {1234567.891, -42.005, 0.125, 99999.999};
    // Expected texts are built on one thread first and compared with what each thread produces.
    QStringList expected;
    for (double v : values)
        expected << NMUsefulUtil::nm_thousandsSeparator(v) + "|" + NMUsefulUtil::nm_formatNumber(v);
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 5000; ++i) {
                // (i + t) % 4 staggers the threads onto different values. Even threads pass
                // "#####0.00" but are compared with the default-pattern text, so the default must
                // format like "#####0.00".
                const int k = (i + t) % 4;
                const QString got = t % 2 ? NMUsefulUtil::nm_thousandsSeparator(values[k]) + "|" + NMUsefulUtil::nm_formatNumber(values[k])
                                          : NMUsefulUtil::nm_thousandsSeparator(values[k]) + "|" + NMUsefulUtil::nm_formatNumber(values[k], "#####0.00");
                if (got != expected[k])
                    ++mismatches;
            }
        });
    }
    for (auto &th : threads)
        th.join();
    EXPECT_EQ(mismatches.load(), 0);
}

TEST(AmountFormat, ParsesStoredTextsWithoutLocale)
{
    EXPECT_EQ(NMAmount::centsFromText("30.50"), 3050);
    // Surrounding spaces are trimmed and a sign is allowed, so " -3 " gives -300 cents.
    EXPECT_EQ(NMAmount::centsFromText(" -3 "), -300);
    EXPECT_EQ(NMAmount::centsFromText("+7.25"), 725);
    for (const char *bad : {"", "1,5", "1.2.3", "abc", "12abc", "1e5x"}) {
        bool ok = true;
        // ok starts true, so a false result shows the parser cleared it. A comma decimal, a second
        // point, letters and trailing text all give 0.
        EXPECT_EQ(NMAmount::centsFromText(QString::fromLatin1(bad), &ok), 0) << bad;
        EXPECT_FALSE(ok) << bad;
    }
}

TEST(TextHelpers, TagTitlesImageNamesAndChecks)
{
    // An empty key gives the localized "general". A known nm_tag_ key gives its title, an unknown
    // one loses the prefix, and plain text passes through.
    EXPECT_EQ(nm_tagWithTagKey(QString()), NMLocalizedString("general"));
    EXPECT_EQ(nm_tagWithTagKey("nm_tag_food"), "Food");
    EXPECT_EQ(nm_tagWithTagKey("Green Tea"), "Green Tea");
    EXPECT_EQ(nm_tagWithTagKey("nm_tag_unknown_key"), "unknown_key");
    EXPECT_EQ(nm_imageNameWithTagKey("nm_tag_app_store"), "app_store");
    EXPECT_EQ(nm_imageNameWithTagKey("My Title"), "my title");
    EXPECT_EQ(nm_imageNameWithTagKey(QString()), "general");

    struct HexCase { const char *text; bool hex; };
    // Exactly six hex digits of either case count; five, seven, a leading '#' or non-hex letters
    // do not.
    for (const HexCase &c : {HexCase{"02D39A", true}, HexCase{"abcdef", true}, HexCase{"ABCDE", false},
                             HexCase{"ABCDEF0", false}, HexCase{"#ABCDE", false}, HexCase{"", false},
                             HexCase{"GGGGGG", false}})
        EXPECT_EQ(nm_isHexString(QString::fromLatin1(c.text)), c.hex) << c.text;

    EXPECT_EQ(nm_trimWhitespaceAndNewline(" \n a b \t\n"), "a b");
    // nm_trimWhitespace trims spaces but keeps newlines, unlike nm_trimWhitespaceAndNewline.
    EXPECT_EQ(nm_trimWhitespace(" a\n "), "a\n");
    EXPECT_EQ(nm_trim(QString(), [](QChar) { return true; }), "");
    // nm_append returns a callable that keeps appending, and an empty piece adds nothing.
    EXPECT_EQ(QString(nm_append("nm_")("tag")(QString())("_food")), "nm_tag_food");
    EXPECT_TRUE(nm_isEmpty(""));

    QFont font;
    font.setPixelSize(14);
    EXPECT_EQ(widthForString("", font), 0);
    EXPECT_GE(widthForString("W", font), 2);
    EXPECT_EQ(heightForString("", font, 100), 0);
    EXPECT_GT(heightForString("a long line of words that wraps", font, 40), heightForString("a", font, 40));
}

TEST(ListHelpers, ChunksMapsAndSafeAccess)
{
    auto listOf = [](int n) {
        QList<int> list;
        for (int i = 0; i < n; ++i)
            list << i;
        return list;
    };
    struct ChunkCase { int count; QList<int> sizes; };
    // A tail shorter than 300 joins the chunk before it, so 650 gives 300 and 350, not 300, 300
    // and 50; joining the chunks must rebuild the list in order.
    for (const ChunkCase &c : {ChunkCase{0, {}}, ChunkCase{299, {299}}, ChunkCase{300, {300}},
                               ChunkCase{650, {300, 350}}, ChunkCase{900, {300, 300, 300}}, ChunkCase{1, {1}}}) {
        const auto pieces = chunkItUpByChunkSize(listOf(c.count), 300);
        QList<int> sizes;
        QList<int> joined;
        for (const auto &p : pieces) {
            sizes << int(p.size());
            joined << p;
        }
        EXPECT_EQ(sizes, c.sizes) << c.count;
        EXPECT_EQ(joined, listOf(c.count));
    }
    // A chunk size of zero yields no chunks at all.
    EXPECT_TRUE(chunkItUpByChunkSize(listOf(5), 0).isEmpty());

    EXPECT_EQ(nm_reverse(QList<int>{1, 2, 3}), (QList<int>{3, 2, 1}));
    EXPECT_FALSE(nm_getObjectSafelyAtIndex(QList<int>{}, 0).has_value());
    EXPECT_EQ(nm_getObjectSafelyAtIndex(QList<int>{7}, 0), 7);
    EXPECT_FALSE(nm_getObjectSafelyAtIndex(QList<int>{7}, 1).has_value());
    // nm_map drops empty optionals, so only the even inputs 2 and 4 survive, as 1 and 2.
    const auto halves = nm_map(QList<int>{1, 2, 3, 4}, [](int v) -> std::optional<int> {
        return v % 2 ? std::nullopt : std::optional<int>(v / 2);
    });
    EXPECT_EQ(halves, (QList<int>{1, 2}));
    EXPECT_EQ(nm_map(QList<int>{1, 2}, [](int v) { return v * 10; }), (QList<int>{10, 20}));
    EXPECT_EQ(nm_filter(QList<int>{1, 2, 3, 4}, [](int v) { return v > 2; }), (QList<int>{3, 4}));

    QWidget parent;
    parent.resize(300, 100);
    QWidget a(&parent), b(&parent), c(&parent);
    nm_distributeViewsAlongAxis({&a, &b, &c}, 0, 10, 20, 20);
    // In the 300-pixel parent the views span 20 to 280 with 10-pixel gaps, leaving 240 pixels, so
    // each of the equal widths is 80.
    EXPECT_EQ(a.x(), 20);
    EXPECT_EQ(c.geometry().right() + 1, 280);
    EXPECT_EQ(a.width(), b.width());
    EXPECT_EQ(b.x(), a.geometry().right() + 1 + 10);

    NMURLParser parser("Nummo.todayWidget://cost?a=1&name=x=y");
    // Only the first '=' splits a pair, so "x=y" comes back whole; a missing name gives a null
    // string.
    EXPECT_EQ(parser.valueForVariable("name"), "x=y");
    EXPECT_TRUE(parser.valueForVariable("missing").isNull());
}

TEST(ScreenHelpers, SafeAreaTopIsAtLeastTheStatusBar)
{
    EXPECT_EQ(NMUsefulUtil::nm_safeAresInsetsTop(), 20);
    const QSizeF size = NMUsefulUtil::nm_sizeOfString("one two three four five six", 50, QFont());
    // Text wrapped to 50 pixels may be at most 50.5 wide and must be taller than one line.
    EXPECT_LE(size.width(), 50.5);
    EXPECT_GT(size.height(), QFontMetricsF(QFont()).height());
}

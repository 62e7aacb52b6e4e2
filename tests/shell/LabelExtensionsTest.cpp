// Money texts and label factories.

#include "ColorExtensions.h"
#include "FontExtensions.h"
#include "Folders.h"
#include "LabelExtensions.h"
#include "NMCacheManager.h"
#include "PhoneWindow.h"
#include "ThemeManager.h"
#include "WidgetRendering.h"

#include <QDir>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <gtest/gtest.h>

using namespace nm;

namespace {

// Covers money formatting and the label factories built on the app fonts. nm_formatNumber turns a
// raw amount into an attributed text with grouped thousands, plus a smaller, half-transparent run
// for the part from the last dot; nm_setNumber writes the result into a Label. The fixture resets
// the theme and the shared cache, then stores a currency symbol in the cache that the symbol cases
// prepend. The last test removes and reloads the application fonts to compare painted digits.
class LabelExtensionsTest : public testing::Test {
protected:
    void SetUp() override
    {
        ThemeManager::sharedInstance().reset();
        NMCacheManager::resetShared();
        // The symbol is read from the shared cache under its key. Resetting the cache in TearDown
        // keeps it from leaking into other tests.
        NMCacheManager::sharedInstance().setObject(QStringLiteral("¥"), NMCacheManager::currencySymbolCachedKey());
    }
    void TearDown() override
    {
        ThemeManager::sharedInstance().reset();
        NMCacheManager::resetShared();
    }
};

// Pixels of a red pen: red high, green and blue low.
int redInk(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // A pixel counts when it is mostly opaque, strongly red and weak in green and blue, so
            // anti-aliased edges blending into the background mostly drop out.
            count += c.alpha() > 128 && c.red() > 150 && c.green() < 100 && c.blue() < 100;
        }
    }
    return count;
}

// A red amount as painted.
QImage paintedAmount(const QString &amount)
{
    // Paints with the number font at 30 in red. The last flag is true, the same combination that
    // in MoneyColourAndSizeFloor makes the label's own colour win over the number colours.
    Label label;
    label.setFont(nm_numberFontWithSize(30));
    label.setTextColor(Qt::red);
    label.resize(320, 60);
    nm_setNumber(&label, amount, false, false, true);
    return nm_grab(&label).toImage();
}

} // namespace

TEST_F(LabelExtensionsTest, MoneyTexts)
{
    // The table shows these rules: the minus sign is dropped (-20 becomes 20.00), and text that is
    // not a number gives 0.00. Two decimals round half up (0.125 becomes 0.13, 0.375 becomes
    // 0.38). Input that already contains a comma passes through unchanged with the symbol ignored,
    // and it gets a small run only if it has a dot.
    struct Case {
        const char *input;
        bool symbol;
        const char *shown;
        const char *smallPart; // from the last "." on; empty = none
    } cases[] = {
        {"1234.5", false, "1,234.50", ".50"},  {"1234.5", true, "¥1,234.50", ".50"},
        {"-20", false, "20.00", ".00"},        {"12", false, "12.00", ".00"},
        {"abc", false, "0.00", ".00"},         {"", true, "¥0.00", ".00"},
        {"0.125", false, "0.13", ".13"},       {"0.375", false, "0.38", ".38"},
        {"1,234.5", true, "1,234.5", ".5"},    {"1,234", false, "1,234", ""},
        {"1234567.891", false, "1,234,567.89", ".89"},
    };
    Label label;
    label.setFont(nm_numberFontWithSize(20));
    for (const Case &c : cases) {
        const AttributedText t = nm_formatNumber(&label, QString::fromUtf8(c.input), false, c.symbol);
        EXPECT_EQ(t.string(), QString::fromUtf8(c.shown)) << c.input;
        const QString small = QString::fromUtf8(c.smallPart);
        // The split point is the last dot of the shown string; without a dot the whole text is a
        // single run.
        const int dot = int(t.string().lastIndexOf(QLatin1Char('.')));
        if (small.isEmpty()) {
            EXPECT_EQ(dot, -1) << c.input;
            EXPECT_EQ(t.runs().size(), 1) << c.input;
            continue;
        }
        ASSERT_EQ(t.runs().size(), 2) << c.input;
        EXPECT_EQ(t.runs()[1].text, small) << c.input;
        // With a 20-pixel font, the small part is 14 pixels, drawn at half alpha and shifted by a
        // positive baseline offset.
        EXPECT_EQ(t.runs()[1].font.pixelSize(), 14) << c.input;
        EXPECT_NEAR(t.runs()[1].color.alphaF(), 0.5, 0.01) << c.input;
        EXPECT_GT(t.runs()[1].baselineOffset, 0) << c.input;
        EXPECT_EQ(t.runs()[0].font.pixelSize(), 20) << c.input;
    }
}

TEST_F(LabelExtensionsTest, MoneyColourAndSizeFloor)
{
    Label label;
    label.setFont(nm_numberFontWithSize(11));
    // The second argument picks the dim number colour when true and the normal one when false, and
    // each follows the theme.
    const AttributedText small = nm_formatNumber(&label, "5", true);
    EXPECT_EQ(small.runs()[1].font.pixelSize(), 6);
    EXPECT_EQ(small.runs()[0].color, dk_numberDimColor().day());
    EXPECT_EQ(nm_formatNumber(&label, "5", false).runs()[0].color, dk_numberColor().day());

    ThemeManager::sharedInstance().setThemeVersion(ThemeVersion::Night);
    EXPECT_EQ(nm_formatNumber(&label, "5", false).runs()[0].color, dk_numberColor().night());
    // With the last flag true, the label's own text colour replaces the number colours. A colour
    // picker set on the label overrides even the dim choice, giving white at night.
    label.setTextColor(Qt::red);
    EXPECT_EQ(nm_formatNumber(&label, "5", false, false, true).runs()[0].color, QColor(Qt::red));
    label.setTextColorPicker(dk_commonTextColor());
    EXPECT_EQ(nm_formatNumber(&label, "5", true).runs()[0].color, QColor(Qt::white));

    nm_setNumber(&label, "42", true);
    EXPECT_EQ(label.text(), QStringLiteral("42.00"));
    // An empty amount leaves the previous text in place, even though nm_formatNumber alone would
    // produce 0.00 for it.
    nm_setNumber(&label, QString(), true); // ignored
    EXPECT_EQ(label.text(), QStringLiteral("42.00"));
}

TEST_F(LabelExtensionsTest, FactoriesUseTheAppFonts)
{
    std::unique_ptr<Label> number(createANumberLabelWithSize(24));
    EXPECT_EQ(number->font().family(), QStringLiteral("Rubik"));
    EXPECT_EQ(number->font().pixelSize(), 24);
    EXPECT_EQ(number->textColorPicker(), dk_commonTextColor());
    EXPECT_EQ(nm_blodFontWithSize(16).weight(), QFont::Bold);
    // QFontInfo reports the family actually resolved, so this fails if Rubik was requested but
    // never loaded.
    EXPECT_EQ(QFontInfo(nm_normalFontWithSize(16)).family(), QStringLiteral("Rubik"));
}

// Without the bundled family the digits come from the system's sans-serif, never from the emoji
// font (whose digits are blank or grey).
TEST_F(LabelExtensionsTest, AmountDigitsPaintWithoutTheBundledFont)
{
    // The bundled fonts must load for the baseline count; more than 200 red pixels shows the
    // digits were painted.
    ASSERT_GT(loadBundledFonts(), 0);
    const QString amount = QStringLiteral("1234567.89");
    const int withRubik = redInk(paintedAmount(amount));
    ASSERT_GT(withRubik, 200);

    // Removing every application font leaves only system fonts for the second paint.
    QFontDatabase::removeAllApplicationFonts();
    EXPECT_FALSE(QFontDatabase::families().contains(QStringLiteral("Rubik")));
    const int withoutRubik = redInk(paintedAmount(amount));

    // The fonts are re-added before the comparison, so later tests still find Rubik even if the
    // comparison fails.
    const QDir fonts(Folders::resources() + "/fonts");
    for (const QString &name : fonts.entryList({QStringLiteral("*.ttf")}, QDir::Files))
        QFontDatabase::addApplicationFont(fonts.filePath(name));
    ASSERT_TRUE(QFontDatabase::families().contains(QStringLiteral("Rubik")));

    // At least half the ink of the bundled-font paint means the fallback drew visible digits, not
    // blank or grey glyphs.
    EXPECT_GT(withoutRubik, withRubik / 2);
}

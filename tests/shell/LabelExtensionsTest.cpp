// Money texts and label factories.

#include "ColorExtensions.h"
#include "FontExtensions.h"
#include "LabelExtensions.h"
#include "NMCacheManager.h"
#include "ThemeManager.h"

#include <QFontMetricsF>
#include <gtest/gtest.h>

using namespace nm;

namespace {

class LabelExtensionsTest : public testing::Test {
protected:
    void SetUp() override
    {
        ThemeManager::sharedInstance().reset();
        NMCacheManager::resetShared();
        NMCacheManager::sharedInstance().setObject(QStringLiteral("¥"), NMCacheManager::currencySymbolCachedKey());
    }
    void TearDown() override
    {
        ThemeManager::sharedInstance().reset();
        NMCacheManager::resetShared();
    }
};

} // namespace

TEST_F(LabelExtensionsTest, MoneyTexts)
{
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
        const int dot = int(t.string().lastIndexOf(QLatin1Char('.')));
        if (small.isEmpty()) {
            EXPECT_EQ(dot, -1) << c.input;
            EXPECT_EQ(t.runs().size(), 1) << c.input;
            continue;
        }
        ASSERT_EQ(t.runs().size(), 2) << c.input;
        EXPECT_EQ(t.runs()[1].text, small) << c.input;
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
    const AttributedText small = nm_formatNumber(&label, "5", true);
    EXPECT_EQ(small.runs()[1].font.pixelSize(), 6);
    EXPECT_EQ(small.runs()[0].color, dk_numberDimColor().day());
    EXPECT_EQ(nm_formatNumber(&label, "5", false).runs()[0].color, dk_numberColor().day());

    ThemeManager::sharedInstance().setThemeVersion(ThemeVersion::Night);
    EXPECT_EQ(nm_formatNumber(&label, "5", false).runs()[0].color, dk_numberColor().night());
    label.setTextColor(Qt::red);
    EXPECT_EQ(nm_formatNumber(&label, "5", false, false, true).runs()[0].color, QColor(Qt::red));
    label.setTextColorPicker(dk_commonTextColor());
    EXPECT_EQ(nm_formatNumber(&label, "5", true).runs()[0].color, QColor(Qt::white));

    nm_setNumber(&label, "42", true);
    EXPECT_EQ(label.text(), QStringLiteral("42.00"));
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
    EXPECT_EQ(QFontInfo(nm_normalFontWithSize(16)).family(), QStringLiteral("Rubik"));
}

// The hex colour parser and writer.

#include "HexColor.h"

#include <gtest/gtest.h>

using namespace nm;

TEST(HexColor, ParsesEveryForm)
{
    struct Case {
        const char *text;
        int r, g, b, a;
    } cases[] = {
        {"#02D39A", 0x02, 0xD3, 0x9A, 255}, {"02d39a", 0x02, 0xD3, 0x9A, 255}, {"#F00", 255, 0, 0, 255},
        {"abc", 0xAA, 0xBB, 0xCC, 255},     {"#8F00", 255, 0, 0, 0x88},        {"#80FF0000", 255, 0, 0, 0x80},
        {"#12345", 255, 255, 255, 255},     {"", 255, 255, 255, 255},          {"#1234567", 255, 255, 255, 255},
        {"#GGGGGG", 255, 255, 255, 255},
    };
    for (const Case &c : cases) {
        const QColor color = colorWithHexString(QString::fromLatin1(c.text));
        EXPECT_EQ(color.red(), c.r) << c.text;
        EXPECT_EQ(color.green(), c.g) << c.text;
        EXPECT_EQ(color.blue(), c.b) << c.text;
        EXPECT_EQ(color.alpha(), c.a) << c.text;
    }
}

TEST(HexColor, WritesUpperCaseWithoutAlpha)
{
    // Alpha is dropped: an alpha of 10 still writes six digits.
    EXPECT_EQ(hexStringFromColor(QColor(0x4A, 0x7D, 0xC7, 10)), QStringLiteral("#4A7DC7"));
    EXPECT_EQ(hexStringFromColor(QColor::fromRgbF(0.5f, 0.5f, 0.5f)), QStringLiteral("#7F7F7F"));
    // An invalid QColor writes as white.
    EXPECT_EQ(hexStringFromColor(QColor()), QStringLiteral("#FFFFFF"));
    EXPECT_EQ(hexStringFromColor(colorWithHexString("#e0861a")), QStringLiteral("#E0861A"));
}

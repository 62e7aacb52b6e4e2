// The category icon view: a rounded themed background with a tinted icon.

#include "NQCategoryIconView.h"
#include "TestSupport.h"
#include "ThemeManager.h"

#include <QImage>
#include <gtest/gtest.h>

using namespace nm;

namespace {
// The darkest and the lightest pixel of the icon's box.
std::pair<int, int> iconLightnessRange(const QImage &image)
{
    int lo = 255, hi = 0;
    for (int y = 16; y < 48; ++y)
        for (int x = 16; x < 48; ++x) {
            const int l = QColor(image.pixel(x, y)).lightness();
            lo = std::min(lo, l);
            hi = std::max(hi, l);
        }
    return {lo, hi};
}
} // namespace

TEST(NQCategoryIconViewTest, FollowsItsPickersAndTheTheme)
{
    ThemeManager::sharedInstance().reset();
    NQCategoryIconView view;
    EXPECT_EQ(view.cornerRadius(), 12);
    EXPECT_EQ(view.iconSize(), QSizeF(32, 32));
    view.resize(64, 64);
    view.setCornerRadius(19);
    view.setIconName(QStringLiteral("food"));
    view.setBgColorPicker(ColorPicker(QColor("#e0861a"), QColor("#e0861a")));

    QImage day = view.grab().toImage();
    // Background fills the middle of an edge, the rounded corner stays clear.
    EXPECT_EQ(QColor(day.pixel(32, 1)).name(), "#e0861a");
    EXPECT_EQ(qAlpha(day.pixel(0, 0)), 0);
    EXPECT_LT(iconLightnessRange(day).first, 40); // a black icon by day

    ThemeManager::sharedInstance().setThemeVersion(ThemeVersion::Night);
    QImage night = view.grab().toImage();
    EXPECT_GT(iconLightnessRange(night).second, 215); // white at night
    EXPECT_EQ(QColor(night.pixel(32, 1)).name(), "#e0861a");
    nmtest::renderToPng(&view, QStringLiteral("category_icon_night"));
    ThemeManager::sharedInstance().reset();
}

// Icon buttons of menus and bars, and image/title placement.

#include "ButtonExtensions.h"
#include "ColorExtensions.h"
#include "ControlExtensions.h"
#include "NMIconImages.h"
#include "PhoneWindow.h"
#include "PickerSetters.h"
#include "TestSupport.h"
#include "ThemeManager.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace nm;

TEST(ButtonExtensions, MenuItemAndNormalButton)
{
    // Resets the shared theme so tints start from the day values. The reset at the end keeps this
    // test's Night and Normal switches from leaking into later tests.
    ThemeManager::sharedInstance().reset();
    int taps = 0;
    // The tap handler captures taps by reference. The unique_ptr below owns the returned button
    // and is destroyed before taps, so the handler never outlives the counter.
    ImageButton *item = nm_createAMenuItemsWithImageName(QStringLiteral("icon_edit"), [&] { ++taps; });
    std::unique_ptr<ImageButton> owner(item);
    // Menu items come back as 34×34 at the origin, before any layout moves them.
    EXPECT_EQ(item->geometry(), QRect(0, 0, 34, 34));
    EXPECT_TRUE(item->isTemplateImage());
    EXPECT_FALSE(item->image().isNull());
    EXPECT_EQ(item->tintColor(), dk_iconColor().day());
    EXPECT_DOUBLE_EQ(touchAnimationScale(item), 1.2);
    QTest::mouseClick(item, Qt::LeftButton);
    EXPECT_EQ(taps, 1);
    // Switching the theme after creation must retint the same button. No new button is made.
    ThemeManager::sharedInstance().setThemeVersion(ThemeVersion::Night);
    EXPECT_EQ(item->tintColor(), dk_iconColor().night());

    // An empty image name yields no button at all, so callers must check for nullptr.
    EXPECT_EQ(nm_normalButtonWithImageName(QString(), [] {}, false), nullptr);
    std::unique_ptr<ImageButton> grey(nm_normalButtonWithImageName(QStringLiteral("icon_delete"), {}, false));
    std::unique_ptr<ImageButton> white(nm_normalButtonWithImageName(QStringLiteral("icon_delete"), {}, true));
    // The theme is still Night here, so the grey variant shows #8B8891. After the switch to Normal
    // it shows #333333.
    EXPECT_EQ(grey->tintColor(), QColor("#8B8891"));
    EXPECT_EQ(white->tintColor(), QColor(Qt::white));
    ThemeManager::sharedInstance().setThemeVersion(ThemeVersion::Normal);
    EXPECT_EQ(grey->tintColor(), QColor("#333333"));
    ThemeManager::sharedInstance().reset();
}

TEST(ButtonExtensions, ImagePositionStylesPlaceImageAndTitle)
{
    loadBundledFonts();
    QWidget host;
    host.resize(375, 120);
    host.setStyleSheet(QStringLiteral("background:white"));
    struct Case {
        int style;
        const char *where;
    };
    // Buttons are 85 wide and x advances by 92, leaving a 7-pixel gap. They sit at 5, 97, 189 and
    // 281, and the last one ends at 366, inside the 375-wide host.
    int x = 5;
    for (const Case &c : {Case{0, "left"}, Case{1, "right"}, Case{2, "above"}, Case{3, "below"}}) {
        auto *b = new ImageButton(&host);
        b->setText(QStringLiteral("Edit"));
        b->setImage(NMIconImages::image(QStringLiteral("icon_edit"), {24, 24}, Qt::black), true);
        b->setTintColor(QColor("#18A360"));
        b->setImageSize({24, 24});
        b->setGeometry(x, 10, 85, 100);
        x += 92;
        std::vector<int> seen;
        // seen records each call, so the check below proves the callback ran exactly once, with
        // the requested style.
        nm_imagePositionStyle(b, c.style, 6, [&](ImageButton *button, int style, qreal spacing) {
            EXPECT_EQ(button, b);
            EXPECT_DOUBLE_EQ(spacing, 6);
            seen.push_back(style);
            // Called before the placement changes.
            EXPECT_EQ(button->imagePosition(), ImageButton::ImagePosition::Left);
        });
        EXPECT_EQ(seen, std::vector<int>{c.style});
        const QRectF image = b->imageRect(), title = b->titleRect();
        SCOPED_TRACE(c.where);
        switch (c.style) {
        case 0:
            EXPECT_DOUBLE_EQ(title.left() - image.right(), 6);
            break;
        case 1:
            EXPECT_DOUBLE_EQ(image.left() - title.right(), 6);
            break;
        case 2:
            EXPECT_DOUBLE_EQ(title.top() - image.bottom(), 6);
            EXPECT_DOUBLE_EQ(image.center().x(), title.center().x());
            break;
        default:
            EXPECT_DOUBLE_EQ(image.top() - title.bottom(), 6);
            break;
        }
        // The pair is centred in the button.
        EXPECT_NEAR(image.united(title).center().x(), 42.5, 1e-9);
        // The values 42.5 and 50 are half of the 85×100 geometry. The image and title rects are
        // therefore in the button's own coordinates, not the host's.
        EXPECT_NEAR(image.united(title).center().y(), 50, 1e-9);
    }
    host.show();
    nmtest::renderToPng(&host, "button_image_positions");
}

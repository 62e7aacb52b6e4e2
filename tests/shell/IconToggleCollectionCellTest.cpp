// The app icon rows: which item starts selected, and the row's parts and mark.

#include "AlternateAppIcon.h"
#include "IconPickItem.h"
#include "IconToggleCollectionCell.h"
#include "Label.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace nm;

// Checks how IconPickItem decides its selected flag from the process-wide alternate icon name, and
// how IconToggleCollectionCell lays out the preview, the name and the check button for an item.
// Both tests change the name through AlternateAppIcon and set it back to empty at the end, so
// later tests start with the primary icon.
TEST(IconPickItem, SelectedWhenItsIconIsInUse)
{
    // An item is expected to be selected when its icon equals the one in use, or when the given
    // flag is already true. The given flag never turns a selection off, as the last two rows show.
    struct Case {
        const char *inUse;   // the alternate icon set ("" = primary)
        const char *icon;    // the item's alternate icon name
        bool given;          // selected flag passed in
        bool selected;
    };
    const Case cases[] = {
        {"", "", false, true},        {"", "Dark", false, false},   {"Dark", "Dark", false, true},
        {"Dark", "", false, false},   {"Dark", "Gold", false, false}, {"Dark", "Gold", true, true},
        {"", "Gold", true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "in use '" << c.inUse << "' item '" << c.icon << "'");
        // The ASSERT confirms the setter round-trips before the item is built, so a failed setter
        // shows up here and not as a wrong selection.
        AlternateAppIcon::setAlternateIconName(c.inUse);
        ASSERT_EQ(AlternateAppIcon::alternateIconName(), c.inUse);
        const IconPickItem item("Name", c.icon, QImage(), c.given);
        EXPECT_EQ(item.selected(), c.selected);
    }
    AlternateAppIcon::setAlternateIconName({});
}

TEST(IconToggleCollectionCell, LaysOutPreviewNameAndMark)
{
    QWidget table;
    table.resize(375, 74);
    auto *cell = new IconToggleCollectionCell(&table);
    // The expected geometry assumes a 375-wide row. The icon sits 16 from the left, the 48-wide
    // button sits 16 from the right (375 - 16 - 48 = 311), and the name starts 10 after the
    // 44-wide icon, at x 70.
    cell->setGeometry(0, 0, 375, int(IconToggleCollectionCell::kRowHeight));
    QImage preview(120, 120, QImage::Format_ARGB32);
    preview.fill(Qt::red);
    AlternateAppIcon::setAlternateIconName("Dark");
    cell->setItem(IconPickItem("Classic", "", preview, false));
    table.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&table));

    EXPECT_EQ(cell->appIconView()->geometry(), QRect(16, 15, 44, 44));
    EXPECT_EQ(cell->pickButton()->geometry(), QRect(375 - 16 - 48, 13, 48, 48));
    EXPECT_EQ(cell->appIconName()->x(), 16 + 44 + 10);
    // The centre is checked within one pixel to allow for rounding of the label's height.
    EXPECT_NEAR(cell->appIconName()->geometry().center().y(), 37, 1);
    EXPECT_EQ(cell->appIconName()->text(), "Classic");
    EXPECT_EQ(cell->appIconImage(), preview);
    EXPECT_FALSE(cell->pickButton()->isChecked()); // "icon_unpicked"
    // The button lets mouse events pass through to the widgets beneath it, so a tap never toggles
    // the mark directly.
    EXPECT_TRUE(cell->pickButton()->testAttribute(Qt::WA_TransparentForMouseEvents));

    // The same cell is reused, so setItem must refresh both the text and the check state. Here the
    // icon matches "Dark", the one in use, so the mark turns on even though the given flag is
    // false.
    cell->setItem(IconPickItem("Dark", "Dark", preview, false));
    EXPECT_TRUE(cell->pickButton()->isChecked()); // "icon_picked"
    EXPECT_EQ(cell->appIconName()->text(), "Dark");
    AlternateAppIcon::setAlternateIconName({});
}

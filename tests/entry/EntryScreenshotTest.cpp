/*
 * Screenshot tests of the entry screen, writing PNGs through the fixture's window. The first test
 * covers four passes (day and night, expense and income). Each pass enters an amount with an
 * expression and a remark, then renders the screen plain, with the tag sheet open and with the
 * date sheet open. The second test covers the drawer in each theme: a remark with colour emoji,
 * the remark editor (with a pixel check that it covers the amount), a number key mid-ripple and a
 * tag row dragged in sort mode. Every screen and popup is closed and the clock advanced before the
 * next pass, which opens a fresh screen.
 */
#include "EntryScreenTestSupport.h"

#include "ColorExtensions.h"
#include "NMTagCell.h"
#include "NMTagPickerController.h"
#include "PopupController.h"

#include <QMouseEvent>

using namespace entrytest;

namespace {

class EntryScreenshotTest : public EntryScreenTest {};

// The entry screen in both directions, day and night, plain, with the tag sheet and with the
// date sheet open (build/.../test-output/entry_screen_*.png).
TEST_F(EntryScreenshotTest, RendersTheScreenWithItsSheets)
{
    // The first expense category gets four tags. The last is long, so the tag sheet has to wrap a
    // row.
    auto category = NMCategoryHelper::userCategoryListForCosting()[0];
    category.subCategoryString = "Breakfast,Lunch,Dinner,A rather long tag that needs two lines to show";
    ASSERT_TRUE(db->write([&] { db->addOrUpdate(category); }));
    for (const bool night : {false, true}) {
        for (const bool income : {false, true}) {
            // The theme is set before open, so each pass's screen is built in that theme.
            nm::ThemeManager::sharedInstance().setThemeVersion(night ? nm::ThemeVersion::Night : nm::ThemeVersion::Normal);
            ASSERT_NE(open(QDate::currentDate()), nullptr);
            if (income)
                entry->numberKeyboard()->tapKeyWithCode(NMNumberKeyboard::kKeyWallet);
            // The keys go to the focused widget as desktop key clicks. The '+' and '.' make an
            // expression, not a plain number.
            typeKeys("1280.5+36");
            entry->screen()->drawerView()->setRemark("Weekly shop");
            step(0.8);
            const QString base = QStringLiteral("entry_screen_%1_%2").arg(income ? "income" : "expense", night ? "night" : "day");
            EXPECT_FALSE(nmtest::renderToPng(host.get(), base).isEmpty());

            // The tag sheet is given a y in window coordinates: the top of the tag label mapped
            // into the host, plus 48.
            entry->showTagPicker(entry->screen()->drawerView()->tagLabel->mapTo(host.get(), QPoint(0, 0)).y() + 48);
            step(0.8);
            ASSERT_NE(entry->presentedPopup(), nullptr);
            EXPECT_FALSE(nmtest::renderToPng(host.get(), base + "_tags").isEmpty());
            // Each sheet is dismissed and the clock run before the next sheet opens, so each image
            // shows only one sheet.
            entry->presentedPopup()->dismiss();
            step(0.8);

            entry->timerOnClick(entry->screen()->date());
            step(0.8);
            EXPECT_FALSE(nmtest::renderToPng(host.get(), base + "_date").isEmpty());
            entry->presentedPopup()->dismiss();
            step(0.8);
            // The screen is closed without animation, so the next pass's open() finds the root
            // with nothing presented.
            entry->dismissViewController(false);
            step(0.8);
        }
    }
}

// The drawer's details, day and night: the remark editor open over the amount, a number key
// mid-ripple, a tag row dragged in sort mode, and a remark with colour emoji
// (entry_detail_*.png).
TEST_F(EntryScreenshotTest, RendersEditorRippleTagDragAndEmoji)
{
    auto category = NMCategoryHelper::userCategoryListForCosting()[0];
    category.subCategoryString = "Breakfast,Lunch,Dinner";
    ASSERT_TRUE(db->write([&] { db->addOrUpdate(category); }));
    for (const bool night : {false, true}) {
        const QString theme = night ? "night" : "day";
        nm::ThemeManager::sharedInstance().setThemeVersion(night ? nm::ThemeVersion::Night : nm::ThemeVersion::Normal);
        ASSERT_NE(open(QDate::currentDate()), nullptr);
        NMDrawerView *drawer = entry->screen()->drawerView();
        typeKeys("42");
        // The remark holds two non-BMP emoji, written as \U escapes.
        drawer->setRemark(QStringLiteral("Lunch \U0001F35C with friends \U0001F389"));
        step(0.8);
        EXPECT_FALSE(nmtest::renderToPng(host.get(), "entry_detail_emoji_" + theme).isEmpty());

        click(drawer->remarkLabel);
        step(0.5);
        ASSERT_TRUE(drawer->isTextViewShown());
        // The editor covers the amount and its badge completely, its top margin included.
        const QImage editor = host->grab().toImage();
        // The sample point is 5 pixels below the drawer's top at its horizontal centre, inside the
        // editor's top margin. grab() returns device pixels, so the point is scaled by the device
        // pixel ratio; with a ratio of 2, a point at (187, 300) is read at (374, 600).
        const QPoint top = drawer->mapTo(host.get(), QPoint(drawer->width() / 2, 5));
        // Only the RGB values are compared with the theme's background colour, so alpha does not
        // matter.
        EXPECT_EQ(editor.pixelColor(top * editor.devicePixelRatio()).rgb(),
                  nm::dk_backgroundColor().color(night ? nm::ThemeVersion::Night : nm::ThemeVersion::Normal).rgb());
        EXPECT_FALSE(nmtest::renderToPng(host.get(), "entry_detail_remark_editor_" + theme).isEmpty());
        drawer->textViewCancel();
        step(0.5);

        QWidget *seven = entry->numberKeyboard()->getViewWithNumber(7);
        // The key is pressed and the clock run for only 0.1 s before rendering, so the keyboard
        // image catches the ripple mid-animation. The release follows after the render.
        QTest::mousePress(seven, Qt::LeftButton);
        step(0.1);
        EXPECT_FALSE(nmtest::renderToPng(entry->numberKeyboard(), "entry_detail_key_ripple_" + theme).isEmpty());
        QTest::mouseRelease(seven, Qt::LeftButton);
        step(0.5);

        entry->showTagPicker(drawer->tagLabel->mapTo(host.get(), QPoint(0, 0)).y() + 48);
        step(0.8);
        auto *picker = qobject_cast<NMTagPickerController *>(entry->presentedPopup()->topViewController());
        ASSERT_NE(picker, nullptr);
        // Sort mode must be on before a row can be dragged.
        click(picker->sortButton());
        ASSERT_TRUE(picker->isReordering());
        // The mouse events go to the rows' common parent, with positions in its coordinates and
        // global positions offset from its origin.
        QWidget *rows = picker->cells()[0]->parentWidget();
        const QPointF origin = rows->mapToGlobal(QPointF(0, 0));
        auto send = [&](QEvent::Type type, QPointF pos, Qt::MouseButtons buttons) {
            QMouseEvent e(type, pos, origin + pos, Qt::LeftButton, buttons, Qt::NoModifier);
            QApplication::sendEvent(rows, &e);
        };
        // The press at y 27 lands in the first row. The move 70 pixels down is sent without
        // running the clock, and the rows are checked while the button is still held.
        send(QEvent::MouseButtonPress, {100, 27}, Qt::LeftButton);
        send(QEvent::MouseMove, {100, 27 + 70}, Qt::LeftButton);
        EXPECT_FALSE(nmtest::renderToPng(host.get(), "entry_detail_tag_drag_" + theme).isEmpty());
        // The rows made room: the second row moved up into the dragged row's place.
        EXPECT_EQ(picker->cells()[1]->y(), 0);
        send(QEvent::MouseButtonRelease, {100, 27 + 70}, Qt::NoButton);
        step(0.3);
        entry->presentedPopup()->dismiss();
        step(0.8);
        entry->dismissViewController(false);
        step(0.8);
    }
    // The theme is reset to Normal so that later tests do not start in night mode.
    nm::ThemeManager::sharedInstance().setThemeVersion(nm::ThemeVersion::Normal);
}

} // namespace

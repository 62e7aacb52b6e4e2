/*
 * A screenshot test that walks the category screens in the day theme and then the night theme,
 * writing a PNG at each stage. For each theme it opens the list and drags a row, opens the editor
 * from the first cell and shows the colour picker, the icon picker (with an item lifted) and the
 * deletion popup. It then reopens the list and shows a new-category editor, before and after
 * typing a name. Each render is only expected to return a non-empty path. Between stages the clock
 * is advanced so transitions finish, and each sheet is dismissed before the next is opened.
 */
#include "CategoryScreenTestSupport.h"

#include "NMCategoryAddingCell.h"
#include "NMCategoryIconPickerController.h"
#include "NMInputView.h"

#include <QLineEdit>
#include <QScrollArea>

using namespace entrytest;

namespace {

class CategoryScreenshotTest : public CategoryScreenTest {};

// The list mid-drag, the editor, both pickers and the deletion popup, day and night
// (test-output/category_*.png).
TEST_F(CategoryScreenshotTest, RendersTheCategoryScreens)
{
    // The category gets the tag Lunch. One record is filed under the category's title and one
    // under the tag.
    const NMCategoryModel food = addCategory("Meals", NMCategoryModel::kWayCost, "Lunch");
    addRecord(food, "Meals");
    addRecord(food, "Lunch");
    for (const bool night : {false, true}) {
        const QString theme = night ? "night" : "day";
        // The theme is set before the list opens, so every screen in this pass is built in that
        // theme.
        nm::ThemeManager::sharedInstance().setThemeVersion(night ? nm::ThemeVersion::Night : nm::ThemeVersion::Normal);
        NMCategoryListController *list = openList();
        ASSERT_NE(list, nullptr);
        NMSortableTableView *table = list->tableView();
        // In content coordinates the point is 120 across and kHeaderHeight + 66 down, i.e. 22
        // below the first 44 pixels after the header. mouse() takes viewport coordinates, so the
        // point is mapped into the viewport.
        const QPoint start = table->contentView()->mapTo(table->viewport(), QPoint(120, NMSortableTableView::kHeaderHeight + 44 + 22));
        mouse(table->viewport(), QEvent::MouseButtonPress, start, Qt::LeftButton);
        // The press is held for 0.6 s of clock time before any movement, so the drag starts from a
        // long press.
        step(0.6);
        // The move goes down in two steps, first 60 and then 100 pixels, and the screenshot is
        // taken with the button still down.
        mouse(table->viewport(), QEvent::MouseMove, start + QPoint(0, 60), Qt::LeftButton);
        mouse(table->viewport(), QEvent::MouseMove, start + QPoint(0, 100), Qt::LeftButton);
        step(0.3);
        EXPECT_FALSE(nmtest::renderToPng(host.get(), "category_list_drag_" + theme).isEmpty());
        mouse(table->viewport(), QEvent::MouseButtonRelease, start + QPoint(0, 100), Qt::NoButton);
        step(0.5);

        // Clicking the first cell opens the editor. The 1.6 s step lets the push transition end
        // before the top controller is read.
        click(table->cellAt(0));
        step(1.6);
        NMCategoryAddingController *editor = topEditor();
        ASSERT_NE(editor, nullptr);
        EXPECT_FALSE(nmtest::renderToPng(host.get(), "category_editor_" + theme).isEmpty());
        editor->openColorPicker();
        step(1.6);
        EXPECT_FALSE(nmtest::renderToPng(host.get(), "category_color_picker_" + theme).isEmpty());
        // Each picker is dismissed without animation before the next one opens.
        editor->dismissViewController(false);
        step(0.3);
        editor->openIconPicker();
        step(1.6);
        EXPECT_FALSE(nmtest::renderToPng(host.get(), "category_icon_picker_" + theme).isEmpty());
        // The icon picker is looked for as the top of a presented navigation controller. If the
        // picker is not found there, the lifted-item stage is skipped without a failure.
        if (auto *presented = qobject_cast<nm::NavigationController *>(nav->presentedViewController()))
            if (auto *picker = qobject_cast<NMCategoryIconPickerController *>(presented->topViewController())) {
                QWidget *grid = picker->collectionView()->widget();
                // Item 6, the seventh cell, is pressed at its centre and held for 0.6 s so the
                // screenshot catches it lifted.
                const QPoint at = picker->itemRect(6).center().toPoint();
                mouse(grid, QEvent::MouseButtonPress, at, Qt::LeftButton);
                step(0.6);
                EXPECT_FALSE(nmtest::renderToPng(host.get(), "category_icon_picker_lifted_" + theme).isEmpty());
                mouse(grid, QEvent::MouseButtonRelease, at, Qt::NoButton);
            }
        editor->dismissViewController(false);
        step(0.3);
        editor->deleteAction();
        step(1.6);
        EXPECT_FALSE(nmtest::renderToPng(host.get(), "category_delete_popup_" + theme).isEmpty());
        // The check guards against a null popup controller, for example when deleteAction showed
        // nothing.
        if (editor->popupController())
            editor->popupController()->dismiss();
        step(1.6);
        // The test returns to the base controller and opens a fresh list, so the new-category
        // editor does not start from the old editor's stack.
        nav->popToRootViewController(false);
        list = openList();
        ASSERT_NE(list, nullptr);
        list->addAction();
        step(1.6);
        EXPECT_FALSE(nmtest::renderToPng(host.get(), "category_new_" + theme).isEmpty());
        if (NMCategoryAddingController *added = topEditor()) {
            // The window is activated and the field focused so QTest::keyClicks reaches the line
            // edit.
            host->activateWindow();
            QLineEdit *name = added->nameInputView()->textField();
            name->setFocus();
            QTest::keyClicks(name, "Taxi");
            step(0.3);
            EXPECT_FALSE(nmtest::renderToPng(host.get(), "category_new_typing_" + theme).isEmpty());
            // Focus is cleared before the stack is popped.
            name->clearFocus();
        }
        nav->popToRootViewController(false);
        step(0.3);
    }
}

} // namespace

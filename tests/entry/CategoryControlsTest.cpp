#include "CategoryScreenTestSupport.h"

#include "AnimationManager.h"
#include "NMCategoryAddingCell.h"
#include "NMCategoryColorPickerController.h"
#include "NMCategoryIconPickerController.h"
#include "NMColorInputView.h"
#include "NMInOutSegment.h"
#include "NMInputView.h"
#include "NMOptionalColorScrollView.h"
#include "NMIconImages.h"
#include "NMReverseChangeButton.h"
#include "NMTextFieldClearView.h"

#include <QLineEdit>
#include <QScrollArea>
#include <QSignalSpy>
#include <QWindow>

using namespace entrytest;

namespace {

class CategoryControlsTest : public CategoryScreenTest {
protected:
    NMCategoryAddingController *openNewEditor()
    {
        NMCategoryListController *list = openList();
        if (!list)
            return nullptr;
        list->addAction();
        step(1.6);
        return topEditor();
    }
    template <class T> T *presentedPicker(NMCategoryAddingController *editor)
    {
        auto *presented = qobject_cast<nm::NavigationController *>(nav->presentedViewController());
        (void)editor;
        return presented ? qobject_cast<T *>(presented->topViewController()) : nullptr;
    }
    // Clicks the editor's colour or icon row and answers the picker it presents.
    template <class T> T *openPicker(QWidget *row)
    {
        click(row);
        step(1.6);
        return presentedPicker<T>(nullptr);
    }
};

// One value-changed event per click, also on the current title; a click outside the titles
// sends none.
TEST_F(CategoryControlsTest, SegmentSendsOneEventPerClick)
{
    NMInOutSegment segment;
    segment.resize(345, 54);
    segment.show();
    QSignalSpy spy(&segment, &NMInOutSegment::valueChanged);
    for (int i = 0; i < 3; ++i)
        segment.update();
    click(&segment, segment.titleRect(0).center().toPoint());
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(segment.currentIndex(), 0);
    click(&segment, segment.titleRect(1).center().toPoint());
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(segment.currentIndex(), 1);
    click(&segment, QPoint(2, 2));
    EXPECT_EQ(spy.count(), 2);
}

// A change of title springs the new marker up from half its size, past its full size, back to
// rest; a click on the current title starts no spring.
TEST_F(CategoryControlsTest, SegmentMarkerSpringsOnAChange)
{
    NMInOutSegment segment;
    segment.resize(345, 54);
    segment.show();
    EXPECT_DOUBLE_EQ(segment.markerScale(), 1);
    click(&segment, segment.titleRect(1).center().toPoint());
    EXPECT_NEAR(segment.markerScale(), 0.5, 0.01);
    double peak = 0;
    for (int i = 0; i < 40; ++i) {
        step(0.05);
        peak = std::max(peak, segment.markerScale());
    }
    EXPECT_GT(peak, 1.05);
    step(3);
    EXPECT_FALSE(nm::AnimationManager::shared().isAnimating(&segment));
    EXPECT_DOUBLE_EQ(segment.markerScale(), 1);
    click(&segment, segment.titleRect(1).center().toPoint());
    EXPECT_FALSE(nm::AnimationManager::shared().isAnimating(&segment));
}

// The colour input takes hexadecimal digits only, six at most, upper-cases a finished text
// and restores the last colour after a short one.
TEST_F(CategoryControlsTest, ColourInputTyping)
{
    NMColorInputView input;
    input.resize(345, 54);
    input.show();
    input.setCurrentColorHexString("F7514C");
    QLineEdit *field = input.inputTextField();
    field->clear();
    field->setFocus();
    QTest::keyClicks(field, "12g");
    EXPECT_EQ(field->text(), "12");
    field->clear();
    QTest::keyClicks(field, "1234567");
    EXPECT_EQ(field->text(), "123456");
    field->setText("a1b2c3");
    input.textFieldDidEndEditing();
    EXPECT_EQ(input.currentColorHexString(), "A1B2C3");
    EXPECT_EQ(field->text(), "A1B2C3");
    field->setText("abc");
    input.textFieldDidEndEditing();
    EXPECT_EQ(nm::ProgressHud::shared().kind(), nm::ProgressHud::Kind::Error);
    EXPECT_EQ(input.currentColorHexString(), "A1B2C3");
    EXPECT_EQ(field->text(), "A1B2C3");
}

// The name field and the colour input carry the painted clear image at their right end: shown
// only while editing, its click empties the field; the platform's own clear button stays off.
TEST_F(CategoryControlsTest, ClearImageWhileEditing)
{
    QWidget window;
    window.resize(375, 200);
    auto *name = new NMInputView(&window);
    name->setGeometry(15, 10, 345, 54);
    name->setPaddingInsets(QMargins(15, 5, 15, 5));
    auto *colour = new NMColorInputView(&window);
    colour->setGeometry(15, 80, 345, 54);
    window.show();
    window.activateWindow();
    (void)QTest::qWaitForWindowActive(&window);
    struct Case {
        QLineEdit *field;
        NMTextFieldClearView *clear;
        qreal side, badge;
    };
    for (const Case &c : {Case{name->textField(), name->clearView(), 14, 14},
                          Case{colour->inputTextField(), colour->clearView(), 38, 18}}) {
        SCOPED_TRACE(c.field->objectName().toStdString());
        ASSERT_NE(c.clear, nullptr);
        EXPECT_FALSE(c.field->isClearButtonEnabled());
        c.field->setText("A1B2");
        c.field->clearFocus();
        QCoreApplication::processEvents();
        EXPECT_FALSE(c.clear->isVisible());
        c.field->setFocus();
        QCoreApplication::processEvents();
        ASSERT_TRUE(c.field->hasFocus());
        EXPECT_TRUE(c.clear->isVisible());
        EXPECT_EQ(c.clear->size(), QSize(int(c.side), int(c.side)));
        EXPECT_EQ(c.clear->geometry().right(), c.field->width() - 1);
        EXPECT_DOUBLE_EQ(c.clear->badgeSide(), c.badge);
        EXPECT_GE(c.field->textMargins().right(), int(c.side));
        // The cross is cut out of the badge.
        EXPECT_FALSE(c.clear->badgePath().contains(QRectF(c.clear->rect()).center()));
        click(c.clear);
        EXPECT_TRUE(c.field->text().isEmpty());
        EXPECT_TRUE(c.field->hasFocus());
        c.field->clearFocus();
        QCoreApplication::processEvents();
        EXPECT_FALSE(c.clear->isVisible());
        EXPECT_EQ(c.field->textMargins().right(), 0);
    }
}

// 57-point swatches, six rows of five, on a 375-point grid.
TEST_F(CategoryControlsTest, SwatchGrid)
{
    NMOptionalColorScrollView grid;
    grid.resize(375, 500);
    grid.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(NMOptionalColorScrollView::colorHexStringList().size(), 30);
    EXPECT_DOUBLE_EQ(grid.swatchSide(), 57);
    EXPECT_EQ(grid.swatchRect(29).topLeft(), QPointF(15 + 4 * 72, 15 + 5 * 72));
    EXPECT_EQ(grid.currentColorHexString(), "F7514C");
}

// The colour picker: opened with the row's colour, a swatch then done hands it back; the
// close button changes nothing; a malformed colour is refused at done.
TEST_F(CategoryControlsTest, ColourPickerHandsBackOnlyOnDone)
{
    NMCategoryAddingController *editor = openNewEditor();
    ASSERT_NE(editor, nullptr);
    auto *picker = openPicker<NMCategoryColorPickerController>(editor->colorSelectedCell());
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->colorInputView()->currentColorHexString(), "F7514C");
    NMOptionalColorScrollView *grid = picker->colorScrollView();
    click(grid->contentView(), grid->swatchRect(1).center().toPoint());
    EXPECT_EQ(picker->colorInputView()->currentColorHexString(), "47bdf9");
    click(picker->closeButton());
    step(1.6);
    EXPECT_EQ(nav->presentedViewController(), nullptr);
    EXPECT_EQ(editor->colorSelectedCell()->hexString(), "F7514C");

    click(editor->colorSelectedCell());
    step(1.6);
    picker = presentedPicker<NMCategoryColorPickerController>(editor);
    ASSERT_NE(picker, nullptr);
    grid = picker->colorScrollView();
    click(grid->contentView(), grid->swatchRect(1).center().toPoint());
    click(picker->doneButton());
    step(1.6);
    EXPECT_EQ(nav->presentedViewController(), nullptr);
    EXPECT_EQ(editor->colorSelectedCell()->hexString(), "47bdf9");

    editor->colorSelectedCell()->setHexString("zz");
    click(editor->colorSelectedCell());
    step(1.6);
    picker = presentedPicker<NMCategoryColorPickerController>(editor);
    ASSERT_NE(picker, nullptr);
    click(picker->doneButton());
    step(0.3);
    EXPECT_EQ(nm::ProgressHud::shared().kind(), nm::ProgressHud::Kind::Error);
    EXPECT_NE(nav->presentedViewController(), nullptr);
}

// The icon grid runs from "general" to "icon_cate_wechat", five a row; a choice reaches the
// icon row and the stored category, the close button changes nothing.
TEST_F(CategoryControlsTest, IconPickerChoosesAnIcon)
{
    const QStringList &names = NMCategoryIconPickerController::iconNameList();
    ASSERT_EQ(names.size(), 58);
    EXPECT_EQ(names.front(), "general");
    EXPECT_EQ(names.back(), "icon_cate_wechat");
    for (const QString &n : names)
        EXPECT_TRUE(nm::NMIconImages::hasImage(n)) << n.toStdString();
    for (const char *n : {"icon_drag", "icon_dot_circle", "icon_tf_clear"})
        EXPECT_TRUE(nm::NMIconImages::hasImage(n)) << n;

    NMCategoryAddingController *editor = openNewEditor();
    ASSERT_NE(editor, nullptr);
    auto *picker = openPicker<NMCategoryIconPickerController>(editor->iconSelectedCell());
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->itemsPerColumn(), 5);
    click(picker->closeButton());
    step(1.6);
    EXPECT_EQ(editor->iconSelectedCell()->iconName(), "general");

    click(editor->iconSelectedCell());
    step(1.6);
    picker = presentedPicker<NMCategoryIconPickerController>(editor);
    ASSERT_NE(picker, nullptr);
    const int pet = int(names.indexOf("icon_cate_pet"));
    QWidget *grid = picker->collectionView()->widget();
    picker->collectionView()->ensureVisible(0, int(picker->itemRect(pet).center().y()));
    click(grid, picker->itemRect(pet).center().toPoint());
    step(1.6);
    EXPECT_EQ(nav->presentedViewController(), nullptr);
    EXPECT_EQ(editor->iconSelectedCell()->iconName(), "icon_cate_pet");
    editor->nameInputView()->textField()->setText("Pets");
    click(editor->createButton());
    step(1.6);
    auto made = db->query<NMCategoryModel>("title == %@", QString("Pets")).first();
    ASSERT_TRUE(made);
    EXPECT_EQ(made->iconName, "icon_cate_pet");
}

// A long press lifts the pressed icon with a grey shadow to its left until the release, which
// chooses nothing and moves no icon; a long press between the icons lifts nothing.
TEST_F(CategoryControlsTest, IconPickerLongPressOnlyLiftsTheIcon)
{
    NMCategoryAddingController *editor = openNewEditor();
    ASSERT_NE(editor, nullptr);
    auto *picker = openPicker<NMCategoryIconPickerController>(editor->iconSelectedCell());
    ASSERT_NE(picker, nullptr);
    QWidget *grid = picker->collectionView()->widget();
    const QPoint at = picker->itemRect(7).center().toPoint();
    mouse(grid, QEvent::MouseButtonPress, at, Qt::LeftButton);
    step(0.6);
    EXPECT_EQ(picker->liftedIndex(), 7);
    QWidget *lifted = picker->liftedView();
    ASSERT_NE(lifted, nullptr);
    const QRect cell = picker->itemRect(7).toAlignedRect();
    EXPECT_TRUE(lifted->geometry().contains(cell));
    // The shadow lies to the left of the cell, not to its right.
    const QImage shot = grid->grab().toImage();
    const QColor background = shot.pixelColor(picker->itemRect(2).topLeft().toPoint() + QPoint(2, 2));
    const QColor left = shot.pixelColor(cell.left() - 3, cell.center().y());
    const QColor right = shot.pixelColor(cell.right() + 3, cell.center().y());
    EXPECT_LT(left.lightness(), background.lightness() - 10);
    EXPECT_EQ(right, background);

    mouse(grid, QEvent::MouseMove, at + QPoint(60, 30), Qt::LeftButton);
    step(0.2);
    EXPECT_EQ(picker->liftedIndex(), 7);
    EXPECT_TRUE(lifted->geometry().contains(cell));
    mouse(grid, QEvent::MouseButtonRelease, at + QPoint(60, 30), Qt::NoButton);
    step(0.3);
    EXPECT_EQ(picker->liftedIndex(), -1);
    EXPECT_EQ(picker->liftedView(), nullptr);
    EXPECT_NE(nav->presentedViewController(), nullptr);

    // The same through the window, as the desktop delivers it.
    QWindow *window = host->windowHandle();
    ASSERT_NE(window, nullptr);
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, grid->mapTo(host.get(), at));
    step(0.6);
    EXPECT_EQ(picker->liftedIndex(), 7);
    QTest::mouseMove(window, grid->mapTo(host.get(), at + QPoint(10, 10)));
    step(0.1);
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, grid->mapTo(host.get(), at + QPoint(10, 10)));
    step(0.3);
    EXPECT_EQ(picker->liftedIndex(), -1);
    EXPECT_NE(nav->presentedViewController(), nullptr);

    const int n = int(NMCategoryIconPickerController::iconNameList().size());
    const QPoint empty = picker->itemRect(n).center().toPoint();
    ASSERT_TRUE(grid->rect().contains(empty));
    picker->collectionView()->ensureVisible(empty.x(), empty.y());
    mouse(grid, QEvent::MouseButtonPress, empty, Qt::LeftButton);
    step(0.6);
    EXPECT_EQ(picker->liftedIndex(), -1);
    mouse(grid, QEvent::MouseButtonRelease, empty, Qt::NoButton);
    step(0.3);
    EXPECT_NE(nav->presentedViewController(), nullptr);
    EXPECT_EQ(editor->iconSelectedCell()->iconName(), "general");
}

} // namespace

#include "CategoryScreenTestSupport.h"

#include "Glossmer.h"
#include "NMInOutSegment.h"
#include "NotificationCenter.h"
#include "PopupController.h"

#include <QLabel>
#include <QScrollBar>
#include <QWindow>

using namespace entrytest;

namespace {

class CategoryListTest : public CategoryScreenTest {
protected:
    // Long press on row, then moves to each content y in turn, then releases (or not).
    void dragRow(NMCategoryListController *list, int row, const std::vector<qreal> &ys, bool release = true)
    {
        NMSortableTableView *table = list->tableView();
        QWidget *viewport = table->viewport();
        const QPoint start = table->contentView()->mapTo(viewport, QPoint(100, NMSortableTableView::kHeaderHeight
                                                                                    + row * NMSortableTableView::kRowHeight + 20));
        mouse(viewport, QEvent::MouseButtonPress, start, Qt::LeftButton);
        step(0.6);
        QPointF last = start;
        for (qreal y : ys) {
            last = table->contentView()->mapTo(viewport, QPointF(100, y));
            mouse(viewport, QEvent::MouseMove, last, Qt::LeftButton);
        }
        if (release) {
            mouse(viewport, QEvent::MouseButtonRelease, last, Qt::NoButton);
            step(0.4);
        }
    }
    static qreal rowY(int row) { return NMSortableTableView::kHeaderHeight + row * NMSortableTableView::kRowHeight + 22; }
    QStringList titles(const std::vector<NMCategoryModel> &list)
    {
        QStringList out;
        for (const auto &c : list)
            out << c.title;
        return out;
    }
};

// Rows follow the user's order; the segment swaps the direction.
TEST_F(CategoryListTest, ShowsEachDirectionInTheUsersOrder)
{
    ASSERT_TRUE(NMCategoryHelper::updateCategoryOrderWithWay(1, QStringList{"nm_tag_car", "nm_tag_food"}));
    NMCategoryListController *list = openList();
    ASSERT_NE(list, nullptr);
    ASSERT_GE(list->tableView()->rowCount(), 2);
    EXPECT_EQ(list->tableView()->cellAt(0)->title(), NMLocalizedString("car"));
    EXPECT_EQ(list->tableView()->cellAt(1)->title(), NMLocalizedString("food"));
    EXPECT_EQ(list->way(), 1);
    click(list->segment(), list->segment()->titleRect(1).center().toPoint());
    EXPECT_EQ(list->way(), 2);
    EXPECT_EQ(list->tableView()->rowCount(), int(list->incomeList().size()));
}

// Drops: on the start row, or away and back, save nothing; row 3 to row 1 saves that order.
TEST_F(CategoryListTest, DragSavesOnlyAChangedOrder)
{
    NMCategoryListController *list = openList();
    ASSERT_NE(list, nullptr);
    const QStringList before = titles(list->dataList());

    dragRow(list, 2, {rowY(2) + 5});
    EXPECT_EQ(list->orderSaveCount(), 0);
    dragRow(list, 2, {rowY(1), rowY(0), rowY(1), rowY(2)});
    EXPECT_EQ(list->orderSaveCount(), 0);
    EXPECT_EQ(titles(list->dataList()), before);

    dragRow(list, 2, {rowY(1), rowY(0)});
    EXPECT_EQ(list->orderSaveCount(), 1);
    QStringList expected = before;
    expected.move(2, 0);
    EXPECT_EQ(titles(list->dataList()), expected);
    EXPECT_EQ(NMCategoryHelper::categoryOrderModel().getOrderList(1).mid(0, 3), expected.mid(0, 3));
    EXPECT_FALSE(list->tableView()->isDragging());
    EXPECT_EQ(list->tableView()->snapshotView(), nullptr);

    // Switching direction and back keeps the new order.
    click(list->segment(), list->segment()->titleRect(1).center().toPoint());
    click(list->segment(), list->segment()->titleRect(0).center().toPoint());
    EXPECT_EQ(titles(list->dataList()), expected);
}

// Through the window, as the desktop delivers a drag: the pressed row keeps the mouse while its
// picture is dragged, so the moves reach the drag and the release ends it.
TEST_F(CategoryListTest, WindowDragFollowsThePointerAndEndsOnRelease)
{
    NMCategoryListController *list = openList();
    ASSERT_NE(list, nullptr);
    NMSortableTableView *table = list->tableView();
    QWindow *window = host->windowHandle();
    ASSERT_NE(window, nullptr);
    const QStringList before = titles(list->dataList());
    auto at = [&](qreal y) { return table->contentView()->mapTo(host.get(), QPointF(100, y)).toPoint(); };
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, at(rowY(2)));
    step(0.6);
    ASSERT_TRUE(table->isDragging());
    EXPECT_TRUE(table->cellAt(2)->isVisible());
    EXPECT_TRUE(table->cellAt(2)->isPlaceholder());
    for (int row : {1, 0}) {
        QTest::mouseMove(window, at(rowY(row)));
        step(0.1);
    }
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, at(rowY(0)));
    step(0.5);
    EXPECT_FALSE(table->isDragging());
    EXPECT_EQ(list->orderSaveCount(), 1);
    QStringList expected = before;
    expected.move(2, 0);
    EXPECT_EQ(titles(list->dataList()), expected);
    EXPECT_FALSE(table->cellAt(0)->isPlaceholder());
    EXPECT_EQ(list, nav->topViewController());
}

// A segment click during a drag: the drop saves the dragged expense order (the income order
// stays), then the income list shows.
TEST_F(CategoryListTest, SegmentChangeDuringADragSavesTheDraggedDirection)
{
    NMCategoryListController *list = openList();
    ASSERT_NE(list, nullptr);
    const QStringList expenses = titles(list->expenseList());
    const QStringList incomeOrder = NMCategoryHelper::categoryOrderModel().getOrderList(2);
    dragRow(list, 2, {rowY(1), rowY(0)}, false);
    ASSERT_TRUE(list->tableView()->isDragging());
    list->segment()->setCurrentIndex(1);
    emit list->segment()->valueChanged();
    mouse(list->tableView()->viewport(), QEvent::MouseButtonRelease,
          list->tableView()->contentView()->mapTo(list->tableView()->viewport(), QPointF(100, rowY(0))), Qt::NoButton);
    step(0.5);
    EXPECT_FALSE(list->tableView()->isDragging());
    QStringList expected = expenses;
    expected.move(2, 0);
    EXPECT_EQ(NMCategoryHelper::categoryOrderModel().getOrderList(1).mid(0, 3), expected.mid(0, 3));
    EXPECT_EQ(NMCategoryHelper::categoryOrderModel().getOrderList(2), incomeOrder);
    EXPECT_EQ(list->tableView()->dataArray(), &list->dataList());
    EXPECT_EQ(titles(*list->tableView()->dataArray()), titles(list->incomeList()));
}

// The background worker busy with a long job (a sync's pages, an erase): the dropped order is
// handed over without waiting, and a reload asked for meanwhile waits for it, so the list never
// shows the old order again.
TEST_F(CategoryListTest, ADropNeverWaitsForABusyBackgroundWorker)
{
    NMCategoryListController *list = openList();
    ASSERT_NE(list, nullptr);
    QStringList expected = titles(list->dataList());
    expected.move(2, 0);
    dragRow(list, 2, {rowY(1), rowY(0)}, false);
    ASSERT_TRUE(list->tableView()->isDragging());
    {
        nmtest::WorkerHold hold;
        NMSortableTableView *table = list->tableView();
        mouse(table->viewport(), QEvent::MouseButtonRelease, table->contentView()->mapTo(table->viewport(), QPointF(100, rowY(0))),
              Qt::NoButton);
        // The drop settles on the clock alone: nothing here waits for the worker.
        for (int i = 0; i < 10; ++i) {
            advance(0.05);
            QCoreApplication::processEvents();
        }
        EXPECT_FALSE(hold.ranOut()) << "the drop waited for the worker";
        EXPECT_FALSE(table->isDragging());
        EXPECT_EQ(list->orderSaveCount(), 1);
        EXPECT_EQ(titles(list->dataList()), expected);
        list->refreshCategory();
        EXPECT_EQ(titles(list->dataList()), expected);
    }
    step(0.4);
    EXPECT_EQ(NMCategoryHelper::categoryOrderModel().getOrderList(1).mid(0, 3), expected.mid(0, 3));
    EXPECT_EQ(titles(list->dataList()), expected);
}

// A long press in the header band lifts nothing.
TEST_F(CategoryListTest, PressOutsideRowsLiftsNothing)
{
    NMCategoryListController *list = openList();
    ASSERT_NE(list, nullptr);
    NMSortableTableView *table = list->tableView();
    const QPoint band = table->contentView()->mapTo(table->viewport(), QPoint(100, 20));
    mouse(table->viewport(), QEvent::MouseButtonPress, band, Qt::LeftButton);
    step(0.6);
    EXPECT_FALSE(table->isDragging());
    mouse(table->viewport(), QEvent::MouseButtonRelease, band, Qt::NoButton);
    EXPECT_EQ(list->orderSaveCount(), 0);
}

// Holding the snapshot at the bottom edge scrolls 3 points a step to the end, taking the item
// to the last row; the drop saves the order.
TEST_F(CategoryListTest, BottomEdgeScrollsToTheEnd)
{
    NMCategoryListController *list = openList();
    ASSERT_NE(list, nullptr);
    NMSortableTableView *table = list->tableView();
    const int rows = table->rowCount();
    ASSERT_GT(rows * NMSortableTableView::kRowHeight, table->viewport()->height());
    const QString moved = list->dataList()[0].title;
    const qreal bottom = table->verticalScrollBar()->value() + table->viewport()->height() - 10;
    dragRow(list, 0, {rowY(1), bottom}, false);
    ASSERT_TRUE(table->isDragging());
    EXPECT_TRUE(table->isAutoScrolling());
    EXPECT_EQ(table->autoScrollDirection(), 1);
    const int offset = table->verticalScrollBar()->value();
    table->scrollTableView();
    EXPECT_EQ(table->verticalScrollBar()->value(), offset + 3);
    for (int i = 0; i < 2000 && table->isAutoScrolling(); ++i)
        table->scrollTableView();
    EXPECT_FALSE(table->isAutoScrolling());
    EXPECT_EQ(table->verticalScrollBar()->value(), table->verticalScrollBar()->maximum());
    const QPoint at = table->contentView()->mapTo(table->viewport(), QPoint(100, int(table->snapshotView()->geometry().center().y())));
    mouse(table->viewport(), QEvent::MouseButtonRelease, at, Qt::NoButton);
    step(0.4);
    EXPECT_EQ(list->dataList().back().title, moved);
    EXPECT_EQ(list->orderSaveCount(), 1);
    EXPECT_EQ(NMCategoryHelper::categoryOrderModel().getOrderList(1).last(), moved);
}

// A cloud change during a drag reloads after the drop; one outside a drag reloads at once.
TEST_F(CategoryListTest, ReloadDuringADragWaitsForItsEnd)
{
    NMCategoryListController *list = openList();
    ASSERT_NE(list, nullptr);
    const int rows = list->tableView()->rowCount();
    dragRow(list, 1, {rowY(1) + 4}, false);
    ASSERT_TRUE(list->tableView()->isDragging());
    addCategory("Taxi", NMCategoryModel::kWayCost);
    nm::NotificationCenter::defaultCenter().post(QString::fromLatin1(kNMCloudDidUpdateACategoryNotification), QString("x"));
    EXPECT_EQ(list->tableView()->rowCount(), rows);
    NMSortableTableView *table = list->tableView();
    const QPoint at = table->contentView()->mapTo(table->viewport(), QPoint(100, int(rowY(1))));
    mouse(table->viewport(), QEvent::MouseButtonRelease, at, Qt::NoButton);
    step(0.4);
    EXPECT_EQ(list->tableView()->rowCount(), rows + 1);
    addCategory("Bus", NMCategoryModel::kWayCost);
    nm::NotificationCenter::defaultCenter().post(QString::fromLatin1(kNMCloudDidRemoveACategoryNotification), QVariantMap{});
    EXPECT_EQ(list->tableView()->rowCount(), rows + 2);
}

class CategoryDeleteTest : public CategoryListTest {
protected:
    NMCategoryDeleteController *openPopup(const QString &title)
    {
        NMCategoryListController *list = openList();
        if (!list)
            return nullptr;
        const auto &rows = list->dataList();
        const auto it = std::find_if(rows.begin(), rows.end(), [&](const NMCategoryModel &c) { return c.title == title; });
        if (it == rows.end())
            return nullptr;
        click(list->tableView()->cellAt(int(it - rows.begin())));
        step(1.6);
        editor = topEditor();
        if (!editor || !editor->deleteButton())
            return nullptr;
        click(editor->deleteButton());
        step(1.6);
        if (!editor->popupController())
            return nullptr;
        return qobject_cast<NMCategoryDeleteController *>(editor->popupController()->topViewController());
    }
    NMCategoryAddingController *editor = nullptr;
};

// The popup counts live records; delete flags the category with all its records (deleted ones
// again), takes it out of the order, closes the editor and is heard once.
TEST_F(CategoryDeleteTest, DeletesTheCategoryWithItsRecords)
{
    const NMCategoryModel food = addCategory("Food", NMCategoryModel::kWayCost, "Lunch");
    const auto a = addRecord(food, "Food");
    const auto b = addRecord(food, "Lunch");
    const auto gone = addRecord(food, "Food", true);
    int heard = 0;
    nm::NotificationCenter::defaultCenter().addObserver(host.get(), kNMDidDeleteACategoryCompletionNotification,
                                                        [&](const nm::Notification &) { ++heard; });
    NMCategoryDeleteController *popup = openPopup("Food");
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->tipLabel()->text().endsWith("\n(2)"));
    EXPECT_EQ(popup->nameLabel()->text(), "Food");
    click(popup->deleteButton());
    step(1.6);
    EXPECT_EQ(heard, 1);
    EXPECT_TRUE(category(food.primaryID)->deleted);
    for (const auto &r : {a, b, gone})
        EXPECT_TRUE(record(r.md5)->deleted);
    EXPECT_FALSE(NMCategoryHelper::categoryOrderModel().getOrderList(1).contains("Food"));
    auto *list = qobject_cast<NMCategoryListController *>(nav->topViewController());
    ASSERT_NE(list, nullptr);
    for (const auto &c : list->dataList())
        EXPECT_NE(c.title, "Food");
    nm::NotificationCenter::defaultCenter().removeObservers(host.get());
}

// The background worker busy: the delete is handed over with the loading look shown and a
// second tap doing nothing; once the worker is free the category goes and the popup closes.
TEST_F(CategoryDeleteTest, DeleteNeverWaitsForABusyBackgroundWorker)
{
    const NMCategoryModel food = addCategory("Food", NMCategoryModel::kWayCost);
    const auto a = addRecord(food, "Food");
    const auto heard = countPosts(kNMDidDeleteACategoryCompletionNotification);
    NMCategoryDeleteController *popup = openPopup("Food");
    ASSERT_NE(popup, nullptr);
    {
        nmtest::WorkerHold hold;
        click(popup->deleteButton());
        click(popup->deleteButton());
        EXPECT_FALSE(hold.ranOut()) << "the delete waited for the worker";
        EXPECT_EQ(nm::ProgressHud::shared().kind(), nm::ProgressHud::Kind::Loading);
        EXPECT_NE(editor->popupController(), nullptr);
        EXPECT_FALSE(category(food.primaryID)->deleted);
    }
    step(1.6);
    EXPECT_EQ(*heard, 1);
    EXPECT_TRUE(category(food.primaryID)->deleted);
    EXPECT_TRUE(record(a.md5)->deleted);
    EXPECT_NE(topEditor(), editor);
    EXPECT_NE(nm::ProgressHud::shared().kind(), nm::ProgressHud::Kind::Loading);
}

// Without records the tip ends in "(0)"; a title missing from the order still deletes, the
// order staying as it was.
TEST_F(CategoryDeleteTest, CategoryWithoutRecordsOrOrderEntry)
{
    NMCategoryModel taxi = NMCategoryModel::create("Taxi", NMCategoryModel::kWayCost, "#123456", "car");
    ASSERT_TRUE(db->write([&] { db->addOrUpdate(taxi); }));
    const QStringList order = NMCategoryHelper::categoryOrderModel().getOrderList(1);
    ASSERT_FALSE(order.contains("Taxi"));
    NMCategoryDeleteController *popup = openPopup("Taxi");
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->tipLabel()->text().endsWith("\n(0)"));
    click(popup->deleteButton());
    step(1.6);
    EXPECT_TRUE(category(taxi.primaryID)->deleted);
    EXPECT_EQ(NMCategoryHelper::categoryOrderModel().getOrderList(1), order);
}

// Closing the popup writes nothing; a write made to fail changes nothing, keeps the popup and
// shows the error toast.
TEST_F(CategoryDeleteTest, DismissOrFailedWriteChangesNothing)
{
    const NMCategoryModel food = addCategory("Food", NMCategoryModel::kWayCost);
    const auto a = addRecord(food, "Food");
    int heard = 0;
    nm::NotificationCenter::defaultCenter().addObserver(host.get(), kNMDidDeleteACategoryCompletionNotification,
                                                        [&](const nm::Notification &) { ++heard; });
    NMCategoryDeleteController *popup = openPopup("Food");
    ASSERT_NE(popup, nullptr);
    editor->popupController()->dismiss();
    step(1.6);
    EXPECT_EQ(editor->popupController(), nullptr);
    EXPECT_EQ(topEditor(), editor);
    EXPECT_FALSE(category(food.primaryID)->deleted);
    EXPECT_FALSE(record(a.md5)->deleted);

    click(editor->deleteButton());
    step(1.6);
    ASSERT_NE(editor->popupController(), nullptr);
    popup = qobject_cast<NMCategoryDeleteController *>(editor->popupController()->topViewController());
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(db->execute("CREATE TRIGGER refuse_record BEFORE UPDATE ON NMSingleRecordModel BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    click(popup->deleteButton());
    step(1.6);
    ASSERT_TRUE(db->execute("DROP TRIGGER refuse_record"));
    EXPECT_EQ(nm::ProgressHud::shared().kind(), nm::ProgressHud::Kind::Error);
    EXPECT_NE(editor->popupController(), nullptr);
    EXPECT_EQ(heard, 0);
    EXPECT_FALSE(category(food.primaryID)->deleted);
    EXPECT_FALSE(record(a.md5)->deleted);
    EXPECT_TRUE(NMCategoryHelper::categoryOrderModel().getOrderList(1).contains("Food"));
    nm::NotificationCenter::defaultCenter().removeObservers(host.get());
}

} // namespace

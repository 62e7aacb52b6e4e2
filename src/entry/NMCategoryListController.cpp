/*
 * Runs the category management screen. setupSubviews builds the segment, the sortable table and
 * the add button and registers for cloud notifications; refreshCategory reads both direction lists
 * and points the table at the one the segment selects. The table holds a pointer into expenseList_
 * or incomeList_, so comparing dataList() with the table's dataArray() shows which list is on
 * screen. The end of a drag saves the held list's order on the background worker. savesUnanswered_
 * and reloadPending_ make reloads wait for drags and unanswered saves, and the drag-end handler or
 * the last save reply then runs the postponed reload.
 */
#include "NMCategoryListController.h"

#include "ColorExtensions.h"
#include "FeedbackExtensions.h"
#include "Glossmer.h"
#include "NMBackgroundWorker.h"
#include "NMCategoryAddingController.h"
#include "NMCategoryHelper.h"
#include "NMDatabase.h"
#include "NMInOutSegment.h"
#include "NMScreenRegistry.h"
#include "NMSortableTableView.h"
#include "NMToast.h"
#include "NotificationCenter.h"
#include "ObjectHandlerExtensions.h"
#include "ScreenExtensions.h"
#include "ViewControllerExtensions.h"
#include "ViewExtensions.h"

using namespace nm;

void NMCategoryListController::registerScreen()
{
    NMScreenRegistry::registerScreen(QStringLiteral("NMCategoryListController"),
                                     [](const QVariantMap &) { return new NMCategoryListController; });
}

NMCategoryListController::NMCategoryListController(QObject *parent) : NMBaseController(parent) {}

NMCategoryListController::~NMCategoryListController() { NotificationCenter::defaultCenter().removeObservers(this); }

std::vector<NMCategoryModel> &NMCategoryListController::dataList()
{
    // Index 0, or no segment yet, selects the expense list; any other index selects the income
    // list. The returned reference is the object the table keeps a pointer to.
    return segment_ && segment_->currentIndex() != 0 ? incomeList_ : expenseList_;
}

qint64 NMCategoryListController::way() const
{
    return segment_ && segment_->currentIndex() != 0 ? NMCategoryModel::kWayEarn : NMCategoryModel::kWayCost;
}

void NMCategoryListController::setupSubviews()
{
    QWidget *v = view();
    QWidget *bar = nm_setupBarScreen(this, NMLocalizedString(QStringLiteral("category")));
    registerNotifications();

    segment_ = new NMInOutSegment(v);
    segment_->setObjectName(QStringLiteral("categorySegment"));
    connect(segment_, &NMInOutSegment::valueChanged, this, &NMCategoryListController::segmentValueChanged);

    tableView_ = new NMSortableTableView(v);
    tableView_->setObjectName(QStringLiteral("categoryTable"));
    QPointer<NMCategoryListController> self(this);
    // Runs when a drag ends. A real move is saved first, so the save is counted before any reload
    // below; that reload therefore stays pending until the save reply arrives.
    tableView_->didMoveCellHandler = [self](int from, int to) {
        if (!self)
            return;
        if (from != to)
            self->saveCategoryListOrder();
        // The reload postponed during the drag runs here. It rereads both lists and points the
        // table at the segment's list, which also covers a segment change made during the drag.
        if (self->reloadPending_) {
            self->reloadPending_ = false;
            self->refreshCategory();
        } else if (self->tableView_->dataArray() != &self->dataList()) {
            // The segment changed during the drag: its list shows now.
            self->segmentValueChanged();
        }
    };
    tableView_->didSelectRowHandler = [self](int row) {
        if (!self)
            return;
        nm_peekFeedback();
        self->editingWithIndexPath(row);
    };

    QPointer<QWidget> back = nm_addBarButton(this, FlatGlyphButton::Back, false, [this] { nm_popAction(this); });
    addButton_ = nm_flatButtonWithTarget([self] {
        if (self)
            self->addAction();
    }, QRect(0, 0, 24, 24), FlatGlyphButton::Add, nm_mainColor(), QColor(0x33, 0x33, 0x33), bar);
    addButton_->setObjectName(QStringLiteral("addButton"));
    addButton_->show();
    // The segment below the bar, the table below the segment and the add button at the bar's
    // right, centred on the back button.
    nm_layoutOnResize(this, {v, bar}, [this, bar, back] {
        QWidget *v = view();
        // top is the first pixel row under the bar, because QRect::bottom() is inclusive. With a
        // bar ending at y 63, the segment spans 64..117 and the table starts at 123 (64 + 54 + 5).
        const int top = bar->geometry().bottom() + 1;
        segment_->setGeometry(15, top, v->width() - 30, 54);
        const int tableTop = top + 54 + 5;
        // std::max keeps the height non-negative when the view is shorter than the area above the
        // table.
        tableView_->setGeometry(0, tableTop, v->width(), std::max(0, v->height() - tableTop));
        // The QPointer makes placement of the add button stop once the back button is gone. The
        // button sits 15 points from the bar's right edge, with its 24-point height centred on the
        // back button.
        if (back)
            addButton_->move(bar->width() - 15 - 24, back->geometry().center().y() - 12);
        // The bar is raised so it stays above the segment and the table.
        bar->raise();
    });
}

void NMCategoryListController::setupDefaultData() { refreshCategory(); }

void NMCategoryListController::viewWillAppear(bool animated)
{
    NMBaseController::viewWillAppear(animated);
    // Only a loaded view has a table to refresh.
    if (isViewLoaded())
        refreshCategory();
}

void NMCategoryListController::registerNotifications()
{
    QPointer<NMCategoryListController> self(this);
    auto reload = [self](const Notification &) {
        if (self && self->isViewLoaded())
            self->refreshCategory();
    };
    // Both cloud notifications share one reload. It does nothing once the screen is destroyed or
    // before its view is loaded.
    nm_addNotifications(this, QString::fromLatin1(kNMCloudDidRemoveACategoryNotification), reload);
    nm_addNotifications(this, QString::fromLatin1(kNMCloudDidUpdateACategoryNotification), reload);
}

void NMCategoryListController::refreshCategory()
{
    if (!tableView_)
        return;
    // Not during a drag, nor before the order saved last is stored (it would show the old one).
    if (tableView_->isDragging() || savesUnanswered_ > 0) {
        // The flag is consumed by the drag-end handler or by the reply to the last unanswered
        // save.
        reloadPending_ = true;
        return;
    }
    expenseList_ = NMCategoryHelper::userCategoryListForCosting(true);
    incomeList_ = NMCategoryHelper::userCategoryListForEarning(true);
    // The table receives the address of a member vector. Later reads assign into the same vector,
    // so the pointer stays valid across them.
    tableView_->setDataArray(&dataList());
    tableView_->reloadData();
}

void NMCategoryListController::segmentValueChanged()
{
    // During a drag the table keeps its list, and the drag-end handler applies the segment
    // afterwards.
    if (tableView_->isDragging())
        return;
    tableView_->setDataArray(&dataList());
    tableView_->reloadData();
    nm_fade(tableView_);
}

void NMCategoryListController::addAction()
{
    auto *editor = new NMCategoryAddingController;
    editor->setPresetWay(way());
    // Without a navigation controller the editor cannot be shown. It is deleted here because
    // nothing else owns it.
    if (!navigationController()) {
        delete editor;
        return;
    }
    nm_pushViewController(this, editor, true);
}

void NMCategoryListController::editingWithIndexPath(int row)
{
    const std::vector<NMCategoryModel> &list = dataList();
    // A row outside the shown list opens nothing.
    if (row < 0 || row >= int(list.size()) || !navigationController())
        return;
    auto *editor = new NMCategoryAddingController;
    // The delete button is offered only while the shown list has more than five categories; with
    // exactly five it is hidden.
    editor->setNeedDeleteButton(list.size() > 5);
    editor->setEditingCategoryModel(list[size_t(row)]);
    editor->setPresetWay(way());
    nm_pushViewController(this, editor, true);
}

void NMCategoryListController::saveCategoryListOrder()
{
    // The way of the list the table holds, which a segment change during a drag does not swap.
    const qint64 w = tableView_->dataArray() == &incomeList_ ? NMCategoryModel::kWayEarn : NMCategoryModel::kWayCost;
    // The list is copied, and the worker lambda captures that copy. A reload that reassigns the
    // member lists therefore cannot change what gets written.
    const std::vector<NMCategoryModel> list = *tableView_->dataArray();
    // orderSaves_ only counts saves. savesUnanswered_ is decremented in the reply, and while it is
    // above zero it holds reloads back.
    ++orderSaves_;
    ++savesUnanswered_;
    QPointer<NMCategoryListController> self(this);
    NMBackgroundWorker::sharedInstance().async([w, list] { return NMCategoryHelper::updateCategoryOrderWithWay(w, list); },
                                               [self](bool ok) {
                                                   // The error toast shows even when the screen has
                                                   // been destroyed; only the counter update needs the
                                                   // screen.
                                                   if (!ok)
                                                       NMToast::toastErrorInfo(NMDatabase::saveFailedText(QStringLiteral("save_record_failed")));
                                                   if (!self)
                                                       return;
                                                   // A reload asked for meanwhile reads the stored order now.
                                                   if (--self->savesUnanswered_ == 0 && self->reloadPending_) {
                                                       self->reloadPending_ = false;
                                                       self->refreshCategory();
                                                   }
                                               });
}

bool NMCategoryListController::escapePressed()
{
    // Escape leaves the screen the same way the back button does.
    nm_popAction(this);
    return true;
}

#pragma once
// The category management screen: the expense/income segment over the categories of that
// direction in the user's order. A click on a row opens the editor for it, the add button the
// editor for a new category of the shown direction; a long press lifts a row to drag it to a
// new place, and a drop on another row saves that direction's order on the background worker.
// The lists are read again on every appearance and on the cloud's category changes; a reload
// that arrives during a drag, or before the order saved is stored, waits for that.

#include "NMBaseController.h"
#include "NMCategoryModel.h"

#include <vector>

class NMInOutSegment;
class NMSortableTableView;

namespace nm {
class FlatGlyphButton;
}

class NMCategoryListController : public nm::NMBaseController {
    Q_OBJECT
public:
    explicit NMCategoryListController(QObject *parent = nullptr);
    ~NMCategoryListController() override;

    static void registerScreen();

    NMInOutSegment *segment() const { return segment_; }
    NMSortableTableView *tableView() const { return tableView_; }
    nm::FlatGlyphButton *addButton() const { return addButton_; }
    const std::vector<NMCategoryModel> &expenseList() const { return expenseList_; }
    const std::vector<NMCategoryModel> &incomeList() const { return incomeList_; }
    std::vector<NMCategoryModel> &dataList();
    // 1 expense for segment index 0, else 2 income.
    qint64 way() const;

    void refreshCategory();
    void addAction();
    void editingWithIndexPath(int row);
    // Hands the order of the list the table holds (the shown direction, also when the segment
    // changed during the drag) to the background worker; an error toast when the write failed.
    // Reloads wait until every order handed over is stored.
    void saveCategoryListOrder();
    // Number of order saves made (each a write on the worker).
    int orderSaveCount() const { return orderSaves_; }

    void setupSubviews() override;
    void setupDefaultData() override;
    void viewWillAppear(bool animated) override;
    bool escapePressed() override;

private:
    void segmentValueChanged();
    void registerNotifications();

    NMInOutSegment *segment_ = nullptr;
    NMSortableTableView *tableView_ = nullptr;
    nm::FlatGlyphButton *addButton_ = nullptr;
    std::vector<NMCategoryModel> expenseList_;
    std::vector<NMCategoryModel> incomeList_;
    bool reloadPending_ = false;
    int orderSaves_ = 0;
    int savesUnanswered_ = 0;
};

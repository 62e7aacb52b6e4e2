#pragma once
// A category's budget detail: pushed from its row on the budget main screen, it loads the
// category's figures of the current period and shows them over a blurred picture of the main
// screen; the back button or a drag pops it.

#include "NMBaseController.h"
#include "NQBudgetCategoryCellsPositionInfo.h"
#include "NQBudgetDetailOfCategoryUIModel.h"

#include <QPixmap>

namespace nm {

class NQBudgetDetailOfCategory;
class NQSingleCategoryBudgetDetailPresenter;

class NQSingleCategoryBudgetDetailController : public NMBaseController {
    Q_OBJECT
public:
    NQSingleCategoryBudgetDetailController(const QString &tagKey, const NQBudgetCategoryCellsPositionInfo &position,
                                           QObject *parent = nullptr);

    NQBudgetDetailOfCategory *budgetDetailView();
    NQSingleCategoryBudgetDetailPresenter *presenter() const { return presenter_; }
    const NQBudgetCategoryCellsPositionInfo &cellsStartPosition() const { return position_; }
    QPixmap preViewSnapshot;
    // What the opening screen already knows of the category, shown until the own load ends.
    void showInitialModel(const NQBudgetDetailOfCategoryUIModel &model);

    void pop();

protected:
    void loadView() override;
    void setupSubviews() override;
    void viewDidAppear(bool animated) override;

private:
    NQSingleCategoryBudgetDetailPresenter *presenter_;
    NQBudgetDetailOfCategory *detailView_ = nullptr;
    NQBudgetCategoryCellsPositionInfo position_;
    bool loaded_ = false;
};

} // namespace nm

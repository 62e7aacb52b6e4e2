#pragma once
// The figures and rows of the budget main screen and its storage work. Each load is numbered:
// it puts up its own loading indicator and always takes it down, and only the newest load's
// figures reach the rows and the panel.

#include "NMBudgetInfo.h"
#include "NQBudgetCategoryDisplayModel.h"
#include "NQBudgetPresenter.h"

#include <QPointer>
#include <QVariantMap>
#include <memory>
#include <optional>
#include <vector>

namespace nm {

class NQBudgetCategoryCell;
class NQBudgetMainViewController;

class NQBudgetMainPresenter : public NQBudgetPresenter {
    Q_OBJECT
public:
    explicit NQBudgetMainPresenter(NQBudgetMainViewController *attachView, QObject *parent = nullptr);

    // Starts a load; returns its number.
    quint64 startLoadBudgetData();
    // Applies the figures of load number `generation` (ignored unless it is the newest).
    bool applyFigures(quint64 generation, std::shared_ptr<const NMBudgetInfo> info);
    void setupCategoryList();
    static void updateUIModelInfo(NQBudgetCategoryDisplayModel &model);

    int numberOfItems() const { return int(dataList_.size()); }
    NQBudgetCategoryDisplayModel *itemModelWithIndex(int index);
    QVariantMap baseInfoParams() const;

    void budgetGeneralViewDidTapBackButton();
    void budgetGeneralViewDidTapEditBudget();
    void budgetGeneralViewDidSelectRow(int index, NQBudgetCategoryCell *cell);
    void budgetGeneralViewDidExpendRow(int index, NQBudgetCategoryCell *cell);

    qint64 monthStartDay() const { return monthStartDay_; }
    std::shared_ptr<const NMBudgetInfo> budgetInfo() const { return budgetInfo_; }
    QPointer<NQBudgetCategoryCell> lastestExpandCell;
    int loadingViewCount() const;
    // The lift of the list while a row's keypad is open (0 when not lifted).
    int liftedBy() const { return lift_; }

private:
    QPointer<NQBudgetMainViewController> attachView_;
    std::optional<NMBudgetModel> budgetModel_;
    qint64 monthStartDay_ = 0;
    std::shared_ptr<const NMBudgetInfo> budgetInfo_;
    std::vector<std::unique_ptr<NQBudgetCategoryDisplayModel>> dataList_;
    NQBudgetCategoryDisplayModel blank_;
    quint64 generation_ = 0;
    int lift_ = 0;
};

} // namespace nm

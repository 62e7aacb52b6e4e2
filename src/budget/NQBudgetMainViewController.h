#pragma once
// The budget main screen: the top panel and one row per expense category. The left part of a
// row types its budget on the category keypad, the rest opens its detail; the panel's edit
// button changes the total and the begin day on the total keypad.

#include "NMBaseController.h"

namespace nm {

class NQBudgetCategoryCell;
class NQBudgetGeneralView;
class NQBudgetMainPresenter;
class NQBugetSettingPresenter;
struct NQBudgetCategoryDisplayModel;

class NQBudgetMainViewController : public NMBaseController {
    Q_OBJECT
public:
    explicit NQBudgetMainViewController(QObject *parent = nullptr);
    ~NQBudgetMainViewController() override;

    NQBudgetGeneralView *budgetGeneralView();
    NQBudgetMainPresenter *presenter() const { return presenter_; }
    NQBugetSettingPresenter *settingPresenter();
    NQBudgetCategoryCell *lastestSelectedCell() const;
    QWidget *backItem();

    void budgetDataLoadFinshed(NQBudgetMainPresenter *presenter);
    void didTapBudgetSetting(NQBudgetMainPresenter *presenter);
    // Pushes the category's detail, growing out of its row.
    void openDetail(const NQBudgetCategoryDisplayModel &model, NQBudgetCategoryCell *cell);

protected:
    void loadView() override;
    void setupSubviews() override;
    void setupDefaultData() override;

private:
    NQBudgetGeneralView *generalView_ = nullptr;
    NQBudgetMainPresenter *presenter_ = nullptr;
    NQBugetSettingPresenter *settingPresenter_ = nullptr;
};

} // namespace nm

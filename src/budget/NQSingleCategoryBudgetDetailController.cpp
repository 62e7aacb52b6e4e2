/*
 * Ties one category's detail view to its presenter, which starts loading in its own constructor.
 * When the load ends with a model, the controller marks itself loaded and fills the view. Until
 * then showInitialModel may fill the view with what the caller already had. After the load it is
 * ignored, so earlier figures never cover the loaded ones. The view is made lazily on first use
 * and the same one serves loadView and setupSubviews.
 */
#include "NQSingleCategoryBudgetDetailController.h"

#include "FeedbackExtensions.h"
#include "NavigationController.h"
#include "NQBudgetDetailOfCategory.h"
#include "NQBudgetDetailOfCategoryInfoView.h"
#include "NQSingleCategoryBudgetDetailPresenter.h"
#include "SoundEffectManager.h"
#include <algorithm>
#include <cmath>

namespace nm {

NQSingleCategoryBudgetDetailController::NQSingleCategoryBudgetDetailController(
    const QString &tagKey, const NQBudgetCategoryCellsPositionInfo &position, QObject *parent)
    : NMBaseController(parent), position_(position)
{
    presenter_ = new NQSingleCategoryBudgetDetailPresenter(tagKey, this);
    presenter_->budgetDataLoadFinshed = [this] {
        if (presenter_->uiModel()) {
            loaded_ = true;
            budgetDetailView()->loadUIModel(*presenter_->uiModel());
        }
    };
    // Calling budgetDetailView() here creates the view, so it holds the cell positions before
    // loadView sets it.
    budgetDetailView()->setElementsPosition(position_);
}

void NQSingleCategoryBudgetDetailController::showInitialModel(const NQBudgetDetailOfCategoryUIModel &model)
{
    if (!loaded_)
        budgetDetailView()->loadUIModel(model);
}

void NQSingleCategoryBudgetDetailController::viewDidAppear(bool animated)
{
    NMBaseController::viewDidAppear(animated);
    // Shown without the growing transition, the header still takes its own layout.
    budgetDetailView()->infoView()->toEndPosition();
}

NQBudgetDetailOfCategory *NQSingleCategoryBudgetDetailController::budgetDetailView()
{
    if (!detailView_)
        detailView_ = new NQBudgetDetailOfCategory;
    return detailView_;
}

void NQSingleCategoryBudgetDetailController::loadView()
{
    setView(budgetDetailView());
}

void NQSingleCategoryBudgetDetailController::setupSubviews()
{
    NQBudgetDetailOfCategory *v = budgetDetailView();
    v->setBackdrop(preViewSnapshot);
    v->backAction = [this] {
        SoundEffectManager::shared().playLightClick();
        pop();
    };
    v->dragDismissAction = [this] { pop(); };
}

void NQSingleCategoryBudgetDetailController::pop()
{
    nm_popFeedback();
    // Both the back button and the drag call pop. Popping only while this screen is on top keeps a
    // second call from popping the screen beneath it.
    if (NavigationController *nav = navigationController(); nav && nav->topViewController() == this)
        nav->popViewController(true);
}

} // namespace nm

/*
 * Drives the budget main screen: it owns the main presenter and builds the general view and the
 * total keypad's presenter lazily, each on first use. budgetDataLoadFinshed takes a load's begin
 * day and total into the keypad presenter and reloads the view. Loads start when default data is
 * set up, when the keypad confirms an amount, and when stored records, categories or the budget
 * change. A row's detail is pushed onto the navigation stack of the current top controller.
 */
#include "NQBudgetMainViewController.h"

#include "ColorExtensions.h"
#include "FlatGlyphButton.h"
#include "NQBudgetCategoryCell.h"
#include "NQBudgetGeneralView.h"
#include "NQBudgetMainPresenter.h"
#include "NQBugetSettingPresenter.h"
#include "NQSingleCategoryBudgetDetailController.h"
#include "NQSingleCategoryBudgetDetailPresenter.h"
#include "NavigationController.h"
#include "PickerSetters.h"
#include "ViewControllerExtensions.h"
#include "WidgetRendering.h"
#include "NMBookChangeMonitor.h"
#include "NMBudgetModel.h"
#include "NMSingleRecordModel.h"

#include <algorithm>
#include <cmath>

namespace nm {

NQBudgetMainViewController::NQBudgetMainViewController(QObject *parent) : NMBaseController(parent)
{
    // Parented to this controller, so Qt deletes the presenter with it.
    presenter_ = new NQBudgetMainPresenter(this, this);
    // Stored changes made elsewhere (the sync engine) load the figures again, but not under an
    // open keypad.
    auto *monitor = new NMBookChangeMonitor(
        {&NMSingleRecordModel::schema(), &NMCategoryModel::schema(), &NMBudgetModel::schema()}, this);
    monitor->setHandler([this](const NMBookChangeMonitor::Change &) {
        // Before the view exists there is nothing to refresh; setupDefaultData starts the first
        // load once the view is set up.
        if (!isViewLoaded())
            return true;
        // A lift above 0 means a row's keypad is open, so the handler returns false instead of
        // reloading the rows under it.
        if (presenter_->liftedBy() > 0)
            return false;
        presenter_->startLoadBudgetData();
        return true;
    });
}

NQBudgetMainViewController::~NQBudgetMainViewController() = default;

NQBudgetGeneralView *NQBudgetMainViewController::budgetGeneralView()
{
    // Built once and shared, so loadView, backItem and setupSubviews all reach the same view
    // whichever runs first.
    if (!generalView_)
        generalView_ = new NQBudgetGeneralView;
    return generalView_;
}

NQBugetSettingPresenter *NQBudgetMainViewController::settingPresenter()
{
    if (!settingPresenter_) {
        // Every amount confirmed on the total keypad starts a fresh load, which supersedes any
        // load still running.
        settingPresenter_ = new NQBugetSettingPresenter(view(), this);
        settingPresenter_->moneyDidInputComplete = [this](qint64, const QString &) { presenter_->startLoadBudgetData(); };
    }
    return settingPresenter_;
}

NQBudgetCategoryCell *NQBudgetMainViewController::lastestSelectedCell() const
{
    return presenter_->lastestExpandCell;
}

QWidget *NQBudgetMainViewController::backItem()
{
    return budgetGeneralView()->backButton();
}

void NQBudgetMainViewController::loadView()
{
    setView(budgetGeneralView());
}

void NQBudgetMainViewController::setupSubviews()
{
    dk_setBackgroundColorPicker(view(), nq_viewGaryColorPicker());
    budgetGeneralView()->setPresenter(presenter_);
}

void NQBudgetMainViewController::setupDefaultData()
{
    presenter_->startLoadBudgetData();
}

void NQBudgetMainViewController::budgetDataLoadFinshed(NQBudgetMainPresenter *presenter)
{
    // The begin day is 0 for calendar months or 1 to 28. When no figures are loaded the keypad
    // gets a total of 0.
    settingPresenter()->setBeginDayIndex(unsigned(presenter->monthStartDay()));
    settingPresenter()->setMoney(presenter->budgetInfo() ? presenter->budgetInfo()->budgetCents : 0);
    budgetGeneralView()->reload();
}

void NQBudgetMainViewController::didTapBudgetSetting(NQBudgetMainPresenter *)
{
    settingPresenter()->moneyInputDidTap();
}

void NQBudgetMainViewController::openDetail(const NQBudgetCategoryDisplayModel &model, NQBudgetCategoryCell *cell)
{
    // The main screen sits inside the presented container, whose stack takes the detail.
    ViewController *top = currentViewController();
    // Without a top controller on a navigation stack, the tap pushes nothing.
    if (!top || !top->navigationController())
        return;
    auto *detail = new NQSingleCategoryBudgetDetailController(model.tagKey, NQBudgetCategoryCellsPositionInfo::ofCell(cell));
    // The main screen is grabbed before the push, while it is still drawn under the detail.
    detail->preViewSnapshot = nm_grab(view());
    // The detail gets a ready model only when figures are loaded; otherwise it starts without one.
    if (presenter_->budgetInfo())
        detail->showInitialModel(NQSingleCategoryBudgetDetailPresenter::modelFor(
            model.tagKey, *presenter_->budgetInfo(), NMBudgetModel::budgetObject(), model.iconName, model.iconBgColorHex));
    pushDetailBudgetViewController(top, detail);
}

} // namespace nm

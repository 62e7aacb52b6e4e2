/*
 * Runs the budget setting screen: the view's field opens the total keypad through the lazily built
 * presenter, and a confirmed amount is shown back in the field. Confirm hands off to onConfirm,
 * and back pops the top controller.
 */
#include "NQBudgetSettingViewController.h"

#include "NQBugetSettingPresenter.h"
#include "NQBugetSettingView.h"
#include "ViewControllerExtensions.h"
#include <algorithm>
#include <cmath>

namespace nm {

NQBudgetSettingViewController::NQBudgetSettingViewController(QObject *parent) : NMBaseController(parent) {}

NQBugetSettingView *NQBudgetSettingViewController::budgetSettingView()
{
    if (!settingView_)
        settingView_ = new NQBugetSettingView;
    return settingView_;
}

NQBugetSettingPresenter *NQBudgetSettingViewController::presenter()
{
    if (!presenter_) {
        presenter_ = new NQBugetSettingPresenter(view(), this);
        // Only the formatted text is used; the cents value is ignored on this screen.
        presenter_->moneyDidInputComplete = [this](qint64, const QString &formatted) {
            budgetSettingView()->setMoneyText(formatted);
        };
    }
    return presenter_;
}

void NQBudgetSettingViewController::loadView()
{
    setView(budgetSettingView());
}

void NQBudgetSettingViewController::setupSubviews()
{
    NQBugetSettingView *v = budgetSettingView();
    // Tapping the money field builds the presenter on first use, then opens the keypad.
    v->moneyTextfieldBecomeFirstResponse = [this] { presenter()->moneyInputDidTap(); };
    v->didTapConfirmButtonAction = [this] {
        if (onConfirm)
            onConfirm();
    };
    // The current top controller is popped when there is one; otherwise this controller pops
    // itself.
    v->didTapBackButton = [this] {
        if (ViewController *top = currentViewController())
            nm_popAction(top);
        else
            nm_popAction(this);
    };
}

} // namespace nm

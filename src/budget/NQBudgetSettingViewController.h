#pragma once
// The budget setting screen: asks for the total on the total keypad; its confirm goes on to the
// main screen (also without an amount).

#include "NMBaseController.h"

#include <functional>

namespace nm {

class NQBugetSettingPresenter;
class NQBugetSettingView;

class NQBudgetSettingViewController : public NMBaseController {
    Q_OBJECT
public:
    explicit NQBudgetSettingViewController(QObject *parent = nullptr);

    NQBugetSettingView *budgetSettingView();
    NQBugetSettingPresenter *presenter();
    // Set by the container: replaces this screen with a new main screen.
    std::function<void()> onConfirm;

protected:
    void loadView() override;
    void setupSubviews() override;

private:
    NQBugetSettingView *settingView_ = nullptr;
    NQBugetSettingPresenter *presenter_ = nullptr;
};

} // namespace nm

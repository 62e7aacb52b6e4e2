#pragma once
// The budget feature's presented screen: the main screen when a total is set, else the setting
// screen, whose confirm puts a new main screen in its place.

#include "NMBaseController.h"
#include "NMPresentDismissProtocol.h"
#include "NQBudgetMainViewController.h"
#include "NQBudgetSettingViewController.h"

#include <QPointer>

namespace nm {

class NQBudgetCategoryCell;

class NQBudgetViewController : public NMBaseController, public NMPresentDismissProtocol {
    Q_OBJECT
public:
    explicit NQBudgetViewController(QObject *parent = nullptr);

    NQBudgetMainViewController *mainVC() const { return mainVC_; }
    NQBudgetSettingViewController *settingVC() const { return settingVC_; }
    NQBudgetCategoryCell *lastestSelectedCell() const;
    QWidget *fadeOutBackItem() override;
    // Swaps the setting screen for a new main screen.
    void showMainScreen();

    static void registerScreen();

protected:
    void setupSubviews() override;

private:
    void embed(ViewController *child);

    QPointer<NQBudgetMainViewController> mainVC_;
    QPointer<NQBudgetSettingViewController> settingVC_;
};

} // namespace nm

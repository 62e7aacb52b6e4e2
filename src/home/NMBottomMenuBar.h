#pragma once
// The bar at the foot of the home receipt: settings, calendar and statistics icon buttons on
// the right and the budget button on the left. The settings button acts by itself; the home
// screen wires the other three.

#include <QAbstractButton>
#include <QWidget>

namespace nm {

class NMBudgetButton;

class NMBottomMenuBar : public QWidget {
    Q_OBJECT
public:
    explicit NMBottomMenuBar(QWidget *parent = nullptr);

    QAbstractButton *settingButton() const { return settingButton_; }
    QAbstractButton *calendarButton() const { return calendarButton_; }
    QAbstractButton *statisticButton() const { return statisticButton_; }
    // The budget button: 78 high while it shows a budget, 44 without one.
    NMBudgetButton *budgetButton() const { return budgetButton_; }
    // The budget button's height: 78 while a budget shows, 44 without one.
    void setBudgetStates(bool hasBudget);

    // Opens the settings screen over the screen the user sees (nothing while it is not registered).
    void setting();
    // Enables the buttons whose screens are registered; the others take no clicks.
    void updateAvailability();

protected:
    void resizeEvent(QResizeEvent *) override;

private:
    QAbstractButton *buttonWithImageNamed(const QString &name);
    void layoutButtons();

    QAbstractButton *settingButton_;
    QAbstractButton *calendarButton_;
    QAbstractButton *statisticButton_;
    NMBudgetButton *budgetButton_;
    int budgetHeight_ = 44;
};

} // namespace nm

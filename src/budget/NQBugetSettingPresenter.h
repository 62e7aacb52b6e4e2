#pragma once
// The total-budget input shared by the setting and the main screen: opens the total keypad with
// the current total and begin day, refuses a total below the category budgets (error toast
// naming their sum), stores the total (or clears it for 0) and tells its screen.

#include "NQBudgetPresenter.h"

#include <QPointer>
#include <functional>

namespace nm {

class NMBudgetInputView;

class NQBugetSettingPresenter : public NQBudgetPresenter {
    Q_OBJECT
public:
    // attachView hosts the keypad; moneyDidInputComplete is told each stored total (cents).
    explicit NQBugetSettingPresenter(QWidget *attachView, QObject *parent = nullptr);
    ~NQBugetSettingPresenter() override;

    std::function<void(qint64 cents, const QString &formatted)> moneyDidInputComplete;

    qint64 money() const { return moneyCents_; }
    void setMoney(qint64 cents) { moneyCents_ = cents; }
    unsigned beginDayIndex();
    void setBeginDayIndex(unsigned index);

    void moneyInputDidTap();
    // The keypad's confirm: (begin day, amount text). False when refused or not stored.
    bool moneyInputViewConfirm(unsigned beginDayIndex, const QString &amount);
    static QString formattedAttriWithMoney(qint64 cents);
    NMBudgetInputView *moneyInputView();

private:
    QPointer<QWidget> attachView_;
    QPointer<NMBudgetInputView> moneyInputView_;
    qint64 moneyCents_ = 0;
};

} // namespace nm

/*
 * Owns a lazily created total-budget keypad placed over a host view, shows it holding the current
 * total, and on confirm checks, stores or clears the budget before reporting the stored total
 * through a callback. Reading or setting the begin day goes through the keypad, so either call
 * creates it. Totals are kept as integer cents.
 */
#include "NQBugetSettingPresenter.h"

#include "Glossmer.h"
#include "LabelExtensions.h"
#include "NMAmount.h"
#include "NMBudgetInputView.h"
#include "NMBudgetModel.h"
#include "NMDatabase.h"
#include "NMToast.h"
#include <algorithm>
#include <cmath>

namespace nm {

NQBugetSettingPresenter::NQBugetSettingPresenter(QWidget *attachView, QObject *parent)
    : NQBudgetPresenter(parent), attachView_(attachView)
{
}

NQBugetSettingPresenter::~NQBugetSettingPresenter()
{
    // Deletes the keypad only if it still exists; QPointer gives null once it is gone, and
    // deleting null does nothing.
    delete moneyInputView_.data();
}

NMBudgetInputView *NQBugetSettingPresenter::moneyInputView()
{
    if (!moneyInputView_) {
        moneyInputView_ = new NMBudgetInputView(attachView_);
        moneyInputView_->hide();
        // The keypad may outlive this presenter, so its confirm checks the guarded pointer before
        // calling back.
        QPointer<NQBugetSettingPresenter> self(this);
        moneyInputView_->confirmDidTapHandler = [self](unsigned day, const QString &amount) {
            if (self)
                self->moneyInputViewConfirm(day, amount);
        };
    }
    return moneyInputView_;
}

unsigned NQBugetSettingPresenter::beginDayIndex()
{
    return moneyInputView()->beginDayIndex();
}

void NQBugetSettingPresenter::setBeginDayIndex(unsigned index)
{
    moneyInputView()->setBeginDayIndex(index);
}

void NQBugetSettingPresenter::moneyInputDidTap()
{
    // Without a host view nothing is shown.
    if (!attachView_)
        return;
    NMBudgetInputView *input = moneyInputView();
    input->setParent(attachView_);
    // The keypad covers the whole host.
    input->setGeometry(attachView_->rect());
    // A total of 0 opens an empty field rather than a zero amount.
    input->showWithValue(moneyCents_ != 0 ? NMAmount::plainText(moneyCents_) : QString());
}

bool NQBugetSettingPresenter::moneyInputViewConfirm(unsigned beginDayIndex, const QString &amount)
{
    const qint64 cents = NMBudgetModel::amountCents(amount);
    // A total below the sum of the category budgets is refused; the toast joins the localized
    // message, the currency symbol and that sum.
    if (isSumOfTheCategoryBudgetGreaterThanTheTotalBudget(cents)) {
        const qint64 sum = categoryBudgetSumCents();
        NMToast::toastErrorInfo(QStringLiteral("%1 %2%3").arg(
            Glossmer::sharedInstance().localizedStringForKey(QStringLiteral("budget_total_set_error")),
            nm_moneyCurrencySymbol(), NMAmount::plainText(sum)));
        return false;
    }
    // An amount that converts to 0 cents clears the budget; any other amount is stored with the
    // chosen begin day.
    const bool ok = cents != 0 ? updateBudget(amount, beginDayIndex) : clearBudget();
    if (!ok) {
        NMToast::toastErrorInfo(NMDatabase::saveFailedText(QStringLiteral("budget_save_failed")));
        return false;
    }
    // Kept only after a successful save, so a refused or failed confirm leaves the previous total.
    moneyCents_ = cents;
    if (moneyDidInputComplete)
        moneyDidInputComplete(moneyCents_, formattedAttriWithMoney(moneyCents_));
    return true;
}

QString NQBugetSettingPresenter::formattedAttriWithMoney(qint64 cents)
{
    // Currency symbol directly followed by the plain amount, with no space between.
    return nm_moneyCurrencySymbol() + NMAmount::plainText(cents);
}

} // namespace nm

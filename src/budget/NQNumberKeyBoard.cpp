/*
 * Builds the category-budget keypad sheet and sends every confirm through confirmAction. Both the
 * button click and the Return key reach it; it runs confirmActionHandler and then dismisses. The
 * pad writes straight into the label given to bindResultLabel, so the sheet itself keeps no
 * amount.
 */
#include "NQNumberKeyBoard.h"

#include "DeviceProfile.h"
#include "Glossmer.h"
#include "Label.h"
#include "NMNumberInputView.h"
#include "NMReverseChangeButton.h"
#include "NMUsefulUtil.h"

#include <QKeyEvent>
#include <algorithm>
#include <cmath>

namespace nm {

NQNumberKeyBoard::NQNumberKeyBoard(QWidget *parent) : NMPopupView(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    const QSize screen = DeviceProfile::current().windowSize();
    // A window exactly 667 high gets a 200-high pad in a 305-high sheet; any other height gets 220
    // and 345.
    const bool small = screen.height() == 667;
    const double K = small ? 200 : 220;
    const double C = small ? 305 : 345;
    setupContentHeight(C);
    const double W = 0.97 * screen.width();
    numberKeyBoard_ = new NMNumberInputView(contentView());
    numberKeyBoard_->setGeometry(0, 10, int(W), int(K) + NMNumberInputView::kTopOffset);

    confirmButton_ = new NMReverseChangeButton(contentView());
    confirmButton_->setObjectName(QStringLiteral("categoryBudgetConfirmButton"));
    confirmButton_->titleLabel()->setText(
        Glossmer::sharedInstance().localizedStringForKey(QStringLiteral("confirm")).toUpper());
    confirmButton_->setCornerRadius(15);
    const double bottomInset = NMUsefulUtil::nm_safeAreaInsets().bottom();
    // The button is 26 narrower than the sheet and centred, so x is 13. Its top sits 10, plus the
    // bottom safe inset, plus its own 44 above the sheet's bottom.
    confirmButton_->setGeometry(int((W - (W - 26)) / 2), int(C - 10 - bottomInset - 44), int(W - 26), 44);
    connect(confirmButton_, &QAbstractButton::clicked, this, [this] { confirmAction(); });
}

void NQNumberKeyBoard::bindResultLabel(Label *label)
{
    numberKeyBoard_->bindValueLabel(label);
}

void NQNumberKeyBoard::showAndFocus()
{
    show();
    setFocus();
}

void NQNumberKeyBoard::confirmAction()
{
    // Confirming a sheet that is not showing runs no handler and dismisses nothing.
    if (!isShowed())
        return;
    if (confirmActionHandler)
        confirmActionHandler();
    dismiss();
}

void NQNumberKeyBoard::keyPressEvent(QKeyEvent *event)
{
    if (!NMNumberInputView::handleSheetKey(this, numberKeyBoard_, event, [this] { confirmAction(); }))
        NMPopupView::keyPressEvent(event);
}

} // namespace nm

#pragma once
// The category-budget keypad: a bottom sheet (no dimming) with the digit pad typing into a label
// the caller binds (a category row's amount) and a confirm button. Keys: digits, ".",
// Backspace; Return confirms; Escape dismisses. The caller reads the amount from its label.

#include "NMPopupView.h"

#include <functional>

namespace nm {

class Label;
class NMNumberInputView;
class NMReverseChangeButton;

class NQNumberKeyBoard : public NMPopupView {
    Q_OBJECT
public:
    explicit NQNumberKeyBoard(QWidget *parent = nullptr);

    void bindResultLabel(Label *label);
    // Called without arguments when the user confirms; the sheet then closes.
    std::function<void()> confirmActionHandler;

    bool needDimBackground() const override { return false; }
    NMNumberInputView *numberKeyBoard() const { return numberKeyBoard_; }
    NMReverseChangeButton *confirmButton() const { return confirmButton_; }
    void confirmAction();
    // Shows the sheet and takes the keyboard.
    void showAndFocus();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    NMNumberInputView *numberKeyBoard_ = nullptr;
    NMReverseChangeButton *confirmButton_ = nullptr;
};

} // namespace nm

#pragma once
// The total-budget keypad: a bottom sheet with the amount large above the digit pad, a check
// button that confirms, and a begin-day button that swaps the pad for the begin-day grid (the
// check then turns into a close glyph that adopts the grid's day). Keys: digits, ".",
// Backspace; Return confirms (or closes the grid); Escape dismisses without storing.

#include "NMPopupView.h"

#include <functional>

namespace nm {

class BouncyButton;
class FlatGlyphButton;
class Label;
class NMBudgetBeginDayPickerView;
class NMNumberInputView;

class NMBudgetInputView : public NMPopupView {
    Q_OBJECT
public:
    explicit NMBudgetInputView(QWidget *parent = nullptr);

    // Shows the sheet with text (or "0" when empty) and allows 9 integer digits.
    void showWithValue(const QString &text);

    unsigned beginDayIndex() const { return beginDayIndex_; }
    void setBeginDayIndex(unsigned index) { beginDayIndex_ = index; }
    // Called with (begin-day index, amount text) when the user confirms; the sheet then closes.
    std::function<void(unsigned beginDayIndex, const QString &value)> confirmDidTapHandler;

    Label *valueLabel() const { return valueLabel_; }
    BouncyButton *beginDayButton() const { return beginDayButton_; }
    FlatGlyphButton *confirmButton() const { return confirmButton_; }
    NMNumberInputView *numberKeyBoard() const { return numberKeyBoard_; }
    NMBudgetBeginDayPickerView *beginDayPicker() const { return beginDayPicker_; }
    bool isGridOpen() const { return gridOpen_; }

    void openBeginDayPicker();
    void confirmAction();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void setupContents();
    void setMainContentsVisible(bool visible);

    unsigned beginDayIndex_ = 0;
    bool gridOpen_ = false;
    QWidget *valueBackground_ = nullptr;
    Label *valueLabel_ = nullptr;
    BouncyButton *beginDayButton_ = nullptr;
    FlatGlyphButton *confirmButton_ = nullptr;
    NMNumberInputView *numberKeyBoard_ = nullptr;
    NMBudgetBeginDayPickerView *beginDayPicker_ = nullptr;
};

} // namespace nm

#pragma once
// The digit pad of the budget keypads: four rows of three ripple keys (7 8 9 / 4 5 6 / 1 2 3 /
// 0 . delete), built on the first layout. A key types into the bound label through the pad's own
// calculator (plain mode: one number, never evaluated); without a bound label keys do nothing.

#include "ColorPicker.h"
#include "Label.h"

#include <QMap>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class NMCalculator;
class QKeyEvent;

namespace nm {
class NMPopupView;
class NMRippleButton;

class NMNumberInputView : public QWidget {
    Q_OBJECT
public:
    // The keys' rows start this far below the top: give the pad its four rows' height plus this.
    static constexpr int kTopOffset = 10;

    explicit NMNumberInputView(QWidget *parent = nullptr);
    ~NMNumberInputView() override;

    void bindValueLabel(Label *label);
    Label *boundLabel() const { return label_; }
    // Key code -> key (empty before the first layout).
    const QMap<int, NMRippleButton *> &keys() const { return keys_; }
    NMCalculator *cal();

    // Types one key text ("0" to "9", ".", "Del") into the bound label, as a key tap does.
    void input(const QString &keyText);
    // The pad key a desktop key stands for: digits, ".", Backspace; false for others.
    bool handleKey(QKeyEvent *event);
    // The keys of a sheet holding a pad, while it is shown: Escape dismisses it, Return or Enter
    // calls confirm, the pad's keys type (when typing is on). False for any other key.
    static bool handleSheetKey(NMPopupView *sheet, NMNumberInputView *pad, QKeyEvent *event,
                               const std::function<void()> &confirm, bool typing = true);

protected:
    void resizeEvent(QResizeEvent *) override;

private:
    void buildKeys();

    QMap<int, NMRippleButton *> keys_;
    std::unique_ptr<NMCalculator> cal_;
    QPointer<Label> label_;
    ColorPicker numberColorPicker_;
};

} // namespace nm

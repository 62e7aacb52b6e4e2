#pragma once
// The budget setting screen's view: wallet icon, title, explanation, the amount field that opens
// the total keypad, the confirm button and the close button.

#include <QWidget>
#include <functional>

namespace nm {

class FlatGlyphButton;
class Label;
class NMReverseChangeButton;

class NQBugetSettingView : public QWidget {
    Q_OBJECT
public:
    explicit NQBugetSettingView(QWidget *parent = nullptr);

    std::function<void()> moneyTextfieldBecomeFirstResponse;
    std::function<void()> didTapConfirmButtonAction;
    std::function<void()> didTapBackButton;

    void setMoneyText(const QString &text);
    Label *inputLabel() const { return inputLabel_; }
    QWidget *inputTextBG() const { return inputTextBG_; }
    NMReverseChangeButton *nextButton() const { return nextButton_; }
    FlatGlyphButton *backButton() const { return backButton_; }

protected:
    void resizeEvent(QResizeEvent *) override;
    void paintEvent(QPaintEvent *) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Label *titleLabel_;
    Label *desLabel_;
    QWidget *inputTextBG_;
    Label *inputLabel_;
    NMReverseChangeButton *nextButton_;
    FlatGlyphButton *backButton_;
};

} // namespace nm

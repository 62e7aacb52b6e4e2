#pragma once
// The rounded name field of the category editor: a line edit inset (0, 15, 0, 15) on a
// rounded (8) background, the clear image (14 points) while editing, and the name check of
// the editor.

#include <QMargins>
#include <QWidget>

class QLineEdit;
class NMTextFieldClearView;

class NMInputView : public QWidget {
    Q_OBJECT
public:
    explicit NMInputView(QWidget *parent = nullptr);

    QLineEdit *textField() const { return textField_; }
    NMTextFieldClearView *clearView() const { return clearView_; }
    static constexpr qreal kClearSide = 14;
    void setPaddingInsets(const QMargins &insets);
    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double radius);
    // Takes the tag separators off both ends of the text (written back into the field); false
    // when what is left is longer than 10 UTF-16 units.
    bool validateInputText();

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    QLineEdit *textField_ = nullptr;
    NMTextFieldClearView *clearView_ = nullptr;
    QMargins padding_{15, 0, 15, 0};
    double cornerRadius_ = 8;
};

#pragma once
// The hexadecimal colour input of the colour picker: a round preview, "#" and a field that
// takes hexadecimal digits only, at most six. When editing ends the text is upper-cased and,
// with six digits, becomes currentColorHexString; otherwise the toast "HEX颜色字符串需要6位"
// shows and the field shows the last accepted colour again. While editing, the clear image
// sits at the field's right end.

#include <QWidget>

class QLineEdit;
class NMTextFieldClearView;

class NMColorInputView : public QWidget {
    Q_OBJECT
public:
    explicit NMColorInputView(QWidget *parent = nullptr);

    QString currentColorHexString() const { return current_; }
    void setCurrentColorHexString(const QString &hex);
    QLineEdit *inputTextField() const { return field_; }
    NMTextFieldClearView *clearView() const { return clearView_; }
    // The round preview's frame.
    QRectF colorViewRect() const;
    // End of editing (also on return and focus loss).
    void textFieldDidEndEditing();

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    QString current_;
    QLineEdit *field_ = nullptr;
    NMTextFieldClearView *clearView_ = nullptr;
};

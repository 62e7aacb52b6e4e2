#pragma once
// A row of the period picker's month or day column, 44 high: the text, and when selected a
// bar in the main colour rounded (radius 22) on the side facing the other column. The month
// column's style (leftStyle) right-aligns the text, the day column's (rightStyle) left-aligns it.

#include "ColorPicker.h"

#include <QWidget>

class NMDatePickerCell : public QWidget {
    Q_OBJECT
public:
    explicit NMDatePickerCell(QWidget *parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString &text);
    bool isLeft() const { return isLeft_; }
    void leftStyle();
    void rightStyle();
    bool isSelected() const { return selected_; }
    void nm_selected();
    void nm_unselected();
    // White while selected; otherwise the given picker.
    void setTextColorPicker(const nm::ColorPicker &picker);
    nm::ColorPicker textColorPicker() const { return textColor_; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString text_;
    bool isLeft_ = true;
    bool selected_ = false;
    nm::ColorPicker textColor_;
};

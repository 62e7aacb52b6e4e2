#pragma once
// A category icon on a rounded coloured background: the icon of an image name drawn as a
// template in iconColorPicker's colour (black by day, white at night), centred at iconSize
// (32 x 32), over a rounded rectangle (radius 12) of bgColorPicker (nq_budgetIconBGColorPicker
// unless set). Both follow the theme.

#include "ColorPicker.h"

#include <QWidget>

namespace nm {

class NQCategoryIconView : public QWidget {
    Q_OBJECT
public:
    explicit NQCategoryIconView(QWidget *parent = nullptr);

    ColorPicker bgColorPicker() const { return bgColorPicker_; }
    void setBgColorPicker(const ColorPicker &picker);
    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double radius);
    QSizeF iconSize() const { return iconSize_; }
    void setIconSize(const QSizeF &size);
    ColorPicker iconColorPicker() const { return iconColorPicker_; }
    void setIconColorPicker(const ColorPicker &picker);
    // Shows the icon of that image name (a category icon name; unknown names draw the general
    // category's icon).
    void setIconName(const QString &name);
    QString iconName() const { return iconName_; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    ColorPicker bgColorPicker_;
    ColorPicker iconColorPicker_;
    double cornerRadius_ = 12;
    QSizeF iconSize_{32, 32};
    QString iconName_;
};

} // namespace nm

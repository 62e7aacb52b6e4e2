#pragma once
// A borderless button drawing an app image as a template in a themed colour, inside content
// insets.

#include "ColorPicker.h"

#include <QAbstractButton>
#include <QMargins>

namespace nm {

class NQBudgetIconButton : public QAbstractButton {
    Q_OBJECT
public:
    NQBudgetIconButton(const QString &imageName, const ColorPicker &tint, QWidget *parent = nullptr);

    QString imageName() const { return imageName_; }
    void setImageName(const QString &name);
    void setTint(const ColorPicker &tint);
    void setContentInsets(const QMargins &insets);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString imageName_;
    ColorPicker tint_;
    QMargins insets_;
};

} // namespace nm

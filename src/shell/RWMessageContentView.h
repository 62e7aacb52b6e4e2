#pragma once
// A popover's text content: one centred, wrapping label in the regular font at 16, black by day
// and white by night (fixed when made), as wide as the text within the view's width minus 44.

#include "RWPopoverContentViewProtocol.h"

#include <QColor>
#include <QFont>
#include <QWidget>

namespace nm {

class Label;

class RWMessageContentView : public QWidget, public RWPopoverContentViewProtocol {
    Q_OBJECT
public:
    RWMessageContentView(const QString &message, QWidget *inView);
    QList<QWidget *> items() const override;
    QFont textFont() const { return font_; }
    QColor textColor() const { return color_; }
    Label *label() const { return label_; }

private:
    QFont font_;
    QColor color_;
    Label *label_ = nullptr;
};

} // namespace nm

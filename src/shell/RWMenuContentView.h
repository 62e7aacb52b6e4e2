#pragma once
// A popover's menu content: 34 x 34 image buttons in a row.

#include "RWPopoverContentViewProtocol.h"

#include <QStringList>
#include <QWidget>

namespace nm {

class RWMenuContentView : public QWidget, public RWPopoverContentViewProtocol {
    Q_OBJECT
public:
    explicit RWMenuContentView(const QStringList &imageNames);
    QList<QWidget *> items() const override { return items_; }

private:
    QList<QWidget *> items_;
};

} // namespace nm

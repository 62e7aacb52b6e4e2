#pragma once
// A popover's content: its item views in order (a control among them reports its own taps).

#include <QList>

class QWidget;

namespace nm {

class RWPopoverContentViewProtocol {
public:
    virtual ~RWPopoverContentViewProtocol() = default;
    virtual QList<QWidget *> items() const = 0;
};

} // namespace nm

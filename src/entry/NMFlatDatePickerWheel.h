#pragma once
// One wheel of the entry date picker: the shared wheel column in the entry's look (normal font
// 16 scaled to the window, the common text colour), with a haptic tick and the wheel sound on
// every new middle row.

#include "WheelColumn.h"

class NMFlatDatePickerWheel : public nm::WheelColumn {
    Q_OBJECT
public:
    explicit NMFlatDatePickerWheel(QWidget *parent = nullptr);
};

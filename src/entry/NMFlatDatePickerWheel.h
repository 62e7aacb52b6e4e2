#pragma once
// One wheel of the entry date picker: the shared wheel column in the entry's look (normal font
// 16 scaled to the window, the common text colour), with a haptic tick and the wheel sound on
// every new middle row.
//
// The scale is the window's shorter side over 375: a wide pad window keeps the upright sizes,
// so that the day's text still fits its wheel.

#include "WheelColumn.h"

class NMFlatDatePickerWheel : public nm::WheelColumn {
    Q_OBJECT
public:
    explicit NMFlatDatePickerWheel(QWidget *parent = nullptr);

    static qreal textScale();
};

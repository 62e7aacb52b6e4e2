#pragma once
// What the statistics computation reads from and pushes into the pie panel: the chosen period
// (date mode) and direction (status), and, when a computation finishes, the ranking and the
// total text.

#include "NMStatisticBarModel.h"

#include <QString>
#include <vector>

class NMStatisticPieChartPanel {
public:
    // Date modes: 0 custom period, 1 this month, 2 this year, 3 today.
    // Statuses: 0 balance (both), 1 earn (income), 2 cost (expense).
    virtual ~NMStatisticPieChartPanel() = default;
    virtual int dateMode() const = 0;
    virtual int status() const = 0;
    virtual void setValues(const std::vector<NMStatisticBarModel> &bars) = 0;
    virtual void setNumberText(const QString &text) = 0;
};

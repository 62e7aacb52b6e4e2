#pragma once
// The figures one tile shows, read at one moment.

#include <QDateTime>
#include <QString>

namespace nm {

struct SimpleEntry {
    QDateTime date;
    QString cost;
    QString earn;
};

struct MonthEntry {
    QDateTime date;
    QString cost;
    QString earn;
};

struct BudgetEntry {
    QDateTime date;
    QString rest;
    float progress = 0;
};

} // namespace nm
